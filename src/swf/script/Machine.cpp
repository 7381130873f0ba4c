#include "script/Machine.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "Interrupt.h"
#include "Limits.h"
#include "format/Ascii.h"
#include "script/Clip.h"
#include "script/CoreObjects.h"
#include "script/Interpreter.h"
#include "script/Timers.h"
#include "script/builtins/Builtins.h"

namespace swf::script {

namespace {

constexpr int kMaxChain = kMaxPrototypeDepth + 1;  // objects of a chain a lookup visits

}  // namespace

Machine::Machine(Host& host, const MachineSettings& settings)
    : host_(host),
      version_(settings.version),
      caseSensitive_(settings.version >= 7),
      heap_(&caseSensitive_),
      randomState_(settings.randomSeed ? settings.randomSeed : 0x5eed),
      settings_(settings) {
    protos.object = heap_.make<Object>(nullptr);
    protos.function = heap_.make<Object>(protos.object);
    // _global is bare: no prototype, so no valueOf or toString (it converts as undefined and
    // equals null).
    global_ = heap_.make<Object>(nullptr);
    installCoreObjects(*this);
    installBuiltins(*this);
    installClipClass(*this);
    installTimers(*this);
    beginFrame();
}

Machine::~Machine() = default;

bool Machine::sameName(const std::string& a, const std::string& b) const {
    if (caseSensitive_) return a == b;
    return a.size() == b.size() && lowerAscii(a) == lowerAscii(b);
}

// Conversions

double Machine::toNumber(const Value& v) {
    switch (v.type()) {
    case Type::Undefined: return version_ >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0;
    case Type::Null: return version_ >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0;
    case Type::Boolean: return v.boolean() ? 1 : 0;
    case Type::Number: return v.number();
    case Type::String: return stringToNumber(v.string(), version_);
    case Type::Object: {
        // Only valueOf is asked: an object it gives is NaN, not asked for its toString.
        Value p = valueOf(v);
        if (p.isObject()) return std::numeric_limits<double>::quiet_NaN();
        return toNumber(p);
    }
    }
    return 0;
}

std::string Machine::toString(const Value& v) {
    switch (v.type()) {
    case Type::Undefined: return version_ >= 7 ? "undefined" : "";
    case Type::Null: return "null";
    case Type::Boolean: return v.boolean() ? "true" : "false";
    case Type::Number: return numberToString(v.number());
    case Type::String: return v.string();
    case Type::Object: {
        Object* o = v.object();
        if (o->isClip()) return static_cast<ClipObject*>(o)->targetPath();
        if (hasException()) return std::string();
        // toString alone is asked (a Date's too); without one, or when it gives anything but a
        // string, the object reads as its type.
        Value f = getMember(o, "toString");
        Value r;
        if (!hasException() && f.isObject() && f.object()->isFunction()) r = call(f, v, {});
        else r = v;
        if (hasException()) return std::string();
        if (r.isString()) return r.string();
        return o->printsAsFunction() ? "[type Function]" : "[type Object]";
    }
    }
    return "";
}

bool Machine::toBoolean(const Value& v) const {
    switch (v.type()) {
    case Type::Undefined:
    case Type::Null: return false;
    case Type::Boolean: return v.boolean();
    case Type::Number: return v.number() != 0 && !std::isnan(v.number());
    case Type::String:
        if (version_ >= 7) return !v.string().empty();
        {
            double d = stringToNumber(v.string(), version_);
            return d != 0 && !std::isnan(d);
        }
    case Type::Object: return true;
    }
    return false;
}

bool Machine::add(const Value& a, const Value& b, Value& out) {
    // Each side gives its valueOf (objects only that). A string on either side joins the
    // two, an object that gave an object being asked for its toString then; otherwise the
    // two add as numbers, such an object being asked for its valueOf again (NaN).
    // The right side is asked first, the numbers are read left to right.
    // From SWF 6 a Date joins as its text, as ECMAScript has it.
    auto operand = [&](const Value& x) {
        Object* o = x.object();
        return o && version_ >= 6 && std::string_view(o->className()) == "Date" ? toPrimitive(x) : valueOf(x);
    };
    Value pb = operand(b);
    Value pa = operand(a);
    auto unsettled = [](const Value& p) { return p.isObject() && !p.object()->isClip(); };
    if (pa.isString() || pb.isString()) {
        std::string sa = unsettled(pa) ? toString(a) : toString(pa);
        std::string sb = unsettled(pb) ? toString(b) : toString(pb);
        if (sa.size() + sb.size() > kMaxStringBytes) {
            abort("a string grew too long");
            return false;
        }
        if (!takeBytes(sa.size() + sb.size())) return false;
        out = Value(sa + sb);
    } else {
        double x = unsettled(pa) ? toNumber(a) : toNumber(pa);
        double y = unsettled(pb) ? toNumber(b) : toNumber(pb);
        out = Value(x + y);
    }
    return true;
}

Value Machine::toPrimitive(const Value& v, Hint hint) {
    Object* o = v.object();
    if (!o) return v;
    if (hasException()) return Value();
    // A movie clip is a type of its own to the player: no method of it is asked (it reads as
    // its target path and as NaN).
    if (o->isClip()) return v;
    // Dates without a hint convert as strings (ECMAScript's rule for Date objects).
    if (hint == Hint::None && std::string_view(o->className()) == "Date") hint = Hint::String;
    // Wrappers give their value; everything else asks its valueOf / toString.
    const char* first = hint == Hint::String ? "toString" : "valueOf";
    const char* second = hint == Hint::String ? "valueOf" : "toString";
    bool called = false;
    for (const char* name : {first, second}) {
        Value f = getMember(o, name);
        if (hasException()) return Value();
        if (f.isObject() && f.object()->isFunction()) {
            called = true;
            Value r = call(f, v, {});
            if (hasException()) return Value();
            // A movie clip is a type of its own to the player: taken as the result.
            if (!r.isObject() || r.object()->isClip()) return r;
        }
    }
    // An object with neither method (no prototype) converts to undefined; one whose methods
    // gave objects stays itself (and prints as "[type Object]").
    return called ? v : Value();
}

Value Machine::valueOf(const Value& v) {
    Object* o = v.object();
    if (!o || o->isClip()) return v;
    Value f = getMember(o, "valueOf");
    if (hasException()) return Value();
    // SWF 5 reads a function like undefined, unless it has a valueOf of its own making.
    if (version_ <= 5 && o->isFunction() && (!f.isObject() || !f.object()->isFunction())) return Value();
    if (!f.isObject() || !f.object()->isFunction()) return toPrimitive(v, Hint::Number);
    Value r = call(f, v, {});
    return hasException() ? Value() : r;
}

Object* Machine::toObject(const Value& v) {
    switch (v.type()) {
    case Type::Undefined:
    case Type::Null: return nullptr;
    case Type::Boolean: return heap_.make<PrimitiveObject>(protos.boolean ? protos.boolean : protos.object, v);
    case Type::Number: return heap_.make<PrimitiveObject>(protos.number ? protos.number : protos.object, v);
    case Type::String: return heap_.make<PrimitiveObject>(protos.string ? protos.string : protos.object, v);
    case Type::Object: return v.object();
    }
    return nullptr;
}

double Machine::toInteger(const Value& v) {
    double d = toNumber(v);
    if (std::isnan(d)) return 0;
    if (std::isinf(d)) return d;
    return std::trunc(d);
}

std::string Machine::typeOf(const Value& v) const {
    switch (v.type()) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return "boolean";
    case Type::Number: return "number";
    case Type::String: return "string";
    case Type::Object:
        if (v.object()->isClip()) {
            // A button is a clip to the display, but an object to typeof; so is a text field (a
            // removed one stands for what its path names now).
            if (dynamic_cast<const ButtonObject*>(v.object())) return "object";
            ClipObject* live = static_cast<ClipObject*>(v.object())->live();
            return live && live->isTextField() ? "object" : "movieclip";
        }
        return v.object()->isFunction() ? "function" : "object";
    }
    return "undefined";
}

