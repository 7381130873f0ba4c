// Characters beyond shapes: fonts 2 and 3 with edit text, buttons' up state, strokes painted with
// a fill.
#include <gtest/gtest.h>

#include "TestUtil.h"

using namespace swftest;

namespace {

// DefineFont2 (or 3) with one square glyph for the code 'A', advance one em, with layout.
Bytes defineFont(uint16_t id, int version) {
    const int em = version == 3 ? 20480 : 1024;
    ShapeBuilder g;
    g.rect(0, -em, em, 0, 1);
    Bytes glyph = g.glyph();
    BitWriter w;
    w.u16(id);
    w.u8(0x80);  // has layout; narrow offsets and codes
    w.u8(0);     // language
    w.u8(4);
    for (char c : std::string("Test")) w.u8(static_cast<uint8_t>(c));
    w.u16(1);                                          // glyphs
    w.u16(4);                                          // offset of glyph 0 (after the two offsets)
    w.u16(static_cast<uint16_t>(4 + glyph.size()));   // code table offset
    w.bytes(glyph);
    w.u8('A');
    w.u16(static_cast<uint16_t>(em));  // ascent
    w.u16(0);                          // descent
    w.u16(0);                          // leading
    w.u16(static_cast<uint16_t>(em));  // advance
    w.u16(0);                          // kerning count
    return tag(version == 3 ? 75 : 48, w.data());
}

Bytes defineEditText(uint16_t id, uint16_t fontId, const std::string& text, bool border) {
    BitWriter w;
    w.u16(id);
    w.rect(0, twips(100), 0, twips(40));
    w.u8(0x80 | 0x04 | 0x01 | 0x08);  // has text, colour, font; read-only
    w.u8(0x01 | (border ? 0x08 : 0));  // use outlines, border
    w.u16(fontId);
    w.u16(static_cast<uint16_t>(twips(20)));
    w.rgba(kGreenC);
    w.str("");
    w.str(text);
    return tag(37, w.data());
}

TEST(Characters, EditTextDrawsWithItsEmbeddedFont) {
    for (int version : {2, 3}) {
        auto p = load(movie(MovieSpec{}, {background(kWhiteC), defineFont(1, version), defineEditText(2, 1, "AA", false),
                                          placeObject2(Place{1, 2}), showFrame()}));
        ASSERT_TRUE(p) << version;
        Image img = render(*p, 100, 100);
        // Two 20 px squares from the two-pixel gutter, the baseline one ascent below it.
        EXPECT_EQ(img.count(kGreen), 2 * 20 * 20) << version;
        EXPECT_EQ(img.at(2, 2), kGreen) << version;
        EXPECT_EQ(img.at(41, 21), kGreen) << version;
        EXPECT_EQ(img.at(1, 2), kWhite) << version;
    }
}

TEST(Characters, DefineFontInfoGivesAFirstVersionFontItsCodes) {
    // DefineFont (1) carries outlines only; DefineFontInfo maps its glyph to 'A' so that edit
    // text can find it. Without the info the text has no glyph to draw.
    for (bool withInfo : {false, true}) {
        ShapeBuilder g;
        g.rect(0, -1024, 1024, 0, 1);
        BitWriter f;
        f.u16(1);
        f.u16(2);
        f.bytes(g.glyph());
        BitWriter info;
        info.u16(1);
        info.u8(4);
        for (char c : std::string("Test")) info.u8(static_cast<uint8_t>(c));
        info.u8(0);  // narrow codes
        info.u8('A');
        std::vector<Bytes> tags{background(kWhiteC), tag(10, f.data())};
        if (withInfo) tags.push_back(tag(13, info.data()));
        tags.push_back(defineEditText(2, 1, "A", false));
        tags.push_back(placeObject2(Place{1, 2}));
        tags.push_back(showFrame());
        auto p = load(movie(MovieSpec{}, tags));
        ASSERT_TRUE(p);
        // Without layout the ascent is estimated, so only the glyph's presence is exact.
        const long green = render(*p, 100, 100).count(kGreen);
        if (withInfo) EXPECT_GT(green, 300) << withInfo;
        else EXPECT_EQ(green, 0) << withInfo;
    }
}

TEST(Characters, EditTextBorderAndUnknownCharacters) {
    auto p = load(movie(MovieSpec{}, {background(kWhiteC), defineFont(1, 2), defineEditText(2, 1, "<b>A</b>?", true),
                                      placeObject2(Place{1, 2}), showFrame()}));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100);
    // The border: lines on the left and top edges, and just past the bottom (and right) edge.
    EXPECT_EQ(img.at(0, 0), kBlack);
    EXPECT_EQ(img.at(0, 20), kBlack);
    EXPECT_EQ(img.at(50, 40), kBlack);
    EXPECT_EQ(img.at(50, 39), kWhite);
    EXPECT_EQ(img.at(50, 41), kWhite);
    EXPECT_EQ(img.count(kGreen), 20 * 20);  // not an HTML field: the markup is text without glyphs, like '?'
}

