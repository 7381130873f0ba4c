// A TrueType font read from the bytes a host gave: the tables text needs (head, hhea, hmtx,
// maxp, OS/2, cmap formats 4 and 12, loca and glyf, kern and name when present), each offset
// and count checked against the bytes. Outlines come out as the engine's shape geometry in
// font units (y down, the baseline at 0), filled by the non-zero rule.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostFonts.h"
#include "render/ShapeGeometry.h"

namespace swf::text {

class TrueTypeFont {
public:
    // The font, or null with a reason when the bytes are not a usable glyf font. A collection
    // (ttcf) gives its first font.
    static std::unique_ptr<TrueTypeFont> read(std::vector<uint8_t> bytes, std::string* error = nullptr);

    int unitsPerEm() const { return unitsPerEm_; }
    // Font units; descent is positive below the baseline. The Windows metrics of OS/2 when the
    // font has them (what the system's text measures with), else hhea's.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int lineGap() const { return lineGap_; }
    uint32_t glyphCount() const { return numGlyphs_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    // The name table's family (name 1) and subfamily (name 2), empty when absent.
    const std::string& family() const { return family_; }
    const std::string& subfamily() const { return subfamily_; }

    // The glyph of a character; 0 (the missing glyph) when the font has none.
    uint32_t glyphIndex(char32_t c) const;
    // Advance width in font units (0 for a glyph past the font's count).
    int advance(uint32_t glyph) const;
    // The kern table's adjustment of a pair, font units (0 without one).
    int kerning(uint32_t left, uint32_t right) const;
    // The glyph's outline; false (and an empty shape) when its data is bad or exceeds the caps.
    // An empty glyph (a space) gives true and an empty shape.
    bool outline(uint32_t glyph, ShapeGeometry& out) const;

private:
    struct Point {
        float x, y;
        bool on;
    };
    struct Budget {
        size_t components = 0;
    };
    TrueTypeFont() = default;
    bool collect(uint32_t glyph, int depth, Budget& budget, std::vector<Point>& pts, std::vector<size_t>& ends) const;
    bool glyphRange(uint32_t glyph, size_t& begin, size_t& end) const;

    std::vector<uint8_t> bytes_;
    int unitsPerEm_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    uint32_t numGlyphs_ = 0;
    bool bold_ = false, italic_ = false, longLoca_ = false;
    // Tables as [offset, offset + length) into bytes_; 0-length when absent.
    struct Span {
        size_t offset = 0, length = 0;
    };
    Span hmtx_, loca_, glyf_, cmap_, kern_;
    uint32_t numHMetrics_ = 0;
    int cmapFormat_ = 0;  // of the subtable at cmap_
    bool symbol_ = false; // a (3,0) symbol cmap: characters sit at U+F000 + code
    std::string family_, subfamily_;
};

}  // namespace swf::text
