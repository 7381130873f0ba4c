// String: the constructor (a conversion when called), String.fromCharCode and the methods of
// String.prototype. Positions count characters: UTF-8 code points from SWF 6, bytes before.
#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

// The string a method works on: a String object's value, or this converted.
std::string thisString(Machine& m, const NativeCall& c) {
    if (Object* o = c.thisObject()) {
        if (auto* p = dynamic_cast<PrimitiveObject*>(o); p && p->value.isString()) return p->value.string();
    }
    return m.toString(c.thisValue);
}

// The characters of this, the decoding charged to the frame's budget (a loop over a long
// string pays for the length each time, so it ends instead of hanging the saver).
std::vector<uint32_t> thisChars(Machine& m, const NativeCall& c) {
    std::string s = thisString(m, c);
    m.spendBytes(s.size());
    return decodeChars(m, s);
}

// The i-th character of s as text and code (SWF 5: bytes), walking no further than i; false
// when there is none. Charged like thisChars for the part walked.
// A position or a count given to a method: a 32-bit integer, as the player converts them
// (4294967297 is 1); def when the argument is missing.
double indexArg(Machine& m, const NativeCall& c, size_t i, double def) {
    if (i >= c.count()) return def;
    return m.toInt32(c.arg(i));
}

bool charAt(Machine& m, const std::string& s, double i, std::string& text, uint32_t& code) {
    if (!(i >= 0) || i >= static_cast<double>(s.size())) return false;
    size_t want = static_cast<size_t>(i);
    if (m.version() < 6) {
        code = static_cast<unsigned char>(s[want]);
        text = s.substr(want, 1);
        return true;
    }
    size_t pos = 0, index = 0;
    while (pos < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[pos]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (pos + n > s.size()) n = 1;
        if (index == want) {
            std::vector<uint32_t> one = decodeChars(m, s.substr(pos, n));
            code = one.empty() ? 0 : one[0];
            text.clear();
            appendChar(m, text, code);
            if (one.size() > 1) {  // a broken sequence: its first byte is the character
                code = b;
                text.clear();
                appendChar(m, text, b);
            }
            m.spendBytes(pos);
            return true;
        }
        // A lead byte with wrong continuation bytes counts as one character of its own.
        if (n > 1) {
            for (size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(s[pos + k]) & 0xc0) != 0x80) n = 1;
        }
        pos += n;
        ++index;
    }
    m.spendBytes(pos);
    return false;
}

uint32_t upper(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    if ((c >= 0xe0 && c <= 0xfe && c != 0xf7)) return c - 32;
    if (c == 0xff) return 0x178;
    if (c >= 0x100 && c <= 0x17f && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17f) {
        bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
        if (oddPairs ? (c % 2 == 0) : (c % 2 == 1)) return c - 1;
        return c;
    }
    if (c >= 0x3b1 && c <= 0x3c9 && c != 0x3c2) return c - 32;
    if (c >= 0x430 && c <= 0x44f) return c - 32;
    if (c >= 0x450 && c <= 0x45f) return c - 80;
    return c;
}

uint32_t lower(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xc0 && c <= 0xde && c != 0xd7) return c + 32;
    if (c == 0x178) return 0xff;
    if (c >= 0x100 && c <= 0x17f && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17f) {
        bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
        if (oddPairs ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
        return c;
    }
    if (c >= 0x391 && c <= 0x3a9 && c != 0x3a2) return c + 32;
    if (c >= 0x410 && c <= 0x42f) return c + 32;
    if (c >= 0x400 && c <= 0x40f) return c + 80;
    return c;
}

// Needles up to this long are looked for by comparing at each place (a few characters each);
// longer ones by Knuth-Morris-Pratt, whose work is linear in the text and the needle whatever
// they hold, so that a search costs what the caller was charged for it.
constexpr size_t kShortNeedle = 8;

