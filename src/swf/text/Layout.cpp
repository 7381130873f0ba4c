/*
 * Turns a StyledText into lines of placed glyphs for a field's box, using per-em metrics that a
 * FontResolver picks for each character's format. layoutText works in two passes: the first breaks
 * the text into lines and pens glyphs from each line's start, then autoSize fixes the box; the
 * second aligns or justifies the lines in that final box and derives the scroll limits. DeviceFace
 * estimates widths from a built-in table, EmbeddedFace reads a DefineFont's code and advance
 * tables, and DeviceFonts asks the host's SystemFonts before falling back to the built-in faces.
 * measureExtent runs the same layout on a temporary StyledText with device fonts.
 */
#include "text/Layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Limits.h"
#include "format/Ascii.h"
#include "format/Records.h"
#include "text/SystemFonts.h"

namespace swf::text {

namespace {

// Advance widths of a proportional sans-serif face, in thousandths of an em, for ' '..'~'.
constexpr uint16_t kSansWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,   // ' '..'/'
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,   // '0'..'?'
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // '@'..'O'
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // 'P'..'_'
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // '`'..'o'
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,        // 'p'..'~'
};

constexpr double kBulletIndent = 18;  // pixels a bullet paragraph's text starts to the right
// Tabs past the last stop, or without stops, go to the next multiple of this: a pen at 40 goes to
// 72.
constexpr double kDefaultTabStop = 36;

bool isBreak(char32_t c) { return c == '\r' || c == '\n'; }

// A format's size and letter spacing as layout uses them: bounded, so that sums of advances
// stay finite whatever a script or an HTML attribute asked for.
double sizeOf(const TextFormat& f) { return std::clamp(double(f.size.value_or(12)), 0.0, kMaxFontPixels); }
// A non-finite spacing reads as 0, since clamping would pass NaN through.
double spacingOf(const TextFormat& f) {
    const double s = f.letterSpacing.value_or(0);
    return std::isfinite(s) ? std::clamp(s, -kMaxFontPixels, kMaxFontPixels) : 0.0;
}
double marginOf(const std::optional<int32_t>& v) { return std::clamp(double(v.value_or(0)), -kMaxMarginPixels, kMaxMarginPixels); }

}  // namespace

// Breaks and tabs take no width here; layoutText sizes tabs itself. For example, 'A' at 12 pixels
// advances 667/1000*12, about 8.0 pixels.
double DeviceFace::advance(char32_t c) const {
    if (c == '\t' || isBreak(c)) return 0;
    if (mono_) return 0.6;
    if (c >= 0x20 && c < 0x7F) return kSansWidths[c - 0x20] / 1000.0;
    if (c >= 0x2E80 && c < 0xFFEF) return 1.0;  // ideographs, kana, full-width forms
    return 0.556;
}

EmbeddedFace::EmbeddedFace(const DefineFont& font) : font_(font) {
    // A zero or negative em square falls back to 1024 units, as in emSquare() and advance().
    const double em = font.emSquare > 0 ? font.emSquare : 1024;
    if (font.hasLayout) {
        ascent_ = font.ascent / em;
        descent_ = font.descent / em;
        leading_ = font.leading / em;
    } else {
        // Fonts without layout data get fixed ascent and descent shares of the em.
        ascent_ = 0.8;
        descent_ = 0.2;
        leading_ = 0;
    }
    // Only codes that have a glyph shape are indexed; with a duplicate code, emplace keeps the
    // first glyph.
    for (size_t i = 0; i < font.codeTable.size() && i < font.glyphShapeTable.size(); ++i)
        index_.emplace(font.codeTable[i], int(i));
}

double EmbeddedFace::emSquare() const { return font_.emSquare > 0 ? font_.emSquare : 1024; }

int EmbeddedFace::glyph(char32_t c) const {
    auto it = index_.find(c);
    return it == index_.end() ? -1 : it->second;
}

// Advances come from the font's table when the glyph has one. Otherwise a space takes a quarter
// em, another glyph 0.6 em and a code with no glyph 0.5 em.
double EmbeddedFace::advance(char32_t c) const {
    if (c == '\t' || isBreak(c)) return 0;
    int g = glyph(c);
    const double em = font_.emSquare > 0 ? font_.emSquare : 1024;
    if (g >= 0 && size_t(g) < font_.advanceTable.size()) return font_.advanceTable[size_t(g)] / em;
    if (c == ' ') return 0.25;
    return g >= 0 ? 0.6 : 0.5;
}

