/*
 * Implements the own property table of script objects, array length rules and the wrapper class
 * names. Slots stay in insertion order in a vector, each holding its display name and a comparison
 * key, which is lower-cased when the heap says names ignore case. Tables of 12 or more slots also
 * get a hash index from key to slot position, which is rebuilt whenever positions shift. define,
 * defineAccessor and setWatch pass each new reference to stored() so the collector's barriers see
 * it, and trace() reports the same references. ArrayObject keeps its signed 32-bit length beside a
 * hidden "length" slot, which only holds a non-numeric value a script assigned.
 */
#include "script/Object.h"

#include <algorithm>
#include <atomic>

#include "format/Ascii.h"
#include "script/Heap.h"
#include "script/Machine.h"

namespace swf::script {

namespace {

constexpr size_t kIndexFrom = 12;  // tables this large get a hash index

// A function-local static, so arg() can return a reference for an out-of-range index that stays
// valid after the call.
const Value& undefinedValue() {
    static const Value v;
    return v;
}

}  // namespace

// Each version bit is tested on its own. For example, kOnlySwf7Up gives false for version 6 and
// true for 7, and kIgnoreSwf6 hides the property only at version 6.
bool visibleInVersion(uint32_t flags, int version) {
    if ((flags & kOnlySwf6Up) && version < 6) return false;
    if ((flags & kIgnoreSwf6) && version == 6) return false;
    if ((flags & kOnlySwf7Up) && version < 7) return false;
    if ((flags & kOnlySwf8Up) && version < 8) return false;
    if ((flags & kOnlySwf9Up) && version < 9) return false;
    if ((flags & kOnlySwf10Up) && version < 10) return false;
    return true;
}

const Value& NativeCall::arg(size_t i) const { return i < args.size() ? args[i] : undefinedValue(); }

std::string Object::keyOf(const std::string& name) const {
    // Without a heap, names compare exactly; otherwise "Foo" and "foo" share one slot, which keeps
    // the spelling it was first defined with.
    if (!heap_ || heap_->caseSensitive()) return name;
    return lowerAscii(name);
}

// Index values are slot positions, so any change to slot order must be followed by reindex(); the
// result is -1 when the key is absent.
int Object::indexOf(const std::string& key) const {
    if (index_) {
        auto it = index_->find(key);
        return it == index_->end() ? -1 : static_cast<int>(it->second);
    }
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].key == key) return static_cast<int>(i);
    return -1;
}

void Object::reindex() {
    // Below 12 slots a linear scan is used and the index is dropped; otherwise every entry is
    // rebuilt, because an erase shifts all later positions.
    if (slots_.size() < kIndexFrom) {
        index_.reset();
        return;
    }
    if (!index_) index_ = std::make_unique<std::unordered_map<std::string, uint32_t>>();
    index_->clear();
    for (size_t i = 0; i < slots_.size(); ++i) (*index_)[slots_[i].key] = static_cast<uint32_t>(i);
}

Property* Object::findOwn(const std::string& name) {
    int i = indexOf(keyOf(name));
    return i < 0 ? nullptr : &slots_[static_cast<size_t>(i)].prop;
}

const Property* Object::findOwn(const std::string& name) const {
    int i = indexOf(keyOf(name));
    return i < 0 ? nullptr : &slots_[static_cast<size_t>(i)].prop;
}

void Object::define(const std::string& name, const Value& value, uint32_t flags) {
    std::string key = keyOf(name);
    int i = indexOf(key);
    // Overwriting keeps the slot's position and name and clears getter and setter, so the property
    // becomes plain data.
    if (i >= 0) {
        Property& p = slots_[static_cast<size_t>(i)].prop;
        p.value = value;
        p.getter = p.setter = nullptr;
        p.flags = flags;
        stored(value);
        return;
    }
    Slot s;
    s.name = name;
    s.key = std::move(key);
    s.prop.value = value;
    s.prop.flags = flags;
    slots_.push_back(std::move(s));
    // The name is counted twice, once for the name and once for the key.
    if (heap_) heap_->noteBytes(sizeof(Slot) + 2 * name.size());
    // Appending needs one new entry; the push that reaches 12 slots builds the whole index.
    if (index_) (*index_)[slots_.back().key] = static_cast<uint32_t>(slots_.size() - 1);
    else if (slots_.size() >= kIndexFrom) reindex();
    stored(value);
}

