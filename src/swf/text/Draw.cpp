/*
 * Draws a laid-out text field through the renderer, and builds the styled text and layout options
 * a DefineEditText starts with. drawEditText turns the record into text (initialText) and options,
 * lays them out against a FieldFonts resolver, and passes the layout to drawLayout. Field objects
 * call drawLayout directly with their own scroll position. drawLayout draws the frame, masks the
 * field's bounds, then walks the lines from the scroll line, drawing each bullet, underline and
 * glyph. A glyph comes either from an embedded font's outlines, found by FieldFonts::glyphsOf, or
 * from the device face's own outline. FieldFonts keeps one EmbeddedFace per DefineFont for its own
 * lifetime, so a face pointer tells embedded faces from device ones.
 */
#include "text/Draw.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "render/Geometry.h"
#include "render/Pixel.h"
#include "text/Encoding.h"
#include "text/Html.h"
#include "text/SystemFonts.h"

namespace swf::text {

namespace {

// A white background inside the bounds and a line one device pixel wide on each edge, on
// whole pixels where the matrix keeps axes (or nearly): the right and bottom lines just past the
// bounds.
void drawFrame(Renderer& renderer, const Rect& b, const FieldLook& look, const Matrix& m, const ColorTransform& cx) {
    // The colour transform works on the straight colour; only the result is premultiplied for
    // fillRect.
    const uint32_t line = premultiply(applyCxform(cx, look.borderColor));
    const uint32_t fill = premultiply(applyCxform(cx, look.backgroundColor));
    const float bx0 = float(b.xMin), by0 = float(b.yMin), bx1 = float(b.xMax), by1 = float(b.yMax);
    // A shear too small to move an edge by a pixel over the field (under 1%) draws as none.
    if (std::fabs(m.b) <= 0.01f * std::fabs(m.a) && std::fabs(m.c) <= 0.01f * std::fabs(m.d)) {
        // Corners are already in device pixels here, so the rectangles go out with the identity
        // matrix.
        const Matrix id;
        // min/max keep a mirrored axis ordered; e.g. m.a = 0.05, tx = 10.3 and bounds 0..2000
        // twips give x0 = round(10.3) = 10 and x1 = round(110.3) = 110.
        const float x0 = std::round(std::min(m.a * bx0, m.a * bx1) + m.tx);
        const float x1 = std::round(std::max(m.a * bx0, m.a * bx1) + m.tx);
        const float y0 = std::round(std::min(m.d * by0, m.d * by1) + m.ty);
        const float y1 = std::round(std::max(m.d * by0, m.d * by1) + m.ty);
        if (look.background) renderer.fillRect(x0, y0, x1, y1, id, fill);
        if (!look.border) return;
        // The four edges share no pixel: the top edge spans x0..x1+1 and covers both top corners,
        // the left and right edges run from y0+1 to y1+1, and the bottom edge fills only between
        // them.
        renderer.fillRect(x0, y0, x1 + 1, y0 + 1, id, line);
        renderer.fillRect(x0, y0 + 1, x0 + 1, y1 + 1, id, line);
        renderer.fillRect(x1, y0 + 1, x1 + 1, y1 + 1, id, line);
        renderer.fillRect(x0 + 1, y1, x1, y1 + 1, id, line);
    } else {
        // The determinant of the linear part is the area scale, so its square root is the length
        // scale; e.g. a = d = 0.05 gives det 0.0025 and px = 1 / 0.05 = 20 twips.
        const float det = std::fabs(m.a * m.d - m.b * m.c);
        const float px = det > 1e-12f ? 1.0f / std::sqrt(det) : 20.0f;  // one device pixel, in twips
        if (look.background) renderer.fillRect(bx0, by0, bx1, by1, m, fill);
        if (!look.border) return;
        // These are in field space under m, so they tilt with the field; top and bottom reach bx1
        // + px, and the sides fit between them.
        renderer.fillRect(bx0, by0, bx1 + px, by0 + px, m, line);
        renderer.fillRect(bx0, by1, bx1 + px, by1 + px, m, line);
        renderer.fillRect(bx0, by0 + px, bx0 + px, by1, m, line);
        renderer.fillRect(bx1, by0 + px, bx1 + px, by1, m, line);
    }
}

// A bullet paragraph's bullet: the font's own U+2022 where it has one, else a small square,
// in the colour and size of the line's first character.
void drawBullet(Renderer& renderer, const Line& line, FieldFonts& fonts, double boxLeft, double baseline,
                const Matrix& m, const ColorTransform& cx) {
    // Only called for a line with glyphs (see drawLayout), so front() exists.
    const PlacedGlyph& first = line.glyphs.front();
    // Glyph colours are packed as 0xRRGGBB; alpha comes only from the colour transform.
    const RGBA color{uint8_t(first.color >> 16), uint8_t(first.color >> 8), uint8_t(first.color), 255};
    const double x = boxLeft + line.bulletX;
    // glyphsOf is non-null only for embedded faces; g is checked against the outline count before
    // it is used as an index.
    const std::vector<ShapeGeometry>* glyphs = fonts.glyphsOf(first.face);
    const int g = first.face->glyph(0x2022);
    if (glyphs && g >= 0 && size_t(g) < glyphs->size()) {
        // Pixels times 20 gives twips, over the em square; e.g. size 12 with em 1024 gives 240 /
        // 1024 ≈ 0.234.
        const float scale = float(first.size * 20 / static_cast<const EmbeddedFace*>(first.face)->emSquare());
        renderer.drawShape((*glyphs)[size_t(g)], concat(m, Matrix{scale, 0, 0, scale, float(x * 20), float(baseline * 20)}),
                           cx, &color);
        return;
    }
    // Otherwise the device face may supply its own outline, scaled by its own units per em.
    if (const ShapeGeometry* outline = first.face->outline(g)) {
        const float scale = float(first.size * 20 / first.face->outlineEm());
        renderer.drawShape(*outline, concat(m, Matrix{scale, 0, 0, scale, float(x * 20), float(baseline * 20)}), cx, &color);
        return;
    }
    if (glyphs || dynamic_cast<const SystemFace*>(first.face)) {  // not for text the built-in table measures
        // A square a quarter of the font size on a side, centred a third of the scaled ascent
        // above the baseline.
        const double side = first.size / 4, y = baseline - first.face->ascent() * first.size / 3;
        renderer.fillRect(float(x * 20), float((y - side / 2) * 20), float((x + side) * 20), float((y + side / 2) * 20), m,
                          premultiply(applyCxform(cx, color)));
    }
}

}  // namespace

const FontFace& FieldFonts::face(const TextFormat& f) {
    // A field without outlines always resolves through the device table.
    if (!outlines_) return device_.face(f);
    const std::string& name = f.font ? *f.font : std::string();
    const bool bold = f.bold.value_or(false), italic = f.italic.value_or(false);
    // Runs ask once per character, so a repeat of the last name and style returns the cached face
    // without a lookup.
    if (lastFace_ && name == lastName_ && bold == lastBold_ && italic == lastItalic_) return *lastFace_;
    lastName_ = name;
    lastBold_ = bold;
    lastItalic_ = italic;
    // The name is matched first; the field's own font id is the fallback when no font has that
    // name.
    EmbeddedFont found = source_.byName(name, bold, italic);
    if (!found.font) found = source_.byId(fontId_);
    // A font without glyph outlines stands for a device font; the device face is cached as the
    // last answer as well.
    if (!found.font || !found.glyphs) return *(lastFace_ = &device_.face(f));
    // One EmbeddedFace per DefineFont, so two names that resolve to the same font share one face.
    for (const Entry& e : faces_)
        if (e.font == found.font) return *(lastFace_ = e.face.get());
    // The face is held by unique_ptr, so its address stays fixed when faces_ grows; lastFace_ and
    // the layout's glyphs point at it.
    faces_.push_back({found.font, found.glyphs, std::make_unique<EmbeddedFace>(*found.font)});
    return *(lastFace_ = faces_.back().face.get());
}

// Matching is by pointer, so any face not made here, device faces included, gives null.
const std::vector<ShapeGeometry>* FieldFonts::glyphsOf(const FontFace* face) const {
    for (const Entry& e : faces_)
        if (e.face.get() == face) return e.glyphs;
    return nullptr;
}

StyledText initialText(const DefineEditText& e, const FontSource& fonts, int version) {
    TextFormat base = defaultFormat();
    if (e.hasFont) {
        // The name and the bold and italic flags come from the font record; the size is taken even
        // when no font is found.
        EmbeddedFont f = fonts.byId(e.fontId);
        if (f.font && !f.font->fontName.empty()) base.font = f.font->fontName;
        if (f.font && f.font->bold) base.bold = true;
        if (f.font && f.font->italic) base.italic = true;
        // fontHeight is in twips; the conversion to int32_t truncates, e.g. 250 twips gives size
        // 12.
        base.size = int32_t(e.fontHeight / 20);
    }
    // Packs the colour as 0xRRGGBB, the form TextFormat::color uses.
    if (e.hasTextColor) base.color = (uint32_t(e.textColor.r) << 16) | (uint32_t(e.textColor.g) << 8) | e.textColor.b;
    if (e.hasLayout) {
        // Codes 1, 2 and 3 are right, center and justify; 0 and any other value fall back to left.
        base.align = e.align == 1 ? Align::Right : e.align == 2 ? Align::Center : e.align == 3 ? Align::Justify : Align::Left;
        base.leftMargin = int32_t(e.leftMargin / 20);
        base.rightMargin = int32_t(e.rightMargin / 20);
        base.indent = int32_t(e.indent / 20);
        base.leading = int32_t(e.leading / 20);
    }
    StyledText text(base);
    // A field without text still keeps its base format for the text that is typed or set later.
    if (!e.hasText) return text;
    std::u32string chars = decodeText(e.initialText, version);
    // Cut to four times the field's character limit before parsing, for plain and HTML text alike.
    if (chars.size() > kMaxFieldChars * 4) chars.resize(kMaxFieldChars * 4);  // markup included
    if (e.html) {
        HtmlOptions o;
        o.multiline = e.multiline;
        parseHtml(chars, o, text);
    } else {
        // Field text ends lines with '\r', so '\n' is turned into that.
        for (char32_t& c : chars)
            if (c == '\n') c = '\r';
        text.setText(chars);
    }
    return text;
}

LayoutOptions layoutOptions(const DefineEditText& e) {
    LayoutOptions o;
    o.wordWrap = e.wordWrap;
    o.multiline = e.multiline;
    // Any autoSize flag in the record means left-anchored autosizing.
    o.autoSize = e.autoSize ? AutoSize::Left : AutoSize::None;
    o.password = e.password;
    return o;
}

void drawLayout(Renderer& renderer, const Layout& layout, FieldFonts& fonts, const Rect& bounds, const FieldLook& look,
                const Matrix& m, const ColorTransform& cx, int scroll, int hscroll) {
    // The frame is drawn before the mask is pushed, so the border's outer pixels are not clipped
    // away.
    if (look.border || look.background) drawFrame(renderer, bounds, look, m, cx);
    if (layout.lines.empty()) return;
    // Text is clipped to the bounds by a mask, unless the field itself draws into one.
    const bool clip = !renderer.drawingMask() && renderer.maskDepth() < kMaxMasks;
    if (clip) {
        renderer.beginMask();
        // The mask is the bounds under the same matrix, filled opaque.
        renderer.fillRect(float(bounds.xMin), float(bounds.yMin), float(bounds.xMax), float(bounds.yMax), m, 0xFF000000u);
        renderer.endMask();
    }
    const size_t first = size_t(std::clamp(scroll, 1, int(layout.lines.size())) - 1);
    // Shifts line tops so that the first shown line starts kGutter pixels below the field's top.
    const double boxTop = bounds.yMin / 20.0 + kGutter - layout.lines[first].top;
    const double boxLeft = bounds.xMin / 20.0 - hscroll;
    const double bottom = bounds.yMax / 20.0;
    size_t drawn = 0;
    for (size_t k = first; k < layout.lines.size(); ++k) {
        const Line& line = layout.lines[k];
        const double top = boxTop + line.top;
        // Stops at the first line that starts below the field; a line only partly inside is still
        // drawn and then cut by the mask.
        if (top > bottom) break;
        const double baseline = top + line.ascent;
        // The bullet goes first, at line.bulletX from the box's left edge, ahead of the line's
        // glyphs.
        if (line.bullet && !line.glyphs.empty()) drawBullet(renderer, line, fonts, boxLeft, baseline, m, cx);
        for (const PlacedGlyph& g : line.glyphs) {
            // The cap counts glyphs across all lines; the check after the inner loop then ends the
            // outer loop as well.
            if (++drawn > kMaxFieldGlyphsDrawn) break;
            const RGBA color{uint8_t(g.color >> 16), uint8_t(g.color >> 8), uint8_t(g.color), 255};
            const double x = boxLeft + line.x + g.x;
            if (g.underline) {
                const uint32_t p = premultiply(applyCxform(cx, color));
                // The underline is one pixel thick, from 1 to 2 pixels below the baseline, and as
                // wide as the glyph's advance.
                renderer.fillRect(float(x * 20), float((baseline + 1) * 20), float((x + g.advance) * 20),
                                  float((baseline + 2) * 20), m, p);
            }
            const std::vector<ShapeGeometry>* glyphs = fonts.glyphsOf(g.face);
            if (!glyphs) {
                // A device face with outlines (in its own units per em), or none. Its baseline
                // lies on a whole device pixel, as the system draws text, where the field is
                // neither rotated nor skewed.
                const ShapeGeometry* outline = g.face->outline(g.glyph);
                if (!outline) continue;
                const float scale = float(g.size * 20 / g.face->outlineEm());
                float y = float(baseline * 20);
                // Maps y to device space, rounds it and maps it back; e.g. d = 1, ty = 0.4, y =
                // 100.3 gives device 100.7, rounded to 101, so y becomes 100.6.
                if (m.b == 0 && m.c == 0 && std::fabs(m.d) > 1e-6f) y = (std::round(m.d * y + m.ty) - m.ty) / m.d;
                renderer.drawShape(*outline, concat(m, Matrix{scale, 0, 0, scale, float(x * 20), y}), cx, &color);
                continue;
            }
            // Indices outside the font's outline list draw nothing, and the glyph still counts
            // toward the cap.
            if (g.glyph < 0 || size_t(g.glyph) >= glyphs->size()) continue;
            // Glyph outlines are in em-square units (1024, or 20480 for DefineFont3).
            const double em = static_cast<const EmbeddedFace*>(g.face)->emSquare();
            const float scale = float(g.size * 20 / em);
            renderer.drawShape((*glyphs)[size_t(g.glyph)],
                               concat(m, Matrix{scale, 0, 0, scale, float(x * 20), float(baseline * 20)}), cx, &color);
        }
        if (drawn > kMaxFieldGlyphsDrawn) break;
    }
    if (clip) renderer.popMask();
}

void drawEditText(Renderer& renderer, const DefineEditText& e, const Matrix& m, const ColorTransform& cx,
                  const FontSource& fonts, int version) {
    FieldLook look;
    // The record has a single border flag, which turns on both the border and the white
    // background.
    look.border = look.background = e.border;
    StyledText text = initialText(e, fonts, version);
    // Outlines are used only when the record names a font and asks for outlines.
    FieldFonts faces(fonts, e.fontId, e.hasFont && e.useOutlines);
    // The box is in pixels: the corner, then a width and height taken as doubles, so wide bounds
    // do not overflow.
    FieldBox box{e.bounds.xMin / 20.0, e.bounds.yMin / 20.0, (double(e.bounds.xMax) - e.bounds.xMin) / 20.0,
                 (double(e.bounds.yMax) - e.bounds.yMin) / 20.0};
    LayoutOptions options = layoutOptions(e);
    if (!e.autoSize) options.stopBelow = box.height;  // what lies below the field is not drawn
    Layout layout = layoutText(text, box, options, faces);
    Rect bounds = e.bounds;
    // An autosized layout can move and resize its box, so the frame and clip follow that box,
    // rounded back to twips.
    if (e.autoSize) {
        bounds.xMin = int32_t(std::lround(layout.box.x * 20));
        bounds.xMax = int32_t(std::lround((layout.box.x + layout.box.width) * 20));
        bounds.yMin = int32_t(std::lround(layout.box.y * 20));
        bounds.yMax = int32_t(std::lround((layout.box.y + layout.box.height) * 20));
    }
    drawLayout(renderer, layout, faces, bounds, look, m, cx);
}

}  // namespace swf::text
