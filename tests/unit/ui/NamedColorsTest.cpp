/*
 * Checks the table of sixteen named colours: their order, that each value maps back to its own
 * index, the byte order of the values, and -1 for a value not in the table.
 */
#include "ui/NamedColors.h"

#include <gtest/gtest.h>

#include <string>

namespace fs {
namespace {

TEST(NamedColors, SixteenColoursInTheBoxOrderAsBlueGreenRedNumbers) {
  const char* names[] = {"Black", "Maroon", "Green", "Olive", "Navy",  "Purple", "Teal",    "Gray",
                         "Silver", "Red",   "Lime",  "Yellow", "Blue", "Fuchsia", "Aqua", "White"};
  for (int i = 0; i < kNamedColorCount; ++i) {
    EXPECT_EQ(std::string(names[i]), kNamedColors[i].name);
    EXPECT_EQ(i, NamedColorIndex(kNamedColors[i].value));
  }
  EXPECT_EQ(0x0000FFu, kNamedColors[9].value);  // red sits in the low byte
  EXPECT_EQ(0xFF0000u, kNamedColors[12].value);
  EXPECT_EQ(-1, NamedColorIndex(0x123456));
}

}  // namespace
}  // namespace fs