// The last answer is reused while the name, bold and italic match, so runs of one format skip both
// the host lookup and the lowercasing.
const FontFace& DeviceFonts::face(const TextFormat& f) {
    const std::string& given = f.font ? *f.font : std::string();
    const bool bold = f.bold.value_or(false), italic = f.italic.value_or(false);
    if (last_ && given == lastName_ && bold == lastBold_ && italic == lastItalic_) return *last_;
    lastName_ = given;
    lastBold_ = bold;
    lastItalic_ = italic;
    if (system_) {
        if (const SystemFace* face = system_->face(given, bold, italic)) return *(last_ = face);
    }
    // No host face: the name, lowercased, picks the monospaced table for "_typewriter" or any name
    // containing "courier" or "mono".
    const std::string name = lowerAscii(given);
    const bool mono =
        name == "_typewriter" || name.find("courier") != std::string::npos || name.find("mono") != std::string::npos;
    last_ = mono ? static_cast<const FontFace*>(&mono_) : &sans_;
    return *last_;
}

// scroll is clamped into 1..lines. The top line always counts even if taller than the view. Each
// later line must fit with its ascent and descent, while the lines above use their full height
// with leading.
int Layout::bottomScroll(int scroll) const {
    if (lines.empty()) return 1;
    const double visible = box.height - 2 * kGutter;
    size_t first = size_t(std::clamp(scroll, 1, int(lines.size())) - 1);
    double used = 0;
    size_t last = first;
    for (size_t i = first; i < lines.size(); ++i) {
        double h = lines[i].ascent + lines[i].descent;
        if (i > first && used + h > visible) break;
        used += lines[i].height();
        last = i;
    }
    return int(last) + 1;
}

