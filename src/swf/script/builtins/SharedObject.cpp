// SharedObject: data a movie keeps between runs. getLocal(name, localPath, secure) gives the
// same object for the same name and path during a run; its data is read from the host's store
// when the object is first asked for, and written by flush() and at the end of the run. Remote
// objects (getRemote) exist but never connect: the saver reaches no server. The stored form is
// described in SharedObject.h; reading it treats the bytes as hostile.
#include "script/builtins/SharedObject.h"

#include <cstring>
#include <unordered_map>

#include "Limits.h"
#include "Player.h"
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"

namespace swf {

std::string sharedObjectFileName(const std::string& key) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : key) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            name += static_cast<char>(c);
        } else if (c >= 'A' && c <= 'Z') {
            name += '_';
            name += static_cast<char>(c - 'A' + 'a');
        } else {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 15];
        }
        if (name.size() > 120) break;
    }
    if (name.size() > 120) {
        // FNV-1a over the whole key keeps long keys apart.
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
        name.resize(80);
        // A cut escape would leave a stray '%': the hash follows a '~' that no escape makes.
        name += '~';
        for (int i = 15; i >= 0; --i) name += kHex[(h >> (i * 4)) & 15];
    }
    return name;
}

}  // namespace swf

namespace swf::script {

Object* SharedObjects::find(const std::string& key) const {
    for (const auto& entry : objects_)
        if (entry.first == key) return entry.second;
    return nullptr;
}

namespace builtins {

namespace {

constexpr char kMagic[] = "FSSO";
constexpr uint8_t kFormVersion = 1;

enum Marker : uint8_t {
    kNumber = 0x00, kBoolean = 0x01, kString = 0x02, kObject = 0x03, kNull = 0x05, kUndefined = 0x06,
    kReference = 0x07, kEcmaArray = 0x08, kObjectEnd = 0x09, kStrictArray = 0x0A, kDate = 0x0B,
    kLongString = 0x0C, kUnsupported = 0x0D, kXmlDocument = 0x0F, kTypedObject = 0x10,
};

// What getLocal and getRemote hand out.
class SharedObjectInstance : public Object {
public:
    using Object::Object;
    std::string key;  // empty for a remote object
    bool remote = false;
    Object* data = nullptr;
    // What the store holds under key as far as this run knows: whether anything, its size and
    // a hash of its bytes (unchanged data is not written again at the end of the run).
    bool hasStored = false;
    size_t storedBytes = 0;
    uint64_t storedHash = 0;
    void trace(Tracer& t) const override {
        Object::trace(t);
        t.mark(data);
    }
};

uint64_t hashBytes(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// --- Writing

class Encoder {
public:
    Encoder(Machine& m, bool charge) : m_(m), charge_(charge) {}

    // The pairs of data's members; false when the data cannot be written. Past
    // kMaxSharedObjectMovieBytes the writing stops (the form is too large to keep anyway).
    bool pairs(Object* data) {
        refs_[data] = next_++;
        for (const std::string& name : membersOf(data)) {
            if (name.size() > 0xFFFF) continue;
            const Property* p = data->findOwn(name);
            if (!p || !writable(p->value)) continue;
            u16(static_cast<uint16_t>(name.size()));
            out_ += name;
            if (!value(p->value, 1)) return false;
            ++count_;
        }
        return !failed();
    }
    std::string& out() { return out_; }
    size_t count() const { return count_; }
    bool tooLarge() const { return out_.size() > kMaxSharedObjectBytes; }

private:
    bool failed() const { return out_.size() > kMaxSharedObjectMovieBytes || m_.aborted(); }

    // Members with a value of their own that a movie's version sees, in the order they were
    // made (for..in lists them newest first, so the read object lists them as the written one).
    std::vector<std::string> membersOf(Object* o) {
        std::vector<std::string> names;
        o->ownNames(names);
        std::vector<std::string> out;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            const Property* p = o->findOwn(*it);
            if (!p || (p->flags & kDontEnum) || p->isAccessor() || !visibleInVersion(p->flags, m_.version())) continue;
            out.push_back(*it);
        }
        return out;
    }
    static bool writable(const Value& v) {
        Object* o = v.object();
        return !o || (!o->isFunction() && !o->isClip());
    }

    void u8(uint8_t b) { out_ += static_cast<char>(b); }
    void u16(uint16_t n) {
        u8(static_cast<uint8_t>(n >> 8));
        u8(static_cast<uint8_t>(n));
    }
    void u32(uint32_t n) {
        u16(static_cast<uint16_t>(n >> 16));
        u16(static_cast<uint16_t>(n));
    }
    void number(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        u32(static_cast<uint32_t>(bits >> 32));
        u32(static_cast<uint32_t>(bits));
    }
    void string(const std::string& s) {
        if (s.size() <= 0xFFFF) {
            u8(kString);
            u16(static_cast<uint16_t>(s.size()));
        } else {
            u8(kLongString);
            u32(static_cast<uint32_t>(s.size()));
        }
        out_ += s;
    }

    bool value(const Value& v, int depth) {
        if (failed()) return false;
        if (charge_ && !m_.spendValues(1)) return false;
        switch (v.type()) {
        case Type::Undefined: u8(kUndefined); return true;
        case Type::Null: u8(kNull); return true;
        case Type::Boolean:
            u8(kBoolean);
            u8(v.boolean() ? 1 : 0);
            return true;
        case Type::Number:
            u8(kNumber);
            number(v.number());
            return true;
        case Type::String:
            if (charge_ && !m_.spendBytes(v.string().size())) return false;
            string(v.string());
            return true;
        default: break;
        }
        Object* o = v.object();
        if (!writable(v)) {
            u8(kUndefined);
            return true;
        }
        if (auto it = refs_.find(o); it != refs_.end()) {
            if (it->second > 0xFFFF) return false;  // beyond what a reference can name
            u8(kReference);
            u16(static_cast<uint16_t>(it->second));
            return true;
        }
        double time;
        if (dateTimeOf(o, time)) {
            u8(kDate);
            number(time);
            u16(0);
            return true;
        }
        std::string text;
        if (xmlDocumentText(m_, o, text)) {
            u8(kXmlDocument);
            u32(static_cast<uint32_t>(text.size()));
            out_ += text;
            return true;
        }
        if (m_.hasException()) return false;
        if (auto* wrapper = dynamic_cast<PrimitiveObject*>(o)) return value(wrapper->value, depth);
        if (depth >= kMaxSharedObjectNesting) return false;
        refs_[o] = next_++;
        const std::vector<std::string> names = membersOf(o);
        if (auto* a = dynamic_cast<ArrayObject*>(o)) {
            bool elementsOnly = true;
            for (const std::string& name : names) {
                uint32_t i;
                if (!isArrayIndex(name, i) || i >= a->length()) elementsOnly = false;
            }
            if (elementsOnly) {
                u8(kStrictArray);
                u32(a->length());
                for (uint32_t i = 0; i < a->length(); ++i)
                    if (!value(a->at(i), depth + 1)) return false;
                return true;
            }
            u8(kEcmaArray);
            u32(a->length());
        } else {
            u8(kObject);
        }
        for (const std::string& name : names) {
            if (name.size() > 0xFFFF) continue;
            const Property* p = o->findOwn(name);
            if (!p || !writable(p->value)) continue;
            u16(static_cast<uint16_t>(name.size()));
            out_ += name;
            if (!value(p->value, depth + 1)) return false;
        }
        u16(0);
        u8(kObjectEnd);
        return !failed();
    }

    Machine& m_;
    bool charge_;
    std::string out_;
    std::unordered_map<const Object*, uint32_t> refs_;
    uint32_t next_ = 0;
    size_t count_ = 0;
};

// --- Reading

class Decoder {
public:
    // data is the object the pairs go to: references count it first, as the writer does.
    Decoder(Machine& m, const std::string& bytes, Object* data) : m_(m), b_(bytes) { refs_.push_back(data); }

