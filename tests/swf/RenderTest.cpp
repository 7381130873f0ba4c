// Pixels: fills from two-sided edges, fill rules, strokes, paints, colour transforms, masks,
// bitmaps, morphs, text and the viewport, on movies built in code where geometry makes the
// expected pixels exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestUtil.h"

using namespace swftest;

namespace {

Bytes oneShapeMovie(const ShapeBuilder& s, int version, int w = 100, int h = 100, bool winding = false,
                    const Matrix* m = nullptr, const ColorTransform* cx = nullptr) {
    MovieSpec header;
    header.width = w;
    header.height = h;
    Place p;
    p.characterId = 1;
    p.matrix = m;
    p.cxform = cx;
    return movie(header, {background(kWhiteC), s.define(1, version, winding), placeObject2(p), showFrame()});
}

TEST(Render, AxisAlignedRectangleCoversExactlyItsPixelsAtEveryQuality) {
    ShapeBuilder s;
    int f = s.solidFill(kRedC);
    s.rect(twips(10), twips(20), twips(30), twips(50), f);
    auto p = load(oneShapeMovie(s, 1));
    ASSERT_TRUE(p);
    for (auto q : {swf::Quality::Low, swf::Quality::Medium, swf::Quality::High, swf::Quality::Best}) {
        Image img = render(*p, 100, 100, q);
        EXPECT_EQ(img.count(kRed), 20 * 30) << int(q);
        EXPECT_EQ(img.count(kWhite), 100 * 100 - 20 * 30) << int(q);
        EXPECT_EQ(img.at(10, 20), kRed);
        EXPECT_EQ(img.at(29, 49), kRed);
        EXPECT_EQ(img.at(30, 49), kWhite);
    }
}

TEST(Render, HalfPixelEdgesAreBlendedWhenAntiAliasedAndSnappedWhenNot) {
    ShapeBuilder s;
    int f = s.solidFill(kBlackC);
    s.rect(twips(10) + 10, twips(10), twips(20), twips(20), f);  // left edge at x = 10.5
    auto p = load(oneShapeMovie(s, 3));
    Image aa = render(*p, 100, 100, swf::Quality::High);
    uint32_t edge = aa.at(10, 15);
    EXPECT_NEAR(int(edge & 0xff), 128, 2);  // half covered: half way from white to black
    Image low = render(*p, 100, 100, swf::Quality::Low);
    // No blending without anti-aliasing: the column whose centres lie on the left edge is in.
    EXPECT_EQ(low.at(10, 15), kBlack);
    EXPECT_EQ(low.at(9, 15), kWhite);
    EXPECT_EQ(low.count(kBlack), 10 * 10);
    EXPECT_EQ(low.count(kBlack) + low.count(kWhite), 100 * 100);
}

// Without anti-aliasing a pixel belongs to a fill when its centre does. A centre on an edge goes
// to the fill right of or below it, so fills that share an edge split the pixels on it.
TEST(Render, AliasedCentresOnAnEdgeGoToTheFillRightOfAndBelowIt) {
    // The square from (10.5, 10.5) to (30.5, 30.5), cut along the diagonal through the centres
    // with i + j = 40: red above it on FillStyle1, blue below on FillStyle0 of the shared edge.
    const int lo = twips(10) + 10, hi = twips(30) + 10;
    ShapeBuilder s;
    int red = s.solidFill(kRedC), blue = s.solidFill(kBlueC);
    s.moveTo(lo, lo);
    s.styles(0, red, 0);
    s.lineTo(hi, lo);
    s.styles(blue, red, -1);
    s.lineTo(lo, hi);
    s.styles(0, red, -1);
    s.lineTo(lo, lo);
    s.moveTo(hi, lo);
    s.styles(0, blue, -1);
    s.lineTo(hi, hi);
    s.lineTo(lo, hi);
    auto p = load(oneShapeMovie(s, 2));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100, swf::Quality::Low);
    EXPECT_EQ(img.count(kRed), 20 * 21 / 2);  // i, j >= 10 and i + j < 40
    EXPECT_EQ(img.count(kBlue), 20 * 19 / 2);  // i, j <= 29 and i + j >= 40
    EXPECT_EQ(img.count(kWhite), 100 * 100 - 20 * 20);
    EXPECT_EQ(img.at(10, 10), kRed);   // on the top and left edges
    EXPECT_EQ(img.at(19, 20), kRed);
    EXPECT_EQ(img.at(20, 20), kBlue);  // on the diagonal
    EXPECT_EQ(img.at(29, 29), kBlue);
    EXPECT_EQ(img.at(30, 20), kWhite);  // on the right edge
    EXPECT_EQ(img.at(20, 30), kWhite);  // on the bottom edge
}

TEST(Render, AliasedEdgesWithinA256thOfAPixelCentreCountAsOnIt) {
    // Scaled by 1 + 1/65536 the edges at x = 10.5 and 30.5 land a few ten-thousandths of a
    // pixel right of those centres: still on them, so column 10 is in and column 30 out.
    ShapeBuilder s;
    s.rect(twips(10) + 10, twips(10), twips(30) + 10, twips(20), s.solidFill(kRedC));
    Matrix m;
    m.a = m.d = 65537.0f / 65536.0f;
    auto p = load(oneShapeMovie(s, 1, 100, 100, false, &m));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100, swf::Quality::Low);
    EXPECT_EQ(img.at(10, 15), kRed);
    EXPECT_EQ(img.at(29, 15), kRed);
    EXPECT_EQ(img.at(30, 15), kWhite);
    EXPECT_EQ(img.count(kRed), 20 * 10);
}

