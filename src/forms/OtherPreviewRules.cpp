/*
 * Places the preview window inside its host using 64-bit arithmetic clamped back to 32 bits, and
 * decides whether the credit line shows.
 */
#include "forms/OtherPreviewRules.h"

#include <limits>

namespace fs {

// The text of both constants comes from build-time macros.
const char kMakerWebsite[] = FLASHSAVER_MAKER_WEBSITE;
const char kMakerDomain[] = FLASHSAVER_MAKER_DOMAIN;

namespace {

// Clamps instead of wrapping; for example, 2147483648 becomes 2147483647.
int32_t saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

PreviewBounds PreviewBoundsInHost(int32_t outerWidth, int32_t outerHeight, int32_t clientWidth,
                                  int32_t clientHeight, int32_t hostWidth, int32_t hostHeight) {
  PreviewBounds b;
  // Client 392 and outer 420 give top -28, which moves the frame above the host's edge.
  b.top = saturate(int64_t{clientHeight} - outerHeight);
  b.left = saturate(int64_t{clientWidth} - outerWidth);
  // Uses the already clamped left: host 200, left -8 gives 218.
  b.width = saturate(int64_t{hostWidth} - b.left + 10);
  b.height = saturate(int64_t{hostHeight} - b.top + 10);
  return b;
}

// Returns true only when both flags are false.
bool PreviewCreditVisible(bool resell, bool hideMaroviText) {
  bool visible = !resell;
  if (visible) visible = !hideMaroviText;
  return visible;
}

}  // namespace fs
