/*
 * Holds the value helpers the script engine shares: strict equality, number-to-text conversion in
 * decimal and other radixes, text-to-number parsing whose rules change with the movie's SWF
 * version, and the reading of property names as array indices. It also holds UTF-8 character
 * counting and encoding. The functions share no state; each works only on its arguments.
 */
#include "script/Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace swf::script {

// Compares the type first, so 1 and "1" differ. Strings compare by content, not by shared pointer,
// and objects by identity. +0 and -0 are equal because their doubles compare equal.
bool Value::strictEquals(const Value& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
    case Type::Undefined:
    case Type::Null: return true;
    case Type::Boolean: return b_ == o.b_;
    case Type::Number: return n_ == o.n_ || (std::isnan(n_) && std::isnan(o.n_));
    case Type::String: return string() == o.string();
    case Type::Object: return o_ == o.o_;
    }
    return false;
}

std::string numberToString(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0) return "0";
    // Integers of up to 15 digits print as they are (the common case: counters, indices).
    if (n > -1e15 && n < 1e15 && n == std::trunc(n)) {
        char ibuf[24];
        std::snprintf(ibuf, sizeof ibuf, "%lld", static_cast<long long>(n));
        return ibuf;
    }
    // 15 significant digits, then the shortest of them.
    char buf[64];
    // One digit before the point and 14 after it gives 15 significant digits; 0.1 prints as
    // "1.00000000000000e-01".
    std::snprintf(buf, sizeof buf, "%.14e", n);
    // Number.MAX_VALUE rounds to 1.79769313486232e+308, and strtod reads that back as infinity; 17
    // digits are printed instead and cut back to 15, giving "1.79769313486231e+308".
    if (std::fabs(n) > 1.7e308 && std::isinf(std::strtod(buf, nullptr))) {
        // Rounded up past the largest number: the player prints the digits rounded down, so
        // that the text still reads back as a number (Number.MAX_VALUE).
        std::snprintf(buf, sizeof buf, "%.16e", n);
        char* e16 = std::strchr(buf, 'e');
        if (e16 && e16 - buf > 2) {
            std::string mant(buf, static_cast<size_t>(e16 - buf));
            std::string rest(e16);
            // For a negative mantissa the point sits at index 2, so the minus sign is kept as
            // well.
            size_t keep = mant.find('.') + 15;  // 1 digit, the point, 14 more
            std::snprintf(buf, sizeof buf, "%s%s", mant.substr(0, keep).c_str(), rest.c_str());
        }
    }
    // buf: [-]d.dddddddddddddde[+-]xx
    char* e = std::strchr(buf, 'e');
    if (!e) return buf;
    int exp = std::atoi(e + 1);
    *e = 0;
    std::string digits;
    bool negative = buf[0] == '-';
    for (char* p = buf + (negative ? 1 : 0); *p; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    // Integers of 1e15 or more also arrive here: 1e21 gives "1e+21", and 1.5e-7 gives "1.5e-7".
    if (exp >= 15 || exp < -6) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += exp >= 0 ? '+' : '-';
        out += std::to_string(exp >= 0 ? exp : -exp);
        return out;
    }
    // Leading zeros number -exp-1: 0.00015 (digits "15", exp -4) becomes "0.000" + "15".
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exp - 1), '0');
        out += digits;
        return out;
    }
    // Rounding to 15 digits can leave no fraction, as in 123456789012345.6, which becomes digits
    // "123456789012346" with exp 14 and prints with no point.
    if (count <= exp + 1) {
        out += digits;
        out.append(static_cast<size_t>(exp + 1 - count), '0');
        return out;
    }
    // The first exp+1 digits form the integer part: 3.25 becomes "3" + "." + "25".
    out += digits.substr(0, static_cast<size_t>(exp + 1));
    out += '.';
    out += digits.substr(static_cast<size_t>(exp + 1));
    return out;
}

std::string numberToStringRadix(double n, int radix) {
    if (radix == 10 || radix < 2 || radix > 36) return numberToString(n);
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    // The player prints the integer part of the 32-bit value in other radixes.
    int32_t i = toInt32(n);
    bool negative = i < 0;
    // Negating in unsigned arithmetic keeps -2147483648 from overflowing; u becomes 2147483648.
    uint32_t u = negative ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
    std::string s;
    do {
        s.insert(s.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[u % radix]);
        u /= radix;
    } while (u);
    return negative ? "-" + s : s;
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Any value of 16 or more stops hexadecimal parsing, so 99 marks a character that is no digit
    // at all.
    return 99;
}

