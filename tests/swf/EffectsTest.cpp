// Blend modes and filters: objects drawn into a layer of their own, then filtered and blended
// onto what is below. Opaque squares over an opaque backdrop make each mode's pixel a plain
// sum; filters are checked by where they reach and in what colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "TestUtil.h"
#include "format/Reader.h"
#include "format/Tags.h"
#include "render/FilterDrawing.h"
#include "swf/Player.h"

using namespace swftest;

namespace {

constexpr RGBA kBackdrop{200, 100, 50, 255};
constexpr RGBA kSource{100, 150, 200, 255};

uint32_t argb(RGBA c) { return 0xff000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

bool near(uint32_t got, RGBA want, int tolerance = 1) {
    const int g[3] = {int((got >> 16) & 0xff), int((got >> 8) & 0xff), int(got & 0xff)};
    const int w[3] = {want.r, want.g, want.b};
    for (int k = 0; k < 3; ++k)
        if (std::abs(g[k] - w[k]) > tolerance) return false;
    return true;
}

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

Bytes square(uint16_t id, RGBA c, int x0, int y0, int x1, int y1) {
    ShapeBuilder s;
    s.rect(twips(x0), twips(y0), twips(x1), twips(y1), s.solidFill(c));
    return s.define(id, 3);
}

// PlaceObject3 of a character with a filter list (raw bytes, count first) and a blend mode
// (0: none given).
Bytes placeWithEffects(uint16_t depth, uint16_t id, uint8_t blend, const Bytes& filters) {
    BitWriter w;
    w.u8(0x02);  // character
    w.u8((blend ? 0x02 : 0) | (filters.empty() ? 0 : 0x01));
    w.u16(depth);
    w.u16(id);
    w.bytes(filters);
    if (blend) w.u8(blend);
    return tag(70, w.data());
}

void fixed(BitWriter& w, float v) { w.u32(static_cast<uint32_t>(static_cast<int32_t>(v * 65536))); }

struct ShadowSpec {
    uint8_t id = 2;  // 0 drop shadow, 2 glow
    RGBA color{255, 0, 0, 255};
    float blur = 8, angle = 0, distance = 0, strength = 1;
    bool inner = false, knockout = false;
};
Bytes shadowFilter(const ShadowSpec& s) {
    BitWriter w;
    w.u8(1);
    w.u8(s.id);
    w.rgba(s.color);
    fixed(w, s.blur);
    fixed(w, s.blur);
    if (s.id == 0) {
        fixed(w, s.angle);
        fixed(w, s.distance);
    }
    w.u16(static_cast<uint16_t>(s.strength * 256));
    w.u8((s.inner ? 0x80 : 0) | (s.knockout ? 0x40 : 0) | 0x20 | 1);
    return w.data();
}

// A 100 x 100 stage, white, with a 20 x 20 black square at 40..60 drawn with the filters.
swf::Player* filtered(std::unique_ptr<swf::Player>& holder, const Bytes& filters, RGBA fill = kBlackC) {
    holder = load(movie(MovieSpec{}, {background(kWhiteC), square(1, fill, 40, 40, 60, 60),
                                      placeWithEffects(1, 1, 0, filters), showFrame()}));
    return holder.get();
}

struct BlendCase {
    const char* name;
    uint8_t mode;
    RGBA expected;
};

}  // namespace

// A square of kSource over a backdrop of kBackdrop, blended by each mode.
TEST(Effects, EachBlendModeGivesItsPixel) {
    const BlendCase cases[] = {
        {"normal", 1, kSource},
        {"layer", 2, kSource},
        {"multiply", 3, {78, 59, 39, 255}},
        {"screen", 4, {222, 191, 211, 255}},
        {"lighten", 5, {200, 150, 200, 255}},
        {"darken", 6, {100, 100, 50, 255}},
        {"difference", 7, {100, 50, 150, 255}},
        {"add", 8, {255, 250, 250, 255}},
        {"subtract", 9, {100, 0, 0, 255}},
        {"invert", 10, {55, 155, 205, 255}},
        {"alpha without a layer leaves no mark", 11, kBackdrop},
        {"erase without a layer leaves no mark", 12, kBackdrop},
        {"overlay", 13, {188, 118, 78, 255}},
        {"hardlight", 14, {157, 127, 167, 255}},
        {"an unknown mode draws as normal", 200, kSource},
    };
    for (const BlendCase& c : cases) {
        auto p = load(movie(MovieSpec{}, {background(kWhiteC), square(1, kBackdrop, 0, 0, 100, 100),
                                          square(2, kSource, 20, 20, 60, 60), placeObject2(Place(1, 1)),
                                          placeWithEffects(2, 2, c.mode, {}), showFrame()}));
        ASSERT_TRUE(p) << c.name;
        Image img = render(*p, 100, 100);
        EXPECT_TRUE(near(img.at(40, 40), c.expected)) << c.name << ": " << hex(img.at(40, 40));
        EXPECT_EQ(img.at(80, 80), argb(kBackdrop)) << c.name << ": outside the square";
        EXPECT_EQ(img.at(19, 40), argb(kBackdrop)) << c.name << ": just left of the square";
    }
}

// Erase and alpha act on the layer of a parent drawn as a layer: erase cuts a hole through it
// to what is under the parent; alpha keeps the parent only where it draws.
TEST(Effects, EraseAndAlphaCutThroughTheirParentsLayer) {
    for (uint8_t mode : {uint8_t(12), uint8_t(11)}) {
        // The child: the left half of the stage.
        const Bytes child = square(2, kSource, 0, 0, 50, 100);
        const Bytes sprite = defineSprite(3, 1, {placeObject2(Place(1, 1)), placeWithEffects(2, 2, mode, {}), showFrame()});
        auto p = load(movie(MovieSpec{}, {background(kWhiteC), square(1, kRedC, 0, 0, 100, 100), child, sprite,
                                          placeWithEffects(1, 3, 2 /* layer */, {}), showFrame()}));
        ASSERT_TRUE(p);
        Image img = render(*p, 100, 100);
        if (mode == 12) {
            EXPECT_EQ(img.at(20, 50), kWhite) << "erased to the stage";
            EXPECT_EQ(img.at(80, 50), kRed);
        } else {
            EXPECT_EQ(img.at(20, 50), kRed) << "the parent kept where the child is opaque";
            EXPECT_EQ(img.at(80, 50), kRed) << "nothing drawn: the parent as it was";
        }
    }
}

// A mask clips a blended object where it is blended, not before it: outside the mask the
// backdrop is untouched.
TEST(Effects, MasksClipBlendedObjects) {
    Place mask(2, 3);
    mask.clipDepth = 3;
    auto p = load(movie(MovieSpec{}, {background(kWhiteC), square(1, kBackdrop, 0, 0, 100, 100),
                                      square(2, kSource, 20, 20, 80, 60), square(3, kBlackC, 0, 0, 50, 100),
                                      placeObject2(Place(1, 1)), placeObject2(mask), placeWithEffects(3, 2, 8, {}),
                                      showFrame()}));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100);
    EXPECT_TRUE(near(img.at(30, 40), RGBA{255, 250, 250, 255})) << hex(img.at(30, 40));
    EXPECT_EQ(img.at(70, 40), argb(kBackdrop));
    EXPECT_EQ(img.at(30, 70), argb(kBackdrop));
}