    bool header(const std::string& key) {
        if (b_.size() < 7 || b_.compare(0, 4, kMagic) != 0 || static_cast<uint8_t>(b_[4]) != kFormVersion) return false;
        pos_ = 5;
        uint16_t n;
        if (!u16(n) || n > left()) return false;
        if (b_.compare(pos_, n, key) != 0 || n != key.size()) return false;
        pos_ += n;
        return true;
    }
    bool pairs(std::vector<std::pair<std::string, Value>>& out) {
        while (pos_ < b_.size()) {
            std::string name;
            Value v;
            if (!shortString(name) || !value(v, 1)) return false;
            out.emplace_back(std::move(name), v);
        }
        return true;
    }

private:
    size_t left() const { return b_.size() - pos_; }
    bool u8(uint8_t& v) {
        if (left() < 1) return false;
        v = static_cast<uint8_t>(b_[pos_++]);
        return true;
    }
    bool u16(uint16_t& v) {
        uint8_t a, b;
        if (!u8(a) || !u8(b)) return false;
        v = static_cast<uint16_t>((a << 8) | b);
        return true;
    }
    bool u32(uint32_t& v) {
        uint16_t a, b;
        if (!u16(a) || !u16(b)) return false;
        v = (uint32_t(a) << 16) | b;
        return true;
    }
    bool number(double& d) {
        uint32_t hi, lo;
        if (!u32(hi) || !u32(lo)) return false;
        uint64_t bits = (uint64_t(hi) << 32) | lo;
        std::memcpy(&d, &bits, 8);
        return true;
    }
    bool bytes(size_t n, std::string& out) {
        if (n > left()) return false;
        out.assign(b_, pos_, n);
        pos_ += n;
        return true;
    }
    bool shortString(std::string& out) {
        uint16_t n;
        return u16(n) && bytes(n, out);
    }
    bool longString(std::string& out) {
        uint32_t n;
        return u32(n) && bytes(n, out);
    }
    // name/value pairs up to the end marker, into o (arrays take their elements as elements).
    bool members(Object* o, int depth) {
        auto* a = dynamic_cast<ArrayObject*>(o);
        for (;;) {
            std::string name;
            if (!shortString(name)) return false;
            if (name.empty()) {
                uint8_t end;
                if (!u8(end)) return false;
                if (end == kObjectEnd) return true;
                --pos_;  // an empty name with a value
            }
            Value v;
            if (!value(v, depth + 1)) return false;
            uint32_t i;
            if (a && isArrayIndex(name, i)) a->set(i, v);
            else o->define(name, v);
            o->stored(v);
        }
    }
    Value construct(const char* ctor, const Value& arg) {
        Value made = m_.construct(m_.getMember(m_.global(), ctor), {arg});
        return m_.hasException() ? Value() : made;
    }