template <class It>
It search(It begin, It end, It needleBegin, It needleEnd) {
    const size_t m = static_cast<size_t>(needleEnd - needleBegin);
    if (m <= kShortNeedle) return std::search(begin, end, needleBegin, needleEnd);
    // fail[i]: the length of the longest proper border of the needle's first i + 1 characters.
    std::vector<uint32_t> fail(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && needleBegin[i] != needleBegin[k]) k = fail[k - 1];
        if (needleBegin[i] == needleBegin[k]) ++k;
        fail[i] = static_cast<uint32_t>(k);
    }
    size_t k = 0;
    for (It it = begin; it != end; ++it) {
        while (k > 0 && *it != needleBegin[k]) k = fail[k - 1];
        if (*it == needleBegin[k]) ++k;
        if (k == m) return it + 1 - static_cast<long>(m);
    }
    return end;
}

// Index of needle in hay at or after from; -1 when absent.
long find(const std::vector<uint32_t>& hay, const std::vector<uint32_t>& needle, size_t from) {
    if (needle.size() > hay.size() || from > hay.size() - needle.size()) return -1;
    auto it = search(hay.begin() + static_cast<long>(from), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? -1 : static_cast<long>(it - hay.begin());
}

// Index of the last needle in hay that starts at or before start; -1 when absent. The text is
// searched backwards as a forward search of both reversed.
long findLast(const std::vector<uint32_t>& hay, const std::vector<uint32_t>& needle, size_t start) {
    if (needle.size() > hay.size()) return -1;
    start = std::min(start, hay.size() - needle.size());
    const size_t end = start + needle.size();  // no match reaches past this
    if (needle.empty()) return static_cast<long>(start);
    std::vector<uint32_t> rhay(hay.rbegin() + static_cast<long>(hay.size() - end), hay.rend());
    std::vector<uint32_t> rneedle(needle.rbegin(), needle.rend());
    auto it = search(rhay.begin(), rhay.end(), rneedle.begin(), rneedle.end());
    if (it == rhay.end()) return -1;
    // The reversed match ends at (it - begin) + size from the reversed start, i.e. starts there
    // in the text.
    return static_cast<long>(end - static_cast<size_t>(it - rhay.begin()) - needle.size());
}

Value fromCharCode(Machine& m, NativeCall& c) {
    if (!m.spendValues(c.args.size())) return Value();
    std::string out;
    for (const Value& v : c.args) {
        uint32_t code = static_cast<uint16_t>(toUint32(m.toNumber(v)));
        if (code == 0) break;  // the player's strings end at a zero
        if (m.version() < 6 && code > 0xff) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xff);
        } else {
            appendChar(m, out, code);
        }
    }
    // A zero byte made of a code's low half ends the string too.
    return madeString(m, out.substr(0, out.find('\0')));
}

}  // namespace