TEST(Effects, GlowReachesAsFarAsItsBlurInItsColour) {
    std::unique_ptr<swf::Player> holder;
    ShadowSpec glow;  // red, 8 pixels, one pass
    Image img = render(*filtered(holder, shadowFilter(glow)), 100, 100);
    EXPECT_EQ(img.at(50, 50), kBlack) << "the object over its glow";
    const uint32_t edge = img.at(38, 50);
    EXPECT_EQ((edge >> 16) & 0xff, 255u) << hex(edge);
    EXPECT_LT(edge & 0xff, 200u) << "reddened within the reach: " << hex(edge);
    EXPECT_EQ(img.at(30, 50), kWhite) << "beyond half the blur";
    EXPECT_EQ(img.at(50, 30), kWhite);
}

TEST(Effects, InnerGlowStaysInsideAndKnockoutHidesTheObject) {
    std::unique_ptr<swf::Player> holder;
    ShadowSpec glow;
    glow.inner = true;
    Image img = render(*filtered(holder, shadowFilter(glow), kWhiteC), 100, 100);
    EXPECT_EQ(img.at(38, 50), kWhite) << "nothing outside";
    const uint32_t rim = img.at(41, 50);
    EXPECT_EQ((rim >> 16) & 0xff, 255u);
    EXPECT_LT(rim & 0xff, 200u) << "the rim reddened: " << hex(rim);
    EXPECT_EQ(img.at(50, 50), kWhite) << "the middle beyond the blur";

    glow.inner = false;
    glow.knockout = true;
    Image knocked = render(*filtered(holder, shadowFilter(glow)), 100, 100);
    EXPECT_EQ(knocked.at(50, 50), kWhite) << "the object knocked out";
    EXPECT_LT(knocked.at(38, 50) & 0xff, 200u) << "its glow stays";
}

