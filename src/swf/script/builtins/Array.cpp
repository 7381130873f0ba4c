// Array: the constructor, the methods of Array.prototype, sort and sortOn with their flags.
// Methods work on any object through its length and index names (as the language allows), but
// fast on arrays, whose elements are read without the prototype chain.
#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

enum SortFlags : uint32_t {
    kCaseInsensitive = 1,
    kDescending = 2,
    kUniqueSort = 4,
    kReturnIndexedArray = 8,
    kNumeric = 16,
};

uint32_t lengthOf(Machine& m, Object* o) {
    if (!o) return 0;
    if (o->isArray()) return static_cast<ArrayObject*>(o)->length();
    double n = m.toNumber(m.getMember(o, "length"));
    if (!(n > 0)) return 0;
    if (n > 4294967295.0) return 0xffffffffu;
    return static_cast<uint32_t>(n);
}

Value elementOf(Machine& m, Object* o, uint32_t i) {
    std::string name = std::to_string(i);
    return m.getMember(o, name);
}

// An element the methods store goes through the script's rules (a read-only element keeps its
// value, a hidden one stays hidden, setters and watches run), but for the common plain element
// of an array.
void setElement(Machine& m, Object* o, uint32_t i, const Value& v) {
    std::string name = std::to_string(i);
    if (o->isArray()) {
        const Property* p = o->findOwn(name);
        if (!p || (p->flags == 0 && !p->getter && !p->setter && !o->findWatch(name))) {
            static_cast<ArrayObject*>(o)->set(i, v);
            return;
        }
    }
    m.setMember(o, name, v);
}

void removeElement(Machine& m, Object* o, uint32_t i) {
    m.deleteMember(o, std::to_string(i));
}

void setLength(Machine& m, Object* o, uint32_t n) {
    if (o->isArray()) static_cast<ArrayObject*>(o)->setLength(n);
    else m.setMember(o, "length", Value(static_cast<double>(n)));
}

// Reads up to kMaxArrayWork elements of an array-like object.
std::vector<Value> elements(Machine& m, Object* o, uint32_t from, uint32_t to) {
    std::vector<Value> out;
    if (to > from && to - from > kMaxArrayWork) to = from + kMaxArrayWork;
    for (uint32_t i = from; i < to && !m.hasException() && m.spendAction(); ++i) out.push_back(elementOf(m, o, i));
    return out;
}

// A relative position of slice and splice: negative counts from the end, clamped to [0, len].
uint32_t relative(double d, uint32_t len) {
    if (std::isnan(d)) return 0;
    if (d < 0) d = std::max(0.0, d + len);
    return static_cast<uint32_t>(std::min<double>(d, len));
}

// join with the depth guard against arrays that contain themselves.
thread_local int joinDepth = 0;

// --- sorting

struct SortKey {
    Value value;
    uint32_t index;
};

