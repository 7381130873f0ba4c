// Device fonts: the TrueType reader on a small font built here (its glyphs are squares and
// triangles whose outlines and pixel counts are exact) and on hostile variants of it, the
// Liberation fonts where the system has them, the choice of face, and device text drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DeviceTextFixtures.h"
#include "Limits.h"
#include "SwfWriter.h"
#include "TestUtil.h"
#include "text/Layout.h"
#include "text/SystemFonts.h"
#include "text/TrueType.h"

using namespace swf::text;
using swftest::BitWriter;

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
void set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void set32(Bytes& b, size_t at, uint32_t v) {
    set16(b, at, v >> 16);
    set16(b, at + 2, v & 0xFFFF);
}
uint32_t get32(const Bytes& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// A simple glyph of one contour of on-curve (or, with offCurve, control) points.
Bytes simpleGlyph(const std::vector<std::pair<int, int>>& pts, bool offCurve = false) {
    Bytes g;
    put16(g, 1);
    for (int i = 0; i < 4; ++i) put16(g, 0);  // bounds: not read
    put16(g, uint32_t(pts.size() - 1));
    put16(g, 0);  // no instructions
    for (size_t i = 0; i < pts.size(); ++i) g.push_back(offCurve ? 0 : 1);
    int last = 0;
    for (auto [x, y] : pts) put16(g, uint16_t(int16_t(x - last))), last = x;
    last = 0;
    for (auto [x, y] : pts) put16(g, uint16_t(int16_t(y - last))), last = y;
    return g;
}

struct Component {
    uint16_t glyph;
    int dx = 0, dy = 0;
    uint16_t scale = 0;  // F2Dot14; 0: none
};

Bytes compositeGlyph(const std::vector<Component>& parts) {
    Bytes g;
    put16(g, 0xFFFF);  // -1 contours
    for (int i = 0; i < 4; ++i) put16(g, 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Component& c = parts[i];
        put16(g, 0x0001 | 0x0002 | (c.scale ? 0x0008 : 0) | (i + 1 < parts.size() ? 0x0020 : 0));
        put16(g, c.glyph);
        put16(g, uint16_t(int16_t(c.dx)));
        put16(g, uint16_t(int16_t(c.dy)));
        if (c.scale) put16(g, c.scale);
    }
    return g;
}

// Glyphs: 0 missing, 1 the unit square (1000 units, the em), 2 the square and a half-size one
// 1500 units to its right, 3 a square of four controls (a rounded shape), 4 a composite of
// itself, 5 a triangle written with one-byte coordinates and repeated flags.
// 'A'..'E' map to 1..5 (format 4 by delta, 'a' and 'b' through the glyph array) and U+1F600
// to 1 (format 12).
struct TinyFont {
    std::map<std::string, Bytes> tables;
    std::vector<Bytes> glyphs;
    std::vector<uint16_t> advances;

    TinyFont() {
        glyphs = {Bytes{},
                  simpleGlyph({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}),
                  compositeGlyph({{1}, {1, 1500, 0, 0x2000}}),
                  simpleGlyph({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true),
                  compositeGlyph({{4}}),
                  triangle()};
        advances = {500, 1000, 2000, 1000, 1000, 300};
        Bytes head(54, 0);
        set32(head, 0, 0x00010000);
        set32(head, 12, 0x5F0F3CF5);
        set16(head, 18, 1000);  // units per em
        set16(head, 50, 1);     // long loca
        tables["head"] = head;
        Bytes hhea(36, 0);
        set32(hhea, 0, 0x00010000);
        set16(hhea, 4, 800);
        set16(hhea, 6, uint16_t(int16_t(-200)));
        set16(hhea, 8, 100);
        tables["hhea"] = hhea;
        Bytes os2(96, 0);
        set16(os2, 62, 0x40);  // regular
        set16(os2, 74, 1000);  // Windows ascent and descent
        set16(os2, 76, 250);
        tables["OS/2"] = os2;
        tables["cmap"] = cmap();
        finish();
    }

    static Bytes triangle() {
        Bytes g;
        put16(g, 1);
        for (int i = 0; i < 4; ++i) put16(g, 0);
        put16(g, 3);  // four points: (0,0) (200,0) (200,0) again (100,200)
        put16(g, 0);
        g.push_back(0x31);  // on, x and y unchanged
        g.push_back(0x33 | 0x08);  // on, x +short, y unchanged, repeated once
        g.push_back(1);
        g.push_back(0x27 & ~0x10);  // on, x -short, y +short
        g.push_back(200);           // x of the repeated point (+200)
        g.push_back(0);             // x of its repeat (+0)
        g.push_back(100);           // x -100
        g.push_back(200);           // y +200
        return g;
    }

    static Bytes cmap() {
        // Format 4: 'A'..'E' by delta, 'a'..'b' through the glyph array, the closing segment.
        Bytes f4;
        const uint16_t ends[] = {'E', 'b', 0xFFFF}, starts[] = {'A', 'a', 0xFFFF};
        const uint16_t deltas[] = {uint16_t(1 - 'A'), 0, 1};
        put16(f4, 4);
        put16(f4, 0);  // length, set below
        put16(f4, 0);
        put16(f4, 6);  // 3 segments
        put16(f4, 4), put16(f4, 1), put16(f4, 2);
        for (uint16_t e : ends) put16(f4, e);
        put16(f4, 0);
        for (uint16_t s : starts) put16(f4, s);
        for (uint16_t d : deltas) put16(f4, d);
        put16(f4, 0), put16(f4, 4), put16(f4, 0);  // the second points 4 bytes on: the array
        put16(f4, 1), put16(f4, 2);                  // 'a' -> 1, 'b' -> 2
        set16(f4, 2, uint32_t(f4.size()));
        // Format 12: 'A'..'E' and U+1F600.
        Bytes f12;
        put16(f12, 12), put16(f12, 0), put32(f12, 16 + 24), put32(f12, 0), put32(f12, 2);
        put32(f12, 'A'), put32(f12, 'E'), put32(f12, 1);
        put32(f12, 0x1F600), put32(f12, 0x1F600), put32(f12, 1);
        Bytes c;
        put16(c, 0), put16(c, 2);
        put16(c, 3), put16(c, 1), put32(c, 20);
        put16(c, 3), put16(c, 10), put32(c, uint32_t(20 + f4.size()));
        c.insert(c.end(), f4.begin(), f4.end());
        c.insert(c.end(), f12.begin(), f12.end());
        return c;
    }

    // maxp, hmtx, loca and glyf from the glyph list.
    void finish() {
        Bytes maxp(6, 0);
        set32(maxp, 0, 0x00005000);
        set16(maxp, 4, uint32_t(glyphs.size()));
        tables["maxp"] = maxp;
        Bytes hmtx, loca, glyf;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            put16(hmtx, i < advances.size() ? advances[i] : 0), put16(hmtx, 0);
            put32(loca, uint32_t(glyf.size()));
            glyf.insert(glyf.end(), glyphs[i].begin(), glyphs[i].end());
        }
        put32(loca, uint32_t(glyf.size()));
        tables["hmtx"] = hmtx;
        tables["loca"] = loca;
        tables["glyf"] = glyf;
        set16(tables["hhea"], 34, uint32_t(glyphs.size()));
    }
    Bytes bytes() const { return swf::buildSfnt(tables); }
};

struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    size_t edges = 0, curves = 0;
};
Bounds boundsOf(const swf::ShapeGeometry& s) {
    Bounds b;
    for (const auto& layer : s.layers)
        for (const auto& fill : layer.fills)
            for (const swf::Edge& e : fill.edges) {
                ++b.edges;
                b.curves += e.curve;
                for (auto [x, y] : {std::pair{e.x0, e.y0}, std::pair{e.x1, e.y1}}) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
            }
    return b;
}

