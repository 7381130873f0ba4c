#include "forms/OtherPreviewRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace fs {
namespace {

struct SizingCase {
  const char* name;
  int32_t outerW, outerH, clientW, clientH, hostW, hostH;
  PreviewBounds expected;
};

TEST(PreviewBoundsInHost, CoversTheHostWithTheFrameMovedOutOfSight) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const SizingCase cases[] = {
      // The worked example: frame 8 across, 27 down (caption bar and borders).
      {"display_properties_monitor", 517, 392, 509, 365, 152, 112, {-8, -27, 170, 149}},
      {"larger_host", 517, 392, 509, 365, 640, 480, {-8, -27, 658, 517}},
      {"frameless_form", 200, 100, 200, 100, 152, 112, {0, 0, 162, 122}},
      {"empty_host", 517, 392, 509, 365, 0, 0, {-8, -27, 18, 37}},
      {"huge_host_saturates", 517, 392, 509, 365, kMax, kMax, {-8, -27, kMax, kMax}},
  };
  for (const SizingCase& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewBounds b = PreviewBoundsInHost(c.outerW, c.outerH, c.clientW, c.clientH, c.hostW, c.hostH);
    EXPECT_EQ(c.expected.left, b.left);
    EXPECT_EQ(c.expected.top, b.top);
    EXPECT_EQ(c.expected.width, b.width);
    EXPECT_EQ(c.expected.height, b.height);
    // The whole frame lies up and left of the host's corner; the window reaches 10 pixels past
    // the host's far edges, so any bottom or right border up to 10 pixels stays out of sight.
    if (c.hostW < kMax) {
      EXPECT_EQ(-(c.outerW - c.clientW), b.left);
      EXPECT_EQ(int64_t{c.hostW} + 10, int64_t{b.left} + b.width);
      EXPECT_EQ(int64_t{c.hostH} + 10, int64_t{b.top} + b.height);
    }
  }
}

TEST(PreviewCreditVisible, ShowsOnlyWhenNeitherSettingHidesIt) {
  struct {
    bool resell, hide, visible;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
  for (const auto& c : cases)
    EXPECT_EQ(c.visible, PreviewCreditVisible(c.resell, c.hide)) << c.resell << c.hide;
}

}  // namespace
}  // namespace fs