    bool value(Value& out, int depth) {
        if (depth > kMaxSharedObjectNesting || !m_.spendValues(1)) return false;
        uint8_t marker;
        if (!u8(marker)) return false;
        switch (marker) {
        case kNumber: {
            double d;
            if (!number(d)) return false;
            out = Value(d);
            return true;
        }
        case kBoolean: {
            uint8_t b;
            if (!u8(b)) return false;
            out = Value(b != 0);
            return true;
        }
        case kString:
        case kLongString: {
            std::string s;
            if (!(marker == kString ? shortString(s) : longString(s))) return false;
            out = Value(std::move(s));
            return true;
        }
        case kNull: out = Value::null(); return true;
        case kUndefined:
        case kUnsupported: out = Value(); return true;
        case kReference: {
            uint16_t i;
            if (!u16(i) || i >= refs_.size()) return false;
            out = Value(refs_[i]);
            return true;
        }
        case kTypedObject:
        case kObject: {
            std::string className;
            if (marker == kTypedObject && !shortString(className)) return false;
            Object* o = m_.newObject();
            refs_.push_back(o);
            out = Value(o);
            return members(o, depth);
        }
        case kEcmaArray: {
            uint32_t count;  // a hint only: the members run to the end marker
            if (!u32(count)) return false;
            ArrayObject* a = m_.newArray();
            refs_.push_back(a);
            out = Value(a);
            return members(a, depth);
        }
        case kStrictArray: {
            uint32_t count;
            // Each element takes a byte at least: a count past the bytes left is a lie.
            if (!u32(count) || count > left()) return false;
            ArrayObject* a = m_.newArray();
            refs_.push_back(a);
            out = Value(a);
            for (uint32_t i = 0; i < count; ++i) {
                Value v;
                if (!value(v, depth + 1)) return false;
                a->set(i, v);
                a->stored(v);
            }
            return true;
        }
        case kDate: {
            double t;
            uint16_t zone;
            if (!number(t) || !u16(zone)) return false;
            out = construct("Date", Value(t));
            return out.isObject();
        }
        case kXmlDocument: {
            std::string text;
            if (!longString(text)) return false;
            out = construct("XML", Value(std::move(text)));
            return out.isObject();
        }
        default: return false;
        }
    }