TEST(TrueType, ReadsMetricsCharacterMapsAndAdvances) {
    auto font = TrueTypeFont::read(TinyFont().bytes());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->unitsPerEm(), 1000);
    // The Windows metrics of OS/2 win over hhea's; the line gap is what hhea's line has more.
    EXPECT_EQ(font->ascent(), 1000);
    EXPECT_EQ(font->descent(), 250);
    EXPECT_EQ(font->lineGap(), 0);
    EXPECT_EQ(font->glyphIndex('A'), 1u);
    EXPECT_EQ(font->glyphIndex('E'), 5u);
    EXPECT_EQ(font->glyphIndex(0x1F600), 1u);  // the full-Unicode map is preferred
    EXPECT_EQ(font->glyphIndex('F'), 0u);
    EXPECT_EQ(font->advance(2), 2000);
    EXPECT_EQ(font->advance(99), 0);
    // Without the format 12 subtable, format 4 serves, its glyph array included.
    TinyFont bmp;
    Bytes& c = bmp.tables["cmap"];
    set16(c, 2, 1);
    auto f4 = TrueTypeFont::read(bmp.bytes());
    ASSERT_TRUE(f4);
    EXPECT_EQ(f4->glyphIndex('C'), 3u);
    EXPECT_EQ(f4->glyphIndex('a'), 1u);
    EXPECT_EQ(f4->glyphIndex('b'), 2u);
    EXPECT_EQ(f4->glyphIndex('c'), 0u);
    EXPECT_EQ(f4->glyphIndex(0x1F600), 0u);
    EXPECT_EQ(f4->glyphIndex(0xFFFF), 0u);
}