// A top edge from (10, 10.5) to (50, 10.5) that sags by the given twips at most, its deepest
// point left of the middle.
Bytes saggingTopMovie(int sag) {
    ShapeBuilder s;
    int f = s.solidFill(kRedC);
    const int top = twips(10) + 10;
    s.moveTo(twips(10), top);
    s.styles(0, f, 0);
    if (sag) s.curveTo(twips(20), top + 2 * sag, twips(50), top);
    else s.lineTo(twips(50), top);
    s.lineTo(twips(50), twips(30));
    s.lineTo(twips(10), twips(30));
    s.lineTo(twips(10), top);
    return oneShapeMovie(s, 1);
}

TEST(Render, CurvesWithinTheFlatteningToleranceOfTheirChordAreTheChord) {
    // At 1:1 curves are flattened to 2 twips: a sag up to that is drawn as the straight edge, a
    // deeper one leaves the row whose centres lie on the chord.
    auto straight = load(saggingTopMovie(0));
    ASSERT_TRUE(straight);
    struct Case {
        int sag;  // twips, positive downwards
        bool asChord;
    } cases[] = {{1, true}, {2, true}, {-2, true}, {3, false}, {4, false}};
    for (const Case& c : cases) {
        auto curved = load(saggingTopMovie(c.sag));
        ASSERT_TRUE(curved) << c.sag;
        for (auto q : {swf::Quality::Low, swf::Quality::High}) {
            Image a = render(*straight, 100, 100, q), b = render(*curved, 100, 100, q);
            EXPECT_EQ(a.pixels == b.pixels, c.asChord) << "sag " << c.sag << " quality " << int(q);
        }
        Image low = render(*curved, 100, 100, swf::Quality::Low);
        int row10 = 0;
        for (int x = 0; x < 100; ++x) row10 += low.at(x, 10) == kRed;
        if (c.asChord) {
            EXPECT_EQ(row10, 40) << c.sag;
        } else {
            EXPECT_LT(row10, 40) << c.sag;
        }
    }
}

TEST(Render, TwoSidedEdgesFillBothSidesWithoutSeam) {
    // One square split down the middle: the shared edge carries red on one side (FillStyle1)
    // and blue on the other (FillStyle0); the outline edges carry only the inside fill.
    ShapeBuilder s;
    int red = s.solidFill(kRedC), blue = s.solidFill(kBlueC);
    s.moveTo(twips(50), twips(10));
    s.styles(red, blue, 0);  // going down: blue on the left... see below
    s.lineTo(twips(50), twips(90));
    s.styles(0, red, -1);
    s.lineTo(twips(10), twips(90));
    s.lineTo(twips(10), twips(10));
    s.lineTo(twips(50), twips(10));
    s.styles(0, blue, -1);
    s.lineTo(twips(90), twips(10));
    s.lineTo(twips(90), twips(90));
    s.lineTo(twips(50), twips(90));
    auto p = load(oneShapeMovie(s, 2));
    for (auto q : {swf::Quality::Low, swf::Quality::High}) {
        Image img = render(*p, 100, 100, q);
        long reds = img.count(kRed), blues = img.count(kBlue);
        EXPECT_EQ(reds + blues, 80 * 80) << int(q);
        EXPECT_EQ(reds, 40 * 80) << int(q);
        EXPECT_EQ(img.at(30, 50), kRed);
        EXPECT_EQ(img.at(70, 50), kBlue);
    }
}

TEST(Render, FillRuleDecidesOverlappingLoops) {
    // Two nested squares drawn the same way round with the same fill: non-zero fills the inner
    // square, even-odd leaves a hole.
    struct Case {
        const char* name;
        bool winding;
        uint32_t centre;
    } cases[] = {{"even-odd leaves a hole", false, kWhite}, {"non-zero fills it", true, kGreen}};
    for (const Case& c : cases) {
        ShapeBuilder s;
        int f = s.solidFill(kGreenC);
        s.rect(twips(10), twips(10), twips(90), twips(90), f);
        s.rect(twips(30), twips(30), twips(70), twips(70), f);
        auto p = load(oneShapeMovie(s, 4, 100, 100, c.winding));
        ASSERT_TRUE(p) << c.name;
        Image img = render(*p, 100, 100);
        EXPECT_EQ(img.at(50, 50), c.centre) << c.name;
        EXPECT_EQ(img.at(20, 20), kGreen) << c.name;
    }
}