Layout layoutText(const StyledText& styled, const FieldBox& box, const LayoutOptions& o, FontResolver& fonts) {
    Layout out;
    out.box = box;
    const std::u32string& s = styled.text();
    const double inner = box.width - 2 * kGutter;
    const bool wrap = o.wordWrap;

    // Pass 1: lines with their glyphs at pen positions from the line's start.
    struct Para {
        double left = 0, first = 0, right = 0;
        Align align = Align::Left;
        bool bullet = false;
    };
    std::vector<Para> paraOfLine;
    size_t i = 0;
    double top = 0;
    bool firstLineOfPara = true;
    Para para;
    // A paragraph's margins, indent, alignment and bullet come from the format of its first
    // character.
    auto startPara = [&](size_t at) {
        const TextFormat& f = styled.formatAt(at);
        para.left = marginOf(f.leftMargin) + marginOf(f.blockIndent) + (f.bullet.value_or(false) ? kBulletIndent : 0);
        para.first = marginOf(f.indent);
        para.right = marginOf(f.rightMargin);
        para.align = f.align.value_or(Align::Left);
        para.bullet = f.bullet.value_or(false);
        firstLineOfPara = true;
    };
    startPara(0);
    do {
        Line line;
        line.begin = i;
        // The first-line indent narrows only the paragraph's first line.
        const double indent = firstLineOfPara ? para.first : 0;
        const double avail = inner - para.left - para.right - indent;
        double pen = 0;
        // breakAt/breakChar mark the position just after the last space or tab, where a wrap can
        // rewind to.
        size_t breakAt = SIZE_MAX;  // glyph count after the last space
        size_t breakChar = 0;
        bool ended = false;
        while (i < s.size()) {
            char32_t c = s[i];
            // The break character belongs to this line and ends its paragraph.
            if (isBreak(c)) {
                ++i;
                ended = true;
                break;
            }
            const TextFormat& f = styled.formatAt(i);
            const FontFace& face = fonts.face(f);
            const double size = sizeOf(f);
            // In password fields widths are measured on '*', so the layout matches what is drawn.
            char32_t shown = o.password ? U'*' : c;
            double adv = face.advance(shown) * size + spacingOf(f);
            // A tab goes to the first stop strictly right of the pen. With stops {30} and the pen
            // at 40 none qualifies, so it goes to 72 and advances 32.
            if (c == '\t') {
                double stop = 0;
                if (f.tabStops)
                    for (int32_t t : *f.tabStops)
                        if (t > pen + 0.001) {
                            stop = t;
                            break;
                        }
                if (stop <= pen) stop = (std::floor(pen / kDefaultTabStop) + 1) * kDefaultTabStop;
                adv = stop - pen;
            }
            // The first glyph of a line is always placed, so a glyph wider than the room still
            // makes progress. Spaces never wrap; they hang past the edge.
            if (wrap && !line.glyphs.empty() && pen + adv > avail && c != ' ') {
                // Rewinding to after the last space moves the partial word to the next line. A
                // line with no space is cut mid-word instead.
                if (breakAt != SIZE_MAX && breakAt > 0) {
                    line.glyphs.resize(breakAt);
                    i = breakChar;
                }
                break;
            }
            PlacedGlyph g;
            g.index = i;
            g.ch = shown;
            g.face = &face;
            g.glyph = face.glyph(shown);
            g.x = pen;
            g.size = size;
            g.advance = adv;
            g.color = f.color.value_or(0);
            g.underline = f.underline.value_or(false);
            line.glyphs.push_back(g);
            line.ascent = std::max(line.ascent, face.ascent() * size);
            line.descent = std::max(line.descent, face.descent() * size);
            line.leading = std::max(line.leading, marginOf(f.leading));
            pen += adv;
            ++i;
            if (c == ' ' || c == '\t') {
                breakAt = line.glyphs.size();
                breakChar = i;
            }
        }
        line.end = i;
        line.wrapped = !ended && i < s.size();
        if (firstLineOfPara && para.bullet) {
            line.bullet = true;
            // The bullet sits a third of the bullet indent into it: with no other margin, 2 + 0 +
            // 6 = 8 pixels from the box's left.
            line.bulletX = kGutter + para.left - kBulletIndent + kBulletIndent / 3;
        }
        // An empty line still takes the height of the format at its start, so blank paragraphs
        // keep their leading.
        if (line.glyphs.empty()) {
            const TextFormat& f = styled.formatAt(line.begin);
            const FontFace& face = fonts.face(f);
            const double size = sizeOf(f);
            line.ascent = face.ascent() * size;
            line.descent = face.descent() * size;
            line.leading = marginOf(f.leading);
        }
        // The width that counts for alignment leaves out the spaces the line ends with.
        size_t n = line.glyphs.size();
        while (n > 0 && line.glyphs[n - 1].ch == ' ') --n;
        line.width = n ? line.glyphs[n - 1].x + line.glyphs[n - 1].advance : 0;
        line.top = top;
        line.x = para.left + indent;  // aligned in pass 2
        top += line.height();
        out.textWidth = std::max(out.textWidth, line.width + para.left + para.right + indent);
        out.lines.push_back(std::move(line));
        paraOfLine.push_back(para);
        firstLineOfPara = false;
        // stopBelow cuts layout short after the first line that ends below it; later lines are
        // missing from every figure.
        if (o.stopBelow > 0 && top > o.stopBelow) break;
        // After a break the next paragraph's format is read at its first character, clamped to the
        // last character when the break ends the text.
        if (ended && i <= s.size()) startPara(std::min(i, s.size() ? s.size() - 1 : 0));
        if (ended && i == s.size()) {
            // A text that ends with a line break has an empty last line.
            Line last;
            last.begin = last.end = i;
            const TextFormat& f = styled.formatAt(i);
            const FontFace& face = fonts.face(f);
            last.ascent = face.ascent() * sizeOf(f);
            last.descent = face.descent() * sizeOf(f);
            last.leading = marginOf(f.leading);
            last.top = top;
            last.x = para.left + para.first;
            top += last.height();
            out.lines.push_back(std::move(last));
            paraOfLine.push_back(para);
            break;
        }
    } while (i < s.size() && out.lines.size() < kMaxFieldLines);

    // The last line's leading is left out of the text's height.
    out.textHeight = 0;
    for (const Line& l : out.lines) out.textHeight += l.height();
    if (!out.lines.empty()) out.textHeight -= out.lines.back().leading;
    if (s.empty()) out.textWidth = 0;

    // autoSize: the box takes the text's size, anchored at its left, centre or right.
    if (o.autoSize != AutoSize::None) {
        // With wordWrap the width stays and only the height follows the text. Centred, a 100-pixel
        // box at x 0 holding 60 pixels moves to x 20.
        if (!o.wordWrap) {
            const double w = out.textWidth + 2 * kGutter;
            if (o.autoSize == AutoSize::Center) out.box.x = box.x + (box.width - w) / 2;
            else if (o.autoSize == AutoSize::Right) out.box.x = box.x + box.width - w;
            out.box.width = w;
        }
        out.box.height = out.textHeight + 2 * kGutter;
    }

    // Pass 2: alignment within the (final) box.
    const double finalInner = out.box.width - 2 * kGutter;
    for (size_t k = 0; k < out.lines.size(); ++k) {
        Line& l = out.lines[k];
        const Para& p = paraOfLine[k];
        // Pass 1 stored left plus indent in x, so subtracting left recovers the first-line indent.
        const double indent = l.x - p.left;
        const double room = finalInner - p.left - p.right - indent;
        double x = p.left + indent;
        if (p.align == Align::Right) x += room - l.width;
        else if (p.align == Align::Center) x += (room - l.width) / 2;
        // Right and centred lines wider than their room are held at a non-negative offset;
        // left-aligned lines keep theirs.
        l.x = kGutter + std::max(x, p.align == Align::Left ? x : 0.0);
        // Justified lines that wrapped share the room left among their spaces.
        if (p.align == Align::Justify && l.wrapped && room > l.width) {
            size_t n = l.glyphs.size();
            while (n > 0 && l.glyphs[n - 1].ch == ' ') --n;
            size_t spaces = 0;
            for (size_t g = 0; g < n; ++g) spaces += l.glyphs[g].ch == ' ';
            if (spaces == 0) continue;
            // For example, a room of 200, a width of 170 and 3 spaces widens each space by 10.
            // Glyphs after the spaces shift right, trailing spaces included, but those spaces do
            // not widen.
            const double extra = (room - l.width) / double(spaces);
            double shift = 0;
            for (size_t g = 0; g < l.glyphs.size(); ++g) {
                l.glyphs[g].x += shift;
                if (g < n && l.glyphs[g].ch == ' ') shift += extra;
            }
            l.width = room;
        }
    }

    // Scrolling.
    const double visible = out.box.height - 2 * kGutter;
    double used = 0;
    out.maxScroll = int(out.lines.size());
    // Walking up from the last line, maxScroll is the highest line from which the rest still fits,
    // the top line's leading not counted. The last line alone always counts.
    for (size_t k = out.lines.size(); k-- > 0;) {
        used += out.lines[k].height();
        if (used - out.lines[k].leading > visible && k + 1 < out.lines.size()) break;
        out.maxScroll = int(k) + 1;
    }
    out.maxScroll = std::max(out.maxScroll, 1);
    // Horizontal scroll is the text's overflow past the inner width, rounded up; there is none
    // when wrapping.
    out.maxHScroll = o.wordWrap ? 0 : int(std::clamp(std::ceil(out.textWidth - finalInner), 0.0, 2147483647.0));
    return out;
}