TEST(Effects, DropShadowFallsAtItsAngleAndDistance) {
    std::unique_ptr<swf::Player> holder;
    ShadowSpec shadow;
    shadow.id = 0;
    shadow.color = RGBA{0, 0, 255, 255};
    shadow.blur = 0;
    shadow.distance = 10;
    shadow.angle = 0;  // to the right
    Image img = render(*filtered(holder, shadowFilter(shadow)), 100, 100);
    EXPECT_EQ(img.at(50, 50), kBlack);
    EXPECT_EQ(img.at(65, 50), kBlue) << hex(img.at(65, 50));
    EXPECT_EQ(img.at(69, 59), kBlue);
    EXPECT_EQ(img.at(70, 50), kWhite);
    EXPECT_EQ(img.at(35, 50), kWhite) << "nothing on the side away from the light";
    EXPECT_EQ(img.count(kBlue), 10 * 20);
}

TEST(Effects, BlurSpreadsTheObjectByHalfItsSize) {
    std::unique_ptr<swf::Player> holder;
    BitWriter w;
    w.u8(1);
    w.u8(1);  // blur
    fixed(w, 10);
    fixed(w, 10);
    w.u8(1 << 3);  // one pass
    Image img = render(*filtered(holder, w.data()), 100, 100);
    EXPECT_EQ(img.at(50, 50), kBlack) << "the middle is far from every edge";
    const uint32_t edge = img.at(38, 50);
    EXPECT_NE(edge, kWhite);
    EXPECT_NE(edge, kBlack);
    EXPECT_EQ(img.at(34, 50), kWhite) << "beyond the box";
}

TEST(Effects, ColorMatrixSwapsChannels) {
    std::unique_ptr<swf::Player> holder;
    BitWriter w;
    w.u8(1);
    w.u8(6);
    const float swap[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    for (float v : swap) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        w.u32(bits);
    }
    Image img = render(*filtered(holder, w.data(), kRedC), 100, 100);
    EXPECT_EQ(img.at(50, 50), kBlue);
    EXPECT_EQ(img.at(30, 50), kWhite);
}

// Filter lists that claim more than their bytes hold: the object is still placed and drawn,
// without them.
TEST(Effects, DamagedFilterListsLeaveThePlacementDrawn) {
    const Bytes lists[] = {
        {3, 1},                    // three filters, one byte of the first
        {1, 5, 15, 15, 0, 0},      // a 15 x 15 convolution without its cells
        {1, 4, 200, 0, 0},         // a gradient glow of 200 colours
        {1, 9},                    // no such filter
    };
    for (const Bytes& list : lists) {
        std::unique_ptr<swf::Player> holder;
        swf::Player* p = filtered(holder, list);
        ASSERT_TRUE(p);
        Image img = render(*p, 100, 100);
        EXPECT_EQ(img.at(50, 50), kBlack);
        EXPECT_EQ(img.count(kBlack), 20 * 20);
    }
}

