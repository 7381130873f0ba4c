// The one rule that turns numbers from a movie into integers, for every double there is.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "swf/format/Numbers.h"

namespace {

// One input with the int32 that toInt32 must give for it; the name labels a failing case.
struct Int32Case {
    const char* name;
    double in;
    int32_t out;
};

// Every case follows one rule: NaN and the infinities give 0, and any other value is truncated
// towards zero, then reduced modulo 2^32 into the signed range. For 1e10: 1e10 - 2 * 4294967296 =
// 1410065408.
TEST(Numbers, ToInt32TruncatesAndWrapsEveryDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    const Int32Case cases[] = {
        {"NaN", std::nan(""), 0},
        {"infinity", inf, 0},
        {"minus infinity", -inf, 0},
        {"zero", 0.0, 0},
        {"minus zero", -0.0, 0},
        {"fraction truncates towards zero", 2.9, 2},
        {"negative fraction truncates towards zero", -2.9, -2},
        {"largest int32", 2147483647.0, 2147483647},
        {"2^31 wraps to the smallest", 2147483648.0, INT32_MIN},
        {"2^32 - 1 wraps to -1", 4294967295.0, -1},
        {"2^32 + 5 wraps to 5", 4294967301.0, 5},
        {"-2^32 - 5 wraps to -5", -4294967301.0, -5},
        {"1e10 wraps", 1e10, 1410065408},
        {"-1e10 wraps", -1e10, -1410065408},
        {"1e30 is a multiple of 2^32", 1e30, 0},
        {"largest double", std::numeric_limits<double>::max(), 0},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const Int32Case& c : cases) EXPECT_EQ(swf::toInt32(c.in), c.out) << c.name;
}

TEST(Numbers, ClampKeepsWideValuesInRange) {
    // A 64-bit value past INT32_MAX must give the upper bound, 100, not a wrapped negative value
    // that would clamp to the lower bound.
    EXPECT_EQ(swf::clampTo(int64_t(INT32_MAX) + 5, 0, 100), 100);
    EXPECT_EQ(swf::clampTo(int64_t(INT32_MIN) - 5, -1, 100), -1);
    EXPECT_EQ(swf::clampTo(42, 0, 100), 42);
}

}  // namespace