TEST(Render, StrokeWidthsAndCaps) {
    struct Case {
        const char* name;
        uint16_t width;  // twips
        int cap;         // 0 round, 1 none, 2 square
        int left, right, top, bottom;  // covered pixel box, inclusive
    } cases[] = {
        {"no caps end at the points", 80, 1, 20, 59, 18, 21},
        {"square caps reach out half the width", 80, 2, 18, 61, 18, 21},
        {"round caps reach out half the width", 80, 0, 18, 61, 18, 21},
        {"hairline is one pixel", 0, 1, 20, 59, 19, 19},
        {"wide stroke", 200, 1, 20, 59, 15, 24},
    };
    for (const Case& c : cases) {
        ShapeBuilder s;
        int l = s.line2(c.width, kBlackC, c.cap, c.cap, 0);
        s.moveTo(twips(20), twips(20));
        s.styles(0, 0, l);
        s.lineTo(twips(60), twips(20));
        auto p = load(oneShapeMovie(s, 4));
        ASSERT_TRUE(p) << c.name;
        Image img = render(*p, 100, 100);
        int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (img.at(x, y) == kBlack) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        EXPECT_EQ(minX, c.left) << c.name;
        EXPECT_EQ(maxX, c.right) << c.name;
        EXPECT_EQ(minY, c.top) << c.name;
        EXPECT_EQ(maxY, c.bottom) << c.name;
    }
}