// Scripts set a blend mode by name or by number and read back its name.
TEST(Effects, ScriptsSetBlendModesByNameAndNumber) {
    enum : uint8_t { kGetMember = 0x4e, kSetMember = 0x4f };
    Asm a;
    a.getVar("mc").push({"blendMode", "difference"}).op(kSetMember);
    a.getVar("mc").push({"blendMode"}).op(kGetMember).trace();
    a.getVar("mc").push({"blendMode", 8}).op(kSetMember);
    a.getVar("mc").push({"blendMode"}).op(kGetMember).trace();
    a.getVar("mc").push({"blendMode", "no such mode"}).op(kSetMember);
    a.getVar("mc").push({"blendMode"}).op(kGetMember).trace();
    Place clip(2, 3);
    clip.name = "mc";
    MovieSpec header;
    header.version = 8;
    const Bytes bytes = movie(header, {background(kWhiteC), square(1, kBackdrop, 0, 0, 100, 100),
                                       square(2, kSource, 20, 20, 60, 60),
                                       defineSprite(3, 1, {placeObject2(Place(1, 2)), showFrame()}),
                                       placeObject2(Place(1, 1)), placeObject2(clip), doAction(a.bytes()), showFrame()});
    std::string out;
    swf::ScriptOptions options;
    options.trace = [&out](const std::string& line) { out += line + "|"; };
    auto loaded = swf::Player::load(bytes.data(), bytes.size(), options);
    ASSERT_TRUE(loaded.player);
    loaded.player->advance();
    EXPECT_EQ(out, "difference|add|add|");
    Image img = render(*loaded.player, 100, 100);
    EXPECT_TRUE(near(img.at(40, 40), RGBA{255, 250, 250, 255})) << hex(img.at(40, 40));
}

// Scripts set filters as an array of filter objects, and read back copies of them.
TEST(Effects, ScriptsSetAndReadFilters) {
    enum : uint8_t { kGetMember = 0x4e, kSetMember = 0x4f, kNewMethod = 0x53, kInitArray = 0x42 };
    Asm a;
    a.getVar("mc").push({"filters"});
    a.push({0}).getVar("flash").push({"filters"}).op(kGetMember).push({"GlowFilter"}).op(kNewMethod);
    a.push({1}).op(kInitArray).op(kSetMember);
    a.getVar("mc").push({"filters"}).op(kGetMember).push({"length"}).op(kGetMember).trace();
    a.getVar("mc").push({"filters"}).op(kGetMember).push({"0"}).op(kGetMember).push({"color"}).op(kGetMember).trace();
    Place clip(1, 2);
    clip.name = "mc";
    MovieSpec header;
    header.version = 8;
    const Bytes bytes = movie(header, {background(kWhiteC), square(1, kBlackC, 40, 40, 60, 60),
                                       defineSprite(2, 1, {placeObject2(Place(1, 1)), showFrame()}),
                                       placeObject2(clip), doAction(a.bytes()), showFrame()});
    std::string out;
    swf::ScriptOptions options;
    options.trace = [&out](const std::string& line) { out += line + "|"; };
    auto loaded = swf::Player::load(bytes.data(), bytes.size(), options);
    ASSERT_TRUE(loaded.player);
    loaded.player->advance();
    EXPECT_EQ(out, "1|16711680|");
    Image img = render(*loaded.player, 100, 100);
    EXPECT_EQ(img.at(50, 50), kBlack);
    const uint32_t edge = img.at(38, 50);
    EXPECT_EQ((edge >> 16) & 0xff, 255u) << hex(edge);
    EXPECT_LT(edge & 0xff, 200u) << "the default glow is red: " << hex(edge);
}