    Machine& m_;
    const std::string& b_;
    size_t pos_ = 0;
    std::vector<Object*> refs_;
};

// --- The objects

// The registry of the run: the host's, or the machine's own when the host keeps none.
SharedObjects& registryOf(Machine& m, SharedObjects& own) {
    SharedObjects* r = m.host().sharedObjects();
    return r ? *r : own;
}

// getLocal's names: not empty, none of the characters the player refuses.
bool validName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (std::strchr("~%&\\;:\"',<>?# ", c)) return false;
    return true;
}

// The movie's path as the default place of its objects: its URL without scheme and host,
// with '/' between folders ("movie.swf" is "/movie.swf").
std::string moviePath(const std::string& url) {
    std::string path = url;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (size_t scheme = path.find("://"); scheme != std::string::npos) {
        size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? "" : path.substr(slash);
    }
    if (path.empty()) return "";
    if (path[0] != '/') path.insert(path.begin(), '/');
    return path;
}

// The key of an object: the path (localPath, which must be a part of the movie's path from its
// start, or the movie's path) and the name. False when localPath is not such a part.
bool objectKey(const std::string& movieUrl, const std::string& name, const Value& localPath, Machine& m,
               std::string& key) {
    std::string path = moviePath(movieUrl);
    if (!localPath.isUndefined() && !localPath.isNull()) {
        std::string given = moviePath(m.toString(localPath));
        while (given.size() > 1 && given.back() == '/') given.pop_back();
        const bool inside = given.empty() || given == "/" || path == given ||
                            (path.size() > given.size() && path.compare(0, given.size(), given) == 0 &&
                             path[given.size()] == '/');
        if (!inside) return false;
        path = given == "/" ? "" : given;
    }
    key = path + "/" + name;
    return key.size() <= kMaxSharedObjectKeyBytes;
}

// The start of a stored form: the magic, the version and the key.
std::string formHeader(const std::string& key) {
    std::string out = kMagic;
    out += static_cast<char>(kFormVersion);
    out += static_cast<char>((key.size() >> 8) & 0xFF);
    out += static_cast<char>(key.size() & 0xFF);
    out += key;
    return out;
}

enum class Written { Yes, No };

// Writes the object's data to the store; charge: a script asked (flush).
Written writeObject(Machine& m, SharedObjects& registry, SharedObjectInstance* so, bool charge) {
    Encoder e(m, charge);
    std::string& form = e.out();
    form = formHeader(so->key);
    if (!so->data || !e.pairs(so->data) || e.tooLarge()) return Written::No;
    SharedObjectStore* store = registry.store();
    if (!store) return Written::Yes;
    if (e.count() == 0) {
        // Nothing to keep: what was stored goes.
        if (so->hasStored) store->remove(so->key);
        so->hasStored = false;
        so->storedBytes = 0;
        return Written::Yes;
    }
    const uint64_t hash = hashBytes(form);
    if (so->hasStored && so->storedHash == hash && so->storedBytes == form.size()) return Written::Yes;
    const uint64_t total = store->totalBytes();
    const uint64_t others = total > so->storedBytes ? total - so->storedBytes : 0;
    if (others + form.size() > kMaxSharedObjectMovieBytes) return Written::No;
    if (!store->write(so->key, form)) return Written::No;
    so->hasStored = true;
    so->storedBytes = form.size();
    so->storedHash = hash;
    return Written::Yes;
}

SharedObjectInstance* newInstance(Machine& m, Object* proto) {
    auto* so = m.make<SharedObjectInstance>(proto);
    so->data = m.newObject();
    so->define("data", Value(so->data), kDontDelete);
    return so;
}

}  // namespace

bool encodeSharedObject(Machine& m, const std::string& key, Object* data, bool charge, std::string& out) {
    Encoder e(m, charge);
    e.out() = formHeader(key);
    if (key.size() > 0xFFFF || !e.pairs(data) || e.tooLarge()) return false;
    out = std::move(e.out());
    return true;
}

bool decodeSharedObject(Machine& m, const std::string& key, const std::string& bytes, Object* data) {
    if (bytes.size() > kMaxSharedObjectBytes) return false;
    Decoder d(m, bytes, data);
    std::vector<std::pair<std::string, Value>> pairs;
    if (!d.header(key) || !d.pairs(pairs) || m.hasException()) return false;
    for (auto& [name, value] : pairs) {
        data->define(name, value);
        data->stored(value);
    }
    return true;
}

void flushSharedObjects(Machine& m, SharedObjects& objects) {
    for (const auto& entry : objects.objects()) {
        auto* so = dynamic_cast<SharedObjectInstance*>(entry.second);
        if (so && !so->remote) writeObject(m, objects, so, false);
    }
}

void installSharedObject(Machine& m) {
    auto own = std::make_shared<SharedObjects>();
    Object* proto = m.newObject();
    NativeFunction* ctor = plainClass(m, proto);
    defineClass(m, "SharedObject", ctor, proto);
    m.addRoot([&m, own, proto](Tracer& t) {
        t.mark(proto);
        own->trace(t);
        if (SharedObjects* r = m.host().sharedObjects()) r->trace(t);
    });

    const Member kStatics[] = {
        method("getLocal", [own, proto](Machine& m, NativeCall& c) -> Value {
            SharedObjects& registry = registryOf(m, *own);
            if (c.count() == 0) return Value::null();
            const std::string name = m.toString(c.arg(0));
            std::string key;
            // Secure objects are for movies that came over HTTPS; the saver's never do.
            if (!validName(name) || m.toBoolean(c.arg(2)) ||
                !objectKey(registry.movieUrl(), name, c.arg(1), m, key))
                return Value::null();
            if (Object* known = registry.find(key)) return Value(known);
            if (registry.count() >= kMaxSharedObjects) return Value::null();
            SharedObjectInstance* so = newInstance(m, proto);
            so->key = key;
            if (SharedObjectStore* store = registry.store()) {
                std::string bytes;
                if (store->read(key, kMaxSharedObjectBytes, bytes)) {
                    so->hasStored = true;
                    so->storedBytes = bytes.size();
                    // An unreadable form leaves data empty; the next write replaces it.
                    if (decodeSharedObject(m, key, bytes, so->data)) so->storedHash = hashBytes(bytes);
                    else so->storedHash = ~hashBytes(bytes);
                }
                if (m.hasException()) return Value();
            }
            registry.add(key, so);
            return Value(so);
        }),
        // A remote object: its data stays empty, connect is refused.
        method("getRemote", [proto](Machine& m, NativeCall& c) -> Value {
            if (c.count() == 0 || !validName(m.toString(c.arg(0)))) return Value::null();
            SharedObjectInstance* so = newInstance(m, proto);
            so->remote = true;
            return Value(so);
        }),
    };
    defineMembers(m, ctor, kStatics);

    const Member kProtoMembers[] = {
        method("connect", [](Machine& m, NativeCall& c) -> Value {
            deferStatus(m, c.thisObject(), "NetConnection.Connect.Failed", "error");
            return Value(false);
        }),
        method("send", nothingNative),
        method("flush", [own](Machine& m, NativeCall& c) -> Value {
            auto* so = thisAs<SharedObjectInstance>(c);
            if (!so) return Value();
            if (so->remote) return Value(false);
            // Asking for more room than an object may have would have the player ask the
            // user; no one answers in a saver: pending, then failed.
            if (c.count() > 0 && m.toNumber(c.arg(0)) > double(kMaxSharedObjectBytes)) {
                deferStatus(m, so, "SharedObject.Flush.Failed", "error");
                return Value("pending");
            }
            return Value(writeObject(m, registryOf(m, *own), so, true) == Written::Yes);
        }),
        method("close", nothingNative),
        method("getSize", [](Machine& m, NativeCall& c) -> Value {
            auto* so = thisAs<SharedObjectInstance>(c);
            if (!so || !so->data) return Value();
            Encoder e(m, true);
            e.out() = formHeader(so->key);
            e.pairs(so->data);
            return Value(e.count() == 0 ? 0.0 : double(e.out().size()));
        }),
        method("setFps", [](Machine&, NativeCall&) -> Value { return Value(false); }),
        method("clear", [own](Machine& m, NativeCall& c) -> Value {
            auto* so = thisAs<SharedObjectInstance>(c);
            if (!so || !so->data) return Value();
            std::vector<std::string> names;
            so->data->ownNames(names);
            for (const std::string& name : names) so->data->removeOwn(name);
            SharedObjects& registry = registryOf(m, *own);
            if (registry.store() && !so->remote && so->hasStored) registry.store()->remove(so->key);
            so->hasStored = false;
            so->storedBytes = 0;
            return Value();
        }),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace builtins

}  // namespace swf::script