TEST(TrueType, OutlinesOfSimpleCompositeAndCurvedGlyphs) {
    auto font = TrueTypeFont::read(TinyFont().bytes());
    ASSERT_TRUE(font);
    struct Case {
        const char* name;
        uint32_t glyph;
        Bounds want;
    };
    // y turns down: the square stands on the baseline, from -1000 to 0.
    const Case cases[] = {
        {"square", 1, {0, -1000, 1000, 0, 4, 0}},
        {"compositeWithScaledCopy", 2, {0, -1000, 2000, 0, 8, 0}},
        {"allControlsMakeCurvesThroughMidpoints", 3, {0, -1000, 1000, 0, 4, 4}},
        {"shortCoordinatesAndRepeatedFlags", 5, {0, -200, 200, 0, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        swf::ShapeGeometry s;
        ASSERT_TRUE(font->outline(c.glyph, s));
        EXPECT_TRUE(s.nonZero);
        Bounds b = boundsOf(s);
        EXPECT_FLOAT_EQ(b.x0, c.want.x0);
        EXPECT_FLOAT_EQ(b.y0, c.want.y0);
        EXPECT_FLOAT_EQ(b.x1, c.want.x1);
        EXPECT_FLOAT_EQ(b.y1, c.want.y1);
        EXPECT_EQ(b.edges, c.want.edges);
        EXPECT_EQ(b.curves, c.want.curves);
    }
    swf::ShapeGeometry empty;
    EXPECT_TRUE(font->outline(0, empty));  // no outline: nothing to draw, not an error
    EXPECT_TRUE(empty.layers.empty());
    EXPECT_FALSE(font->outline(4, empty));  // a composite of itself
    EXPECT_FALSE(font->outline(6, empty));  // past the glyphs
}

// Each hostile variant reads or is refused, and its glyphs draw or are refused, without a
// fault (the sanitized run checks every read).
struct HostileCase {
    const char* name;
    std::function<void(TinyFont&)> change;
    bool reads;
    uint32_t glyph;  // whose outline is then asked for
    bool outlines;
};

// The outlines a player's device faces keep are counted by their edges as each is made; past
// kMaxCachedGlyphEdges an outline is made again each time it is asked for, and still given.
TEST(TrueType, KeptOutlinesAreCountedAgainstThePlayersCap) {
    auto font = TrueTypeFont::read(TinyFont().bytes());
    ASSERT_TRUE(font);
    auto kept = std::make_shared<size_t>(swf::kMaxCachedGlyphEdges - 6);
    SystemFace face(std::move(font), kept);
    const swf::ShapeGeometry* square = face.outline(1);  // 4 edges: room for it
    ASSERT_TRUE(square);
    EXPECT_EQ(*kept, swf::kMaxCachedGlyphEdges - 2);
    EXPECT_EQ(face.outline(1), square) << "kept";
    const swf::ShapeGeometry* pair = face.outline(2);  // 8 edges: no room
    ASSERT_TRUE(pair);
    ASSERT_FALSE(pair->layers.empty());
    EXPECT_EQ(pair->layers[0].fills[0].edges.size(), 8u);
    EXPECT_EQ(*kept, swf::kMaxCachedGlyphEdges - 2) << "not kept, not counted";
    EXPECT_EQ(face.outline(1), square);
}

TEST(TrueType, HostileFontsGiveNoGlyphNotAFault) {
    const HostileCase cases[] = {
        {"noHead", [](TinyFont& f) { f.tables.erase("head"); }, false, 0, false},
        {"zeroUnitsPerEm", [](TinyFont& f) { set16(f.tables["head"], 18, 0); }, false, 0, false},
        {"badLocaFormat", [](TinyFont& f) { set16(f.tables["head"], 50, 7); }, false, 0, false},
        {"noGlyf", [](TinyFont& f) { f.tables.erase("glyf"); }, false, 0, false},
        {"noCmap", [](TinyFont& f) { f.tables.erase("cmap"); }, false, 0, false},
        {"locaPastGlyf", [](TinyFont& f) { set32(f.tables["loca"], 8, 0x7FFFFFF0); }, true, 1, false},
        {"locaGoesBack",
         [](TinyFont& f) {
             set32(f.tables["loca"], 8, 4);
             set32(f.tables["loca"], 4, 40);
         },
         true, 1, false},
        {"maxpClaimsMoreThanLoca", [](TinyFont& f) { set16(f.tables["maxp"], 4, 60000); }, true, 5, true},
        {"contourEndPastThePoints", [](TinyFont& f) { f.glyphs[1][10] = 0xFF, f.glyphs[1][11] = 0xFF, f.finish(); }, true, 1,
         false},
        {"contourEndsGoBack",
         [](TinyFont& f) {
             Bytes g = simpleGlyph({{0, 0}, {10, 0}, {10, 10}});
             set16(g, 0, 2);
             g.insert(g.begin() + 12, {0, 0});  // second end 0, before the first (2)
             f.glyphs[1] = g;
             f.finish();
         },
         true, 1, false},
        {"instructionsPastTheGlyph", [](TinyFont& f) { set16(f.glyphs[1], 12, 0xFFFF), f.finish(); }, true, 1, false},
        {"truncatedCoordinates", [](TinyFont& f) { f.glyphs[1].resize(f.glyphs[1].size() - 3), f.finish(); }, true, 1,
         false},
        {"repeatPastThePoints", [](TinyFont& f) { f.glyphs[1][14] = 0x09, f.glyphs[1][15] = 0xFF, f.finish(); }, true, 1,
         true},
        {"compositeTruncated", [](TinyFont& f) { f.glyphs[2].resize(f.glyphs[2].size() - 5), f.finish(); }, true, 2, false},
        {"nestingPastTheCap",
         [](TinyFont& f) {
             const size_t first = f.glyphs.size();
             for (int i = 0; i <= swf::kMaxGlyphNesting; ++i)
                 f.glyphs.push_back(compositeGlyph({{uint16_t(first + i + 1)}}));
             f.glyphs.push_back(f.glyphs[1]);
             f.glyphs[2] = compositeGlyph({{uint16_t(first)}});
             f.finish();
         },
         true, 2, false},
        {"componentsMultiply",  // 40 x 40 references of the square
         [](TinyFont& f) {
             std::vector<Component> many(40, Component{1});
             f.glyphs.push_back(compositeGlyph(many));
             std::fill(many.begin(), many.end(), Component{uint16_t(f.glyphs.size() - 1)});
             f.glyphs[2] = compositeGlyph(many);
             f.finish();
         },
         true, 2, false},
        {"componentPastTheGlyphs", [](TinyFont& f) { f.glyphs[2] = compositeGlyph({{999}}), f.finish(); }, true, 2, false},
        {"cmapSegmentsPastTheTable",  // the format 4 subtable alone
         [](TinyFont& f) { set16(f.tables["cmap"], 2, 1), set16(f.tables["cmap"], 20 + 6, 0xFFFE); }, true, 1, true},
        {"cmapArrayPastTheTable",
         [](TinyFont& f) { set16(f.tables["cmap"], 2, 1), set16(f.tables["cmap"], 20 + 14 + 6 + 2 + 6 + 6 + 2, 0xFFF0); },
         true, 1, true},
        {"cmapGroupsPastTheTable",
         [](TinyFont& f) { set32(f.tables["cmap"], get32(f.tables["cmap"], 16) + 12, 0xFFFFFFFF); }, true, 1, true},
        {"cmapSubtablePastTheTable", [](TinyFont& f) { set32(f.tables["cmap"], 8, 0x7FFFFFFF); }, true, 1, true},
        {"hmtxShorterThanItsCount", [](TinyFont& f) { f.tables["hmtx"].resize(6); }, true, 1, true},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TinyFont f;
        c.change(f);
        auto font = TrueTypeFont::read(f.bytes());
        ASSERT_EQ(bool(font), c.reads);
        if (!font) continue;
        swf::ShapeGeometry s;
        EXPECT_EQ(font->outline(c.glyph, s), c.outlines);
        if (!c.outlines) {
            EXPECT_TRUE(s.layers.empty());
        }
        for (char32_t ch : {U'A', U'a', U'b', U'E', U'\U0001F600', U'\uFFFF'}) {
            const uint32_t g = font->glyphIndex(ch);
            EXPECT_LT(g, std::max<uint32_t>(font->glyphCount(), 1));
            font->advance(g);
            font->outline(g, s);
        }
    }
}

TEST(TrueType, EveryTruncationAndDirectoryDamageIsRefusedOrRead) {
    const Bytes whole = TinyFont().bytes();
    auto exercise = [](const Bytes& b) {
        auto font = TrueTypeFont::read(b);
        if (!font) return;
        swf::ShapeGeometry s;
        for (uint32_t g = 0; g < font->glyphCount() + 2; ++g) font->outline(g, s);
        for (char32_t ch : {U'A', U'a', U'\U0001F600'}) font->advance(font->glyphIndex(ch));
    };
    for (size_t n = 0; n < whole.size(); ++n) exercise(Bytes(whole.begin(), whole.begin() + long(n)));
    // The table directory: a huge table count, and each record's offset and length made huge.
    Bytes many = whole;
    set16(many, 4, 0xFFFF);
    EXPECT_FALSE(TrueTypeFont::read(many));
    const size_t tables = (whole[4] << 8) | whole[5];
    for (size_t t = 0; t < tables; ++t)
        for (size_t field : {8, 12}) {
            Bytes b = whole;
            set32(b, 12 + t * 16 + field, 0xFFFFFFF0);
            exercise(b);
        }
    // A CFF font and a collection whose first font lies past the end.
    Bytes cff = whole;
    set32(cff, 0, 0x4F54544F);
    EXPECT_FALSE(TrueTypeFont::read(cff));
    Bytes ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0x7F, 0, 0, 0};
    EXPECT_FALSE(TrueTypeFont::read(ttc));
    // A collection of one font (its offsets from the collection's start).
    Bytes one = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
    Bytes shifted = whole;
    const size_t n = (shifted[4] << 8) | shifted[5];
    for (size_t t = 0; t < n; ++t) set32(shifted, 12 + t * 16 + 8, get32(shifted, 12 + t * 16 + 8) + 16);
    one.insert(one.end(), shifted.begin(), shifted.end());
    auto col = TrueTypeFont::read(one);
    ASSERT_TRUE(col);
    EXPECT_EQ(col->glyphIndex('A'), 1u);
    // Bytes past the cap are not read at all.
    Bytes huge(swf::kMaxFontFileBytes + 1, 0);
    EXPECT_FALSE(TrueTypeFont::read(std::move(huge)));
}

const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

Bytes readFile(const char* path) {
    Bytes out;
    if (FILE* f = std::fopen(path, "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

TEST(TrueType, LiberationSansHasArialsMetrics) {
    Bytes bytes = readFile(kLiberationSans);
    if (bytes.empty()) GTEST_SKIP() << kLiberationSans << " is not installed";
    auto font = TrueTypeFont::read(bytes);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), "Liberation Sans");
    EXPECT_FALSE(font->bold());
    EXPECT_EQ(font->unitsPerEm(), 2048);
    EXPECT_EQ(font->ascent(), 1854);  // 0.905 em
    EXPECT_EQ(font->descent(), 434);  // 0.212 em
    // The same advances as the built-in table (Arial's), which the trace corpus was made with.
    SystemFace face(std::move(font));
    DeviceFace table;
    for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_NEAR(face.advance(c), table.advance(c), 0.0006) << char(c);
    // 'O' is two contours of curves inside the em; the space has no outline.
    const swf::ShapeGeometry* o = face.outline(face.glyph('O'));
    ASSERT_TRUE(o);
    Bounds b = boundsOf(*o);
    EXPECT_GT(b.curves, 8u);
    EXPECT_GT(b.x0, 0);
    EXPECT_LT(b.x1, 2048);
    EXPECT_NEAR(b.y0, -1409, 40);  // the cap height, a little overshoot
    EXPECT_NEAR(b.y1, 0, 40);
    const swf::ShapeGeometry* space = face.outline(face.glyph(' '));
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->layers.empty());
}

// A host that serves the tiny font under some names and records what it is asked.
class RecordingHost : public swf::HostFonts {
public:
    std::vector<std::string> has;  // "name", "name bold"...
    std::vector<std::string> asked;
    Bytes fontData(const std::string& face, bool bold, bool italic) override {
        const std::string key = face + (bold ? " bold" : "") + (italic ? " italic" : "");
        asked.push_back(key);
        return std::find(has.begin(), has.end(), key) != has.end() ? TinyFont().bytes() : Bytes{};
    }
};

TEST(DeviceFonts, FacesChosenByNameWithFallbacks) {
    struct Case {
        const char* name;
        std::vector<std::string> has;
        std::string font;
        bool bold;
        bool found;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"sansIsArial", {"Arial"}, "_sans", false, true, {"Arial"}},
        {"serifIsTimes", {"Times New Roman"}, "_SERIF", false, true, {"Times New Roman"}},
        {"typewriterIsCourier", {"Courier New"}, "_typewriter", false, true, {"Courier New"}},
        {"otherNamesAsGiven", {"Verdana"}, "Verdana", false, true, {"Verdana"}},
        {"unknownFallsBackToSans", {"Arial"}, "Nonesuch", false, true, {"Nonesuch", "Arial"}},
        {"boldWhenThere", {"Arial bold"}, "Arial", true, true, {"Arial bold"}},
        {"boldFallsBackToRegular", {"Arial"}, "Arial", true, true, {"Arial bold", "Arial"}},
        {"nothingAtAll", {}, "Verdana", false, false, {"Verdana", "Arial"}},
        {"aListTakesTheFirstThere", {"Verdana", "Arial"}, "Lucida Grande, Verdana,Arial,_sans", false, true,
         {"Lucida Grande", "Verdana"}},
        {"aListOfNoneThere", {"Arial"}, "Lucida Grande,,Nonesuch", false, true, {"Lucida Grande", "Nonesuch", "Arial"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = std::make_shared<RecordingHost>();
        host->has = c.has;
        SystemFonts fonts(host);
        EXPECT_EQ(fonts.face(c.font, c.bold, false) != nullptr, c.found);
        EXPECT_EQ(host->asked, c.asked);
        // Asked again: the same answer, the host not asked again.
        fonts.face(c.font, c.bold, false);
        EXPECT_EQ(host->asked.size(), c.asked.size());
    }
    // Many names: the host is asked for a bounded number of faces.
    auto host = std::make_shared<RecordingHost>();
    SystemFonts fonts(host);
    for (int i = 0; i < 1000; ++i) fonts.face("face" + std::to_string(i), i & 1, i & 2);
    EXPECT_LE(host->asked.size(), swf::kMaxDeviceFaces);
}

TEST(DeviceFonts, LayoutMeasuresWithTheHostsFaceElseTheTable) {
    auto host = std::make_shared<RecordingHost>();
    host->has = {"Arial"};
    SystemFonts system(host);
    TextFormat f;
    f.font = "_sans";
    f.size = 20;
    StyledText t(f);
    t.setText(U"AB C");
    DeviceFonts withHost(&system), without;
    Layout real = layoutText(t, FieldBox{0, 0, 400, 100}, {}, withHost);
    ASSERT_EQ(real.lines.size(), 1u);
    // 'A' 1 em, 'B' 2 em, ' ' (missing: the table's 0.278 em), 'C' 1 em; ascent 1 em, descent 0.25.
    EXPECT_DOUBLE_EQ(real.lines[0].width, 20 + 40 + 0.278 * 20 + 20);
    EXPECT_DOUBLE_EQ(real.lines[0].ascent, 20);
    EXPECT_DOUBLE_EQ(real.lines[0].descent, 5);
    EXPECT_EQ(real.lines[0].glyphs[1].glyph, 2);
    EXPECT_EQ(real.lines[0].glyphs[2].glyph, -1);
    Layout table = layoutText(t, FieldBox{0, 0, 400, 100}, {}, without);
    EXPECT_NEAR(table.lines[0].width, (0.667 + 0.667 + 0.278 + 0.722) * 20, 1e-9);
    EXPECT_EQ(table.lines[0].glyphs[0].glyph, -1);
}

swftest::Image drawDeviceText(std::shared_ptr<swf::HostFonts> host, const std::string& fontName, const std::string& text,
                              int width = 100) {
    const swftest::Bytes bytes =
        swftest::movie(swftest::MovieSpec{}, {swftest::background(swftest::kWhiteC), swftest::deviceFont(1, fontName),
                                             swftest::deviceField(2, 1, text, width, 40), swftest::placeObject2(swftest::Place{1, 2}),
                                             swftest::showFrame()});
    auto loaded = swf::Player::load(bytes.data(), bytes.size(), swf::ScriptOptions{}, std::move(host));
    EXPECT_TRUE(loaded.player);
    return loaded.player ? swftest::render(*loaded.player, 100, 100) : swftest::Image{};
}

TEST(DeviceFonts, DeviceTextIsFilledWithTheHostsGlyphsClippedToTheField) {
    using swftest::kGreen;
    using swftest::kWhite;
    auto host = std::make_shared<RecordingHost>();
    host->has = {"Arial"};
    // 'A' is a 20-pixel square from the gutter; its baseline one em below the top gutter.
    swftest::Image a = drawDeviceText(host, "_sans", "A");
    EXPECT_EQ(a.count(kGreen), 400);
    EXPECT_EQ(a.at(2, 2), kGreen);
    EXPECT_EQ(a.at(21, 21), kGreen);
    EXPECT_EQ(a.at(22, 2), kWhite);
    EXPECT_EQ(a.at(2, 22), kWhite);
    // 'B' (a square and a half-size one beside it), then 'A': the pen moves by the advances.
    swftest::Image ba = drawDeviceText(host, "_sans", "BA");
    EXPECT_EQ(ba.count(kGreen), 400 + 100 + 400);
    EXPECT_EQ(ba.at(2 + 30, 12), kGreen);
    EXPECT_EQ(ba.at(2 + 40, 2), kGreen);
    EXPECT_EQ(ba.at(2 + 39, 2), kWhite);
    // Clipped to the field: in a 30-pixel-wide field the second square shows 8 columns.
    swftest::Image clipped = drawDeviceText(host, "_sans", "AA", 30);
    EXPECT_EQ(clipped.count(kGreen), 400 + 8 * 20);
    // No host, or a host without faces: laid out by the table and not drawn; nothing fails.
    EXPECT_EQ(drawDeviceText(nullptr, "_sans", "A").count(kGreen), 0);
    auto empty = std::make_shared<RecordingHost>();
    EXPECT_EQ(drawDeviceText(empty, "Verdana", "A").count(kGreen), 0);
    EXPECT_EQ(empty->asked, (std::vector<std::string>{"Verdana", "Arial"}));
}

// Static text in a font whose glyphs have no outlines (codes 'B' and 'A'): drawn with the
// host's face by the glyphs' codes, at the record's positions and height.
TEST(DeviceFonts, StaticTextInAFontWithoutOutlinesDrawsTheHostsGlyphs) {
    using swftest::kGreen;
    BitWriter f;
    f.u16(1);
    f.u8(0);
    f.u8(0);
    f.u8(5);
    for (char c : std::string("_sans")) f.u8(uint8_t(c));
    f.u16(2);                 // two glyphs
    f.u16(6), f.u16(8);       // their offsets
    f.u16(10);                // the code table's
    f.u8(0x10), f.u8(0);      // empty shapes
    f.u8(0x10), f.u8(0);
    f.u8('B'), f.u8('A');
    BitWriter t;
    t.u16(2);
    t.rect(0, swftest::twips(100), 0, swftest::twips(100));
    t.matrix(swf::Matrix{});
    t.u8(1);   // glyph bits
    t.u8(12);  // advance bits
    t.u8(0x80 | 0x08 | 0x04 | 0x01 | 0x02);
    t.u16(1);
    t.rgb(swftest::kGreenC);
    t.u16(uint16_t(swftest::twips(10)));  // x
    t.u16(uint16_t(swftest::twips(40)));  // baseline
    t.u16(uint16_t(swftest::twips(20)));  // height
    t.u8(2);
    t.ub(1, 1), t.sb(swftest::twips(30), 12);  // 'A'
    t.ub(0, 1), t.sb(swftest::twips(30), 12);  // 'B'
    t.flush();
    t.u8(0);
    const swftest::Bytes bytes = swftest::movie(
        swftest::MovieSpec{}, {swftest::background(swftest::kWhiteC), swftest::tag(48, f.data()), swftest::tag(11, t.data()),
                               swftest::placeObject2(swftest::Place{1, 2}), swftest::showFrame()});
    auto host = std::make_shared<RecordingHost>();
    host->has = {"Arial"};
    auto withHost = swf::Player::load(bytes.data(), bytes.size(), swf::ScriptOptions{}, host);
    ASSERT_TRUE(withHost.player);
    swftest::Image img = swftest::render(*withHost.player, 100, 100);
    EXPECT_EQ(img.count(kGreen), 400 + 400 + 100);
    EXPECT_EQ(img.at(10, 20), kGreen);   // 'A'
    EXPECT_EQ(img.at(59, 39), kGreen);   // 'B', its square
    EXPECT_EQ(img.at(70, 30), kGreen);   // and the half-size one 30 px on
    EXPECT_EQ(img.at(70, 29), swftest::kWhite);
    auto without = swf::Player::load(bytes.data(), bytes.size());
    ASSERT_TRUE(without.player);
    EXPECT_EQ(swftest::render(*without.player, 100, 100).count(kGreen), 0);
}

}  // namespace
