#include "script/CoreObjects.h"

#include "script/Clip.h"
#include "script/Machine.h"
#include "script/builtins/ClassTable.h"

namespace swf::script {

using builtins::defineMembers;
using builtins::Member;
using builtins::method;

namespace {

std::vector<std::string> splitNames(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= s.size()) {
        size_t j = s.find(',', i);
        if (j == std::string::npos) j = s.size();
        out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

bool isFunction(const Value& v) { return v.isObject() && v.object()->isFunction(); }

FunctionObject* asFunction(const Value& v) {
    return isFunction(v) ? static_cast<FunctionObject*>(v.object()) : nullptr;
}

// The arguments an apply() call passes: the elements of an array-like object.
std::vector<Value> argumentList(Machine& m, const Value& v) {
    std::vector<Value> out;
    Object* o = v.object();
    if (!o) return out;
    double n = m.toNumber(m.getMember(o, "length"));
    if (!(n > 0)) return out;
    if (n > 65536) n = 65536;
    for (uint32_t i = 0; i < static_cast<uint32_t>(n) && !m.hasException(); ++i)
        out.push_back(m.getMember(o, std::to_string(i)));
    return out;
}

// The this of call() and apply(): primitives wrapped; without one (undefined or null), _global.
Value thisFor(Machine& m, const Value& v) {
    if (v.isNullish()) return Value(m.global());
    return v.isObject() ? v : Value(m.toObject(v));
}

}  // namespace

void installCoreObjects(Machine& m) {
    Object* g = m.global();
    Object* op = m.protos.object;
    Object* fp = m.protos.function;

    // Object
    NativeFunction* objectCtor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            if (c.count() > 0 && !c.arg(0).isNullish()) return Value(m.toObject(c.arg(0)));
            if (c.constructing) return c.thisValue;
            // Called as a function, Object() makes an object without even a prototype.
            return Value(m.make<Object>(nullptr));
        },
        op);
    g->define("Object", Value(objectCtor), kDontEnum);
    op->changeFlags("constructor", kHidden, 0);