TEST(Characters, ButtonDrawsItsUpState) {
    ShapeBuilder up, over;
    up.rect(0, 0, twips(20), twips(20), up.solidFill(kRedC));
    over.rect(0, 0, twips(40), twips(40), over.solidFill(kBlueC));
    BitWriter b;
    b.u16(3);
    b.u8(0);   // flags
    b.u16(0);  // no actions
    // Up state: shape 1 at depth 1, moved 10 px right.
    b.u8(0x01);
    b.u16(1);
    b.u16(1);
    b.matrix(Matrix{1, 0, 0, 1, float(twips(10)), 0});
    b.cxform(ColorTransform{}, true);
    // Over and down states: shape 2.
    b.u8(0x02 | 0x04);
    b.u16(2);
    b.u16(2);
    b.matrix(Matrix{});
    b.cxform(ColorTransform{}, true);
    b.u8(0);
    auto p = load(movie(MovieSpec{}, {background(kWhiteC), up.define(1, 1), over.define(2, 1), tag(34, b.data()),
                                      placeObject2(Place{1, 3}), showFrame()}));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100);
    EXPECT_EQ(img.count(kRed), 400);
    EXPECT_EQ(img.at(10, 0), kRed);
    EXPECT_EQ(img.count(kBlue), 0);
}

TEST(Characters, StrokePaintedWithAGradient) {
    // LineStyle2 with a fill: a linear gradient from black to white across the line's length.
    BitWriter w;
    w.u16(1);
    w.rect(0, twips(100), 0, twips(100));
    w.rect(0, twips(100), 0, twips(100));
    w.u8(0);
    w.u8(0);  // no fills
    w.u8(1);  // one line style
    w.u16(200);
    w.ub(1, 2);  // no start cap
    w.ub(0, 2);
    w.ub(1, 1);  // has fill
    w.ub(0, 3);
    w.ub(0, 5);
    w.ub(0, 1);
    w.ub(1, 2);  // no end cap
    w.u8(0x10);
    w.matrix(Matrix{float(twips(80)) / 32768.0f, 0, 0, 1, float(twips(50)), 0});
    w.ub(0, 2);
    w.ub(0, 2);
    w.ub(2, 4);
    w.u8(0);
    w.rgba(kBlackC);
    w.u8(255);
    w.rgba(kWhiteC);
    w.ub(0, 4);  // fill bits
    w.ub(1, 4);  // line bits
    // Move to (10, 50) with line 1, then a line 80 px right.
    w.ub(0, 1);
    w.ub(0x09, 5);
    w.ub(12, 5);
    w.sb(twips(10), 12);
    w.sb(twips(50), 12);
    w.ub(1, 1);  // line style 1
    w.ub(1, 1);  // edge
    w.ub(1, 1);  // straight
    w.ub(12 - 2, 4);
    w.ub(0, 1);  // not general
    w.ub(0, 1);  // horizontal
    w.sb(twips(80), 12);
    w.ub(0, 6);
    auto p = load(movie(MovieSpec{}, {background(kRedC), tag(83, w.data()), placeObject2(Place{1, 1}), showFrame()}));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100);
    EXPECT_LT(img.at(12, 50) & 0xff, 20u);
    EXPECT_GT(img.at(88, 50) & 0xff, 235u);
    EXPECT_EQ(img.at(50, 40), kRed);  // 10 px wide: rows 45..54
    EXPECT_NE(img.at(50, 45), kRed);
}

}  // namespace