TEST(Render, LineStyle2ScalingModes) {
    // A one-pixel horizontal line in an object scaled 1 across and 4 down.
    struct Case {
        const char* name;
        int noScale;
        int rows;
    } cases[] = {{"normal scales by the area", 0, 2},
                 {"no horizontal scaling follows the vertical", 1, 4},
                 {"no vertical scaling follows the horizontal", 2, 1},
                 {"neither scales", 3, 1}};
    for (const Case& c : cases) {
        ShapeBuilder s;
        int l = s.line2(20, kBlackC, 1, 1, 0, 3, c.noScale);
        s.moveTo(twips(10), twips(5));
        s.styles(0, 0, l);
        s.lineTo(twips(50), twips(5));
        Matrix m{1, 0, 0, 4, 0, 0};
        auto p = load(oneShapeMovie(s, 4, 100, 100, false, &m));
        Image img = render(*p, 100, 100);
        int rows = 0;
        for (int y = 0; y < 100; ++y) rows += img.at(30, y) == kBlack;
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST(Render, MiterJoinsFillTheCornerAndBevelsCutIt) {
    struct Case {
        const char* name;
        int join;
        uint32_t corner;
    } cases[] = {{"miter", 2, kBlack}, {"bevel", 1, kWhite}, {"round", 0, kWhite}};
    for (const Case& c : cases) {
        ShapeBuilder s;
        int l = s.line2(200, kBlackC, 1, 1, c.join, 3);
        s.moveTo(twips(20), twips(50));
        s.styles(0, 0, l);
        s.lineTo(twips(50), twips(50));
        s.lineTo(twips(50), twips(80));
        auto p = load(oneShapeMovie(s, 4));
        Image img = render(*p, 100, 100);
        EXPECT_EQ(img.at(54, 45), c.corner) << c.name;  // the outer corner of the 10 px stroke
        EXPECT_EQ(img.at(50, 50), kBlack) << c.name;
    }
}

TEST(Render, LinearGradientRunsFromFirstToLastColour) {
    ShapeBuilder s;
    // The gradient square (-16384..16384) scaled to 80 px wide, centred at x = 50.
    Matrix m{float(twips(80)) / 32768.0f, 0, 0, float(twips(80)) / 32768.0f, float(twips(50)), float(twips(50))};
    int f = s.gradientFill(0x10, m, {{0, kBlackC}, {255, kWhiteC}});
    s.rect(twips(10), twips(10), twips(90), twips(90), f);
    auto p = load(oneShapeMovie(s, 3));
    Image img = render(*p, 100, 100);
    EXPECT_LE(img.at(10, 50) & 0xff, 3u);   // half a pixel into the ramp
    EXPECT_GE(img.at(89, 50) & 0xff, 252u);
    int mid = img.at(50, 50) & 0xff;
    EXPECT_NEAR(mid, 128, 4);
    for (int x = 11; x < 90; ++x) EXPECT_GE(img.at(x, 50) & 0xff, img.at(x - 1, 50) & 0xff) << x;
}

TEST(Render, RadialGradientSpreadModes) {
    struct Case {
        const char* name;
        int spread;
        int atEdge;  // blue channel just past the gradient's radius
    } cases[] = {{"pad holds the last colour", 0, 255}, {"reflect turns back", 1, 230}, {"repeat starts over", 2, 25}};
    for (const Case& c : cases) {
        ShapeBuilder s;
        Matrix m{float(twips(20)) / 16384.0f, 0, 0, float(twips(20)) / 16384.0f, float(twips(50)), float(twips(50))};
        int f = s.gradientFill(0x12, m, {{0, RGBA{0, 0, 0, 255}}, {255, RGBA{0, 0, 255, 255}}}, c.spread);
        s.rect(0, 0, twips(100), twips(100), f);
        auto p = load(oneShapeMovie(s, 3));
        Image img = render(*p, 100, 100);
        EXPECT_LT(img.at(50, 50) & 0xff, 10u) << c.name;
        EXPECT_NEAR(int(img.at(72, 50) & 0xff), c.atEdge, 20) << c.name;  // 22 px from the centre
    }
}

// A linear gradient across a 256 px stage whose ramp position equals the pixel column: pixel x
// samples the gradient at t = (x + 0.5) / 256, the ramp at t * 256 - 0.5 = x.
Image gradientAcrossTheStage(const std::vector<std::pair<uint8_t, RGBA>>& stops, const ColorTransform* cx = nullptr,
                             RGBA stage = kWhiteC) {
    ShapeBuilder s;
    const Matrix m{float(twips(256)) / 32768.0f, 0, 0, 1, float(twips(128)), 0};
    s.rect(0, 0, twips(256), twips(4), s.gradientFill(0x10, m, stops));
    MovieSpec header;
    header.width = 256;
    header.height = 4;
    Place place{1, 1};
    place.cxform = cx;
    auto p = load(movie(header, {background(stage), s.define(1, 3), placeObject2(place), showFrame()}));
    EXPECT_TRUE(p);
    if (!p) return Image{};
    return render(*p, 256, 4);
}

void expectRgb(uint32_t v, int r, int g, int b, int tol, const std::string& what) {
    EXPECT_NEAR(int((v >> 16) & 0xff), r, tol) << what;
    EXPECT_NEAR(int((v >> 8) & 0xff), g, tol) << what;
    EXPECT_NEAR(int(v & 0xff), b, tol) << what;
}

// The stops are read as they are written: position x takes the segment ending at the first stop
// whose ratio reaches x, the first colour before it and the last colour where no stop reaches x
// (a reference picture of stops out of order shows it). Colours at ramp position x:
TEST(Render, GradientRampFollowsTheStopsAsWritten) {
    const RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    struct Probe {
        int x;
        int r, g, b;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, RGBA>> stops;
        std::vector<Probe> probes;
    } cases[] = {
        // Nothing to interpolate: opaque black everywhere.
        {"no stops fill black", {}, {{0, 0, 0, 0}, {128, 0, 0, 0}, {255, 0, 0, 0}}},
        // 0..128 red to green; (128, 255] blue to white from the last of the two stops at 128:
        // x 64: red + (green - red) * 64/128 = (128, 128, 0); x 192: blue + (white - blue) * 64/127
        // = (129, 129, 255).
        {"after equal ratios the last of them carries on",
         {{0, red}, {128, green}, {128, blue}, {255, white}},
         {{64, 128, 128, 0}, {192, 129, 129, 255}, {255, 255, 255, 255}}},
        // Two stops at 255: the segment up to 255 ends on the first of them; nothing follows.
        // x 255: green.
        {"equal ratios at the end: the ramp ends on the first", {{0, red}, {255, green}, {255, blue}}, {{255, 0, 255, 0}}},
        // The stop at 255 reaches every x: the later stop at 128 is never used.
        // x 64: red + (green - red) * 64/255 = (191, 64, 0); x 200: (55, 200, 0); x 255: green.
        {"a last stop below the one before it is passed over",
         {{0, red}, {255, green}, {128, blue}},
         {{64, 191, 64, 0}, {200, 55, 200, 0}, {255, 0, 255, 0}}},
        // x up to 200 red to green; past 200 the stop at 255 from the one before it (100, blue):
        // x 50: (191, 64, 0); x 150: red + (green - red) * 150/200 = (64, 191, 0);
        // x 230: blue + (white - blue) * 130/155 = (214, 214, 255); x 255: white.
        {"a stop back down starts the segment after the one it ends",
         {{0, red}, {200, green}, {100, blue}, {255, white}},
         {{50, 191, 64, 0}, {150, 64, 191, 0}, {230, 214, 214, 255}, {255, 255, 255, 255}}},
        // Past the highest ratio written (here not the last stop): the last colour.
        // x 240: blue.
        {"past every ratio the last colour", {{0, red}, {200, green}, {150, blue}}, {{240, 0, 0, 255}}},
    };
    for (const Case& c : cases) {
        Image img = gradientAcrossTheStage(c.stops);
        ASSERT_FALSE(img.pixels.empty()) << c.name;
        for (const Probe& pr : c.probes) {
            uint32_t v = img.at(pr.x, 2);
            EXPECT_EQ(v >> 24, 0xffu) << c.name;
            expectRgb(v, pr.r, pr.g, pr.b, 2, std::string(c.name) + " at x " + std::to_string(pr.x));
        }
    }
}

// A colour transform acts on the straight colour of every paint: multiply, add, clamp to 0..255,
// then premultiply, then composite. Here alpha is halved and +128 added to green and blue, drawn
// over a white stage (composite: colour * alpha / 255 + 255 * (255 - alpha) / 255).
TEST(Render, ColourTransformActsOnTheStraightColourOfEveryPaint) {
    ColorTransform cx;
    cx.mult[3] = 0.5f;
    cx.add[1] = 128;
    cx.add[2] = 128;
    // Solid (0, 0, 200, 255): (0, 128, 328 -> 255, 128); premultiplied (0, 64, 128, 128); over white
    // (0 + 127, 64 + 127, 128 + 127) = (127, 191, 255).
    {
        ShapeBuilder s;
        s.rect(0, 0, twips(10), twips(10), s.solidFill(RGBA{0, 0, 200, 255}));
        auto p = load(oneShapeMovie(s, 3, 10, 10, false, nullptr, &cx));
        expectRgb(render(*p, 10, 10).at(5, 5), 127, 191, 255, 0, "solid");
    }
    // Solid (0, 0, 200, 128): (0, 128, 255, 64); premultiplied (0, 32, 64, 64); over white
    // (0 + 191, 32 + 191, 64 + 191) = (191, 223, 255).
    {
        ShapeBuilder s;
        s.rect(0, 0, twips(10), twips(10), s.solidFill(RGBA{0, 0, 200, 128}));
        auto p = load(oneShapeMovie(s, 3, 10, 10, false, nullptr, &cx));
        expectRgb(render(*p, 10, 10).at(5, 5), 191, 223, 255, 0, "solid with its own alpha");
    }
    // Bitmap pixel (0, 0, 200) at alpha 128, stored premultiplied as (0, 0, 100, 128): straight
    // (0, 0, 199), then as the solid above: (191, 223, 255).
    {
        ShapeBuilder s;
        s.rect(0, 0, twips(10), twips(10), s.bitmapFill(0x43, 5, Matrix{20, 0, 0, 20, 0, 0}));
        MovieSpec header;
        header.width = header.height = 10;
        Place place{1, 1};
        place.cxform = &cx;
        auto p = load(movie(header, {background(kWhiteC), losslessBitmap(5, 1, 1, {0x80000064u}, true), s.define(1, 3),
                                    placeObject2(place), showFrame()}));
        ASSERT_TRUE(p);
        expectRgb(render(*p, 10, 10).at(5, 5), 191, 223, 255, 0, "bitmap");
    }
    // Gradient black to blue, transformed colour by colour of the ramp (not stop by stop):
    // x 64: (0, 0, 64) -> (0, 128, 192, 128) -> premultiplied (0, 64, 96) -> (127, 191, 223);
    // x 192: (0, 0, 192) -> blue 320 -> 255 -> (127, 191, 255), as everywhere from x 127 on.
    // Stops transformed first would give 128 + 127 * 192/255 = 224 at x 192, i.e. 239 on the stage.
    {
        Image img = gradientAcrossTheStage({{0, RGBA{0, 0, 0, 255}}, {255, RGBA{0, 0, 255, 255}}}, &cx);
        ASSERT_FALSE(img.pixels.empty());
        expectRgb(img.at(64, 2), 127, 191, 223, 1, "gradient at x 64");
        expectRgb(img.at(192, 2), 127, 191, 255, 0, "gradient at x 192");
        expectRgb(img.at(250, 2), 127, 191, 255, 0, "gradient at x 250");
    }
    // Transparent black to opaque blue with +128 on blue and alpha, over a black stage:
    // x 168: (0, 0, 168, 168) -> (0, 0, 296, 296) -> (0, 0, 255, 255): opaque blue. Stops
    // transformed first ((0, 0, 128, 128) to (0, 0, 255, 255)) would give 128 + 127 * 168/255 = 212
    // in blue and alpha, 212 * 212 / 255 = 176 on the stage.
    {
        ColorTransform toBlue;
        toBlue.add[2] = 128;
        toBlue.add[3] = 128;
        Image img = gradientAcrossTheStage({{0, RGBA{0, 0, 0, 0}}, {255, RGBA{0, 0, 255, 255}}}, &toBlue, kBlackC);
        ASSERT_FALSE(img.pixels.empty());
        EXPECT_EQ(img.at(168, 2), kBlue);
        // x 64: (0, 0, 192, 192) premultiplied 192 * 192 / 255 = 144.6 -> (0, 0, 145).
        expectRgb(img.at(64, 2), 0, 0, 145, 1, "half-transparent part of the ramp");
    }
}

TEST(Render, ColourTransformMultipliesAndAdds) {
    ShapeBuilder s;
    int f = s.solidFill(RGBA{200, 100, 50, 255});
    s.rect(0, 0, twips(50), twips(50), f);
    ColorTransform cx;
    cx.mult[0] = 0.5f;
    cx.add[1] = 20;
    cx.mult[3] = 0.5f;
    auto p = load(oneShapeMovie(s, 3, 100, 100, false, nullptr, &cx));
    Image img = render(*p, 100, 100);
    // (100, 120, 50) at half alpha over white.
    uint32_t v = img.at(10, 10);
    EXPECT_NEAR(int((v >> 16) & 0xff), 178, 1);
    EXPECT_NEAR(int((v >> 8) & 0xff), 188, 1);
    EXPECT_NEAR(int(v & 0xff), 153, 1);
}

TEST(Render, ClipDepthMasksTheDepthsAboveIt) {
    ShapeBuilder mask;
    int mf = mask.solidFill(kBlackC);
    mask.rect(0, 0, twips(50), twips(100), mf);  // left half
    ShapeBuilder content;
    int cf = content.solidFill(kRedC);
    content.rect(0, 0, twips(100), twips(100), cf);
    ShapeBuilder above;
    int af = above.solidFill(kBlueC);
    above.rect(twips(80), twips(80), twips(90), twips(90), af);
    Place pm;
    pm.depth = 1;
    pm.characterId = 1;
    pm.clipDepth = 2;
    Place pc;
    pc.depth = 2;
    pc.characterId = 2;
    Place pa;
    pa.depth = 3;
    pa.characterId = 3;
    Bytes b = movie(MovieSpec{}, {background(kWhiteC), mask.define(1, 1), content.define(2, 1), above.define(3, 1),
                                  placeObject2(pm), placeObject2(pc), placeObject2(pa), showFrame()});
    auto p = load(b);
    Image img = render(*p, 100, 100);
    EXPECT_EQ(img.count(kRed), 50 * 100);
    EXPECT_EQ(img.at(75, 10), kWhite);   // masked away
    EXPECT_EQ(img.at(85, 85), kBlue);    // above the clip depth: not masked
    EXPECT_EQ(img.count(kBlack), 0);     // the mask itself is not drawn
}

TEST(Render, NestedMasksIntersect) {
    ShapeBuilder left, top, content;
    left.rect(0, 0, twips(50), twips(100), left.solidFill(kBlackC));
    top.rect(0, 0, twips(100), twips(50), top.solidFill(kBlackC));
    content.rect(0, 0, twips(100), twips(100), content.solidFill(kGreenC));
    Place a, b, c;
    a.depth = 1, a.characterId = 1, a.clipDepth = 10;
    b.depth = 2, b.characterId = 2, b.clipDepth = 10;
    c.depth = 3, c.characterId = 3;
    auto p = load(movie(MovieSpec{}, {left.define(1, 1), top.define(2, 1), content.define(3, 1), placeObject2(a),
                                      placeObject2(b), placeObject2(c), showFrame()}));
    Image img = render(*p, 100, 100);
    EXPECT_EQ(img.count(kGreen), 50 * 50);
    EXPECT_EQ(img.at(25, 25), kGreen);
    EXPECT_EQ(img.at(75, 25), kWhite);
}

TEST(Render, ASpriteCanBeTheMask) {
    // The mask is a sprite holding two squares; what it clips shows through both.
    ShapeBuilder a, b, content;
    a.rect(0, 0, twips(20), twips(20), a.solidFill(kBlackC));
    b.rect(twips(50), twips(50), twips(70), twips(70), b.solidFill(kBlackC));
    content.rect(0, 0, twips(100), twips(100), content.solidFill(kBlueC));
    Place mask{1, 4};
    mask.clipDepth = 2;
    auto p = load(movie(MovieSpec{}, {a.define(1, 1), b.define(2, 1), content.define(3, 1),
                                      defineSprite(4, 1, {placeObject2(Place{1, 1}), placeObject2(Place{2, 2}), showFrame()}),
                                      placeObject2(mask), placeObject2(Place{2, 3}), showFrame()}));
    ASSERT_TRUE(p);
    for (auto q : {swf::Quality::Low, swf::Quality::High}) {
        Image img = render(*p, 100, 100, q);
        EXPECT_EQ(img.count(kBlue), 2 * 400) << int(q);
        EXPECT_EQ(img.at(10, 10), kBlue) << int(q);
        EXPECT_EQ(img.at(60, 60), kBlue) << int(q);
        EXPECT_EQ(img.at(35, 35), kWhite) << int(q);
    }
}

TEST(Render, LosslessBitmapFillNotSmoothedIsExact) {
    // A 2x2 bitmap scaled to 20x20 pixels per texel.
    std::vector<uint32_t> px = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xff000000u};
    ShapeBuilder s;
    Matrix m{20.0f * 20, 0, 0, 20.0f * 20, float(twips(10)), float(twips(10))};
    int f = s.bitmapFill(0x43, 5, m);  // clipped, not smoothed
    s.rect(twips(10), twips(10), twips(50), twips(50), f);
    auto p = load(movie(MovieSpec{}, {losslessBitmap(5, 2, 2, px, false), s.define(1, 3), placeObject2(Place{1, 1}), showFrame()}));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100);
    EXPECT_EQ(img.count(kRed), 400);
    EXPECT_EQ(img.count(kGreen), 400);
    EXPECT_EQ(img.count(kBlue), 400);
    EXPECT_EQ(img.count(kBlack), 400);
    EXPECT_EQ(img.at(15, 15), kRed);
    EXPECT_EQ(img.at(45, 45), kBlack);
}