bool Machine::looseEquals(const Value& a, const Value& b) {
    // An object is asked for its valueOf alone; one that gives an object equals nothing but a
    // clip that is the other side (SWF 5 asks it a second time, as it reads it as a number).
    auto primitiveOf = [this](const Value& o, Value& out) {
        out = valueOf(o);
        if (!out.isObject()) return true;
        if (version_ <= 5 && !out.object()->isClip()) valueOf(o);
        return false;
    };
    if (a.type() == b.type()) {
        if (a.isObject() && version_ <= 5 && !a.object()->isClip() && !b.object()->isClip()) {
            // SWF 5 compares two objects by what their valueOf gives (the right one's first);
            // one that gives an object beside a primitive is asked again.
            Value pb = valueOf(b);
            Value pa = valueOf(a);
            auto object = [](const Value& p) { return p.isObject() && !p.object()->isClip(); };
            if (object(pa) && object(pb)) return a.object() == b.object();
            if (object(pa) || object(pb)) {
                if (object(pa)) valueOf(a);
                if (object(pb)) valueOf(b);
                return false;
            }
            return looseEquals(pa, pb);
        }
        if (a.isObject() && a.object() != b.object() && a.object()->isClip() != b.object()->isClip()) {
            // A clip and another object: the object's valueOf may give the clip.
            const Value& clip = a.object()->isClip() ? a : b;
            Value p;
            primitiveOf(a.object()->isClip() ? b : a, p);
            return p.isObject() && p.object() == clip.object();
        }
        return a.strictEquals(b);
    }
    if (a.isNullish() && b.isNullish()) return true;
    if (a.isNullish() || b.isNullish()) {
        const Value& other = a.isNullish() ? b : a;
        if (!other.isObject()) return false;
        Value p;
        if (!primitiveOf(other, p) || hasException()) return false;
        return p.isNullish();
    }
    // The empty string is no number here, in any version.
    auto stringNumber = [this](const Value& s) {
        return s.string().empty() ? std::numeric_limits<double>::quiet_NaN() : toNumber(s);
    };
    if (a.isNumber() && b.isString()) return a.number() == stringNumber(b);
    if (a.isString() && b.isNumber()) return stringNumber(a) == b.number();
    if (a.isBoolean()) return looseEquals(Value(a.boolean() ? 1.0 : 0.0), b);
    if (b.isBoolean()) return looseEquals(a, Value(b.boolean() ? 1.0 : 0.0));
    if (a.isObject() && !b.isObject()) {
        Value p;
        if (!primitiveOf(a, p)) return false;
        return looseEquals(p, b);
    }
    if (b.isObject() && !a.isObject()) {
        Value p;
        if (!primitiveOf(b, p)) return false;
        return looseEquals(a, p);
    }
    return false;
}