void Object::defineAccessor(const std::string& name, FunctionObject* getter, FunctionObject* setter,
                            uint32_t flags) {
    // A data value that was there stays beside the accessor (only __resolve looks at it).
    Property* old = findOwn(name);
    define(name, old ? old->value : Value(), flags);
    // Looked up again because define may push_back and reallocate slots_, which would invalidate
    // old; define also cleared the accessors, so they are set afterwards.
    Property* p = findOwn(name);
    p->getter = getter;
    p->setter = setter;
    static std::atomic<uint32_t> nextAccessorId{1};
    // The counter is shared by all objects, so even redefining the same name gets a fresh id.
    p->accessorId = nextAccessorId++;
    stored(getter);
    stored(setter);
}

FunctionObject* Object::defineNative(Machine& m, const std::string& name, NativeFn fn, uint32_t flags) {
    NativeFunction* f = m.newNative(std::move(fn));
    define(name, Value(f), flags);
    return f;
}

bool Object::removeOwn(const std::string& name, bool force) {
    int i = indexOf(keyOf(name));
    if (i < 0) return false;
    if (!force && (slots_[static_cast<size_t>(i)].prop.flags & kDontDelete)) return false;
    slots_.erase(slots_.begin() + i);
    reindex();
    return true;
}

void Object::ownNames(std::vector<std::string>& out) const {
    // Walks backwards so the newest slot comes first; an overwritten name keeps its first
    // position.
    for (size_t i = slots_.size(); i-- > 0;) out.push_back(slots_[i].name);
}

void Object::changeFlags(const std::string& name, uint32_t set, uint32_t clear) {
    // The __proto__ link is not a slot, so an empty name or "__proto__" updates its flags here.
    if (name.empty() || name == "__proto__") protoFlags_ = (protoFlags_ & ~clear) | set;
    if (name.empty()) {
        for (Slot& s : slots_) s.prop.flags = (s.prop.flags & ~clear) | set;
        return;
    }
    if (Property* p = findOwn(name)) p->flags = (p->flags & ~clear) | set;
}

Object::Watch* Object::findWatch(const std::string& name) {
    if (!watches_) return nullptr;
    std::string key = keyOf(name);
    for (auto& [k, w] : *watches_)
        if (k == key) return &w;
    return nullptr;
}

void Object::setWatch(const std::string& name, FunctionObject* callback, const Value& userData) {
    stored(callback);
    stored(userData);
    if (Watch* w = findWatch(name)) {
        w->callback = callback;
        w->userData = userData;
        return;
    }
    if (!watches_) watches_ = std::make_unique<std::vector<std::pair<std::string, Watch>>>();
    Watch w;
    w.callback = callback;
    w.userData = userData;
    watches_->emplace_back(keyOf(name), w);
}

bool Object::removeWatch(const std::string& name) {
    if (!watches_) return false;
    std::string key = keyOf(name);
    for (auto it = watches_->begin(); it != watches_->end(); ++it)
        if (it->first == key) {
            watches_->erase(it);
            return true;
        }
    return false;
}

void Object::writtenWhileBlack() {
    if (heap_) heap_->regrey(this);
}

void Object::storedWhileBlack(const Object* o) {
    if (heap_) heap_->shade(const_cast<Object*>(o));
}