// Reads a decimal number ([sign] digits [. digits] [e [sign] digits]) at s[i..]; returns the
// end, or i when nothing parses.
size_t scanDecimal(const std::string& s, size_t i, double& out) {
    size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // The digit count includes fraction digits, so "." and "+" fail while ".5" and "5." parse.
    if (digits == 0) return start;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t k = j;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
        // The exponent is taken only when it has digits: "1e" parses as 1 and ends before the 'e'.
        if (k > j) i = k;
    }
    out = std::strtod(s.substr(start, i - start).c_str(), nullptr);
    return i;
}

}  // namespace

double stringToNumber(const std::string& s, int version) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (version <= 4) {
        double v = 0;
        size_t i = 0;
        while (i < s.size() && isSpace(s[i])) ++i;
        // "12abc" gives 12; "abc" and "" give 0, never NaN.
        return scanDecimal(s, i, v) > i ? v : 0;
    }
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i == s.size()) return nan;
    const std::string t = s.substr(i);
    // Hexadecimal: 0x1F (signed from SWF 6).
    size_t p = 0;
    bool negative = false;
    if (version >= 6 && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        p = 1;
    }
    // At least one character must follow "0x". The sign is taken only here: decimal text is
    // re-read from t[0], and scanDecimal takes the sign itself.
    if (version >= 6 && t.size() > p + 2 && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X')) {
        // The player also takes a sign after the prefix ("0x-10" is -16; seen in one SWF 6 case).
        size_t k = p + 2;
        if (t[k] == '-' || t[k] == '+') {
            // A second minus cancels the first, so "-0x-10" is 16.
            if (t[k] == '-') negative = !negative;
            ++k;
        }
        if (k == t.size()) return nan;
        double v = 0;
        for (; k < t.size(); ++k) {
            int d = digitValue(t[k]);
            // "0x1G" is NaN; there is no partial read.
            if (d >= 16) return nan;
            v = v * 16 + d;
        }
        return negative ? -v : v;
    }
    // Octal: a leading 0 and octal digits only ("010" is 8; "010.5" and "08" stay decimal). SWF 5
    // movies read "010" as 10 and SWF 15 ones as 8 in the cases at hand; that octal comes with
    // hexadecimal in SWF 6 is an assumption.
    if (version >= 6 && t.size() > p + 1 && t[p] == '0') {
        double v = 0;
        size_t k = p + 1;
        while (k < t.size() && t[k] >= '0' && t[k] <= '7') v = v * 8 + (t[k++] - '0');
        // This applies only when every character after the 0 is an octal digit. "08" stops at '8'
        // and falls through to the decimal read, giving 8.
        if (k == t.size()) return negative ? -v : v;
    }
    double v = 0;
    size_t e = scanDecimal(t, 0, v);
    // Trailing white space or "Infinity" leaves e short of the end, or at 0, so the result is NaN.
    if (e == 0 || e != t.size()) return nan;
    return v;
}


bool isArrayIndex(const std::string& name, uint32_t& index) {
    if (name.empty() || name.size() > 10) return false;
    if (name.size() > 1 && name[0] == '0') return false;
    uint64_t v = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // The largest index is 4294967294. Ten digits fit in 64 bits without overflow.
    if (v >= 0xffffffffull) return false;
    index = static_cast<uint32_t>(v);
    return true;
}

bool arrayIndexOf(const std::string& name, int32_t& index) {
    size_t at = !name.empty() && name[0] == '-' ? 1 : 0;
    // A lone "-" is refused, as are "01" and "-01"; "-0" is accepted and gives 0.
    if (at == name.size() || (name.size() > at + 1 && name[at] == '0')) return false;
    uint32_t v = 0;
    for (size_t i = at; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') return false;
        v = v * 10u + static_cast<uint32_t>(c - '0');
    }
    // Negation wraps too: "-5" becomes 4294967291 as unsigned, which reads as -5.
    if (at) v = 0u - v;
    index = static_cast<int32_t>(v);
    return true;
}

size_t stringLength(const std::string& s, int version) {
    if (version <= 5) return s.size();
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xc0) != 0x80) ++n;
    return n;
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | ((c >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

}  // namespace swf::script