// The player's default order: strings by their characters, case folded when asked; numbers
// numerically with NUMERIC.
int compareValues(Machine& m, const Value& a, const Value& b, uint32_t flags) {
    if (flags & kNumeric) {
        if (a.isNumber() && b.isNumber()) {
            double x = a.number(), y = b.number();
            if (x < y) return -1;
            if (x > y) return 1;
            if (x == y) return 0;
            // NaN after everything.
            if (std::isnan(x)) return std::isnan(y) ? 0 : 1;
            return -1;
        }
        // Non-numbers compare as strings, after numbers.
        if (a.isNumber() != b.isNumber()) return a.isNumber() ? -1 : 1;
    }
    std::string x = m.toString(a), y = m.toString(b);
    if (!m.spendBytes(x.size() + y.size())) return 0;
    if (flags & kCaseInsensitive) {
        x = lowerAscii(std::move(x));
        y = lowerAscii(std::move(y));
    }
    int r = x.compare(y);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Sorts keys with cmp (a three-way comparison that may call scripts) the way the player does,
// so that a comparison function sees the same calls in the same order: a quicksort on the
// first element of each range, scanning up for an element not below it and down for one
// below it, without re-reading an element it just compared. Ranges wait on an explicit stack
// (sorted input makes them as deep as the array is long), and every comparison counts against
// the frame's action budget, which stops a movie that sorts too much. Returns whether any
// comparison found two elements equal (UNIQUESORT's question); stops when the machine throws.
template <class Cmp>
bool quickSort(Machine& m, std::vector<SortKey>& keys, Cmp cmp) {
    bool equal = false;
    auto compare = [&](const SortKey& a, const SortKey& b) {
        if (!m.spendAction()) return 0;
        int r = cmp(a, b);
        if (r == 0) equal = true;
        return r;
    };
    std::vector<std::pair<size_t, size_t>> ranges;
    if (keys.size() > 1) ranges.push_back({0, keys.size() - 1});
    while (!ranges.empty() && !m.hasException()) {
        auto [lo, hi] = ranges.back();
        ranges.pop_back();
        if (hi <= lo) continue;
        const SortKey pivot = keys[lo];
        size_t i = lo + 1, j = hi;
        for (;;) {
            while (i < j && compare(pivot, keys[i]) > 0 && !m.hasException()) ++i;
            while (j > lo && compare(pivot, keys[j]) <= 0 && !m.hasException()) --j;
            if (m.hasException() || i >= j) break;
            std::swap(keys[i], keys[j]);
        }
        if (m.hasException()) break;
        std::swap(keys[lo], keys[j]);
        // The left range first, as a recursive sort would.
        if (j + 1 < hi) ranges.push_back({j + 1, hi});
        if (j > lo + 1) ranges.push_back({lo, j - 1});
    }
    return equal;
}

// The result of sort/sortOn once the keys are in order: 0 when UNIQUESORT found equal keys
// (the array unchanged), the indices for RETURNINDEXEDARRAY, else the array itself, reordered.
// DESCENDING reverses the ascending order.
Value finishSort(Machine& m, Object* self, std::vector<SortKey>& keys, uint32_t flags, bool equal) {
    if ((flags & kUniqueSort) && equal) return Value(0);
    if (flags & kDescending) std::reverse(keys.begin(), keys.end());
    if (flags & kReturnIndexedArray) {
        ArrayObject* out = m.newArray();
        for (const SortKey& k : keys) out->push(Value(static_cast<double>(k.index)));
        return Value(out);
    }
    // Only elements that moved are written (a comparison function that emptied the array
    // leaves holes where elements stayed).
    for (uint32_t i = 0; i < keys.size(); ++i)
        if (keys[i].index != i) setElement(m, self, i, keys[i].value);
    return Value(self);
}

std::vector<SortKey> sortKeys(Machine& m, Object* self) {
    uint32_t len = std::min(lengthOf(m, self), kMaxArrayWork);
    std::vector<SortKey> keys;
    keys.reserve(len);
    for (uint32_t i = 0; i < len && !m.hasException() && m.spendAction(); ++i) keys.push_back({elementOf(m, self, i), i});
    return keys;
}

Value sort(Machine& m, NativeCall& c) {
    Object* self = c.thisObject();
    if (!self) return Value();
    Value fn;
    uint32_t flags = 0;
    size_t next = 0;
    if (isFunctionValue(c.arg(0))) {
        fn = c.arg(0);
        next = 1;
    } else if (c.count() > 0 && !c.arg(0).isNumber()) {
        // Neither a function nor flags: the player sorts nothing.
        if (!c.arg(0).isNullish()) return Value();
        next = 1;
    }
    if (c.count() > next) flags = static_cast<uint32_t>(m.toInt32(c.arg(next)));
    std::vector<SortKey> keys = sortKeys(m, self);
    auto cmp = [&](const SortKey& a, const SortKey& b) -> int {
        if (fn.isObject()) {
            double d = m.toNumber(m.call(fn, Value(), {a.value, b.value}));
            return d < 0 ? -1 : d > 0 ? 1 : 0;
        }
        return compareValues(m, a.value, b.value, flags);
    };
    bool equal = quickSort(m, keys, cmp);
    if (m.hasException()) return Value();
    if (fn.isObject()) {
        // With a function, UNIQUESORT asks whether equal values ended up side by side,
        // whatever the function answered.
        equal = false;
        for (size_t i = 1; i < keys.size() && !equal; ++i) equal = keys[i - 1].value.strictEquals(keys[i].value);
    }
    return finishSort(m, self, keys, flags, equal);
}

Value sortOn(Machine& m, NativeCall& c) {
    Object* self = c.thisObject();
    if (!self || c.count() == 0) return Value();
    std::vector<std::string> fields;
    Object* fieldList = c.arg(0).object();
    if (fieldList && fieldList->isArray()) {
        for (const Value& v : elements(m, fieldList, 0, lengthOf(m, fieldList))) fields.push_back(m.toString(v));
    } else if (!c.arg(0).isNullish() && !fieldList) {
        fields.push_back(m.toString(c.arg(0)));
    } else {
        return Value(self);
    }
    if (fields.empty()) return Value(self);
    std::vector<uint32_t> perField(fields.size(), 0);
    uint32_t flags = 0;
    const Value& opt = c.arg(1);
    if (Object* o = opt.object()) {
        if (o->isArray() && lengthOf(m, o) == fields.size()) {
            std::vector<Value> list = elements(m, o, 0, lengthOf(m, o));
            for (size_t i = 0; i < list.size(); ++i) perField[i] = static_cast<uint32_t>(m.toInt32(list[i]));
            flags = perField[0];
        }
    } else if (c.count() > 1) {
        flags = static_cast<uint32_t>(m.toInt32(opt));
        std::fill(perField.begin(), perField.end(), flags);
    }
    std::vector<SortKey> keys = sortKeys(m, self);
    // Each element's fields, read once.
    // Each element's every field is read: charged before, as one bulk of values.
    if (!m.spendValues(static_cast<uint64_t>(keys.size()) * fields.size())) return Value();
    std::vector<std::vector<Value>> values(keys.size());
    for (size_t i = 0; i < keys.size() && !m.hasException(); ++i) {
        Object* e = keys[i].value.object();
        for (const std::string& f : fields) values[i].push_back(e ? m.getMember(e, f) : Value());
    }
    auto cmp = [&](const SortKey& a, const SortKey& b) -> int {
        for (size_t f = 0; f < fields.size(); ++f) {
            int r = compareValues(m, values[a.index][f], values[b.index][f], perField[f]);
            // Each field's own DESCENDING; the first field's applies to the whole order.
            if (f > 0 && ((perField[f] ^ perField[0]) & kDescending)) r = -r;
            if (r != 0) return r;
        }
        return 0;
    };
    bool equal = quickSort(m, keys, cmp);
    if (m.hasException()) return Value();
    return finishSort(m, self, keys, flags, equal);
}

}  // namespace

