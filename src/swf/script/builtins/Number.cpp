// Number and Boolean: conversions when called, wrappers when constructed, toString/valueOf.
#include <cmath>
#include <limits>

#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

// The primitive of a Number or Boolean method's this; undefined when this is another kind.
Value thisPrimitive(const NativeCall& c, Type type) {
    if (c.thisValue.type() == type) return c.thisValue;
    // Also accepts a wrapper object made by `new Number` or `new Boolean`, but only when its
    // stored primitive has the asked type. A Boolean wrapper seen by a Number method falls through
    // to undefined.
    if (auto* p = dynamic_cast<PrimitiveObject*>(c.thisObject()); p && p->value.type() == type) return p->value;
    return Value();
}

}  // namespace

void installNumberBoolean(Machine& m) {

    // The prototype is itself a wrapper holding 0, so `Number.prototype.valueOf()` and `toString`
    // find a primitive through thisPrimitive.
    Object* nproto = m.make<PrimitiveObject>(m.protos.object, Value(0));
    m.protos.number = nproto;
    NativeFunction* number = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            // With no argument the value is 0; `Number("12")` converts to 12 through `m.toNumber`.
            double n = c.count() > 0 ? m.toNumber(c.arg(0)) : 0;
            // A plain call gives the primitive; only `new` builds a wrapper object with the
            // `Number` prototype.
            if (!c.constructing) return Value(n);
            return Value(adoptNew(c, m.make<PrimitiveObject>(m.protos.number, Value(n))));
        },
        nproto);
    defineClass(m, "Number", number, nproto);
    const uint32_t kConst = kHidden | kReadOnly;
    const Member kNumberConstants[] = {
        constant("MAX_VALUE", Value(std::numeric_limits<double>::max()), kConst),
        constant("MIN_VALUE", Value(std::numeric_limits<double>::denorm_min()), kConst),
        constant("NaN", Value(std::numeric_limits<double>::quiet_NaN()), kConst),
        constant("NEGATIVE_INFINITY", Value(-std::numeric_limits<double>::infinity()), kConst),
        constant("POSITIVE_INFINITY", Value(std::numeric_limits<double>::infinity()), kConst),
    };
    defineMembers(m, number, kNumberConstants);
    number->changeFlags("", kConst, 0);
    const Member kNumberProtoMembers[] = {
        method("toString", [](Machine& m, NativeCall& c) -> Value {
            Value v = thisPrimitive(c, Type::Number);
            // A `this` that is neither a number nor a Number wrapper is converted with the
            // machine's generic string conversion instead of failing.
            if (v.isUndefined()) return Value(m.toString(c.thisValue));
            int radix = 10;
            // An absent or undefined radix keeps 10; any other argument is converted with
            // `toInt32` and passed on unchecked here.
            if (c.count() > 0 && !c.arg(0).isUndefined()) radix = m.toInt32(c.arg(0));
            return Value(numberToStringRadix(v.number(), radix));
        }),
        method("valueOf", [](Machine&, NativeCall& c) -> Value {
            Value v = thisPrimitive(c, Type::Number);
            // A foreign `this` is handed back unchanged rather than converted.
            return v.isUndefined() ? Value(c.thisValue) : v;
        }),
    };
    defineMembers(m, nproto, kNumberProtoMembers);

    // Like Number's, this prototype wraps a primitive (false), so the prototype methods work on it
    // directly.
    Object* bproto = m.make<PrimitiveObject>(m.protos.object, Value(false));
    m.protos.boolean = bproto;
    NativeFunction* boolean = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            // Both no argument and a falsy argument give false.
            bool b = c.count() > 0 && m.toBoolean(c.arg(0));
            if (!c.constructing) {
                // A plain call with no argument returns undefined, not false, unlike `new
                // Boolean()`, which wraps false.
                if (c.count() == 0) return Value();
                return Value(b);
            }
            return Value(adoptNew(c, m.make<PrimitiveObject>(m.protos.boolean, Value(b))));
        },
        bproto);
    defineClass(m, "Boolean", boolean, bproto);
    const Member kBooleanProtoMembers[] = {
        method("toString", [](Machine& m, NativeCall& c) -> Value {
            Value v = thisPrimitive(c, Type::Boolean);
            if (v.isUndefined()) return Value(m.toString(c.thisValue));
            return Value(v.boolean() ? "true" : "false");
        }),
        method("valueOf", [](Machine&, NativeCall& c) -> Value {
            Value v = thisPrimitive(c, Type::Boolean);
            return v.isUndefined() ? Value(c.thisValue) : v;
        }),
    };
    defineMembers(m, bproto, kBooleanProtoMembers);
}

}  // namespace swf::script::builtins
