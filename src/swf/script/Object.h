// Script objects: a property table with flags, a __proto__ link, getters and setters, watches;
// and the kinds the machine knows apart: arrays (with their length rule), wrappers of primitive
// values, functions (native and scripted). Built-ins may derive further kinds (a date, a sound)
// from Object; a kind that holds values or objects reports them in trace().
//
// The operations here act on the object's own table only, without calling any script. The
// operations with the language's full meaning (prototype chain, getters, setters, __resolve,
// watches, read-only rules) are the Machine's: getMember, setMember, deleteMember.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/Value.h"

namespace swf::script {

class Heap;
class Machine;
class Object;
class FunctionObject;
class Tracer;

// Property flags, as ASSetPropFlags sets them.
enum PropertyFlags : uint32_t {
    kDontEnum = 1,     // hidden from for..in
    kDontDelete = 2,   // delete fails
    kReadOnly = 4,     // assignments are ignored
    // Properties that exist only for movies of some versions (the player's own objects use
    // these to hide names older movies may use for their own purposes).
    kOnlySwf6Up = 1u << 7,
    kIgnoreSwf6 = 1u << 8,
    kOnlySwf7Up = 1u << 10,
    kOnlySwf8Up = 1u << 12,
    kOnlySwf9Up = 1u << 13,
    kOnlySwf10Up = 1u << 14,
};
constexpr uint32_t kHidden = kDontEnum | kDontDelete;  // the usual flags of built-in members
constexpr uint32_t kVersionBits = kOnlySwf6Up | kIgnoreSwf6 | kOnlySwf7Up | kOnlySwf8Up | kOnlySwf9Up | kOnlySwf10Up;

// Whether a property with these flags exists for a movie of this version.
bool visibleInVersion(uint32_t flags, int version);

struct Property {
    Value value;
    FunctionObject* getter = nullptr;  // addProperty: both set, or a getter alone (read-only)
    FunctionObject* setter = nullptr;
    uint32_t flags = 0;
    uint32_t accessorId = 0;  // each addProperty's pair its own (for the nesting limit of its calls)
    bool isAccessor() const { return getter != nullptr; }
};

// What a native function receives.
struct NativeCall {
    Value thisValue;            // the object the function was called on, or undefined
    std::vector<Value> args;
    FunctionObject* callee = nullptr;
    bool constructing = false;  // called by new: thisValue is the new object