TEST(Render, BitmapWithAlphaBlendsOverTheBackground) {
    std::vector<uint32_t> px = {0x80800000u};  // premultiplied half-transparent red
    ShapeBuilder s;
    Matrix m{20.0f * 10, 0, 0, 20.0f * 10, 0, 0};
    s.rect(0, 0, twips(10), twips(10), s.bitmapFill(0x42, 5, m));
    auto p = load(movie(MovieSpec{}, {background(kWhiteC), losslessBitmap(5, 1, 1, px, true), s.define(1, 3),
                                      placeObject2(Place{1, 1}), showFrame()}));
    Image img = render(*p, 100, 100);
    uint32_t v = img.at(5, 5);
    EXPECT_EQ((v >> 16) & 0xff, 255u);
    EXPECT_NEAR(int((v >> 8) & 0xff), 127, 1);
}

Bytes defineFontWithSquare(uint16_t id) {
    // DefineFont: one glyph, a square from (0,-1024) to (1024,0) in the 1024 em square.
    ShapeBuilder g;
    g.rect(0, -1024, 1024, 0, 1);
    Bytes glyph = g.glyph();
    BitWriter w;
    w.u16(id);
    w.u16(2);  // offset table: one entry
    w.bytes(glyph);
    return tag(10, w.data());
}

