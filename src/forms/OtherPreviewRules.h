#pragma once
#include <cstdint>

namespace fs {

// Where the preview window goes inside the host's preview window. The form is a child of the host
// that keeps its frame and caption bar; it is moved up and left by the size of that frame, so that
// its client area starts at the host's corner, and made larger than the host by the frame plus 10
// pixels each way. The host clips away the frame, the caption bar and the excess.
struct PreviewBounds {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// `outer*` is the form's window size, `client*` its client size (both of the real child window),
// `host*` the host window's size from its window rectangle. Sums saturate at the 32-bit range.
PreviewBounds PreviewBoundsInHost(int32_t outerWidth, int32_t outerHeight, int32_t clientWidth,
                                  int32_t clientHeight, int32_t hostWidth, int32_t hostHeight);

// The credit line shows only when neither "resell" nor "HideMaroviText" is set.
bool PreviewCreditVisible(bool resell, bool hideMaroviText);

// The maker's web site: the credit line's hint and click target, and the domain it shows.
extern const char kMakerWebsite[];
extern const char kMakerDomain[];

}  // namespace fs