// A tag's filters read by a script and set again (mc.filters = mc.filters) draw as they did,
// including what the script classes have no member for (a glow drawn without its object) and
// what they name otherwise (a bevel both inner and on top reads back as "full").
TEST(Effects, TagFiltersSetAgainByAScriptDrawTheSame) {
    enum : uint8_t { kGetMember = 0x4e, kSetMember = 0x4f };
    auto f32 = [](BitWriter& w, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        w.u32(bits);
    };
    auto fixed8 = [](BitWriter& w, float v) { w.u16(static_cast<uint16_t>(static_cast<int16_t>(v * 256))); };
    struct Case {
        const char* name;
        Bytes filter;  // one filter, its id first
    };
    std::vector<Case> cases;
    {
        BitWriter w;
        w.u8(0);  // drop shadow: blue, down and to the right, one pass
        w.rgba(RGBA{0, 0, 255, 255});
        fixed(w, 4);
        fixed(w, 4);
        fixed(w, 0.785f);
        fixed(w, 6);
        fixed8(w, 1.5f);
        w.u8(0x20 | 1);
        cases.push_back({"DropShadow", w.data()});
    }
    {
        BitWriter w;
        w.u8(1);  // blur: two passes
        fixed(w, 6);
        fixed(w, 3);
        w.u8(2 << 3);
        cases.push_back({"Blur", w.data()});
    }
    {
        BitWriter w;
        w.u8(2);  // glow: red, drawn without the object (no composite source)
        w.rgba(RGBA{255, 0, 0, 200});
        fixed(w, 8);
        fixed(w, 8);
        fixed8(w, 2);
        w.u8(1);
        cases.push_back({"GlowWithoutItsObject", w.data()});
    }
    {
        BitWriter w;
        w.u8(3);  // bevel: highlight white, shadow blue, inner and on top
        w.rgba(RGBA{255, 255, 255, 255});
        w.rgba(RGBA{0, 0, 255, 255});
        fixed(w, 4);
        fixed(w, 4);
        fixed(w, 0.785f);
        fixed(w, 3);
        fixed8(w, 1);
        w.u8(0x80 | 0x20 | 0x10 | 1);
        cases.push_back({"BevelInnerAndOnTop", w.data()});
    }
    {
        BitWriter w;
        w.u8(5);  // convolution: 3 x 3 box, edges read as green
        w.u8(3);
        w.u8(3);
        f32(w, 9);
        f32(w, 0);
        for (int i = 0; i < 9; ++i) f32(w, 1);
        w.rgba(RGBA{0, 255, 0, 255});
        w.u8(0);
        cases.push_back({"ConvolutionNotClamped", w.data()});
    }
    {
        BitWriter w;
        w.u8(6);  // colour matrix: red and blue swapped
        const float m[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
        for (float v : m) f32(w, v);
        cases.push_back({"ColorMatrix", w.data()});
    }
    // The filtered clip, named mc: a square of kSource, 40..60, on white.
    auto play = [](const Bytes& list, bool setAgain, std::string& out) {
        BitWriter place;
        place.u8(0x02 | 0x20);  // character, name
        place.u8(0x01);         // filter list
        place.u16(1);
        place.u16(2);
        place.str("mc");
        place.bytes(list);
        Asm a;
        if (setAgain) {
            a.getVar("mc").push({"filters"});
            a.getVar("mc").push({"filters"}).op(kGetMember);
            a.op(kSetMember);
        }
        a.getVar("mc").push({"filters"}).op(kGetMember).push({"length"}).op(kGetMember).trace();
        MovieSpec header;
        header.version = 8;
        const Bytes bytes = movie(header, {background(kWhiteC), square(1, kSource, 40, 40, 60, 60),
                                           defineSprite(2, 1, {placeObject2(Place(1, 1)), showFrame()}),
                                           tag(70, place.data()), doAction(a.bytes()), showFrame()});
        swf::ScriptOptions options;
        options.trace = [&out](const std::string& line) { out += line + "|"; };
        auto loaded = swf::Player::load(bytes.data(), bytes.size(), options);
        EXPECT_TRUE(loaded.player);
        if (!loaded.player) return Image{};
        loaded.player->advance();
        return render(*loaded.player, 100, 100);
    };
    std::string unused;
    const Image plain = play({0}, false, unused);
    for (const Case& c : cases) {
        BitWriter list;
        list.u8(1);
        list.bytes(c.filter);
        std::string before, after;
        const Image asPlaced = play(list.data(), false, before);
        const Image setAgain = play(list.data(), true, after);
        EXPECT_NE(asPlaced.pixels, plain.pixels) << c.name << ": the filter shows";
        EXPECT_EQ(before, "1|") << c.name;
        EXPECT_EQ(after, "1|") << c.name;
        EXPECT_TRUE(asPlaced.pixels == setAgain.pixels) << c.name;
    }
}

// A filtered clip's layer reaches past the top of the surface; a mask inside it there neither
// reads nor writes beyond the mask's rows.
TEST(Effects, MasksInsideAFilteredLayerBeyondTheSurface) {
    ShadowSpec glow;
    glow.blur = 40;
    Place mask(1, 1);
    mask.clipDepth = 2;
    const Bytes sprite = defineSprite(3, 1, {placeObject2(mask), placeObject2(Place(2, 2)), showFrame()});
    auto p = load(movie(MovieSpec{}, {background(kWhiteC), square(1, kBlackC, 0, -30, 100, 10),
                                      square(2, kBlackC, 20, -30, 60, 10), sprite,
                                      placeWithEffects(1, 3, 0, shadowFilter(glow)), showFrame()}));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100);
    EXPECT_EQ(img.at(40, 5), kBlack);
    EXPECT_NE(img.at(70, 5), kBlack) << "the mask holds";
}