    Object* thisObject() const { return thisValue.object(); }
    size_t count() const { return args.size(); }
    // The i-th argument, undefined when absent.
    const Value& arg(size_t i) const;
};

using NativeFn = std::function<Value(Machine&, NativeCall&)>;

class Object {
public:
    explicit Object(Object* proto = nullptr) : proto_(proto) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The class name Object.prototype.toString and typeof-like code see ("Object", "Array",
    // "Function", "String", ...).
    virtual const char* className() const { return "Object"; }
    virtual bool isFunction() const { return false; }
    // Whether an object that gives no text of its own reads as "[type Function]" (functions,
    // and super, which can be called) rather than "[type Object]".
    virtual bool printsAsFunction() const { return isFunction(); }
    virtual bool isArray() const { return false; }
    // A timeline's object (a movie clip): typeof gives "movieclip".
    virtual bool isClip() const { return false; }

    Object* proto() const { return proto_; }
    void setProto(Object* p) {
        proto_ = p;
        protoPrimitive_ = Value();
        stored(p);
    }
    // __proto__ as scripts read and write it: the link, or the primitive a script stored there
    // instead (which reads back as stored and links to nothing).
    Value protoMember() const { return proto_ ? Value(proto_) : protoPrimitive_; }
    bool hasProtoMember() const { return proto_ || !protoPrimitive_.isUndefined(); }
    void setProtoMember(const Value& v) {
        proto_ = v.object();
        protoPrimitive_ = v.isObject() ? Value() : v;
        stored(proto_);
    }
    // The flags ASSetPropFlags gave the __proto__ link (it is no table entry here).
    uint32_t protoFlags() const { return protoFlags_; }
    // The next object of a lookup: the prototype, unless the link's version bits hide it. The
    // player reads them its own way on this link: SWF 5 sees none of the four version bits'
    // links, SWF 6 not those with the SWF 7 bit, later versions see all.
    Object* protoFor(int version) const {
        if (!(protoFlags_ & kVersionBits)) return proto_;
        uint32_t hide = 0;
        if (version <= 5) hide = kOnlySwf6Up | kOnlySwf7Up | kOnlySwf8Up | kOnlySwf9Up;
        else if (version == 6) hide = kOnlySwf7Up;
        return (protoFlags_ & hide) ? nullptr : proto_;
    }
    // The same for for..in and isPrototypeOf, where each later version tests one bit (7's in
    // 6, 8's in 7, 9's in 8).
    Object* protoForEnumeration(int version) const {
        if (!(protoFlags_ & kVersionBits)) return proto_;
        uint32_t hide = 0;
        if (version <= 5) hide = kOnlySwf6Up | kOnlySwf7Up | kOnlySwf8Up | kOnlySwf9Up;
        else if (version == 6) hide = kOnlySwf7Up;
        else if (version == 7) hide = kOnlySwf8Up;
        else if (version == 8) hide = kOnlySwf9Up;
        return (protoFlags_ & hide) ? nullptr : proto_;
    }

    // Own table. Names compare as the machine's version rule says (see Machine::caseSensitive);
    // the object learns the rule from the heap that made it.
    Property* findOwn(const std::string& name);
    const Property* findOwn(const std::string& name) const;
    bool hasOwn(const std::string& name) const { return findOwn(name) != nullptr; }
    // Creates or overwrites a data property (no read-only or setter rules).
    void define(const std::string& name, const Value& value, uint32_t flags = 0);
    void defineAccessor(const std::string& name, FunctionObject* getter, FunctionObject* setter,
                        uint32_t flags = 0);
    // A native method (a function object made by the machine), hidden like the player's own.
    FunctionObject* defineNative(Machine& m, const std::string& name, NativeFn fn,
                                 uint32_t flags = kHidden);
    // Removes an own property; false when it is absent or undeletable (unless forced).
    bool removeOwn(const std::string& name, bool force = false);
    // Own names in for..in order (the most recently added first), hidden ones included; the
    // caller filters by flags.
    void ownNames(std::vector<std::string>& out) const;
    size_t ownCount() const { return slots_.size(); }
    // Sets or clears flags of one property, or of all when name is empty.
    void changeFlags(const std::string& name, uint32_t set, uint32_t clear);

    // Hooks for kinds with properties that are not in the table (an array's length, a clip's
    // _x). Return true when they handled the name.
    virtual bool getSpecial(Machine&, const std::string&, Value&) { return false; }
    virtual bool setSpecial(Machine&, const std::string&, const Value&) { return false; }
    // Called after a data property was stored in the table by a script (arrays grow).
    virtual void afterSet(Machine&, const std::string&) {}

    // Watches (Object.prototype.watch).
    struct Watch {
        FunctionObject* callback = nullptr;
        Value userData;
    };
    Watch* findWatch(const std::string& name);
    void setWatch(const std::string& name, FunctionObject* callback, const Value& userData);
    bool removeWatch(const std::string& name);

    // Reports every object this one references, for the collector. Derived kinds that hold
    // values call the base first.
    virtual void trace(Tracer& t) const;
    // The collector's write barriers (see Heap.h). stored(): this object now references o
    // (define, defineAccessor, setProto, setProtoMember and setWatch call it; code that stores
    // through a Property pointer must). written(): something this object references changed in
    // a way the caller cannot name; it is traced again.
    void stored(const Object* o) {
        if (color_ == kBlack && o && o->color_ == kWhite) storedWhileBlack(o);
    }
    void stored(const Value& v) {
        if (v.isObject()) stored(v.object());
    }
    void written() {
        if (color_ == kBlack) writtenWhileBlack();
    }
    // A rough size in bytes, for the heap's memory cap.
    virtual size_t footprint() const;

private:
    friend class Heap;
    friend class HeapMarker;
    enum Color : uint8_t { kWhite, kGrey, kBlack };
    void writtenWhileBlack();
    void storedWhileBlack(const Object* o);
    struct Slot {
        std::string name;
        std::string key;  // the name as compared (lower-cased when names ignore case)
        Property prop;
    };
    int indexOf(const std::string& key) const;
    std::string keyOf(const std::string& name) const;
    void reindex();

    Object* proto_ = nullptr;
    Value protoPrimitive_;  // never an object
    uint32_t protoFlags_ = kHidden;  // the link is hidden and undeletable until changed
    std::vector<Slot> slots_;
    std::unique_ptr<std::unordered_map<std::string, uint32_t>> index_;  // large tables only
    std::unique_ptr<std::vector<std::pair<std::string, Watch>>> watches_;
    // Set by the heap.
    Heap* heap_ = nullptr;
    Color color_ = kWhite;
    bool privateRefs_ = false;  // a kind the closing step of marking traces again
};

// Arrays: elements are properties named by their index; length is one more than the highest
// index stored, and storing a smaller length removes the elements from it on (but those that
// cannot be deleted).
// length is an own member (hidden, undeletable) that scripts may list and flag; what a script
// stores there reads back as stored (the array takes its number), until the array grows.
// The player keeps the length as a signed 32-bit number: storing at index 2^31 - 1 makes it
// -2^31, and names are indexes by their 32-bit value (see arrayIndexOf). A negative length
// counts as an empty array for every method.
class ArrayObject : public Object {
public:
    explicit ArrayObject(Object* proto = nullptr) : Object(proto) { define("length", Value(), kHidden); }
    const char* className() const override { return "Array"; }
    bool isArray() const override { return true; }

