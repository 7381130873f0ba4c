// Helpers the built-in objects share: argument conversions, the movie's characters (bytes
// before SWF 6, UTF-8 from 6), and the installers of each object.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/Machine.h"

namespace swf::script::builtins {

// Work caps of the built-ins (the machine's own caps are in Limits.h).
// Elements one array method handles (sort, join, splice, concat ...): beyond it the method
// works on the first this many only. Each element visited also costs an action of the frame's
// budget, so a sparse array with a huge length stops the scripts instead of hanging them.
constexpr uint32_t kMaxArrayWork = 1u << 20;
// Nesting of arrays joined inside arrays (an array that holds itself prints once).
constexpr int kMaxJoinDepth = 64;

// The i-th argument as an integer (ECMAScript ToInteger), or def when absent.
double intArg(Machine& m, const NativeCall& c, size_t i, double def);

// A string's characters under the movie's rule: UTF-8 code points from SWF 6 (a byte that
// does not decode is one character of its own value), bytes before.
std::vector<uint32_t> decodeChars(const Machine& m, const std::string& s);
std::string encodeChars(const Machine& m, const std::vector<uint32_t>& chars, size_t from = 0,
                        size_t to = SIZE_MAX);
void appendChar(const Machine& m, std::string& out, uint32_t c);

bool isFunctionValue(const Value& v);

// What a built-in constructor called by new returns instead of the plain object the machine
// made (an array, a wrapper, a date): fresh, given that object's __proto__ (so subclasses keep
// theirs) and its constructor links.
template <class T>
T* adoptNew(NativeCall& c, T* fresh) {
    if (Object* made = c.thisObject()) {
        fresh->setProto(made->proto());
        if (Property* p = made->findOwn("__constructor__")) fresh->define("__constructor__", p->value, p->flags);
        if (Property* p = made->findOwn("constructor")) fresh->define("constructor", p->value, p->flags);
    }
    return fresh;
}

// A built-in class: the constructor under its global name (DontEnum), its prototype's
// constructor hidden and undeletable as the player has it.
inline void defineClass(Machine& m, const char* name, NativeFunction* ctor, Object* proto) {
    m.global()->define(name, Value(static_cast<Object*>(ctor)), kDontEnum);
    proto->changeFlags("constructor", kDontEnum | kDontDelete, 0);
}

void installArray(Machine& m);
void installString(Machine& m);
void installNumberBoolean(Machine& m);
void installMath(Machine& m);
void installDate(Machine& m);
void installError(Machine& m);
void installGlobals(Machine& m);
void installBroadcaster(Machine& m);
void installSystem(Machine& m);
void installTextFormat(Machine& m);
void installStyleSheet(Machine& m);  // TextField.StyleSheet (a bare TextField when none exists)

// AsBroadcaster.initialize: o gets _listeners and the broadcaster's methods.
void initializeBroadcaster(Machine& m, Object* o);

// The global functions' work, for other built-ins and for tests.
double parseIntString(const std::string& s, int radix, bool radixGiven);
double parseFloatString(const std::string& s);
std::string escapeString(const std::string& s);
std::string unescapeString(const std::string& s);
std::string decodeUnescaped(const std::string& bytes);
// Date's text for a time value, in the host's local time.
std::string dateToString(Machine& m, double utc);

// Array.prototype.join's work, for toString and for String.split's callers.
std::string joinArray(Machine& m, Object* a, const std::string& sep);

}  // namespace swf::script::builtins
