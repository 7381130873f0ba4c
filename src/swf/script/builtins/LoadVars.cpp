// LoadVars: variables as URL-encoded text (decode, toString), loaded from a URL through the
// host (load, sendAndLoad), with the loading state the player keeps on the object
// (_bytesLoaded, _bytesTotal, loaded) and the request headers it would send (_customHeaders).
// What XML shares of it (load, addRequestHeader) lives here too.
#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

// The text of a loaded answer as the movie's strings hold it: bytes before SWF 6, UTF-8 from
// 6 (a leading byte order mark dropped).
std::string loadedText(const Machine& m, const std::string& data) {
    if (m.version() >= 6 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) return data.substr(3);
    return data;
}

}  // namespace

NativeFunction* newScriptLike(Machine& m, NativeFn fn) {
    NativeFunction* f = m.newConstructor(std::move(fn));
    if (Object* proto = m.getMember(f, "prototype").object()) proto->changeFlags("constructor", kHidden, 0);
    return f;
}

void decodeVariables(Machine& m, Object* o, const std::string& text) {
    if (!o) return;
    size_t i = 0;
    while (i <= text.size() && !m.hasException()) {
        size_t end = text.find('&', i);
        if (end == std::string::npos) end = text.size();
        std::string pair = text.substr(i, end - i);
        i = end + 1;
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string name = unescapeString(pair.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : unescapeString(pair.substr(eq + 1));
        if (m.version() >= 6) {
            name = decodeUnescaped(name);
            value = decodeUnescaped(value);
        }
        if (name.empty()) continue;
        if (!m.spendAction()) return;
        m.setMember(o, name, Value(value));
    }
}

Value loadInto(Machine& m, Object* target, const Value& url) {
    if (!target || url.isUndefined()) return Value(false);
    std::string where = m.toString(url);
    m.setMember(target, "_bytesLoaded", Value(0));
    m.setMember(target, "loaded", Value(false));
    bool asked = loadLater(m, where, Value(target), [](Machine& m, const Value& subject, const Host::LoadAnswer& a) {
        Object* o = subject.object();
        if (!o) return;
        if (a.status == Host::LoadStatus::Loaded) {
            double n = static_cast<double>(a.data.size());
            m.setMember(o, "_bytesLoaded", Value(n));
            m.setMember(o, "_bytesTotal", Value(n));
            m.callMethod(subject, "onData", {Value(loadedText(m, a.data))});
        } else {
            m.callMethod(subject, "onData", {Value()});
        }
    }, true);
    return Value(asked);
}

// addRequestHeader(name, value) or addRequestHeader([name, value, ...]): the pairs go to the
// object's _customHeaders array (names, then values) for the requests it makes.
Value addRequestHeader(Machine& m, NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || c.count() == 0) return Value();
    Object* list = nullptr;
    if (Property* p = o->findOwn("_customHeaders")) list = p->value.object();
    if (!list) {
        list = m.construct(m.getMember(m.global(), "Array"), {}).object();
        if (!list) return Value();
        // The list is a member SWF 5 does not see: there it is made, but stays empty.
        o->define("_customHeaders", Value(list), kHidden | kOnlySwf6Up);
    }
    if (m.version() < 6) return Value();
    auto push = [&](const Value& v) { m.callMethod(Value(list), "push", {v}); };
    if (c.arg(0).isObject() && c.arg(0).object()->isArray()) {
        auto* pairs = static_cast<ArrayObject*>(c.arg(0).object());
        uint32_t n = std::min<uint32_t>(pairs->length(), kMaxArrayWork) & ~1u;
        for (uint32_t i = 0; i < n && !m.hasException(); i += 2) {
            Value name = pairs->at(i), value = pairs->at(i + 1);
            if (!name.isString() || !value.isString()) continue;
            push(name);
            push(value);
        }
        return Value();
    }
    if (c.count() < 2 || !c.arg(0).isString() || !c.arg(1).isString()) return Value();
    push(c.arg(0));
    push(c.arg(1));
    return Value();
}

