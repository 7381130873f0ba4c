// Small helpers the player's own classes share (geometry, filters, input, media, connections):
// methods shaped like the player's, accessors, argument conversions, the objects that hold
// native state.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "script/builtins/BuiltinUtil.h"

namespace swf::script::builtins {

// A native method shaped like a scripted one: it has a prototype object whose constructor is the
// method (the player writes some of its classes in ActionScript, and scripts see that shape).
inline NativeFunction* defineScriptedMethod(Machine& m, Object* owner, const std::string& name,
                                            NativeFn fn, uint32_t flags = 0) {
    NativeFunction* f = m.newConstructor(std::move(fn));
    static_cast<Object*>(f)->findOwn("prototype")->value.object()->changeFlags("constructor", kDontDelete, 0);
    owner->define(name, Value(static_cast<Object*>(f)), flags);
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
    package->define(name, Value(static_cast<Object*>(ctor)), flags);
    proto->changeFlags("constructor", kDontEnum | kDontDelete, 0);
}

// What every native constructor does to the object new made: SWF 6 movies see the constructor
// on the instance too (the machine does the same for SWF 5).
inline void noteConstructed(Machine& m, NativeCall& c) {
    if (c.constructing && m.version() == 6 && c.thisObject() && c.callee)
        c.thisObject()->define("constructor", Value(static_cast<Object*>(c.callee)), kDontEnum);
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

// An empty function (the player's methods that would reach outside the process do nothing).
inline Value nothingNative(Machine&, NativeCall&) { return Value(); }

}  // namespace swf::script::builtins
