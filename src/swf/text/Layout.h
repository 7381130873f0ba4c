// Line layout of a text field: word wrap, paragraphs, alignment, margins, indents, leading,
// autoSize and scrolling, from per-em glyph metrics of embedded fonts or of the device-font
// table. Lengths are pixels; the field's box is its bounds, text starts inside the 2-pixel
// gutter.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/StyledText.h"

namespace swf {
struct DefineFont;
struct ShapeGeometry;
}

namespace swf::text {

constexpr double kGutter = 2;  // pixels between the field's bounds and its text

// A font's metrics in ems (multiply by the size in pixels).
class FontFace {
public:
    virtual ~FontFace() = default;
    virtual double ascent() const = 0;
    virtual double descent() const = 0;
    virtual double leading() const { return 0; }
    virtual double advance(char32_t c) const = 0;
    // The outline glyph of c, or -1 (the built-in device table has none).
    virtual int glyph(char32_t) const { return -1; }
    // The outline of a glyph this face keeps itself (the host's device fonts), in units of
    // outlineEm() per em, y down from the baseline; null when it has none (embedded fonts'
    // outlines are the movie's). Valid while the face lives, or until the next call when the
    // face keeps no more outlines.
    virtual const ShapeGeometry* outline(int) const { return nullptr; }
    virtual double outlineEm() const { return 1024; }
};

// The built-in approximation of device fonts: proportional sans-serif widths for Latin text,
// full-em ideographs; "_typewriter" and monospaced names take fixed widths.
class DeviceFace : public FontFace {
public:
    explicit DeviceFace(bool monospace = false) : mono_(monospace) {}
    double ascent() const override { return 0.905; }
    double descent() const override { return 0.212; }
    double advance(char32_t c) const override;

private:
    bool mono_;
};

// A DefineFont2/3's advances and layout (DefineFont 1 has none: its glyphs advance by a
// fixed share of the em).
class EmbeddedFace : public FontFace {
public:
    explicit EmbeddedFace(const DefineFont& font);
    double ascent() const override { return ascent_; }
    double descent() const override { return descent_; }
    double leading() const override { return leading_; }
    double advance(char32_t c) const override;
    int glyph(char32_t c) const override;
    double emSquare() const;

private:
    const DefineFont& font_;
    double ascent_, descent_, leading_;
    std::unordered_map<char32_t, int> index_;
};

// Chooses the face of a format (the host's device metrics, a movie's embedded fonts).
class FontResolver {
public:
    virtual ~FontResolver() = default;
    virtual const FontFace& face(const TextFormat& f) = 0;
};

class SystemFonts;

// Device faces only: the host's fonts where it has them, else the built-in table.
class DeviceFonts : public FontResolver {
public:
    explicit DeviceFonts(SystemFonts* system = nullptr) : system_(system) {}
    const FontFace& face(const TextFormat& f) override;

private:
    SystemFonts* system_;
    DeviceFace sans_{false}, mono_{true};
    std::string lastName_;
    bool lastBold_ = false, lastItalic_ = false;
    const FontFace* last_ = nullptr;
};

enum class AutoSize : uint8_t { None, Left, Center, Right };

struct FieldBox {
    double x = 0, y = 0, width = 100, height = 100;  // the field's bounds, pixels
};

struct LayoutOptions {
    bool wordWrap = false;
    bool multiline = false;
    AutoSize autoSize = AutoSize::None;
    bool password = false;  // every character shows as '*'
    // Drawing only: lines that start this far below the top of the text are not laid out
    // (0: all are), which leaves textHeight and the scroll figures short.
    double stopBelow = 0;
};

struct PlacedGlyph {
    size_t index = 0;  // into the text
    char32_t ch = 0;
    const FontFace* face = nullptr;
    int glyph = -1;
    double x = 0;  // pen position from the box's left edge
    double size = 12;
    double advance = 0;
    uint32_t color = 0;
    bool underline = false;
};

struct Line {
    size_t begin = 0, end = 0;  // characters, the line break included
    double x = 0;               // left of the first glyph, from the box's left edge
    double top = 0;             // from the top of the text (the gutter not counted)
    double width = 0, ascent = 0, descent = 0, leading = 0;
    bool wrapped = false;  // ended by word wrap, not by a line break or the end of the text
    bool bullet = false;   // the first line of a bullet paragraph: a bullet at bulletX
    double bulletX = 0;    // from the box's left edge
    double height() const { return ascent + descent + leading; }
    std::vector<PlacedGlyph> glyphs;
};

struct Layout {
    std::vector<Line> lines;
    FieldBox box;            // after autoSize
    double textWidth = 0;    // widest line, margins and indents included
    double textHeight = 0;   // all lines, without the last one's leading
    int maxScroll = 1;       // first line of the last screenful (1-based)
    int maxHScroll = 0;      // pixels
    // The last line fully shown when line `scroll` (1-based) is at the top.
    int bottomScroll(int scroll) const;
};

Layout layoutText(const StyledText& text, const FieldBox& box, const LayoutOptions& options, FontResolver& fonts);

// TextFormat.getTextExtent's figures for text in format f with device metrics: width and
// height of the text, and of a field that holds it (gutters added); wrapped at wrapWidth when
// it is positive.
struct Extent {
    double width = 0, height = 0, ascent = 0, descent = 0, fieldWidth = 0, fieldHeight = 0;
};
Extent measureExtent(const std::vector<uint32_t>& chars, const TextFormat& f, double wrapWidth);

}  // namespace swf::text
