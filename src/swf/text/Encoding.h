// Field text as code points: UTF-8 from SWF 6 on, the system's ANSI code page (Windows-1252)
// before; and back.
#pragma once
#include <cstdint>
#include <string>

namespace swf::text {

// SWF 6 and later: UTF-8 (a byte that does not decode stands for itself); earlier movies:
// Windows-1252 bytes.
std::u32string decodeText(const std::string& bytes, int version);
std::string encodeText(const std::u32string& chars, int version);
// One Windows-1252 byte as a code point (the five unassigned bytes stand for themselves).
uint32_t fromWindows1252(uint8_t b);
// The Windows-1252 byte of a code point, '?' when it has none.
uint8_t toWindows1252(uint32_t c);
std::string toUtf8(const std::u32string& chars);

}  // namespace swf::text
