// UTF-8 as the player reads a movie's text from SWF 6: a byte that does not start a whole,
// valid sequence is one character of its own value.
#pragma once
#include <cstdint>
#include <string_view>

namespace swf {

// Calls put(code point) for each character of s.
template <class Put>
void forEachUtf8Char(std::string_view s, Put&& put) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t cp = n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : n == 4 ? (c & 0x07) : c;
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) ok = false;
            else cp = (cp << 6) | (d & 0x3f);
        }
        put(ok ? cp : c);
        i += ok ? n : 1;
    }
}

}  // namespace swf
