// libFuzzer entry point for the TrueType reader: one input is one font file, read, mapped and
// every glyph's outline made (as the device text of a movie would ask).
#include <cstdint>
#include <vector>

#include "text/TrueType.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto font = swf::text::TrueTypeFont::read(std::vector<uint8_t>(data, data + size));
    if (!font) return 0;
    swf::ShapeGeometry shape;
    for (uint32_t g = 0; g < font->glyphCount() && g < 4096; ++g) font->outline(g, shape);
    for (char32_t c : {U' ', U'A', U'g', U'\u00E9', U'\u4E2D', U'\U0001F600'}) font->advance(font->glyphIndex(c));
    font->kerning(font->glyphIndex('A'), font->glyphIndex('V'));
    return 0;
}