// ---- Filter lists as the tags give them

// Each of the eight ids is read as its own kind, with its fields in the order the file gives
// them: a bevel's highlight before its shadow, five bits of passes in a shadow's or glow's flags
// and four (after on-top) in those of the bevel-like kinds.
TEST(FilterList, EachIdIsReadAsItsKind) {
    auto f32 = [](BitWriter& w, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        w.u32(bits);
    };
    auto fixed8 = [](BitWriter& w, float v) { w.u16(static_cast<uint16_t>(static_cast<int16_t>(v * 256))); };
    BitWriter w;
    w.u8(0x02);  // PlaceObject3: a character and a filter list
    w.u8(0x01);
    w.u16(1);
    w.u16(1);
    w.u8(8);
    w.u8(0);  // drop shadow
    w.rgba(RGBA{1, 2, 3, 4});
    fixed(w, 5);
    fixed(w, 6);
    fixed(w, 0.5f);
    fixed(w, 7);
    fixed8(w, 2);
    w.u8(0x80 | 0x20 | 0x13);  // inner, composite source, passes 19
    w.u8(1);                   // blur
    fixed(w, 8);
    fixed(w, 9);
    w.u8(3 << 3);
    w.u8(2);  // glow
    w.rgba(RGBA{10, 11, 12, 13});
    fixed(w, 14);
    fixed(w, 15);
    fixed8(w, 0.5f);
    w.u8(0x40 | 0x11);  // knockout, no composite source, passes 17
    w.u8(3);            // bevel
    w.rgba(RGBA{20, 21, 22, 23});  // highlight
    w.rgba(RGBA{24, 25, 26, 27});  // shadow
    fixed(w, 1);
    fixed(w, 2);
    fixed(w, 0.25f);
    fixed(w, 3);
    fixed8(w, 4);
    w.u8(0x20 | 0x10 | 0x12);  // composite source, on top, passes 2 (the 0x10 is on-top's)
    auto gradient = [&](uint8_t id) {  // two stops; the distance is the id
        w.u8(id);
        w.u8(2);
        w.rgba(RGBA{30, 31, 32, 33});
        w.rgba(RGBA{34, 35, 36, 37});
        w.u8(0);
        w.u8(255);
        fixed(w, 5);
        fixed(w, 5);
        fixed(w, 1);
        fixed(w, id);
        fixed8(w, 1);
        w.u8(0x80 | 0x10 | 0x03);  // inner, on top, passes 3
    };
    gradient(4);  // gradient glow
    w.u8(5);      // convolution: 2 x 1
    w.u8(2);
    w.u8(1);
    f32(w, 2);
    f32(w, 0.5f);
    f32(w, 1.5f);
    f32(w, -1);
    w.rgba(RGBA{40, 41, 42, 43});
    w.u8(0x01);  // alpha kept, not clamped
    w.u8(6);     // colour matrix
    for (int i = 0; i < 20; ++i) f32(w, float(i));
    gradient(7);  // gradient bevel
    const Bytes body = w.data();
    swf::Reader r(body.data(), body.size());
    swf::PlaceObject place;
    ASSERT_TRUE(swf::readPlaceObject(r, 3, 8, place));
    ASSERT_TRUE(place.filters);
    const std::vector<swf::Filter>& list = *place.filters;
    ASSERT_EQ(list.size(), 8u);
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].index(), i) << "the id is the kind's index";

    const auto& shadow = std::get<swf::filter::DropShadow>(list[0]);
    EXPECT_TRUE(shadow.color == (RGBA{1, 2, 3, 4}));
    EXPECT_EQ(shadow.blurX, 5);
    EXPECT_EQ(shadow.blurY, 6);
    EXPECT_EQ(shadow.angle, 0.5f);
    EXPECT_EQ(shadow.distance, 7);
    EXPECT_EQ(shadow.strength, 2);
    EXPECT_TRUE(shadow.inner && !shadow.knockout && shadow.compositeSource);
    EXPECT_EQ(shadow.passes, 19);

    const auto& blur = std::get<swf::filter::Blur>(list[1]);
    EXPECT_EQ(blur.blurX, 8);
    EXPECT_EQ(blur.blurY, 9);
    EXPECT_EQ(blur.passes, 3);

    const auto& glow = std::get<swf::filter::Glow>(list[2]);
    EXPECT_TRUE(glow.color == (RGBA{10, 11, 12, 13}));
    EXPECT_EQ(glow.blurX, 14);
    EXPECT_EQ(glow.blurY, 15);
    EXPECT_EQ(glow.strength, 0.5f);
    EXPECT_TRUE(!glow.inner && glow.knockout && !glow.compositeSource);
    EXPECT_EQ(glow.passes, 17);

    const auto& bevel = std::get<swf::filter::Bevel>(list[3]);
    EXPECT_TRUE(bevel.highlight == (RGBA{20, 21, 22, 23}));
    EXPECT_TRUE(bevel.shadow == (RGBA{24, 25, 26, 27}));
    EXPECT_EQ(bevel.angle, 0.25f);
    EXPECT_EQ(bevel.distance, 3);
    EXPECT_EQ(bevel.strength, 4);
    EXPECT_TRUE(!bevel.inner && bevel.compositeSource && bevel.onTop);
    EXPECT_EQ(bevel.passes, 2);

    const swf::filter::GradientEffect* gradients[] = {&std::get<swf::filter::GradientGlow>(list[4]),
                                                      &std::get<swf::filter::GradientBevel>(list[7])};
    for (const swf::filter::GradientEffect* g : gradients) {
        ASSERT_EQ(g->gradient.size(), 2u);
        EXPECT_TRUE(g->gradient[0].color == (RGBA{30, 31, 32, 33}));
        EXPECT_TRUE(g->gradient[1].color == (RGBA{34, 35, 36, 37}));
        EXPECT_EQ(g->gradient[0].ratio, 0);
        EXPECT_EQ(g->gradient[1].ratio, 255);
        EXPECT_TRUE(g->inner && g->onTop && !g->compositeSource);
        EXPECT_EQ(g->passes, 3);
    }
    EXPECT_EQ(std::get<swf::filter::GradientGlow>(list[4]).distance, 4);
    EXPECT_EQ(std::get<swf::filter::GradientBevel>(list[7]).distance, 7);

    const auto& convolution = std::get<swf::filter::Convolution>(list[5]);
    EXPECT_EQ(convolution.matrixX, 2);
    EXPECT_EQ(convolution.matrixY, 1);
    EXPECT_EQ(convolution.divisor, 2);
    EXPECT_EQ(convolution.bias, 0.5f);
    EXPECT_EQ(convolution.matrix, (std::vector<float>{1.5f, -1}));
    EXPECT_TRUE(convolution.color == (RGBA{40, 41, 42, 43}));
    EXPECT_TRUE(!convolution.clamp && convolution.preserveAlpha);

    const auto& colorMatrix = std::get<swf::filter::ColorMatrix>(list[6]);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(colorMatrix.matrix[size_t(i)], float(i)) << i;
}