TEST(Render, StaticTextDrawsEmbeddedGlyphs) {
    BitWriter t;
    t.u16(2);
    t.rect(0, twips(100), 0, twips(100));
    t.matrix(Matrix{});
    t.u8(1);   // glyph bits
    t.u8(12);  // advance bits
    t.u8(0x80 | 0x08 | 0x04 | 0x01 | 0x02);
    t.u16(1);  // font
    t.rgb(kBlueC);
    t.u16(static_cast<uint16_t>(twips(10)));  // x
    t.u16(static_cast<uint16_t>(twips(40)));  // y: baseline
    t.u16(static_cast<uint16_t>(twips(20)));  // height: 20 px
    t.u8(2);                                   // two glyphs
    t.ub(0, 1);
    t.sb(twips(30), 12);
    t.ub(0, 1);
    t.sb(twips(30), 12);
    t.flush();
    t.u8(0);
    auto p = load(movie(MovieSpec{}, {background(kWhiteC), defineFontWithSquare(1), tag(11, t.data()),
                                      placeObject2(Place{1, 2}), showFrame()}));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100);
    EXPECT_EQ(img.count(kBlue), 2 * 20 * 20);
    EXPECT_EQ(img.at(10, 20), kBlue);
    EXPECT_EQ(img.at(29, 39), kBlue);
    EXPECT_EQ(img.at(40, 30), kBlue);  // second glyph, 30 px on
    EXPECT_EQ(img.at(35, 30), kWhite);
}

