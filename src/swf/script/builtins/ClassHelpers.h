// Small helpers the player's own classes share (geometry, filters, input, media, connections):
// methods shaped like the player's, accessors, argument conversions, the objects that hold
// native state.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Limits.h"
#include "script/builtins/BuiltinUtil.h"

namespace swf::script::builtins {

// onData(text) of XML and LoadVars: the text given to the object's `parse` method and then
// onLoad(true), or onLoad(false) when nothing came.
inline NativeFn onDataParsedBy(const char* parse) {
    return [parse](Machine& m, NativeCall& c) -> Value {
        if (c.arg(0).isUndefined()) {
            m.callMethod(c.thisValue, "onLoad", {Value(false)});
            return Value();
        }
        m.callMethod(c.thisValue, parse, {c.arg(0)});
        if (m.hasException()) return Value();
        m.setMember(c.thisValue, "loaded", Value(true));
        m.callMethod(c.thisValue, "onLoad", {Value(true)});
        return Value();
    };
}

// A native method shaped like a scripted one: it has a prototype object whose constructor is the
// method (the player writes some of its classes in ActionScript, and scripts see that shape).
inline NativeFunction* defineScriptedMethod(Machine& m, Object* owner, const std::string& name,
                                            NativeFn fn, uint32_t flags = 0) {
    NativeFunction* f = m.newConstructor(std::move(fn));
    static_cast<Object*>(f)->findOwn("prototype")->value.object()->changeFlags("constructor", kDontDelete, 0);
    owner->define(name, Value(f), flags);
    return f;
}

// A property with a native getter and setter (setter may be empty: assignments are ignored).
inline void defineNativeAccessor(Machine& m, Object* owner, const std::string& name, NativeFn get,
                                 NativeFn set, uint32_t flags = 0) {
    NativeFunction* g = m.newNative(std::move(get));
    NativeFunction* s = set ? m.newNative(std::move(set)) : nullptr;
    owner->defineAccessor(name, g, s, flags);
}

// A built-in class whose constructor lives in a package (flash.geom.Point): the prototype's
// constructor hidden and undeletable, as defineClass has it for globals.
inline void definePackageClass(Object* package, const char* name, NativeFunction* ctor, Object* proto,
                               uint32_t flags = kDontEnum) {
    package->define(name, Value(ctor), flags);
    proto->changeFlags("constructor", kDontEnum | kDontDelete, 0);
}

// What every native constructor does to the object new made: SWF 6 movies see the constructor
// on the instance too (the machine does the same for SWF 5).
inline void noteConstructed(Machine& m, NativeCall& c) {
    if (c.constructing && m.version() == 6 && c.thisObject() && c.callee)
        c.thisObject()->define("constructor", Value(c.callee), kDontEnum);
}

// A constructor that makes a plain object (the class's members do the work).
inline NativeFunction* plainClass(Machine& m, Object* proto) {
    return m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            noteConstructed(m, c);
            return Value();
        },
        proto);
}

// The i-th argument as a number, or def when absent.
inline double numberArg(Machine& m, const NativeCall& c, size_t i, double def) {
    return i < c.count() ? m.toNumber(c.arg(i)) : def;
}

// The object `this` is when it is of kind T (a native class's instance), else null.
template <class T>
T* thisAs(NativeCall& c) {
    return dynamic_cast<T*>(c.thisObject());
}

// AsBroadcaster.initialize(o) with the player's flags: the members exist from SWF 6 on, with
// `extra` flags besides, and o's broadcastMessage is a function of its own (the player hands out
// a new one to each broadcaster) that does what AsBroadcaster's does.
inline void initializePlayerBroadcaster(Machine& m, Object* o, uint32_t extra = 0) {
    initializeBroadcaster(m, o);
    Property* p = o->findOwn("broadcastMessage");
    if (p && p->value.isObject()) {
        Object* shared = p->value.object();
        NativeFunction* own = m.newNative([shared](Machine& m, NativeCall& c) -> Value {
            return m.call(Value(shared), c.thisValue, c.args);
        });
        // The shared function stays alive while this one may call it.
        m.addRoot([shared](Tracer& t) { t.mark(shared); });
        p->value = Value(own);
        o->stored(p->value);
    }
    for (const char* name : {"_listeners", "addListener", "broadcastMessage", "removeListener"})
        o->changeFlags(name, kOnlySwf6Up | extra, 0);
}


// Calls target.method(args) at the next frame's timers, as the player reports the outcome of a
// request only after the call that made it. False when too many such calls wait.
inline bool deferCall(Machine& m, Object* target, const char* method, std::vector<Value> args) {
    if (!target) return false;
    Machine::Timer t;
    t.function = Value(target);
    t.method = method;
    t.args = std::move(args);
    t.due = m.host().movieTime();
    t.repeat = false;
    return queueOwnCall(m, std::move(t), kMaxPendingStatusEvents);
}

// Calls target.onStatus({code, level}) (no code when it is empty) at the next frame's timers.
inline void deferStatus(Machine& m, Object* target, const std::string& code, const std::string& level) {
    if (!target) return;
    Object* info = m.newObject();
    if (!code.empty()) info->define("code", Value(code));
    info->define("level", Value(level));
    deferCall(m, target, "onStatus", {Value(info)});
}

// The pieces joined into one string, charged against the frame's budget like the language's own
// joins; undefined (and the scripts stopped) when the result would pass the string cap.
inline Value joinPieces(Machine& m, const std::vector<std::string>& pieces) {
    size_t total = 0;
    for (const std::string& p : pieces) total += p.size();
    if (total > kMaxStringBytes) {
        m.abort("a string grew too long");
        return Value();
    }
    if (!m.spendBytes(total)) return Value();
    std::string out;
    out.reserve(total);
    for (const std::string& p : pieces) out += p;
    return Value(std::move(out));
}

// What the player's file reference initializer (ASnative 2204, 200) gives an object: the
// selected file's facts as accessors (no file is ever selected) and the data an upload would post.
// The initializer works on its first argument when that is an object, else on `this`.
void initializeFileReference(Machine& m, Object* o);

// An empty function (the player's methods that would reach outside the process do nothing).
inline Value nothingNative(Machine&, NativeCall&) { return Value(); }

}  // namespace swf::script::builtins