Value Machine::lessThan(const Value& left, const Value& right) {
    // Each side gives its valueOf, the left one first; one that gives an object makes the
    // comparison false at once. A clip is NaN, and so is the empty string here.
    auto object = [](const Value& p) { return p.isObject() && !p.object()->isClip(); };
    Value pl = valueOf(left);
    if (object(pl) || hasException()) return Value(false);
    Value pr = valueOf(right);
    if (object(pr) || hasException()) return Value(false);
    const Value& pa = pl;
    const Value& pb = pr;
    if (pa.isString() && pb.isString()) {
        // By bytes, where the empty string comes after every other.
        const std::string &x = pa.string(), &y = pb.string();
        if (!spendBytes(std::min(x.size(), y.size()))) return Value(false);
        if (x.empty() || y.empty()) return Value(!y.empty() ? false : !x.empty());
        return Value(x < y);
    }
    auto number = [this](const Value& p) {
        if (p.isObject() || (p.isString() && p.string().empty())) return std::numeric_limits<double>::quiet_NaN();
        return toNumber(p);
    };
    double x = number(pa), y = number(pb);
    if (std::isnan(x) || std::isnan(y)) return Value();
    return Value(x < y);
}

// Members

// The player counts the end of a chain as one more link: a lookup that finds nothing along a
// chain of more than kMaxPrototypeDepth objects ends the block as one that finds its member
// past that depth does. The walks below test the depth before they test for the end.
Property* Machine::findProperty(Object* o, const std::string& name, Object** holder) {
    int steps = 0;
    for (Object* p = o;; p = p->protoFor(version_), ++steps) {
        if (steps >= kMaxChain) {
            unwindBlock("a prototype chain too long");
            return nullptr;
        }
        if (!p || (p != o && p->isClip())) break;  // a movie clip is no prototype
        Property* prop = p->findOwn(name);
        if (prop && visibleInVersion(prop->flags, version_)) {
            if (holder) *holder = p;
            return prop;
        }
    }
    return nullptr;
}