Bytes morphMovie(int ratio) {
    // A rectangle 10 px wide at ratio 0 and 50 px wide at the end; red to blue.
    BitWriter w;
    w.u16(1);
    w.rect(0, twips(60), 0, twips(60));
    w.rect(0, twips(60), 0, twips(60));
    auto edges = [](int width) {
        ShapeBuilder s;
        s.rect(0, 0, twips(width), twips(20), 1);
        return s;
    };
    ShapeBuilder start = edges(10), end = edges(50);
    Bytes startRecs = start.glyph(), endRecs = end.glyph();
    BitWriter styles;
    styles.u8(1);
    styles.u8(0);
    styles.rgba(kRedC);
    styles.rgba(kBlueC);
    styles.u8(0);  // no line styles
    Bytes st = styles.data();
    w.u32(static_cast<uint32_t>(st.size() + startRecs.size()));
    w.bytes(st);
    w.bytes(startRecs);
    w.bytes(endRecs);
    Place p;
    p.characterId = 1;
    p.ratio = ratio;
    return movie(MovieSpec{}, {background(kWhiteC), tag(46, w.data()), placeObject2(p), showFrame()});
}

TEST(Render, MorphShapeFollowsTheRatio) {
    struct Case {
        int ratio;
        int width;
        uint32_t color;
    } cases[] = {{0, 10, kRed}, {65535, 50, kBlue}, {32768, 30, 0xff800080u}};
    for (const Case& c : cases) {
        auto p = load(morphMovie(c.ratio));
        ASSERT_TRUE(p) << c.ratio;
        Image img = render(*p, 100, 100);
        int covered = 0;
        for (int x = 0; x < 100; ++x) covered += img.at(x, 10) != kWhite;
        EXPECT_EQ(covered, c.width) << c.ratio;
        uint32_t v = img.at(2, 10);
        EXPECT_NEAR(int((v >> 16) & 0xff), int((c.color >> 16) & 0xff), 2) << c.ratio;
        EXPECT_NEAR(int(v & 0xff), int(c.color & 0xff), 2) << c.ratio;
    }
}

struct ViewCase {
    const char* name;
    swf::ScaleMode mode;
    int align;
    // Where the stage's red square (the whole 100x50 stage) lands in a 200x200 surface.
    int x0, y0, x1, y1;
};

const ViewCase kViewCases[] = {
        {"show all letterboxes", swf::ScaleMode::ShowAll, 0, 0, 50, 200, 150},
        {"show all aligned top", swf::ScaleMode::ShowAll, swf::AlignTop, 0, 0, 200, 100},
        {"show all aligned bottom", swf::ScaleMode::ShowAll, swf::AlignBottom, 0, 100, 200, 200},
        {"exact fit stretches", swf::ScaleMode::ExactFit, 0, 0, 0, 200, 200},
        {"no border fills and crops", swf::ScaleMode::NoBorder, 0, 0, 0, 200, 200},
        {"no scale centres", swf::ScaleMode::NoScale, 0, 50, 75, 150, 125},
        {"no scale aligned left top", swf::ScaleMode::NoScale, swf::AlignLeft | swf::AlignTop, 0, 0, 100, 50},
        {"no scale aligned right bottom", swf::ScaleMode::NoScale, swf::AlignRight | swf::AlignBottom, 100, 150, 200, 200},
};

