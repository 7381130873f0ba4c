// Static text (DefineText) in a device font: a font whose glyphs have no outlines stands for
// the host's face of its name and style, drawn by its character codes.
#pragma once
#include <vector>

#include "format/Records.h"
#include "render/ShapeGeometry.h"
#include "text/SystemFonts.h"

namespace swf::text {

// The host's face for a font with no outlines at all, or null (a font with outlines, no host
// fonts, no face).
const SystemFace* deviceFaceOf(SystemFonts* fonts, const DefineFont& font, const std::vector<ShapeGeometry>& glyphs);

}  // namespace swf::text