void installString(Machine& m) {
    Object* proto = m.make<PrimitiveObject>(m.protos.object, Value(""));
    m.protos.string = proto;
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            std::string s = c.count() > 0 ? m.toString(c.arg(0)) : "";
            if (!c.constructing) return Value(s);
            auto* o = adoptNew(c, m.make<PrimitiveObject>(m.protos.string, Value(s)));
            o->define("length", Value(static_cast<double>(stringLength(s, m.version()))), kHidden);
            return Value(o);
        },
        proto);
    defineClass(m, "String", ctor, proto);
    m.protos.stringConstructor = ctor;
    ctor->defineNative(m, "fromCharCode", fromCharCode);

    const Member kProtoMembers[] = {
        method("toString", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (auto* p = dynamic_cast<PrimitiveObject*>(o); p && p->value.isString()) return p->value;
            if (c.thisValue.isString()) return c.thisValue;
            return Value(m.toString(c.thisValue));
        }),
        method("valueOf", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            if (auto* p = dynamic_cast<PrimitiveObject*>(o); p && p->value.isString()) return p->value;
            if (c.thisValue.isString()) return c.thisValue;
            return Value(m.toString(c.thisValue));
        }),
        method("charAt", [](Machine& m, NativeCall& c) -> Value {
            std::string text;
            uint32_t code;
            if (!charAt(m, thisString(m, c), indexArg(m, c, 0, 0), text, code)) return Value("");
            return Value(text);
        }),
        method("charCodeAt", [](Machine& m, NativeCall& c) -> Value {
            std::string text;
            uint32_t code;
            const std::string self = thisString(m, c);
            const double i = indexArg(m, c, 0, 0);
            // SWF 5 reads past the end as the terminating 0 (one case shows it).
            if (m.version() < 6 && i >= static_cast<double>(self.size())) return Value(0);
            if (!charAt(m, self, i, text, code)) return Value(std::nan(""));
            return Value(static_cast<double>(code));
        }),
        method("concat", [](Machine& m, NativeCall& c) -> Value {
            std::string s = thisString(m, c);
            for (const Value& v : c.args) {
                const std::string piece = m.toString(v);
                if (m.hasException()) return Value();
                // The cap is checked before the piece is appended.
                if (s.size() + piece.size() > kMaxStringBytes) {
                    m.abort("a string grew too long");
                    return Value();
                }
                if (!m.spendBytes(s.size())) return Value();
                s += piece;
            }
            return madeString(m, std::move(s));
        }),
        method("indexOf", [](Machine& m, NativeCall& c) -> Value {
            std::vector<uint32_t> s = thisChars(m, c);
            if (c.count() == 0) return Value();
            const std::string needleText = m.toString(c.arg(0));
            if (!m.spendBytes(needleText.size())) return Value();
            std::vector<uint32_t> needle = decodeChars(m, needleText);
            double from = indexArg(m, c, 1, 0);
            if (from < 0) from = 0;
            if (from > s.size()) return Value(-1);
            return Value(static_cast<double>(find(s, needle, static_cast<size_t>(from))));
        }),
        method("lastIndexOf", [](Machine& m, NativeCall& c) -> Value {
            std::vector<uint32_t> s = thisChars(m, c);
            if (c.count() == 0) return Value();
            const std::string needleText = m.toString(c.arg(0));
            if (!m.spendBytes(needleText.size())) return Value();
            std::vector<uint32_t> needle = decodeChars(m, needleText);
            double from = c.count() > 1 && !c.arg(1).isUndefined() ? indexArg(m, c, 1, 0) : static_cast<double>(s.size());
            if (from < 0) return Value(-1);
            if (needle.size() > s.size()) return Value(-1);
            size_t start = static_cast<size_t>(std::min<double>(from, s.size() - needle.size()));
            return Value(static_cast<double>(findLast(s, needle, start)));
        }),
        method("slice", [](Machine& m, NativeCall& c) -> Value {
            std::vector<uint32_t> s = thisChars(m, c);
            if (c.count() == 0) return Value();
            double len = static_cast<double>(s.size());
            double a = indexArg(m, c, 0, 0), b = c.count() > 1 && !c.arg(1).isUndefined() ? indexArg(m, c, 1, len) : len;
            if (a < 0) a = std::max(0.0, a + len);
            if (b < 0) b = std::max(0.0, b + len);
            a = std::min(a, len);
            b = std::min(b, len);
            if (b <= a) return Value("");
            return madeString(m, encodeChars(m, s, static_cast<size_t>(a), static_cast<size_t>(b)));
        }),
        method("substring", [](Machine& m, NativeCall& c) -> Value {
            std::vector<uint32_t> s = thisChars(m, c);
            if (c.count() == 0) return Value();
            double len = static_cast<double>(s.size());
            double a = indexArg(m, c, 0, 0), b = c.count() > 1 && !c.arg(1).isUndefined() ? indexArg(m, c, 1, len) : len;
            // A start at or past the end gives "" whatever the end (the player swaps only within).
            a = std::max(a, 0.0);
            if (a >= len) return Value("");
            b = std::clamp(b, 0.0, len);
            if (a > b) std::swap(a, b);
            return madeString(m, encodeChars(m, s, static_cast<size_t>(a), static_cast<size_t>(b)));
        }),
        method("substr", [](Machine& m, NativeCall& c) -> Value {
            std::vector<uint32_t> s = thisChars(m, c);
            if (c.count() == 0) return Value();
            double len = static_cast<double>(s.size());
            double a = indexArg(m, c, 0, 0);
            if (a < 0) a = std::max(0.0, a + len);
            a = std::min(a, len);
            double n = c.count() > 1 && !c.arg(1).isUndefined() ? indexArg(m, c, 1, len) : len;
            if (n < 0) {
                // The player counts a negative length from the end, and gives nothing when the
                // count so made reaches the end of the string.
                n = std::max(0.0, n + len);
                if (a + n >= len) return Value("");
            }
            double b = std::min(len, a + n);
            if (b <= a) return Value("");
            return madeString(m, encodeChars(m, s, static_cast<size_t>(a), static_cast<size_t>(b)));
        }),
        method("split", [](Machine& m, NativeCall& c) -> Value {
            std::string text = thisString(m, c);
            ArrayObject* out = m.newArray();
            auto whole = [&]() {
                out->push(Value(text));
                return Value(out);
            };
            const bool noSeparator = c.count() == 0 || c.arg(0).isUndefined();
            const bool hasLimit = c.count() > 1 && !c.arg(1).isUndefined();
            double limit = 4294967295.0;
            std::string sep;
            if (m.version() >= 6) {
                // From SWF 6 the separator comes first: without one the string stays whole whatever
                // the limit, and it is converted before the limit is looked at.
                if (noSeparator) return whole();
                sep = m.toString(c.arg(0));
                if (hasLimit) {
                    limit = m.toInt32(c.arg(1));
                    if (limit <= 0) return Value(out);
                }
            } else if (!hasLimit) {
                // SWF 5 without a limit: the separator is converted once; none is a comma.
                sep = noSeparator ? std::string(",") : m.toString(c.arg(0));
            } else {
                // SWF 5 with a limit converts the limit, then asks the separator whether it is empty
                // (an empty one keeps the string whole whatever the limit) and converts it a second
                // time to split with; an undefined separator there is a comma. Only then does a
                // limit below one give an empty list.
                limit = m.toInt32(c.arg(1));
                if (noSeparator) {
                    sep = ",";
                } else {
                    bool empty = m.toString(c.arg(0)).empty();
                    if (m.hasException()) return Value();
                    if (empty) return whole();
                    sep = m.toString(c.arg(0));
                }
                if (limit <= 0) return Value(out);
            }
            if (m.hasException()) return Value();
            // Splitting reads the text and the separator, and makes pieces as long as the text.
            if (!m.spendBytes(sep.size()) || !m.takeBytes(text.size())) return Value();
            std::vector<uint32_t> s = decodeChars(m, text);
            std::vector<uint32_t> needle = decodeChars(m, sep);
            // SWF 5 splits at single characters only: any other separator leaves the string whole.
            if (m.version() < 6 && needle.size() != 1) return whole();
            if (needle.empty()) {
                for (size_t i = 0; i < s.size() && out->length() < limit && i < kMaxArrayWork && m.spendAction(); ++i)
                    out->push(Value(encodeChars(m, s, i, i + 1)));
                return Value(out);
            }
            if (s.empty() && m.version() >= 6) {
                out->push(Value(""));
                return Value(out);
            }
            size_t start = 0;
            while (out->length() < limit && out->length() < kMaxArrayWork && m.spendAction()) {
                long at = find(s, needle, start);
                if (at < 0) {
                    out->push(Value(encodeChars(m, s, start)));
                    break;
                }
                out->push(Value(encodeChars(m, s, start, static_cast<size_t>(at))));
                start = static_cast<size_t>(at) + needle.size();
            }
            return Value(out);
        }),
        method("toLowerCase", [](Machine& m, NativeCall& c) -> Value {
            std::vector<uint32_t> s = thisChars(m, c);
            for (uint32_t& ch : s) ch = lower(ch);
            return madeString(m, encodeChars(m, s));
        }),
        method("toUpperCase", [](Machine& m, NativeCall& c) -> Value {
            std::vector<uint32_t> s = thisChars(m, c);
            for (uint32_t& ch : s) ch = upper(ch);
            return madeString(m, encodeChars(m, s));
        }),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace swf::script::builtins