void installLoadVars(Machine& m) {
    // The functions ASnative hands out by number: LoadVars' load and decode, and Array's push
    // as the built-ins made it (movies call it after replacing Array.prototype.push).
    NativeFn load = [](Machine& m, NativeCall& c) -> Value {
        return loadInto(m, c.thisObject(), c.count() ? c.arg(0) : Value());
    };
    NativeFn decode = [](Machine& m, NativeCall& c) -> Value {
        if (c.count() == 0) return Value(false);
        decodeVariables(m, c.thisObject(), m.toString(c.arg(0)));
        return Value();
    };
    addNativeNumber(m, 301, 0, load);
    addNativeNumber(m, 301, 3, decode);
    // The global functions by number, as the built-ins made them (a movie may replace the
    // globals and call the originals through ASnative).
    const std::pair<int, const char*> globals[] = {{0, "escape"}, {1, "unescape"}, {2, "parseInt"}, {3, "parseFloat"}};
    for (const auto& [number, name] : globals) {
        Property* p = m.global()->findOwn(name);
        if (!p) continue;
        Value fn = p->value;
        m.addRoot([fn](Tracer& t) { t.mark(fn); });
        addNativeNumber(m, 100, number, [fn](Machine& m, NativeCall& c) { return m.call(fn, c.thisValue, c.args); });
    }
    if (Property* p = m.protos.array ? m.protos.array->findOwn("push") : nullptr) {
        Value push = p->value;
        m.addRoot([push](Tracer& t) { t.mark(push); });
        addNativeNumber(m, 252, 1, [push](Machine& m, NativeCall& c) { return m.call(push, c.thisValue, c.args); });
    }

    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor([](Machine&, NativeCall&) -> Value { return Value(); }, proto);
    defineClass(m, "LoadVars", ctor, proto);
    // Movies before SWF 6 see the class but none of its members, not even Object's.
    const uint32_t flags = kHidden | kOnlySwf6Up;
    proto->changeFlags("__proto__", kOnlySwf6Up, 0);
    const Member kProtoMembers[] = {
        constant("contentType", Value("application/x-www-form-urlencoded"), flags),
        scriptLike("addRequestHeader", addRequestHeader, flags),
        method("decode", decode, flags),
        scriptLike("getBytesLoaded", [](Machine& m, NativeCall& c) {
            return m.getMember(c.thisValue, "_bytesLoaded");
        }, flags),
        scriptLike("getBytesTotal", [](Machine& m, NativeCall& c) {
            return m.getMember(c.thisValue, "_bytesTotal");
        }, flags),
        method("load", load, flags),
        scriptLike("onData", onDataParsedBy("decode"), flags),  // the variables decoded
        scriptLike("onLoad", [](Machine&, NativeCall&) { return Value(); }, flags),
        method("send", [](Machine&, NativeCall& c) -> Value {
            // The answer would go to a browser window: the saver opens none, so nothing is
            // sent (not even to the host, which treats getURL's "fscommand:" as commands).
            return Value(c.count() > 0 && !c.arg(0).isUndefined());
        }, flags),
        method("sendAndLoad", [](Machine& m, NativeCall& c) -> Value {
            Object* target = c.arg(1).object();
            if (c.count() == 0 || !target) return Value(false);
            return loadInto(m, target, c.arg(0));
        }, flags),
        // toString: name=value pairs joined by '&', through the movie's own escape and
        // Array.prototype.push, as the player's script does it.
        scriptLike("toString", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (!o) return Value();
            ArrayObject* parts = m.newArray();
            Value escape = m.getMember(m.global(), "escape");
            for (const std::string& name : m.enumerableNames(o)) {
                if (m.hasException() || !m.spendAction()) return Value();
                Value k = m.call(escape, Value(), {Value(name)});
                Value v = m.call(escape, Value(), {m.getMember(o, name)});
                m.callMethod(Value(parts), "push",
                             {Value(m.toString(k) + "=" + m.toString(v))});
            }
            return m.callMethod(Value(parts), "join", {Value("&")});
        }, flags),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace swf::script::builtins
