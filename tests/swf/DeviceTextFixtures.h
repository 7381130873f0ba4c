// Movies with text in device fonts: a DefineFont2 that only names a font, and a DefineEditText
// in it that does not use outlines.
#pragma once
#include <string>

#include "SwfWriter.h"
#include "TestUtil.h"

namespace swftest {

// A DefineFont2 without glyphs named `name` (as authoring tools write a device font).
inline Bytes deviceFont(uint16_t id, const std::string& name, bool bold = false) {
    BitWriter w;
    w.u16(id);
    w.u8(bold ? 0x01 : 0);
    w.u8(0);  // language
    w.u8(uint8_t(name.size()));
    for (char c : name) w.u8(uint8_t(c));
    w.u16(0);  // no glyphs
    w.u16(0);  // code table offset
    return tag(48, w.data());
}

// A field at (0,0) of width x height pixels showing `text` in the font, 20 pixels, green (or
// `color`).
inline Bytes deviceField(uint16_t id, uint16_t fontId, const std::string& text, int width, int height,
                         RGBA color = kGreenC) {
    BitWriter w;
    w.u16(id);
    w.rect(0, twips(width), 0, twips(height));
    w.u8(0x80 | 0x04 | 0x01);  // text, text colour, font
    w.u8(0x00);               // no layout, no outlines
    w.u16(fontId);
    w.u16(uint16_t(twips(20)));
    w.rgba(color);
    w.str("");
    w.str(text);
    return tag(37, w.data());
}

}  // namespace swftest
