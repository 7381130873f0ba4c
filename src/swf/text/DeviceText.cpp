/*
 * Chooses a system face for a font only when it has a code table and none of its glyph shapes
 * holds any fill edges, looking the face up by name, bold and italic.
 */
#include "text/DeviceText.h"

#include <algorithm>

namespace swf::text {

const SystemFace* deviceFaceOf(SystemFonts* fonts, const DefineFont& font, const std::vector<ShapeGeometry>& glyphs) {
    if (!fonts || font.codeTable.empty()) return nullptr;
    auto drawn = [](const ShapeGeometry& g) {
        for (const ShapeLayer& layer : g.layers)
            for (const FillPath& fill : layer.fills)
                if (!fill.edges.empty()) return true;
        return false;
    };
    const bool outlines = std::any_of(glyphs.begin(), glyphs.end(), drawn);
    return outlines ? nullptr : fonts->face(font.fontName, font.bold, font.italic);
}

}  // namespace swf::text
