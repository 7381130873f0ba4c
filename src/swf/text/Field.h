// A text field as the timeline places it and scripts change it: its styled text, the options
// its layout and drawing follow, its look, its box and its scroll position. Laid out on
// demand: every change marks the layout stale, and the next figure or drawing that needs it
// lays the text out again.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "format/Records.h"
#include "render/Renderer.h"
#include "text/Draw.h"
#include "text/Html.h"
#include "text/Layout.h"
#include "text/StyledText.h"

namespace swf::text {

class Field {
public:
    // An empty field of the given box (pixels), as createTextField makes it: dynamic,
    // selectable, the default format, device fonts.
    Field(std::shared_ptr<const FontSource> fonts, int version, const FieldBox& box);
    // A field as a DefineEditText describes it.
    static std::shared_ptr<Field> fromEditText(const DefineEditText& e, std::shared_ptr<const FontSource> fonts,
                                               int version);

    StyledText text;
    FieldLook look;
    bool html = false, multiline = false, wordWrap = false, password = false;
    bool embedFonts = false, condenseWhite = false, selectable = true, input = false;
    bool mouseWheelEnabled = true;  // the wheel scrolls the field (once input reaches it)
    AutoSize autoSize = AutoSize::None;
    int32_t maxChars = 0;  // 0: no limit
    std::optional<std::string> restrict;
    std::string variable;  // the bound variable's path, as written (empty: none)
    // The text the field was defined with; a variable it is bound to that does not exist yet
    // takes it.
    std::optional<std::u32string> initialText;
    int version = 8;

    // The text as scripts read it: line ends are '\r'.
    const std::u32string& chars() const { return text.text(); }
    // Replaces all the text with plain text in the new-text format ('\n' reads as '\r').
    void setPlainText(const std::u32string& s);
    // Replaces all the text with the HTML subset's reading of s.
    void setHtmlText(const std::u32string& s);
    // Nothing at all for an empty field.
    std::u32string htmlText() const { return text.length() ? writeHtml(text) : std::u32string(); }

    // The box (pixels, in the field's own space) as given, and as autoSize leaves it.
    const FieldBox& box() const { return box_; }
    void setBox(const FieldBox& b);
    FieldBox shownBox();
    Rect shownBounds();  // twips

    // The layout of the whole text in the shown box.
    const Layout& layout();
    // Something that changes the layout happened.
    void changed() { stale_ = true; }

    // Scroll position: the first line shown (1-based) and pixels scrolled to the left; kept
    // inside what the text allows.
    int scroll();
    int hscroll();
    void setScroll(double line);
    void setHScroll(double pixels);

    void draw(Renderer& renderer, const Matrix& m, const ColorTransform& cx);

private:
    LayoutOptions options() const;
    FieldFonts& fonts();

    std::shared_ptr<const FontSource> source_;
    uint16_t fontId_ = 0;
    FieldBox box_;
    int scroll_ = 1, hscroll_ = 0;
    bool stale_ = true;
    Layout layout_;
    std::unique_ptr<FieldFonts> fonts_;
    bool fontsOutlines_ = false;
};

}  // namespace swf::text
