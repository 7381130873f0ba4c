/*
 * Gives alignment names and the field-by-field rules of TextFormat. apply, intersect, completeness
 * and equality all walk the same list of optional fields through forEachField, and defaultFormat
 * sets every one of them.
 */
#include "text/TextFormat.h"

#include <cctype>

#include "format/Ascii.h"

namespace swf::text {

const char* alignName(Align a) {
    switch (a) {
    case Align::Right: return "right";
    case Align::Center: return "center";
    case Align::Justify: return "justify";
    // Any value other than the three named ones, Left included, reads as "left".
    default: return "left";
    }
}

std::optional<Align> alignFromName(const std::string& name) {
    const std::string lower = lowerAscii(name);
    if (lower == "left") return Align::Left;
    if (lower == "right") return Align::Right;
    if (lower == "center") return Align::Center;
    if (lower == "justify") return Align::Justify;
    return std::nullopt;
}

namespace {
// Calls f on each pair of matching optional fields; display is not in the list, so apply and
// intersect leave it and operator== checks it on its own.
template <class F>
void forEachField(TextFormat& a, const TextFormat& b, F&& f) {
    f(a.font, b.font);
    f(a.size, b.size);
    f(a.color, b.color);
    f(a.bold, b.bold);
    f(a.italic, b.italic);
    f(a.underline, b.underline);
    f(a.url, b.url);
    f(a.target, b.target);
    f(a.align, b.align);
    f(a.leftMargin, b.leftMargin);
    f(a.rightMargin, b.rightMargin);
    f(a.indent, b.indent);
    f(a.leading, b.leading);
    f(a.blockIndent, b.blockIndent);
    f(a.bullet, b.bullet);
    f(a.tabStops, b.tabStops);
    f(a.kerning, b.kerning);
    f(a.letterSpacing, b.letterSpacing);
}
}  // namespace

void TextFormat::apply(const TextFormat& o) {
    forEachField(*this, o, [](auto& mine, const auto& theirs) {
        if (theirs) mine = theirs;
    });
}

void TextFormat::intersect(const TextFormat& o) {
    forEachField(*this, o, [](auto& mine, const auto& theirs) {
        // A field stays set only when both sides set it to the same value: bold true against bold
        // false, or against unset, becomes unset.
        if (mine && (!theirs || !(*mine == *theirs))) mine.reset();
    });
}

bool TextFormat::complete() const {
    bool all = true;
    // The copy is needed because forEachField takes a non-const first format.
    TextFormat copy = *this;
    forEachField(copy, copy, [&](auto& mine, const auto&) { all = all && mine.has_value(); });
    return all;
}

bool TextFormat::operator==(const TextFormat& o) const {
    bool same = display == o.display;
    TextFormat copy = *this;
    forEachField(copy, o, [&](auto& mine, const auto& theirs) { same = same && mine == theirs; });
    return same;
}

TextFormat defaultFormat() {
    TextFormat f;
    f.font = "Times New Roman";
    f.size = 12;
    f.color = 0;
    f.bold = f.italic = f.underline = false;
    f.url = "";
    f.target = "";
    f.align = Align::Left;
    f.leftMargin = f.rightMargin = f.indent = f.leading = f.blockIndent = 0;
    f.bullet = false;
    f.tabStops = std::vector<int32_t>();
    f.kerning = false;
    f.letterSpacing = 0;
    return f;
}

}  // namespace swf::text
