/*
 * These tests check parseInteger against a table of strings. Decimal numbers may have a sign and
 * leading spaces, and the 32-bit range is enforced for them. Hex numbers use a "0x", "x" or "$"
 * prefix and are read as 32-bit patterns, so "$FFFFFFFF" gives -1. Any other form is rejected, and
 * on rejection the output is left untouched.
 */
#include <gtest/gtest.h>

#include "settings/IntegerRule.h"

namespace fs {
namespace {

struct IntegerCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(IntegerRule, ReadsByTheNumberRule) {
  // Decimal text outside the int32 range is rejected, while hex text up to eight digits wraps to a
  // signed value. Trailing spaces, tabs, signs before a hex prefix and empty digits after a prefix
  // all fail.
  const IntegerCase cases[] = {
      {"0", true, 0},
      {"16777215", true, 16777215},
      {"-5", true, -5},
      {"+7", true, 7},
      {"   42", true, 42},
      {"00", true, 0},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"$1f", true, 31},
      {"x10", true, 16},
      {"X10", true, 16},
      {"$FFFFFFFF", true, -1},
      {"0x80000000", true, INT32_MIN},
      {"$0", true, 0},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"0000000000000000000000000000012", true, 12},
      {"", false, 0},
      {"   ", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"$100000000", false, 0},
      {"12abc", false, 0},
      {"- 5", false, 0},
      {"5 ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"-$5", false, 0},
      {"-0x5", false, 0},
      {"$-5", false, 0},
      {"1.5", false, 0},
      {"true", false, 0},
      {"\t5", false, 0},
  };
  for (const IntegerCase& c : cases) {
    // 777 is a marker that a failed parse must leave in place.
    int32_t value = 777;
    EXPECT_EQ(parseInteger(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 777) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace fs