std::string joinArray(Machine& m, Object* a, const std::string& sep) {
    if (!a || joinDepth >= kMaxJoinDepth) return "";
    ++joinDepth;
    uint32_t len = std::min(lengthOf(m, a), kMaxArrayWork);
    std::string out;
    for (uint32_t i = 0; i < len && !m.hasException() && m.spendAction(); ++i) {
        Value v = elementOf(m, a, i);
        const std::string piece = m.toString(v);
        if (m.hasException()) break;
        // The cap is checked before the piece is appended, never after.
        const size_t add = (i > 0 ? sep.size() : 0) + piece.size();
        if (out.size() + add > kMaxStringBytes) {
            m.abort("a string grew too long");
            break;
        }
        if (!m.takeBytes(add)) break;
        if (i > 0) out += sep;
        out += piece;
    }
    --joinDepth;
    return out;
}

void installArray(Machine& m) {
    ArrayObject* proto = m.make<ArrayObject>(m.protos.object);
    proto->removeOwn("length", true);  // the prototype lists no length of its own
    m.protos.array = proto;
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            ArrayObject* a = m.newArray();
            if (c.constructing) adoptNew(c, a);
            if (c.count() == 1 && c.arg(0).isNumber()) {
                // A length only when it is one (0 .. 2^32-1); anything else makes an empty array.
                double n = std::trunc(c.arg(0).number());
                if (n > 0 && n <= 4294967295.0) a->setLength(static_cast<uint32_t>(n));
            } else {
                for (const Value& v : c.args) a->push(v);
            }
            return Value(a);
        },
        proto);
    defineClass(m, "Array", ctor, proto);
    const Member kCtorMembers[] = {
        constant("CASEINSENSITIVE", Value(1)),
        constant("DESCENDING", Value(2)),
        constant("UNIQUESORT", Value(4)),
        constant("RETURNINDEXEDARRAY", Value(8)),
        constant("NUMERIC", Value(16)),
    };
    defineMembers(m, ctor, kCtorMembers);

    const Member kProtoMembers[] = {
        method("push", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o) return Value();
            uint32_t len = lengthOf(m, o);
            for (const Value& v : c.args) {
                if (len == 0xffffffffu) break;  // the largest length there is
                setElement(m, o, len++, v);
            }
            if (!o->isArray()) setLength(m, o, len);
            // An array answers with its own length, which wraps past 2^31 - 1.
            if (o->isArray()) return m.getMember(o, "length");
            return Value(static_cast<double>(len));
        }),
        method("pop", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o) return Value();
            uint32_t len = lengthOf(m, o);
            if (len == 0) return Value();
            Value v = elementOf(m, o, len - 1);
            removeElement(m, o, len - 1);
            setLength(m, o, len - 1);
            return v;
        }),
        method("shift", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o) return Value();
            uint32_t len = lengthOf(m, o);
            if (len == 0) return Value();
            Value first = elementOf(m, o, 0);
            std::vector<Value> rest = elements(m, o, 1, len);
            // Every element moves down as a value, deleted and made again (so for..in lists it as
            // new, and a hole becomes an undefined element); one that cannot be deleted keeps
            // its place.
            for (uint32_t i = 0; i < rest.size(); ++i) {
                removeElement(m, o, i);
                setElement(m, o, i, rest[i]);
            }
            removeElement(m, o, len - 1);
            setLength(m, o, len - 1);
            return first;
        }),
        method("unshift", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o) return Value();
            uint32_t len = lengthOf(m, o);
            std::vector<Value> all = c.args;
            std::vector<Value> old = elements(m, o, 0, len);
            all.insert(all.end(), old.begin(), old.end());
            for (uint32_t i = 0; i < all.size(); ++i) setElement(m, o, i, all[i]);
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(len) + c.count(), 0xffffffffu));
            setLength(m, o, n);
            return Value(static_cast<double>(n));
        }),
        method("splice", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            // Without a start (none, or undefined) nothing changes and nothing is returned.
            if (!o || c.count() == 0 || c.arg(0).isUndefined()) return Value();
            uint32_t len = lengthOf(m, o);
            uint32_t start = relative(m.toInteger(c.arg(0)), len);
            uint32_t count = len - start;
            if (c.count() > 1) {
                // A count that is undefined or negative is refused the same way.
                if (c.arg(1).isUndefined()) return Value();
                double d = m.toInteger(c.arg(1));
                if (d < 0) return Value();
                if (!(d > 0)) d = 0;
                count = static_cast<uint32_t>(std::min<double>(d, len - start));
            }
            std::vector<Value> removed = elements(m, o, start, start + count);
            std::vector<Value> tail = elements(m, o, start + count, len);
            std::vector<Value> inserted(c.args.begin() + std::min<size_t>(2, c.count()), c.args.end());
            uint32_t at = start;
            for (const Value& v : inserted) setElement(m, o, at++, v);
            for (const Value& v : tail) setElement(m, o, at++, v);
            // An array drops what lies past its new length by itself; other objects one by one.
            if (!o->isArray())
                for (uint32_t i = at; i < len && m.spendAction(); ++i) removeElement(m, o, i);
            setLength(m, o, at);
            return Value(m.newArray(removed));
        }),
        method("slice", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o) return Value();
            uint32_t len = lengthOf(m, o);
            uint32_t start = c.count() > 0 ? relative(m.toInteger(c.arg(0)), len) : 0;
            uint32_t end = c.count() > 1 ? relative(m.toInteger(c.arg(1)), len) : len;
            std::vector<Value> part;
            if (end > start) part = elements(m, o, start, end);
            return Value(m.newArray(part));
        }),
        method("concat", [](Machine& m, NativeCall& c) -> Value {
            ArrayObject* out = m.newArray();
            auto add = [&](const Value& v) {
                Object* a = v.object();
                if (a && a->isArray()) {
                    uint32_t len = lengthOf(m, a);
                    uint32_t base = out->length();
                    for (uint32_t i = 0; i < len && i < kMaxArrayWork && m.spendAction(); ++i) {
                        Value e = static_cast<ArrayObject*>(a)->at(i);
                        if (a->hasOwn(std::to_string(i))) out->set(base + i, e);
                    }
                    out->setLength(static_cast<uint32_t>(std::min<uint64_t>(uint64_t(base) + len, 0xffffffffu)));
                } else {
                    out->push(v);
                }
            };
            if (Object* self = c.thisObject()) add(Value(self));
            for (const Value& v : c.args) add(v);
            return Value(out);
        }),
        method("join", [](Machine& m, NativeCall& c) -> Value {
            std::string sep = c.count() > 0 && !c.arg(0).isUndefined() ? m.toString(c.arg(0)) : ",";
            return Value(joinArray(m, c.thisObject(), sep));
        }),
        method("toString", [](Machine& m, NativeCall& c) -> Value {
            return Value(joinArray(m, c.thisObject(), ","));
        }),
        method("reverse", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o) return Value();
            uint32_t len = lengthOf(m, o);
            std::vector<Value> all = elements(m, o, 0, len);
            for (uint32_t i = 0; i < all.size(); ++i) {
                const Value& v = all[all.size() - 1 - i];
                setElement(m, o, i, v);
            }
            return Value(o);
        }),
        method("sort", sort),
        method("sortOn", sortOn),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace swf::script::builtins