    op->defineNative(m, "toString", [](Machine&, NativeCall& c) -> Value {
        Object* o = c.thisObject();
        if (o && o->isFunction()) return Value("[type Function]");
        // A clip prints as its target path.
        if (o && o->isClip()) return Value(static_cast<ClipObject*>(o)->targetPath());
        return Value("[object Object]");
    });
    // toLocaleString is made as the player's own script functions are: with a prototype.
    FunctionObject* toLocale = op->defineNative(m, "toLocaleString", [](Machine& m, NativeCall& c) -> Value {
        return m.callMethod(c.thisValue, "toString", {});
    });
    Object* toLocaleProto = m.newObject();
    toLocaleProto->define("constructor", Value(toLocale), kHidden);
    toLocale->define("prototype", Value(toLocaleProto), kHidden);
    const Member kObjectProtoMembers[] = {
        method("valueOf", [](Machine&, NativeCall& c) -> Value { return c.thisValue; }),
        method("hasOwnProperty", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o || c.count() == 0) return Value(false);
            std::string name = m.toString(c.arg(0));
            if (name == "__proto__") return Value(o->hasProtoMember());
            // A member the version bits hide is still the object's own, except that SWF 6 does
            // not own what the bit made for hiding names from it hides.
            const Property* p = o->findOwn(name);
            return Value(p != nullptr && !((p->flags & kIgnoreSwf6) && m.version() == 6));
        }, kHidden | kOnlySwf6Up),
        method("isPropertyEnumerable", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o) return Value(false);
            // Only the hidden flag counts here, whatever the version bits say.
            const Property* p = o->findOwn(m.toString(c.arg(0)));
            return Value(p && !(p->flags & kDontEnum));
        }, kHidden | kOnlySwf6Up),
        method("isPrototypeOf", [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            Object* o = c.arg(0).object();
            int steps = 0;
            for (Object* p = o ? o->protoForEnumeration(m.version()) : nullptr; p && steps < 256; p = p->protoForEnumeration(m.version()), ++steps)
                if (p == self) return Value(true);
            return Value(false);
        }, kHidden | kOnlySwf6Up),
        method("addProperty", [](Machine& m, NativeCall& c) -> Value {
            // addProperty(name, getter, setter): the setter is a function or null (read-only);
            // anything else, or no setter argument at all, is refused. A property that is there
            // already keeps its flags.
            Object* o = c.thisObject();
            if (!o || c.count() < 3) return Value(false);
            std::string name = m.toString(c.arg(0));
            FunctionObject* getter = asFunction(c.arg(1));
            if (name.empty() || !getter) return Value(false);
            FunctionObject* setter = asFunction(c.arg(2));
            if (!setter && !c.arg(2).isNull()) return Value(false);
            Property* old = o->findOwn(name);
            uint32_t flags = old ? old->flags : 0;
            o->defineAccessor(name, getter, setter, flags);
            return Value(true);
        }, kHidden | kOnlySwf6Up),
        method("watch", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            FunctionObject* cb = asFunction(c.arg(1));
            if (!o || c.count() < 2 || !cb) return Value(false);
            o->setWatch(m.toString(c.arg(0)), cb, c.arg(2));
            return Value(true);
        }, kHidden | kOnlySwf6Up),
        method("unwatch", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o || c.count() < 1) return Value(false);
            return Value(o->removeWatch(m.toString(c.arg(0))));
        }, kHidden | kOnlySwf6Up),
    };
    defineMembers(m, op, kObjectProtoMembers);
    objectCtor->defineNative(m, "registerClass", [](Machine& m, NativeCall& c) -> Value {
        // Symbols of the library are tied to classes by the player side; remember the pair.
        if (c.count() < 2) return Value(false);
        Object* registry = m.global()->findOwn("__registeredClasses") ? m.getMember(m.global(), "__registeredClasses").object() : nullptr;
        if (!registry) {
            registry = m.newObject();
            m.global()->define("__registeredClasses", Value(registry), kHidden);
        }
        registry->define(m.toString(c.arg(0)), c.arg(1));
        return Value(true);
    });

    // Function
    NativeFunction* functionCtor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            // The player has no compiler: Function(x) gives x back as it is, Function() an
            // object of no prototype at all (callable by nothing).
            if (c.constructing) return c.thisValue;
            if (c.count() > 0) return c.arg(0);
            return Value(m.make<Object>(nullptr));
        },
        fp);
    fp->changeFlags("constructor", kHidden, 0);
    // Function is no global name before SWF 6.
    g->define("Function", Value(functionCtor), kDontEnum | kOnlySwf6Up);
    m.setFunctionConstructor(functionCtor);
    // Object's own members, its __proto__ link included, are read-only.
    objectCtor->changeFlags("", kReadOnly, 0);
    const Member kFunctionProtoMembers[] = {
        method("call", [](Machine& m, NativeCall& c) -> Value {
            std::vector<Value> args;
            for (size_t i = 1; i < c.count(); ++i) args.push_back(c.args[i]);
            Value self = thisFor(m, c.arg(0));
            return m.call(c.thisValue, self, std::move(args));
        }, kHidden | kOnlySwf6Up),
        method("apply", [](Machine& m, NativeCall& c) -> Value {
            Value self = thisFor(m, c.arg(0));
            std::vector<Value> args = argumentList(m, c.arg(1));
            return m.call(c.thisValue, self, std::move(args));
        }, kHidden | kOnlySwf6Up),
    };
    defineMembers(m, fp, kFunctionProtoMembers);

    // ASSetPropFlags(object, names, set, clear): names is null for all, an array, or anything
    // else read as a string of names between commas (an object through its toString).
    g->defineNative(m, "ASSetPropFlags", [](Machine& m, NativeCall& c) -> Value {
        Object* o = c.arg(0).object();
        if (!o || c.count() < 3) return Value();
        uint32_t set = static_cast<uint32_t>(m.toInt32(c.arg(2)));
        uint32_t clear = c.count() > 3 ? static_cast<uint32_t>(m.toInt32(c.arg(3))) : 0;
        const Value& names = c.arg(1);
        if (names.isNull()) {
            o->changeFlags("", set, clear);
        } else if (names.isObject() && names.object()->isArray()) {
            std::vector<Value> list = argumentList(m, names);
            for (const Value& n : list) o->changeFlags(m.toString(n), set, clear);
        } else {
            for (const std::string& n : splitNames(m.toString(names))) o->changeFlags(n, set, clear);
        }
        return Value();
    });
}

}  // namespace swf::script