// Where a set lands: the object's own member, else the first getter-setter pair along the
// chain. Plain members of prototypes do not end the search (the new value shadows them
// anyway), so a set the object does not own walks the whole chain, with its depth limit.
Property* Machine::findForSet(Object* o, const std::string& name, Object** holder) {
    int steps = 0;
    for (Object* p = o;; p = p->protoFor(version_), ++steps) {
        if (steps >= kMaxChain) {
            unwindBlock("a prototype chain too long");
            return nullptr;
        }
        if (!p || (p != o && p->isClip())) return nullptr;
        Property* prop = p->findOwn(name);
        if (!prop || !visibleInVersion(prop->flags, version_)) continue;
        if (p == o || prop->getter) {
            *holder = p;
            return prop;
        }
    }
}

// SWF 7 and later let a getter, setter or watcher run again from inside itself, down to 65
// calls of the same one; older movies not at all. (The figure is the player's, in the cases of
// the corpus. A pair's getter and setter count apart; objects sharing a prototype's pair count
// together; a pair deleted and added again is a new one.)
// A watcher of a member that is a pair counts against the pair's getter and setter too (in the
// one case at hand, a getter called inside the 65th watcher of its member is not run).
bool Machine::mayRunAccessor(const RunningAccessor& next) const {
    const int limit = version_ >= 7 ? 65 : 1;
    int running = 0;
    for (const RunningAccessor& r : runningAccessors_) {
        bool same;
        if (next.kind == Accessor::Watcher)
            same = r.kind == Accessor::Watcher && r.holder == next.holder && r.name == next.name;
        else
            same = (r.kind == next.kind || r.kind == Accessor::Watcher) && r.accessorId != 0 &&
                   r.accessorId == next.accessorId;
        if (same && ++running >= limit) return false;
    }
    return true;
}

// A getter past the limit is not called: the property reads as the value kept beside the pair.
Value Machine::callGetter(const Property& prop, const Value& self) {
    RunningAccessor running{Accessor::Getter, prop.accessorId, nullptr, {}};
    if (!mayRunAccessor(running)) return prop.value;
    runningAccessors_.push_back(std::move(running));
    Value r = call(Value(prop.getter), self, {});
    runningAccessors_.pop_back();
    return r;
}

Value Machine::getMember(Object* o, const std::string& name) {
    if (!o || hasException()) return Value();
    if (name == "__proto__") {
        // An object that finds its members elsewhere (super) finds this one there too.
        Value special;
        if (o->getSpecial(*this, name, special)) return special;
        return o->protoFor(version_) || !o->proto() ? o->protoMember() : Value();
    }
    int steps = 0;
    for (Object* p = o;; p = p->protoFor(version_), ++steps) {
        if (steps >= kMaxChain) {
            // The player gives up past 256 links and ends the running block.
            unwindBlock("a prototype chain too long");
            return Value();
        }
        if (!p || (p != o && p->isClip())) break;  // a movie clip is no prototype
        Value special;
        if (p->getSpecial(*this, name, special)) return special;
        Property* prop = p->findOwn(name);
        if (prop && visibleInVersion(prop->flags, version_)) {
            if (prop->getter) return callGetter(*prop, Value(o));
            return prop->value;
        }
    }
    if (name == "__resolve") return Value();
    return resolveMissing(o, name);
}

// The first __resolve along the chain (from SWF 7 the first that holds an object: primitives
// are passed over). Only the data value counts: a getter is not asked (addProperty keeps a value it replaced).
const Property* Machine::findResolve(Object* o) {
    int steps = 0;
    for (Object* p = o; p && steps < kMaxChain; p = p->protoFor(version_), ++steps) {
        const Property* prop = p->findOwn("__resolve");
        if (!prop) continue;  // whatever its version flags say
        if (version_ <= 6 || prop->value.isObject()) return prop;
    }
    return nullptr;
}

Value Machine::resolveMissing(Object* o, const std::string& name) {
    const Property* prop = findResolve(o);
    if (!prop || !prop->value.isObject() || !prop->value.object()->isFunction()) return Value();
    Value fn = prop->value;
    return call(fn, Value(o), {Value(name)});
}