// ---- What filters cost: each is charged its real work against the frame's filter budget

TEST(FilterCost, EachFilterIsChargedItsWorkPerPixel) {
    auto convolution = [](int x, int y) {
        swf::filter::Convolution f;
        f.matrixX = x;
        f.matrixY = y;
        return f;
    };
    swf::filter::Blur blur;  // 4 x 4, one pass: boxes 3 wide
    swf::filter::Blur blurThree = blur;
    blurThree.passes = 3;
    swf::filter::Glow glow;
    glow.blurX = glow.blurY = 0;
    struct Case {
        const char* name;
        swf::Filter f;
        uint64_t work;  // on a box of 10 x 10 pixels
    } cases[] = {
        // The pixels, and per pass each direction over them with the start of each line's box.
        {"BlurOnePass", blur, 100 + (100 + 10 * 3) * 2},
        {"BlurThreePasses", blurThree, 100 + 3 * (100 + 10 * 3) * 2},
        {"GlowWithoutBlur", glow, 3 * 100},
        {"ColorMatrix", swf::filter::ColorMatrix{}, 4 * 100},
        {"Convolution3x3", convolution(3, 3), 100 * (9 + 2)},
        {"ConvolutionOfAScript15x15", convolution(15, 15), 100 * (225 + 2)},
        {"ConvolutionOfATag255x255", convolution(255, 255), 100 * (65025 + 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(swf::filterWork(c.f, 10, 10, 1.0f), c.work) << c.name;
    EXPECT_EQ(swf::filterWork(blur, 0, 10, 1.0f), 0u);
}

// A convolution from a tag may be 255 x 255, which scripts never give: it is drawn when its
// work fits the frame's budget, and left out of the frame (the object drawn as it is) when not.
TEST(FilterCost, ATagsConvolutionIsDrawnOnlyWithinTheFramesBudget) {
    struct Case {
        const char* name;
        int side;
        bool drawn;
    } cases[] = {
        {"ThreeByThree", 3, true},
        {"AsLargeAsAScriptGives", 15, true},
        // 255 x 255 taps over the square and the 127 pixels the kernel reaches around it.
        {"LargestATagGives", 255, false},
    };
    for (const Case& c : cases) {
        // Zero cells, bias 128, alpha kept: inside the square every pixel becomes grey.
        BitWriter w;
        w.u8(1);
        w.u8(5);
        w.u8(uint8_t(c.side));
        w.u8(uint8_t(c.side));
        auto f32 = [&w](float v) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            w.u32(bits);
        };
        f32(1);
        f32(128);
        for (int i = 0; i < c.side * c.side; ++i) f32(0);
        w.rgba(RGBA{0, 0, 0, 0});
        w.u8(0x03);  // clamp, preserve alpha
        std::unique_ptr<swf::Player> holder;
        Image img = render(*filtered(holder, w.data()), 100, 100);
        const RGBA want = c.drawn ? RGBA{128, 128, 128, 255} : kBlackC;
        EXPECT_TRUE(near(img.at(50, 50), want)) << c.name << ": " << hex(img.at(50, 50));
        EXPECT_EQ(img.at(30, 50), kWhite) << c.name;
    }
}
