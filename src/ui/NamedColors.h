#pragma once
#include <cstdint>

namespace fs {

// The sixteen named colours of the colour combo box, in its order, as 0x00BBGGRR numbers.
struct NamedColor {
  const char* name;
  uint32_t value;
};
constexpr int kNamedColorCount = 16;
extern const NamedColor kNamedColors[kNamedColorCount];

// The index of the named colour with this value, or -1 when it is none of them.
int NamedColorIndex(uint32_t value);

}  // namespace fs