Value Machine::getMember(const Value& v, const std::string& name) {
    if (v.isObject()) return getMember(v.object(), name);
    if (v.isNullish()) return Value();
    if (v.isString() && version_ >= 6) {
        // From SWF 6 a string's members are those of the object that _global.String makes of it
        // (a movie may replace String); nothing when it is no function.
        Property* p = global_->findOwn("String");
        Value ctor = p && !p->getter ? p->value : Value();
        if (ctor.object() != protos.stringConstructor) {
            if (!ctor.isObject() || !ctor.object()->isFunction()) return Value();
            Value wrapper = construct(ctor, {v});
            return wrapper.isObject() ? getMember(wrapper.object(), name) : Value();
        }
    }
    if (v.isString() && name == "length") {
        // Counting characters reads the whole string.
        if (!spendBytes(v.string().size())) return Value();
        return Value(static_cast<double>(stringLength(v.string(), version_)));
    }
    Object* proto = v.isString() ? protos.string : v.isNumber() ? protos.number : protos.boolean;
    if (!proto) return Value();
    // Look the member up on the prototype, without making a wrapper unless a getter needs it.
    Property* prop = findProperty(proto, name);
    if (!prop) return Value();
    if (prop->getter) return callGetter(*prop, Value(toObject(v)));
    return prop->value;
}

void Machine::setMember(Object* o, const std::string& name, const Value& value) {
    if (!o || hasException()) return;
    if (name == "__proto__") {
        if (!(o->protoFlags() & kReadOnly)) o->setProtoMember(value);
        return;
    }
    if (o->setSpecial(*this, name, value)) return;
    Value stored = value;
    if (Object::Watch* w = o->findWatch(name)) {
        Property* old = o->findOwn(name);
        RunningAccessor running{Accessor::Watcher, old ? old->accessorId : 0, o, name};
        if (w->callback && mayRunAccessor(running)) {
            Value oldValue = old && !old->getter ? old->value : Value();
            FunctionObject* cb = w->callback;
            Value user = w->userData;
            runningAccessors_.push_back(std::move(running));
            stored = call(Value(cb), Value(o), {Value(name), oldValue, value, user});
            runningAccessors_.pop_back();
            if (hasException()) return;
        }
    }
    Object* holder = nullptr;
    Property* prop = findForSet(o, name, &holder);
    if (hasException()) return;
    if (prop && prop->getter) {
        if ((prop->flags & kReadOnly) || !prop->setter) return;
        // The value set is kept beside the pair once its setter is done (a getter past the
        // limit reads it); a setter past the limit is not called.
        const uint32_t pair = prop->accessorId;
        RunningAccessor running{Accessor::Setter, pair, nullptr, {}};
        if (mayRunAccessor(running)) {
            runningAccessors_.push_back(std::move(running));
            call(Value(prop->setter), Value(o), {stored});
            runningAccessors_.pop_back();
            if (hasException()) return;
            // Still the same pair?
            Property* again = holder->findOwn(name);
            if (!again || again->accessorId != pair) return;
            prop = again;
        }
        prop->value = stored;
        return;
    }
    if (prop && holder == o) {
        if (prop->flags & kReadOnly) return;
        prop->value = stored;
        o->stored(stored);
        o->afterSet(*this, name);
        return;
    }
    // Not the object's own visible member: one the version bits hide takes the value before a
    // member along the chain is shadowed.
    if (version_ <= 5) {
        // SWF 5 stores into an own property the version bits hide, and then sees it: the
        // value replaces the player's, the other flags stay.
        Property* own = o->findOwn(name);
        if (own && !own->getter && (own->flags & kVersionBits)) {
            if (own->flags & kReadOnly) return;
            own->value = stored;
            own->flags &= ~kVersionBits;
            o->afterSet(*this, name);
            return;
        }
    }
    if (version_ == 6) {
        // An own property SWF 6 cannot see for its SWF 7 bit takes the value and stays hidden
        // (the player reads that bit its own way in SWF 6, as on the __proto__ link).
        Property* own = o->findOwn(name);
        if (own && !own->getter && (own->flags & kOnlySwf7Up)) {
            if (!(own->flags & kReadOnly)) own->value = stored;
            o->stored(stored);
            return;
        }
    }
    o->define(name, stored);
    o->afterSet(*this, name);
}

