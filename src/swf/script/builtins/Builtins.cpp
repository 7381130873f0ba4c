/*
 * Installs every built-in object on the machine in a fixed order and holds the helpers the
 * built-ins share. The character helpers switch on the movie version: before SWF 6 each byte is
 * one character, and from SWF 6 on they work in UTF-8 code points. queueOwnCall gives each call
 * the player makes itself a negative timer id below all existing ids.
 */
#include "script/builtins/Builtins.h"

#include <algorithm>
#include <cmath>

#include "format/Utf8.h"
#include "script/builtins/BuiltinUtil.h"

namespace swf::script {

void installBuiltins(Machine& m) {
    // Error first: conversions that fail while the others install throw Errors.
    builtins::installError(m);
    builtins::installArray(m);
    builtins::installString(m);
    builtins::installNumberBoolean(m);
    builtins::installMath(m);
    builtins::installDate(m);
    builtins::installGlobals(m);
    builtins::installBroadcaster(m);
    builtins::installSystem(m);
    builtins::installPlayerClasses(m);
    builtins::installXml(m);
    builtins::installLoadVars(m);
    builtins::installSound(m);
    builtins::installMovieClipLoader(m);
    builtins::installTextFormat(m);
    builtins::installTextField(m);
    builtins::installStyleSheet(m);
    builtins::installSharedObject(m);
    builtins::installTextSnapshot(m);
}

namespace builtins {

double intArg(Machine& m, const NativeCall& c, size_t i, double def) {
    if (i >= c.count()) return def;
    return m.toInteger(c.arg(i));
}

bool queueOwnCall(Machine& m, Machine::Timer t, size_t cap) {
    int lowest = 0;
    size_t waiting = 0;
    // One pass finds both the lowest id in use and how many player calls (negative ids) already
    // wait, so the cap counts only those calls.
    for (const Machine::Timer& other : m.timers) {
        lowest = std::min(lowest, other.id);
        if (other.id < 0) ++waiting;
    }
    if (waiting >= cap) return false;
    // lowest starts at 0, so the first such call gets -1. With ids {3, -1, -2} waiting, the new id
    // is -3.
    t.id = lowest - 1;
    m.timers.push_back(std::move(t));
    return true;
}

bool isFunctionValue(const Value& v) { return v.isObject() && v.object()->isFunction(); }

std::vector<uint32_t> decodeChars(const Machine& m, const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    if (m.version() < 6) {
        for (unsigned char c : s) out.push_back(c);
        return out;
    }
    forEachUtf8Char(s, [&out](uint32_t c) { out.push_back(c); });
    return out;
}

size_t charCount(const Machine& m, const std::string& s) {
    // The two-byte UTF-8 "é" counts 2 before SWF 6 and 1 from SWF 6 on.
    if (m.version() < 6) return s.size();
    size_t n = 0;
    forEachUtf8Char(s, [&n](uint32_t) { ++n; });
    return n;
}

Value madeString(Machine& m, std::string s) {
    // Either failure returns undefined: an oversized string stops the scripts, and takeBytes may
    // refuse the charge.
    if (s.size() > kMaxStringBytes) {
        m.abort("a string grew too long");
        return Value();
    }
    if (!m.takeBytes(s.size())) return Value();
    return Value(std::move(s));
}

void appendChar(const Machine& m, std::string& out, uint32_t c) {
    // The cast keeps only the low byte, so a byte that decodeChars gave back is written out
    // unchanged.
    if (m.version() < 6) out += static_cast<char>(c);
    else appendUtf8(out, c);
}

std::string encodeChars(const Machine& m, const std::vector<uint32_t>& chars, size_t from, size_t to) {
    std::string out;
    // Clamping makes the default SIZE_MAX mean the end of the string. A from at or past to gives
    // an empty string.
    to = std::min(to, chars.size());
    for (size_t i = from; i < to; ++i) appendChar(m, out, chars[i]);
    return out;
}

}  // namespace builtins

}  // namespace swf::script