TEST(Render, ViewportScaleAndAlignModes) {
    const auto& cases = kViewCases;
    ShapeBuilder s;
    s.rect(0, 0, twips(100), twips(50), s.solidFill(kRedC));
    MovieSpec header;
    header.width = 100;
    header.height = 50;
    auto p = load(movie(header, {background(kBlueC), s.define(1, 1), placeObject2(Place{1, 1}), showFrame()}));
    for (const ViewCase& c : cases) {
        Image img = render(*p, 200, 200, swf::Quality::Low, c.mode, c.align);
        EXPECT_EQ(img.count(kRed), long(c.x1 - c.x0) * (c.y1 - c.y0)) << c.name;
        EXPECT_EQ(img.at(c.x0, c.y0), kRed) << c.name;
        EXPECT_EQ(img.at(c.x1 - 1, c.y1 - 1), kRed) << c.name;
        EXPECT_EQ(img.count(kRed) + img.count(kBlue), 200L * 200) << c.name;  // outside: background
    }
}

// Artwork beyond the stage shows in the margins, as the player draws the whole window: a green
// square twice the stage's size each way, centred on it, beneath the red stage-sized one. A border
// colour of the host's own fills the margins beneath it.
TEST(Render, ArtworkBeyondTheStageShowsInTheMargins) {
    ShapeBuilder green, red;
    green.rect(-twips(50), -twips(25), twips(150), twips(75), green.solidFill(RGBA{0, 255, 0, 255}));
    red.rect(0, 0, twips(100), twips(50), red.solidFill(kRedC));
    MovieSpec header;
    header.width = 100;
    header.height = 50;
    auto p = load(movie(header, {background(kBlueC), green.define(1, 1), red.define(2, 1), placeObject2(Place{1, 1}),
                                 placeObject2(Place{2, 2}), showFrame()}));
    ASSERT_TRUE(p);
    const uint32_t kGreen = 0xFF00FF00u;
    for (const ViewCase& c : kViewCases) {
        SCOPED_TRACE(c.name);
        // The green square where the stage's scale puts it, inside the surface.
        const double kx = (c.x1 - c.x0) / 100.0, ky = (c.y1 - c.y0) / 50.0;
        const long gx0 = std::max(0L, std::lround(c.x0 - 50 * kx)), gx1 = std::min(200L, std::lround(c.x1 + 50 * kx));
        const long gy0 = std::max(0L, std::lround(c.y0 - 25 * ky)), gy1 = std::min(200L, std::lround(c.y1 + 25 * ky));
        const long stage = long(c.x1 - c.x0) * (c.y1 - c.y0);
        Image img = render(*p, 200, 200, swf::Quality::Low, c.mode, c.align);
        EXPECT_EQ(img.count(kRed), stage);
        EXPECT_EQ(img.count(kGreen), (gx1 - gx0) * (gy1 - gy0) - stage);
        EXPECT_EQ(img.count(kBlue), 200L * 200 - (gx1 - gx0) * (gy1 - gy0));
        // With a border colour: the same picture, the border colour where the background showed.
        std::vector<uint32_t> px(200 * 200, 0);
        swf::Surface surf{px.data(), 200, 200, 200 * 4};
        swf::RenderOptions o;
        o.scaleMode = c.mode;
        o.alignMode = c.align;
        o.quality = swf::Quality::Low;
        o.borderColor = 0x000000;
        p->render(surf, o);
        EXPECT_EQ(std::count(px.begin(), px.end(), kGreen), (gx1 - gx0) * (gy1 - gy0) - stage);
        EXPECT_EQ(std::count(px.begin(), px.end(), kRed), stage);
        EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF000000u), 200L * 200 - (gx1 - gx0) * (gy1 - gy0));
    }
}

TEST(Render, BorderColourFillsOnlyWhatTheStageDoesNotCover) {
    // A stage of background colour alone: its own colour inside, the border colour outside.
    MovieSpec header;
    header.width = 100;
    header.height = 50;
    auto p = load(movie(header, {background(kBlueC), showFrame()}));
    ASSERT_TRUE(p);
    const uint32_t kGreenPixel = 0xFF00FF00u;
    for (int border : {-1, 0x00FF00}) {
        std::vector<uint32_t> px(200 * 200, 0);
        swf::Surface surf{px.data(), 200, 200, 200 * 4};
        swf::RenderOptions o;
        o.borderColor = border;
        p->render(surf, o);
        const uint32_t outside = border < 0 ? kBlue : kGreenPixel;
        EXPECT_EQ(px[0], outside) << border;
        EXPECT_EQ(px[49 * 200 + 100], outside) << border;
        EXPECT_EQ(px[50 * 200 + 100], kBlue) << border;
        EXPECT_EQ(px[149 * 200 + 199], kBlue) << border;
        EXPECT_EQ(px[150 * 200], outside) << border;
    }
}

TEST(Render, SurfaceStrideIsHonoured) {
    ShapeBuilder s;
    s.rect(0, 0, twips(10), twips(10), s.solidFill(kRedC));
    MovieSpec header;
    header.width = 10;
    header.height = 10;
    auto p = load(movie(header, {s.define(1, 1), placeObject2(Place{1, 1}), showFrame()}));
    std::vector<uint32_t> buf(16 * 10, 0x12345678u);
    swf::Surface surf{buf.data(), 10, 10, 16 * 4};
    p->render(surf, swf::RenderOptions{});
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) EXPECT_EQ(buf[y * 16 + x], kRed);
        for (int x = 10; x < 16; ++x) EXPECT_EQ(buf[y * 16 + x], 0x12345678u);
    }
}

}  // namespace
