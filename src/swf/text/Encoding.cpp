/*
 * Converts field text between byte strings and code points. Movies before version 6 use
 * Windows-1252 through the kHigh table, and later ones use UTF-8. Unassigned bytes keep their own
 * value both ways, so they survive a round trip.
 */
#include "text/Encoding.h"

#include "format/Utf8.h"

namespace swf::text {

namespace {
// 0x80..0x9F of Windows-1252; 0 where the code page assigns nothing.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Standard UTF-8 of one to four bytes; e.g. U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Values above the Unicode range are written as U+FFFD.
        c = c > 0x10FFFF ? 0xFFFD : c;
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

uint32_t fromWindows1252(uint8_t b) {
    // Bytes outside 0x80..0x9F, and the unassigned ones inside it, map to the code point of the
    // same value.
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80]) return kHigh[b - 0x80];
    return b;
}

uint8_t toWindows1252(uint32_t c) {
    // ASCII and 0xA0..0xFF match their byte; the table is searched next, then unassigned
    // 0x80..0x9F values map back to themselves.
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<uint8_t>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<uint8_t>(0x80 + i);
    if (c >= 0x80 && c < 0xA0 && !kHigh[c - 0x80]) return static_cast<uint8_t>(c);
    return '?';
}

std::u32string decodeText(const std::string& s, int version) {
    std::u32string out;
    out.reserve(s.size());
    if (version < 6) {
        // Each byte gives exactly one code point, so the length never changes.
        for (unsigned char c : s) out += fromWindows1252(c);
        return out;
    }
    forEachUtf8Char(s, [&out](uint32_t c) { out += static_cast<char32_t>(c); });
    return out;
}

std::string toUtf8(const std::u32string& chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) appendUtf8(out, c);
    return out;
}

std::string encodeText(const std::u32string& chars, int version) {
    // From version 6 on, text is written as UTF-8; earlier versions get one byte per code point,
    // with '?' where there is none.
    if (version >= 6) return toUtf8(chars);
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) out += static_cast<char>(toWindows1252(c));
    return out;
}

}  // namespace swf::text
