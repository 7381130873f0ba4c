#pragma once
#include <cstdint>
#include <string_view>

namespace fs {

// The one number rule of the settings file and of the command line's window handle: optional
// leading blanks, then either an optional sign and decimal digits within the signed 32-bit range,
// or one of the prefixes "$", "x", "X", "0x", "0X" (no sign) and hexadecimal digits whose value
// fits in 32 bits, taken as two's complement. Anything else (empty, trailing text, out of range)
// fails and leaves `value` untouched.
bool parseInteger(std::string_view text, int32_t& value);

}  // namespace fs