Extent measureExtent(const std::vector<uint32_t>& chars, const TextFormat& f, double wrapWidth) {
    StyledText t(f);
    // Input longer than kMaxFieldChars is cut before layout.
    std::u32string s(chars.begin(), chars.begin() + long(std::min(chars.size(), kMaxFieldChars)));
    t.setText(s);
    DeviceFonts fonts;
    LayoutOptions o;
    o.wordWrap = wrapWidth > 0;
    o.multiline = true;
    FieldBox box;
    // Without a wrap width the box is made wide enough that no line wraps.
    box.width = wrapWidth > 0 ? wrapWidth : 1e9;
    Layout l = layoutText(t, box, o, fonts);
    Extent e;
    // Ascent and descent come from the first character's format only, rounded like the other
    // figures.
    const FontFace& face = fonts.face(t.formatAt(0));
    const double size = sizeOf(t.formatAt(0));
    e.ascent = std::round(face.ascent() * size);
    e.descent = std::round(face.descent() * size);
    e.width = std::round(l.textWidth);
    e.height = std::round(l.textHeight);
    e.fieldWidth = wrapWidth > 0 ? wrapWidth : e.width + 2 * kGutter;
    e.fieldHeight = e.height + 2 * kGutter;
    return e;
}

}  // namespace swf::text
