// A built-in class's members as a table: each row a name, what the member is (a native method,
// a getter/setter pair, a constant value, or a function shaped like the player's scripted ones)
// and its flags (attributes and the versions that see it). defineMembers defines the rows first
// to last; for..in walks an object's members newest first, so scripts see the table's order.
//
//     const Member kMembers[] = {
//         method("getTextFormat", getTextFormat),
//         method("replaceText", replaceText, kHidden | kOnlySwf7Up),
//         accessor("text", getText, setText),
//         constant("PI", Value(3.141592653589793), kHidden | kReadOnly),
//     };
//     defineMembers(m, proto, kMembers);
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "script/builtins/BuiltinUtil.h"

namespace swf::script::builtins {

struct Member {
    enum class Kind : uint8_t {
        Method,    // a native function (Object::defineNative)
        Accessor,  // a native getter and setter (an empty setter ignores assignments)
        Constant,  // a data property holding value
        // Native functions with a prototype object, as the player's own scripted functions have:
        ScriptedMethod,  // its constructor link undeletable (defineScriptedMethod)
        ScriptLike,      // its constructor link hidden (newScriptLike)
    };
    Kind kind;
    const char* name;
    NativeFn fn;      // the method, or the getter
    NativeFn setter;  // an accessor's setter
    Value value;      // a constant's value
    uint32_t flags;
};

// The defaults are those of the calls the rows stand for: methods hidden and undeletable,
// the others with no flags.
inline Member method(const char* name, NativeFn fn, uint32_t flags = kHidden) {
    return {Member::Kind::Method, name, std::move(fn), nullptr, Value(), flags};
}
inline Member accessor(const char* name, NativeFn get, NativeFn set, uint32_t flags = 0) {
    return {Member::Kind::Accessor, name, std::move(get), std::move(set), Value(), flags};
}
inline Member constant(const char* name, Value value, uint32_t flags = 0) {
    return {Member::Kind::Constant, name, nullptr, nullptr, std::move(value), flags};
}
inline Member scriptedMethod(const char* name, NativeFn fn, uint32_t flags = 0) {
    return {Member::Kind::ScriptedMethod, name, std::move(fn), nullptr, Value(), flags};
}
inline Member scriptLike(const char* name, NativeFn fn, uint32_t flags = 0) {
    return {Member::Kind::ScriptLike, name, std::move(fn), nullptr, Value(), flags};
}

// Defines each row on owner, first to last.
void defineMembers(Machine& m, Object* owner, const Member* members, size_t count);

template <size_t N>
void defineMembers(Machine& m, Object* owner, const Member (&members)[N]) {
    defineMembers(m, owner, members, N);
}

}  // namespace swf::script::builtins