void Machine::setMember(const Value& v, const std::string& name, const Value& value) {
    if (v.isObject()) setMember(v.object(), name, value);
    // Members set on primitives go to a wrapper that is gone at once.
}

bool Machine::deleteMember(Object* o, const std::string& name) {
    if (!o) return false;
    if (name == "__proto__") {
        if (!o->hasProtoMember() || (o->protoFlags() & kDontDelete)) return false;
        o->setProto(nullptr);
        return true;
    }
    Property* p = o->findOwn(name);
    if (!p || !visibleInVersion(p->flags, version_)) return false;
    return o->removeOwn(name);
}

std::vector<std::string> Machine::enumerableNames(Object* o) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    int steps = 0;
    std::vector<std::string> names;
    for (Object* p = o; p && steps < kMaxChain; p = p->protoForEnumeration(version_), ++steps) {
        names.clear();
        p->ownNames(names);
        // From SWF 6 a clip's named children are listed with its members.
        if (p == o && o->isClip() && version_ >= 6 && display_ && static_cast<ClipObject*>(o)->host())
            display_->childNames(static_cast<ClipObject*>(o), names);
        // The __proto__ link is the oldest member, listed once a movie unhid it.
        if (p->hasProtoMember() && !(p->protoFlags() & kDontEnum)) names.push_back("__proto__");
        for (const std::string& n : names) {
            std::string key = caseSensitive_ ? n : lowerAscii(n);
            if (!seen.insert(key).second) continue;
            if (n == "__proto__" && !p->findOwn(n)) {
                out.push_back(n);
                continue;
            }
            // Only the hidden flag counts: a member the version bits hide from this movie is
            // still listed (it reads as undefined).
            const Property* prop = p->findOwn(n);
            if (!prop && p == o && o->isClip()) out.push_back(n);  // a child clip
            else if (prop && !(prop->flags & kDontEnum)) out.push_back(n);
        }
    }
    return out;
}

bool Machine::instanceOf(Object* o, Object* ctor) {
    if (!o || !ctor) return false;
    Value protoValue = getMember(ctor, "prototype");
    Object* proto = protoValue.object();
    if (!proto) return false;
    int steps = 0;
    for (Object* p = o->protoFor(version_); p && steps < kMaxChain; p = p->protoFor(version_), ++steps) {
        if (p == proto) return true;
        // Interfaces a class implements (ImplementsOp) are kept on its prototype.
        Property* ifaces = p->findOwn("__implements__");
        if (ifaces) {
            if (auto* list = dynamic_cast<ArrayObject*>(ifaces->value.object())) {
                for (uint32_t i = 0; i < list->length() && i < 1024; ++i) {
                    Object* iface = list->at(i).object();
                    if (iface == ctor) return true;
                    if (iface && iface != ctor && steps < kMaxChain / 2) {
                        Value ip = getMember(iface, "prototype");
                        if (ip.object() == proto) return true;
                    }
                }
            }
        }
    }
    return false;
}

// Calls

Value Machine::call(const Value& fn, const Value& thisValue, std::vector<Value> args) {
    Object* f = fn.object();
    if (!f || !f->isFunction() || hasException()) return Value();
    // A call costs its arguments (they are copied into the callee's frame).
    if (!args.empty() && !spendValues(args.size())) return Value();
    if (!enterNested()) return Value();
    NativeCall c;
    c.thisValue = thisValue;
    c.args = std::move(args);
    c.callee = static_cast<FunctionObject*>(f);
    Value r = c.callee->invoke(*this, c);
    leaveNested();
    return r;
}

Value Machine::callMethod(const Value& object, const std::string& name, std::vector<Value> args) {
    Value f = getMember(object, name);
    Value self = object.isObject() ? object : Value(toObject(object));
    return call(f, self, std::move(args));
}

