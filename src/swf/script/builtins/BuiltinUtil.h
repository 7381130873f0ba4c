// Helpers the built-in objects share: argument conversions, the movie's characters (bytes
// before SWF 6, UTF-8 from 6), and the installers of each object.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Limits.h"
#include "format/Ascii.h"
#include "script/Machine.h"
#include "text/TextFormat.h"

namespace swf::script::builtins {

// The i-th argument as an integer (ECMAScript ToInteger), or def when absent.
double intArg(Machine& m, const NativeCall& c, size_t i, double def);

// A string's characters under the movie's rule: UTF-8 code points from SWF 6 (a byte that
// does not decode is one character of its own value), bytes before.
std::vector<uint32_t> decodeChars(const Machine& m, const std::string& s);
std::string encodeChars(const Machine& m, const std::vector<uint32_t>& chars, size_t from = 0,
                        size_t to = SIZE_MAX);
void appendChar(const Machine& m, std::string& out, uint32_t c);
// How many characters decodeChars would give, without making them.
size_t charCount(const Machine& m, const std::string& s);
// A string a built-in made, counted as memory made and charged (Machine::takeBytes); undefined
// when that stopped the scripts.
Value madeString(Machine& m, std::string s);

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
    m.global()->define(name, Value(ctor), kDontEnum);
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
void installPlayerClasses(Machine& m);  // flash.geom, flash.filters, input, media, connections

// _global.flash.<name> (geom, filters, net, external ...), made when missing.
Object* flashPackage(Machine& m, const std::string& name);
void installXml(Machine& m);
void installLoadVars(Machine& m);
void installSound(Machine& m);
void installMovieClipLoader(Machine& m);
void installSharedObject(Machine& m);
void installTextSnapshot(Machine& m);
// new TextSnapshot(clip), as MovieClip.getTextSnapshot gives it.
Value makeTextSnapshot(Machine& m, const Value& clip);

// Asks the host for a URL's data and calls done on a later frame (after the next frame's
// enterFrame, as the player answers movies and sounds; with beforeTimers, among the next frame's
// timers, ahead of those falling due then, as it answers data), with the object given as
// subject kept alive meanwhile. False when too many loads are waiting (nothing is asked then).
using LoadDone = std::function<void(Machine&, const Value& subject, const Host::LoadAnswer&)>;
bool loadLater(Machine& m, const std::string& url, const Value& subject, LoadDone done, bool beforeTimers = false);

// The built-in numbered functions ASnative(a, b) hands out beyond System's own table.
void addNativeNumber(Machine& m, int a, int b, NativeFn fn);

// What XML and LoadVars share: load(url) into an object (its _bytesLoaded, loaded, then
// onData(text or undefined) on a later frame), addRequestHeader, and a function made as the
// player's own script functions are (with a prototype object whose constructor is hidden).
Value loadInto(Machine& m, Object* target, const Value& url);
Value addRequestHeader(Machine& m, NativeCall& c);
NativeFunction* newScriptLike(Machine& m, NativeFn fn);

// A clip named by a target value: a clip, or a path ("a.b", "/a/b", "_level1", "_root")
// from the root of level 0. Null when there is none (or the clip is gone).
ClipObject* clipTarget(Machine& m, const Value& target);

// The XML escaping of text and attribute values (& < > " ').
std::string xmlEscape(const std::string& s);
// The LoadVars text of name=value pairs ("a=b&c=d", URL-encoded) applied to o as variables
// (LoadVars.decode; loadVariables may use it too).
void decodeVariables(Machine& m, Object* o, const std::string& text);
void installTextFormat(Machine& m);
void installTextField(Machine& m);   // TextField, MovieClip.createTextField
void installStyleSheet(Machine& m);  // TextField.StyleSheet (a bare TextField when none exists)
// A new TextFormat (made by _global.TextFormat) holding f; null when TextFormat is no longer
// the built-in one. The format a TextFormat object holds, or null for other objects.
Object* newTextFormatObject(Machine& m, const text::TextFormat& f);
const text::TextFormat* textFormatOf(Object* o);

// Queues a call the player makes on its own (a status event, a load's next step) among the
// movie's timers, under a negative id below every other one, so the movie's own interval ids stay
// as the player numbers them. False (nothing queued) when `cap` such calls already wait.
bool queueOwnCall(Machine& m, Machine::Timer t, size_t cap);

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

// What SharedObject's stored form needs of Dates and XML documents, without running a script:
// the time a Date holds, and a document's text as its toString makes it (false for other
// objects, and when making the text stopped the scripts).
bool dateTimeOf(const Object* o, double& t);
bool xmlDocumentText(Machine& m, Object* o, std::string& out);

// Array.prototype.join's work, for toString and for String.split's callers.
std::string joinArray(Machine& m, Object* a, const std::string& sep);

}  // namespace swf::script::builtins