    uint32_t length() const { return length_ < 0 ? 0 : static_cast<uint32_t>(length_); }
    void setLength(uint32_t n) { setLength(static_cast<int32_t>(n)); }
    void setLength(int32_t n);
    Value at(uint32_t i) const;  // undefined for holes (no getters, no prototype lookup)
    void set(uint32_t i, const Value& v);
    void push(const Value& v) { set(length_, v); }

    bool getSpecial(Machine&, const std::string& name, Value& out) override;
    bool setSpecial(Machine&, const std::string& name, const Value& v) override;
    void afterSet(Machine&, const std::string& name) override;
    size_t footprint() const override;

private:
    void grow(int32_t index);
    int32_t length_ = 0;
};

// new String("x"), new Number(1), new Boolean(true), and the objects primitives become for a
// method call.
class PrimitiveObject : public Object {
public:
    PrimitiveObject(Object* proto, Value v) : Object(proto), value(std::move(v)) {}
    const char* className() const override;
    Value value;
};

class FunctionObject : public Object {
public:
    using Object::Object;
    const char* className() const override { return "Function"; }
    bool isFunction() const override { return true; }
    // Runs the function. The machine's call() and construct() are the way in for everyone
    // else (they keep the recursion count and set up `this` for new).
    virtual Value invoke(Machine& m, NativeCall& call) = 0;
};

class NativeFunction : public FunctionObject {
public:
    NativeFunction(Object* proto, NativeFn fn) : FunctionObject(proto), fn_(std::move(fn)) {}
    Value invoke(Machine& m, NativeCall& call) override { return fn_(m, call); }

private:
    NativeFn fn_;
};

// Scripted functions are ScriptFunction (Interpreter.h): a function body and the scope chain
// it closes over.

// The collector's view of references (Heap::collect passes one to trace()).
class Tracer {
public:
    virtual ~Tracer() = default;
    virtual void mark(const Object* o) = 0;
    void mark(const Value& v) {
        if (v.isObject()) mark(v.object());
    }
};

}  // namespace swf::script
