// The global functions: parseInt, parseFloat, isNaN, isFinite, escape, unescape, getVersion,
// and the global constants NaN and Infinity.
#include <cmath>
#include <limits>

#include "Limits.h"
#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

// parseInt: white space, a sign, "0x" (hex) or a leading 0 (octal, when no radix is given and
// every digit is octal), then the digits of the radix up to the first that is not one.
double parseIntString(const std::string& s, int radix, bool radixGiven) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (radixGiven && (radix < 2 || radix > 36)) return kNaN;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && (!radixGiven || radix == 16)) {
        i += 2;
        radix = 16;
    } else if (!radixGiven) {
        radix = 10;
        if (i + 1 < s.size() && s[i] == '0') {
            size_t j = i;
            while (j < s.size() && s[j] >= '0' && s[j] <= '7') ++j;
            if (j == s.size() || digit(s[j]) >= 10) radix = 8;
        }
    }
    double n = 0;
    size_t start = i;
    while (i < s.size() && digit(s[i]) < radix) n = n * radix + digit(s[i++]);
    if (i == start) return kNaN;
    return negative ? -n : n;
}

// parseFloat: the longest decimal number at the start after white space; NaN when none.
double parseFloatString(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return kNaN;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
        }
    }
    return std::strtod(s.substr(start, i - start).c_str(), nullptr);
}

std::string escapeString(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A '%' and two hex digits make one byte, a '+' a space. A '%' before something else is
// dropped with what it consumed: the next character when it is no hex digit, else that digit
// and the one after.
std::string unescapeString(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i] == '+' ? ' ' : s[i];
            continue;
        }
        if (i + 1 >= s.size()) break;
        if (digit(s[i + 1]) >= 16) {
            ++i;
            continue;
        }
        if (i + 2 < s.size() && digit(s[i + 2]) < 16)
            out += static_cast<char>(digit(s[i + 1]) * 16 + digit(s[i + 2]));
        i += 2;
    }
    return out;
}

// The text of unescaped bytes from SWF 6: UTF-8 where the bytes make it; a lone continuation
// byte is the character of its value; a lead byte takes its continuation bytes whatever they
// are and makes U+FFFD when they are wrong; a zero byte, a byte above 0xF7 or a sequence cut
// short by the end ends the text.
std::string decodeUnescaped(const std::string& bytes) {
    std::string out;
    auto put = [&](uint32_t c) { appendUtf8(out, c); };
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0 || b > 0xf7) break;
        if (b < 0xc0) {
            put(b);
            ++i;
            continue;
        }
        size_t n = b < 0xe0 ? 1 : b < 0xf0 ? 2 : 3;
        if (i + n >= bytes.size()) break;
        uint32_t c = b & (0x3f >> n);
        bool ok = true;
        for (size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xc0) != 0x80) ok = false;
            c = (c << 6) | (d & 0x3f);
        }
        put(ok ? c : 0xfffd);
        i += n + 1;
    }
    return out;
}

void installGlobals(Machine& m) {
    Object* g = m.global();
    if (!g->hasOwn("NaN")) g->define("NaN", Value(kNaN), kHidden);
    if (!g->hasOwn("Infinity")) g->define("Infinity", Value(std::numeric_limits<double>::infinity()), kHidden);
    const Member kGlobalFunctions[] = {
        method("parseInt", [](Machine& m, NativeCall& c) -> Value {
            if (c.count() == 0) return Value(kNaN);
            std::string s = m.toString(c.arg(0));
            bool given = c.count() > 1 && !c.arg(1).isUndefined();
            int radix = given ? m.toInt32(c.arg(1)) : 10;
            if (!m.spendBytes(s.size())) return Value();
            return Value(parseIntString(s, radix, given));
        }),
        method("parseFloat", [](Machine& m, NativeCall& c) -> Value {
            if (c.count() == 0) return Value();
            const std::string s = m.toString(c.arg(0));
            if (!m.spendBytes(s.size())) return Value();
            return Value(parseFloatString(s));
        }),
        // Without an argument there is no number at all (NaN), even where undefined reads as 0.
        method("isNaN", [](Machine& m, NativeCall& c) -> Value {
            return Value(c.count() == 0 || std::isnan(m.toNumber(c.arg(0))));
        }),
        method("isFinite", [](Machine& m, NativeCall& c) -> Value {
            return Value(c.count() > 0 && std::isfinite(m.toNumber(c.arg(0))));
        }),
        method("escape", [](Machine& m, NativeCall& c) -> Value {
            if (c.count() == 0) return Value();
            std::string s = m.toString(c.arg(0));
            // Up to three bytes for each: the same cap as any string the scripts make.
            if (s.size() * 3 > kMaxStringBytes) {
                m.abort("a string grew too long");
                return Value();
            }
            if (!m.spendBytes(s.size())) return Value();
            return madeString(m, escapeString(s));
        }),
        method("unescape", [](Machine& m, NativeCall& c) -> Value {
            if (c.count() == 0) return Value();
            std::string text = m.toString(c.arg(0));
            if (!m.takeBytes(text.size())) return Value();
            std::string bytes = unescapeString(text);
            if (m.version() < 6) {
                // SWF 5 has no empty result: it is undefined.
                if (bytes.empty()) return Value();
                return Value(bytes.substr(0, bytes.find('\0')));
            }
            return Value(decodeUnescaped(bytes));
        }),
        method("getVersion", [](Machine&, NativeCall&) -> Value { return Value("WIN 8,0,22,0"); }),
    };
    defineMembers(m, g, kGlobalFunctions);
}

}  // namespace swf::script::builtins
