// Drawing a laid-out text field with its embedded fonts' outlines through the renderer:
// background and border, the lines from the scroll position on, clipped to the field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/Records.h"
#include "render/Renderer.h"
#include "render/ShapeGeometry.h"
#include "text/Layout.h"

namespace swf::text {

// A movie's font with its outlines (none for a font that names a device font).
struct EmbeddedFont {
    const DefineFont* font = nullptr;
    const std::vector<ShapeGeometry>* glyphs = nullptr;
};

// Where a field finds its movie's fonts.
class FontSource {
public:
    virtual ~FontSource() = default;
    virtual EmbeddedFont byId(uint16_t id) const = 0;
    // The font of that name (any case) in that style, else the first of that name; none when
    // the movie has none.
    virtual EmbeddedFont byName(const std::string& name, bool bold, bool italic) const = 0;
    // The host's device fonts; none: device text measures by the built-in table, undrawn.
    virtual SystemFonts* systemFonts() const { return nullptr; }
};

// A field's look beyond its text (what scripts may change later).
struct FieldLook {
    bool border = false, background = false;
    RGBA borderColor{0, 0, 0, 255}, backgroundColor{255, 255, 255, 255};
};

// The styled text and layout options a DefineEditText starts with: its initial text (HTML
// when the html flag is set), decoded as the movie's version says, in its font, size,
// colour, alignment and margins.
StyledText initialText(const DefineEditText& e, const FontSource& fonts, int version);
LayoutOptions layoutOptions(const DefineEditText& e);

// Resolves a format's font to an embedded face when the field uses outlines, else to the
// device table.
class FieldFonts : public FontResolver {
public:
    FieldFonts(const FontSource& source, uint16_t fieldFontId, bool useOutlines)
        : source_(source), fontId_(fieldFontId), outlines_(useOutlines), device_(source.systemFonts()) {}
    const FontFace& face(const TextFormat& f) override;
    // The outlines of an embedded face this resolver made (none for device faces: those that
    // have outlines keep them, FontFace::outline).
    const std::vector<ShapeGeometry>* glyphsOf(const FontFace* face) const;

private:
    const FontSource& source_;
    uint16_t fontId_;
    bool outlines_;
    DeviceFonts device_;
    struct Entry {
        const DefineFont* font;
        const std::vector<ShapeGeometry>* glyphs;
        std::unique_ptr<EmbeddedFace> face;
    };
    std::vector<Entry> faces_;
    // The face of the last font name asked for: runs ask once a character.
    std::string lastName_;
    bool lastBold_ = false, lastItalic_ = false;
    const FontFace* lastFace_ = nullptr;
};

// Draws a DefineEditText as it stands at load (the player's call for an edit text).
void drawEditText(Renderer& renderer, const DefineEditText& e, const Matrix& m, const ColorTransform& cx,
                  const FontSource& fonts, int version);

// Draws laid-out text in a field whose bounds (twips) are `bounds`, from line `scroll` (1-based)
// and `hscroll` pixels.
void drawLayout(Renderer& renderer, const Layout& layout, FieldFonts& fonts, const Rect& bounds, const FieldLook& look,
                const Matrix& m, const ColorTransform& cx, int scroll = 1, int hscroll = 0);

}  // namespace swf::text