Value Machine::construct(const Value& ctor, std::vector<Value> args) {
    Object* f = ctor.object();
    if (!f || !f->isFunction() || hasException()) return Value();
    Object* o = newObject();
    Value proto = getMember(f, "prototype");
    // A prototype the movie's version does not see still makes the object's (a SWF 5 movie's
    // new TextField() has TextField's members though TextField.prototype reads undefined).
    if (!proto.isObject())
        if (const Property* p = f->findOwn("prototype"); p && !p->isAccessor() && p->value.isObject() && !visibleInVersion(p->flags, version_))
            proto = p->value;
    // A constructor without a prototype object makes an object without a prototype.
    o->setProto(proto.isObject() ? proto.object() : nullptr);
    // SWF 5 has no __constructor__ (its objects know their constructor alone).
    o->define("__constructor__", ctor, kDontEnum | kOnlySwf6Up);
    if (version_ < 7) o->define("constructor", ctor, kDontEnum);  // SWF 7 objects find it on the prototype
    if (!args.empty() && !spendValues(args.size())) return Value();
    if (!enterNested()) return Value();
    NativeCall c;
    c.thisValue = Value(o);
    c.args = std::move(args);
    c.callee = static_cast<FunctionObject*>(f);
    c.constructing = true;
    Value r = c.callee->invoke(*this, c);
    leaveNested();
    if (r.isObject()) return r;
    return Value(o);
}

// Making objects

Object* Machine::newObject() { return heap_.make<Object>(protos.object); }

ArrayObject* Machine::newArray() {
    return heap_.make<ArrayObject>(protos.array ? protos.array : protos.object);
}

ArrayObject* Machine::newArray(const std::vector<Value>& elements) {
    ArrayObject* a = newArray();
    for (const Value& v : elements) a->push(v);
    return a;
}

NativeFunction* Machine::newNative(NativeFn fn) {
    NativeFunction* f = heap_.make<NativeFunction>(protos.function, std::move(fn));
    linkFunction(f);
    return f;
}

void Machine::linkFunction(Object* f) {
    if (!functionCtor_ || !f) return;
    f->define("constructor", Value(functionCtor_), kDontEnum | kDontDelete);
    f->changeFlags("__proto__", kOnlySwf6Up, 0);
}

void Machine::setFunctionConstructor(Object* ctor) {
    functionCtor_ = ctor;
    addRoot([this](Tracer& t) { t.mark(functionCtor_); });
    heap_.forEach([this](Object* o) {
        if (o->isFunction() && !o->findOwn("constructor")) linkFunction(o);
    });
}

NativeFunction* Machine::newConstructor(NativeFn fn, Object* proto) {
    NativeFunction* f = newNative(std::move(fn));
    if (!proto) proto = newObject();
    proto->define("constructor", Value(f), kDontEnum);
    f->define("prototype", Value(proto), kDontEnum | kDontDelete);
    return f;
}

int Machine::addRoot(std::function<void(Tracer&)> roots) {
    int id = nextRootId_++;
    roots_.emplace_back(id, std::move(roots));
    return id;
}

void Machine::removeRoot(int id) {
    for (auto it = roots_.begin(); it != roots_.end(); ++it)
        if (it->first == id) {
            roots_.erase(it);
            return;
        }
}

void Machine::traceRoots(Tracer& t) {
    t.mark(global_);
    for (Object* p : {protos.object, protos.function, protos.array, protos.string, protos.number,
                      protos.boolean, protos.error, protos.movieClip, protos.button, protos.stringConstructor})
        t.mark(p);
    t.mark(exception_);
    for (const Timer& timer : timers) {
        t.mark(timer.function);
        for (const Value& v : timer.args) t.mark(v);
    }
    for (Object* o : callers) t.mark(o);
    for (auto& [id, fn] : roots_) fn(t);
}

size_t Machine::collectGarbage() {
    return heap_.collect([this](Tracer& t) { traceRoots(t); });
}

// Exceptions

void Machine::throwValue(const Value& v) {
    if (aborted_) return;
    throwing_ = true;
    exception_ = v;
}

void Machine::throwError(const std::string& message) {
    Object* e = heap_.make<Object>(protos.error ? protos.error : protos.object);
    e->define("message", Value(message));
    throwValue(Value(e));
}

Value Machine::takeException() {
    Value v = exception_;
    exception_ = Value();
    throwing_ = false;
    return v;
}

void Machine::abort(const std::string& reason) {
    if (!aborted_ || !fatal_) abortReason_ = reason;
    aborted_ = true;
    fatal_ = true;
    throwing_ = false;
    exception_ = Value();
}

