/*
 * Keeps a text field's state and lays it out lazily. Setters that change the layout call
 * changed(). layout() recomputes only when the layout is stale, using the current text, box,
 * options and a FieldFonts resolver built on demand. With autoSize on, the laid-out box is written
 * back into box_. Scroll reads and writes clamp against the fresh layout's maxScroll and
 * maxHScroll. draw() gets the layout first, then the clamped scroll, and passes both with the
 * shown bounds to drawLayout.
 */
#include "text/Field.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "text/Encoding.h"
#include "text/Html.h"

namespace swf::text {

Field::Field(std::shared_ptr<const FontSource> fonts, int v, const FieldBox& box)
    : version(v), source_(std::move(fonts)), box_(box) {}

std::shared_ptr<Field> Field::fromEditText(const DefineEditText& e, std::shared_ptr<const FontSource> fonts,
                                           int version) {
    const FieldBox box{e.bounds.xMin / 20.0, e.bounds.yMin / 20.0, (double(e.bounds.xMax) - e.bounds.xMin) / 20.0,
                       (double(e.bounds.yMax) - e.bounds.yMin) / 20.0};
    // Shares the font source with the field, which keeps it alive for the field's FieldFonts.
    auto f = std::make_shared<Field>(fonts, version, box);
    // Font id 0 is used when the record names no font.
    f->fontId_ = e.hasFont ? e.fontId : 0;
    f->embedFonts = e.hasFont && e.useOutlines;
    f->text = text::initialText(e, *fonts, version);
    f->html = e.html;
    f->multiline = e.multiline;
    f->wordWrap = e.wordWrap;
    f->password = e.password;
    f->selectable = !e.noSelect;
    f->input = !e.readOnly;
    f->autoSize = e.autoSize ? AutoSize::Left : AutoSize::None;
    f->look.border = f->look.background = e.border;
    f->variable = e.variableName;
    // initialText is set only when the record has text; otherwise it stays empty.
    if (e.hasText) f->initialText = f->text.text();
    return f;
}

void Field::setPlainText(const std::u32string& s) {
    // Plain text is cut at kMaxFieldChars; HTML is allowed four times that for markup.
    std::u32string chars = s.size() > kMaxFieldChars ? s.substr(0, kMaxFieldChars) : s;
    for (char32_t& c : chars)
        if (c == '\n') c = '\r';
    text.setText(chars);
    changed();
}

void Field::setHtmlText(const std::u32string& s) {
    HtmlOptions o;
    // SWF 6 breaks lines at <br>, </p> and </li> in any field.
    o.multiline = multiline || version < 7;
    o.condenseWhite = condenseWhite;
    // From version 7 on, a line break that directly follows a closed paragraph takes the place of
    // that paragraph's break.
    o.breakTakesParagraphEnd = version >= 7;
    // Before version 8, white space of the markup counts only once a character follows it.
    o.holdWhiteSpace = version < 8;
    // SWF 6 and 7 read HTML from the default format, which new text takes from then on.
    if (version == 6 || version == 7) text.setNewTextFormat(defaultFormat());
    // A parse starts by clearing the text and then appends in its new-text format.
    parseHtml(s.size() > kMaxFieldChars * 4 ? s.substr(0, kMaxFieldChars * 4) : s, o, text);
    changed();
}

void Field::setBox(const FieldBox& b) {
    box_ = b;
    changed();
}

LayoutOptions Field::options() const {
    LayoutOptions o;
    o.wordWrap = wordWrap;
    o.multiline = multiline;
    o.autoSize = autoSize;
    o.password = password;
    return o;
}

FieldFonts& Field::fonts() {
    // The resolver is rebuilt when embedFonts changes, dropping its cached faces and any layout
    // pointers to them.
    if (!fonts_ || fontsOutlines_ != embedFonts) {
        fonts_ = std::make_unique<FieldFonts>(*source_, fontId_, embedFonts);
        fontsOutlines_ = embedFonts;
    }
    return *fonts_;
}

const Layout& Field::layout() {
    // The layout resolves fonts through fonts(), so a change of embedFonts is seen here.
    if (stale_) {
        layout_ = layoutText(text, box_, options(), fonts());
        stale_ = false;
        // autoSize resizes the field itself: the box stays so once autoSize is off again.
        if (autoSize != AutoSize::None) box_ = layout_.box;
    }
    return layout_;
}

FieldBox Field::shownBox() { return layout().box; }

Rect Field::shownBounds() {
    const FieldBox b = shownBox();
    auto tw = [](double px) {
        // Pixels to twips, rounded and clamped into int32_t; e.g. 10.33 pixels gives 207 twips.
        const double t = std::round(px * 20);
        return int32_t(std::clamp(t, -2147483648.0, 2147483647.0));
    };
    return Rect{tw(b.x), tw(b.x + b.width), tw(b.y), tw(b.y + b.height)};
}

int Field::scroll() {
    // The clamped value is stored back, so a shrunk text also lowers the kept position.
    scroll_ = std::clamp(scroll_, 1, std::max(1, layout().maxScroll));
    return scroll_;
}

int Field::hscroll() {
    hscroll_ = std::clamp(hscroll_, 0, std::max(0, layout().maxHScroll));
    return hscroll_;
}

void Field::setScroll(double line) {
    if (std::isnan(line)) return;
    scroll_ = int(std::clamp(line, 1.0, double(std::max(1, layout().maxScroll))));
}

void Field::setHScroll(double pixels) {
    if (std::isnan(pixels)) return;
    hscroll_ = int(std::clamp(pixels, 0.0, double(std::max(0, layout().maxHScroll))));
}

void Field::draw(Renderer& renderer, const Matrix& m, const ColorTransform& cx) {
    const Layout& l = layout();
    // The scroll is read after layout(), so it is clamped against the fresh layout.
    const int s = scroll(), h = hscroll();
    drawLayout(renderer, l, fonts(), shownBounds(), look, m, cx, s, h);
}

}  // namespace swf::text