void Object::trace(Tracer& t) const {
    t.mark(proto_);
    for (const Slot& s : slots_) {
        t.mark(s.prop.value);
        t.mark(s.prop.getter);
        t.mark(s.prop.setter);
    }
    if (watches_)
        for (const auto& [k, w] : *watches_) {
            t.mark(w.callback);
            t.mark(w.userData);
        }
}

size_t Object::footprint() const {
    // Based on capacities, plus the size of each slot value's string(), not an exact count.
    size_t n = sizeof(Object) + slots_.capacity() * sizeof(Slot);
    for (const Slot& s : slots_) n += s.name.capacity() + s.key.capacity() + s.prop.value.string().size();
    return n;
}

// Arrays

void ArrayObject::setLength(int32_t n) {
    // Any non-numeric value a script stored for length is dropped, so length_ becomes what reads
    // back.
    if (Property* p = findOwn("length")) p->value = Value();
    // Only shrinking a positive length removes elements. For example, going from 10 to 3 removes
    // "3" to "9", except kDontDelete ones, since removeOwn is not forced.
    if (n < length_ && length_ > 0) {
        // The elements from the new length up to the old one go, but those that are permanent.
        // They are named in the usual way ("5", never "4294967301").
        const uint32_t from = static_cast<uint32_t>(std::max<int32_t>(n, 0));
        // Names are collected first because removeOwn erases slots and reindexes while the loop
        // runs.
        std::vector<std::string> names;
        ownNames(names);
        for (const std::string& name : names) {
            uint32_t i;
            if (isArrayIndex(name, i) && i >= from && i < static_cast<uint32_t>(length_)) removeOwn(name);
        }
    }
    length_ = n;
}

Value ArrayObject::at(uint32_t i) const {
    const Property* p = findOwn(std::to_string(i));
    return p ? p->value : Value();
}

void ArrayObject::set(uint32_t i, const Value& v) {
    define(std::to_string(i), v);
    grow(static_cast<int32_t>(i));
}

void ArrayObject::grow(int32_t i) {
    // One past the index, in the player's 32-bit arithmetic (2^31 - 1 wraps to -2^31).
    if (i >= length_) setLength(static_cast<int32_t>(static_cast<uint32_t>(i) + 1u));
}

bool ArrayObject::getSpecial(Machine&, const std::string& name, Value& out) {
    if (name == "length") {
        const Property* p = findOwn("length");
        // A non-numeric value stored by a script reads back as stored; otherwise the number comes
        // from length_.
        out = p && !p->value.isUndefined() ? p->value : Value(static_cast<double>(length_));
        return true;
    }
    return false;
}

bool ArrayObject::setSpecial(Machine& m, const std::string& name, const Value& v) {
    if (name != "length") return false;
    Property* p = findOwn("length");
    // A read-only length swallows the assignment; returning true keeps it out of the table.
    if (p && (p->flags & kReadOnly)) return true;
    double d = m.toNumber(v);
    // NaN and negatives become 0 and values are capped at 2^32 - 1; 3000000000 then becomes a
    // negative int32 in setLength.
    if (!(d >= 0)) d = 0;
    if (d > 4294967295.0) d = 4294967295.0;
    setLength(static_cast<uint32_t>(d));
    // A number reads back as the array's length; anything else as it was stored.
    if (p && !v.isNumber()) findOwn("length")->value = v;
    return true;
}

void ArrayObject::afterSet(Machine&, const std::string& name) {
    int32_t i;
    // Only a name that reads as an index grows the array, and only after a script has stored it.
    if (arrayIndexOf(name, i)) grow(i);
}

size_t ArrayObject::footprint() const { return Object::footprint() + sizeof(length_); }

const char* PrimitiveObject::className() const {
    // The class name follows the wrapped value's type; any other type reads as "Object".
    switch (value.type()) {
    case Type::String: return "String";
    case Type::Number: return "Number";
    case Type::Boolean: return "Boolean";
    default: return "Object";
    }
}

}  // namespace swf::script