void Machine::unwindBlock(const std::string& reason) {
    if (aborted_) return;
    aborted_ = true;
    abortReason_ = reason;
    throwing_ = false;
    exception_ = Value();
}

void Machine::beginFrame() {
    budgetLeft_ = settings_.actionBudgetPerFrame ? settings_.actionBudgetPerFrame : kDefaultActionBudgetPerFrame;
    if (aborted_ && !fatal_) {
        aborted_ = false;
        abortReason_.clear();
    }
}

void Machine::runBlock(const ActionBlock& block, ClipObject* clip) {
    if (aborted_ && fatal_) return;
    script::runBlock(*this, block, clip);
    endTopLevelRun();
}

bool Machine::spendSlow(uint64_t units) {
    if (settings_.interrupt && settings_.interrupt->requested()) {
        abort("a frame ran past its deadline");
        return false;
    }
    if (aborted_ && fatal_) return false;
    if (units <= budgetLeft_) {
        budgetLeft_ -= units;
        actionsRun_ += units;
        return true;
    }
    budgetLeft_ = 0;
    abort("a script ran too long");
    return false;
}

bool Machine::takeBytes(size_t n) {
    heap_.noteBytes(n);
    if (heap_.overBytes()) {
        abort("the movie took too much memory");
        return false;
    }
    return spendBytes(n);
}

void Machine::runHandler(Object* object, const std::string& name) {
    if (!object || (aborted_ && fatal_)) return;
    Value fn = getMember(object, name);
    if (fn.isObject() && fn.object()->isFunction()) call(fn, Value(object), {});
    endTopLevelRun();
}

void Machine::runFunction(const Value& function, Object* object) {
    if (!object || (aborted_ && fatal_)) return;
    if (function.isObject() && function.object()->isFunction()) call(function, Value(object), {});
    endTopLevelRun();
}

// A top-level run (a block, a handler, a timer) ends what it started: an uncaught exception or a
// recursion unwind stops here, and an abort that is not fatal ends with it.
void Machine::endTopLevelRun() {
    if (throwing_) takeException();
    if (aborted_ && !fatal_) {
        aborted_ = false;
        abortReason_.clear();
    }
    callers.clear();
    callersConstructing.clear();
    lostException = false;
    scriptDepth = 0;
    pendingHome = nullptr;
}

void Machine::beginCollection() {
    heap_.startCycle([this](Tracer& t) { traceRoots(t); });
}

void Machine::collectIfDue() {
    const Heap::Roots roots = [this](Tracer& t) { traceRoots(t); };
    if (!heap_.collecting()) {
        size_t live = heap_.objectCount();
        size_t made = heap_.madeSinceCollect();
        if ((made >= kCollectAfterObjects && made >= live / 2) || heap_.bytesMadeSinceCollect() >= kCollectAfterBytes)
            heap_.startCycle(roots);
    }
    if (heap_.collecting()) {
        const uint64_t budget = settings_.collectorWorkPerFrame ? settings_.collectorWorkPerFrame
                                                                : kDefaultCollectorWorkPerFrame;
        // A movie that makes objects faster than the slices free them would reach the cap with
        // garbage: past half of it, the cycle runs to its end at once.
        uint64_t work = 0;
        if (heap_.objectCount() > kMaxScriptObjects / 2 || heap_.liveBytesBound() > kMaxScriptBytes / 2) {
            while (heap_.collecting()) work += heap_.step(roots, SIZE_MAX);
        } else {
            work = heap_.step(roots, budget);
        }
        ++collectorSlices_;
        if (work > worstCollectorSlice_) worstCollectorSlice_ = work;
    }
    if (heap_.exhausted() || heap_.objectCount() > kMaxScriptObjects) abort("the movie made too many objects");
    else if (heap_.overBytes()) abort("the movie took too much memory");
}

double Machine::random() {
    // xorshift64*: reproducible for a seed, good enough for a movie's random().
    randomState_ ^= randomState_ >> 12;
    randomState_ ^= randomState_ << 25;
    randomState_ ^= randomState_ >> 27;
    uint64_t r = randomState_ * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0);
}

uint32_t Machine::randomBelow(uint32_t n) {
    if (n == 0) return 0;
    return static_cast<uint32_t>(random() * n);
}

}  // namespace swf::script
