// The drawing API of clips: what each call draws under the player's argument rules (pixels of a
// 100 by 100 stage drawn without anti-aliasing), the bounds drawn shapes give with and without
// their lines, hitTest on what a shape covers against its box, clear, and the command caps.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "Limits.h"
#include "SwfWriter.h"
#include "TestUtil.h"
#include "Interrupt.h"
#include "player/Drawing.h"
#include "render/Renderer.h"
#include "render/ShapeQuery.h"

using namespace swftest;

namespace {

enum Op : uint8_t { kGetMember = 0x4e, kCallMethod = 0x52, kPop = 0x17, kInitArray = 0x42, kInitObject = 0x43 };

// A value a drawing call is given: a pushed value, or an array or object made of pushed values.
struct Arg {
    enum Kind { Plain, Array, Object } kind = Plain;
    std::vector<PushItem> items;  // Plain: one value; Array: elements; Object: name, value, ...
    Arg(PushItem p) : items{std::move(p)} {}
    Arg(const char* s) : items{PushItem(s)} {}
    Arg(int n) : items{PushItem(n)} {}
    Arg(double n) : items{PushItem(n)} {}
    Arg(bool b) : items{PushItem(b)} {}
    Arg(Kind k, std::vector<PushItem> i) : kind(k), items(std::move(i)) {}
};
Arg array(std::vector<PushItem> elements) { return Arg(Arg::Array, std::move(elements)); }
Arg object(std::vector<PushItem> namesAndValues) { return Arg(Arg::Object, std::move(namesAndValues)); }

struct Call {
    std::string method;
    std::vector<Arg> args;  // in the order the method takes them
};

void pushArg(Asm& a, const Arg& arg) {
    switch (arg.kind) {
    case Arg::Plain:
        a.push({arg.items[0]});
        break;
    case Arg::Array:
        for (auto it = arg.items.rbegin(); it != arg.items.rend(); ++it) a.push({*it});
        a.push({int(arg.items.size())}).op(kInitArray);
        break;
    case Arg::Object:
        for (const PushItem& p : arg.items) a.push({p});
        a.push({int(arg.items.size() / 2)}).op(kInitObject);
        break;
    }
}

// target.method(args), its result dropped.
void callOn(Asm& a, const std::string& target, const Call& c) {
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) pushArg(a, *it);
    a.push({int(c.args.size())}).getVar(target).push({c.method}).op(kCallMethod).op(kPop);
}

// _root.createEmptyMovieClip("c", 1), then the calls on c.
Asm drawOnNewClip(const std::vector<Call>& calls) {
    Asm a;
    callOn(a, "_root", Call{"createEmptyMovieClip", {"c", 1}});
    for (const Call& c : calls) callOn(a, "c", c);
    return a;
}

struct Ran {
    std::unique_ptr<swf::Player> player;
    std::string trace;
};

Ran run(const Asm& a, int version = 8) {
    Ran r;
    swf::ScriptOptions options;
    options.trace = [&r](const std::string& line) { r.trace += (r.trace.empty() ? "" : "|") + line; };
    const Bytes bytes = scriptMovie(a, version);
    r.player = std::move(swf::Player::load(bytes.data(), bytes.size(), options).player);
    return r;
}

// trace(c.<expression parts>) for "_width" and the like.
void traceMember(Asm& a, const std::string& target, const std::string& member) {
    a.getVar(target).push({member}).op(kGetMember).trace();
}

// trace of getBounds / getRect as "xMin,yMin,xMax,yMax".
void traceBox(Asm& a, const std::string& method) {
    a.push({"o"});
    a.push({0}).getVar("c").push({method}).op(kCallMethod);
    a.op(0x1d);  // o = c.method()
    a.getVar("o").push({"xMin"}).op(kGetMember);
    for (const char* side : {"yMin", "xMax", "yMax"}) {
        a.push({","}).op(0x47);
        a.getVar("o").push({side}).op(kGetMember).op(0x47);
    }
    a.trace();
}

std::vector<Call> concatCalls(std::vector<std::vector<Call>> parts) {
    std::vector<Call> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A closed square outline from (x0, y0) to (x1, y1).
std::vector<Call> squarePath(int x0, int y0, int x1, int y1) {
    return {{"moveTo", {x0, y0}}, {"lineTo", {x1, y0}}, {"lineTo", {x1, y1}}, {"lineTo", {x0, y1}}, {"lineTo", {x0, y0}}};
}

constexpr uint32_t kHalfBlue = 0xff8080ffu;  // blue at alpha 50 over white

}  // namespace

TEST(DrawingApi, CallsDrawByThePlayersArgumentRules) {
    const Arg box = object({"matrixType", "box", "x", 0, "y", 0, "w", 100, "h", 100, "r", 0});
    struct Case {
        const char* name;
        std::vector<Call> calls;
        int x, y;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"beginFill fills with its colour", concatCalls({{{"beginFill", {0xFF0000}}}, squarePath(10, 10, 60, 60)}),
         30, 30, kRed},
        {"the colour keeps its low 24 bits", concatCalls({{{"beginFill", {0x7F00FF00}}}, squarePath(10, 10, 60, 60)}),
         30, 30, kGreen},
        {"alpha is a percentage", concatCalls({{{"beginFill", {0x0000FF, 50}}}, squarePath(10, 10, 60, 60)}), 30,
         30, kHalfBlue},
        {"alpha above 100 is 100", concatCalls({{{"beginFill", {0xFF0000, 400}}}, squarePath(10, 10, 60, 60)}), 30,
         30, kRed},
        {"alpha below 0 is 0", concatCalls({{{"beginFill", {0xFF0000, -20}}}, squarePath(10, 10, 60, 60)}), 30, 30,
         kWhite},
        {"an undefined alpha is 100",
         concatCalls({{{"beginFill", {0xFF0000, PushItem::undefined()}}}, squarePath(10, 10, 60, 60)}), 30, 30, kRed},
        {"beginFill without a colour fills nothing", concatCalls({{{"beginFill", {}}}, squarePath(10, 10, 60, 60)}),
         30, 30, kWhite},
        {"beginFill of undefined fills nothing",
         concatCalls({{{"beginFill", {PushItem::undefined(), 100}}}, squarePath(10, 10, 60, 60)}), 30, 30, kWhite},
        {"a fill without moveTo starts at 0,0",
         {{"beginFill", {0xFF0000}}, {"lineTo", {60, 0}}, {"lineTo", {0, 60}}, {"endFill", {}}}, 10, 10, kRed},
        {"an open fill is closed back to its start",
         {{"beginFill", {0xFF0000}}, {"moveTo", {10, 10}}, {"lineTo", {90, 10}}, {"lineTo", {90, 90}}}, 70, 20, kRed},
        {"the closed-off side stays empty",
         {{"beginFill", {0xFF0000}}, {"moveTo", {10, 10}}, {"lineTo", {90, 10}}, {"lineTo", {90, 90}}}, 20, 70, kWhite},
        {"endFill's closing edge takes the line",
         {{"beginFill", {0xFF0000}}, {"lineStyle", {6, 0x0000FF}}, {"moveTo", {10, 10}}, {"lineTo", {90, 10}},
          {"lineTo", {90, 90}}, {"endFill", {}}},
         51, 49, kBlue},
        {"moveTo closes the outline without a line",
         {{"beginFill", {0xFF0000}}, {"lineStyle", {6, 0x0000FF}}, {"moveTo", {10, 10}}, {"lineTo", {90, 10}},
          {"lineTo", {90, 90}}, {"moveTo", {0, 0}}, {"endFill", {}}},
         51, 49, kRed},
        {"a later fill covers an earlier one",
         concatCalls({{{"beginFill", {0xFF0000}}}, squarePath(10, 10, 60, 60), {{"beginFill", {0x00FF00}}},
                      squarePath(30, 30, 90, 90)}),
         40, 40, kGreen},
        {"one fill's two outlines leave a hole",
         concatCalls({{{"beginFill", {0xFF0000}}}, squarePath(10, 10, 90, 90), squarePath(30, 30, 70, 70)}), 50, 50,
         kWhite},
        {"curveTo bends the edge to its control point",
         {{"beginFill", {0xFF0000}}, {"moveTo", {10, 50}}, {"curveTo", {50, -30, 90, 50}}, {"endFill", {}}}, 50, 15,
         kRed},
        {"curveTo without all four numbers does nothing",
         {{"beginFill", {0xFF0000}}, {"moveTo", {10, 50}}, {"curveTo", {50, -30, 90}}, {"lineTo", {90, 50}},
          {"endFill", {}}},
         50, 15, kWhite},
        {"lineStyle draws the edges that follow", {{"lineStyle", {4, 0x00FF00}}, {"moveTo", {10, 20}}, {"lineTo", {90, 20}}},
         50, 20, kGreen},
        {"lineStyle without a thickness draws no line",
         {{"lineStyle", {4, 0x00FF00}}, {"lineStyle", {}}, {"moveTo", {10, 20}}, {"lineTo", {90, 20}}}, 50, 20, kWhite},
        {"lineStyle's colour defaults to black", {{"lineStyle", {4}}, {"moveTo", {10, 20}}, {"lineTo", {90, 20}}}, 50,
         20, kBlack},
        {"lineStyle's alpha is clamped too",
         {{"lineStyle", {4, 0x00FF00, -50}}, {"moveTo", {10, 20}}, {"lineTo", {90, 20}}}, 50, 20, kWhite},
        {"lines without moveTo start at 0,0", {{"lineStyle", {4, 0x00FF00}}, {"lineTo", {90, 90}}}, 5, 5, kGreen},
        {"a gradient with arrays of different lengths fills nothing",
         concatCalls({{{"beginGradientFill",
                        {"linear", array({0xFF0000, 0x0000FF}), array({100}), array({0, 255}), box}}},
                      squarePath(0, 0, 100, 100)}),
         50, 50, kWhite},
        {"a gradient of an unknown type fills nothing",
         concatCalls({{{"beginGradientFill",
                        {"conic", array({0xFF0000, 0x0000FF}), array({100, 100}), array({0, 255}), box}}},
                      squarePath(0, 0, 100, 100)}),
         50, 50, kWhite},
        {"clear takes everything away",
         concatCalls({{{"beginFill", {0xFF0000}}}, squarePath(10, 10, 60, 60), {{"clear", {}}}}), 30, 30, kWhite},
        {"clear takes the line style too",
         {{"lineStyle", {4, 0x00FF00}}, {"clear", {}}, {"moveTo", {10, 20}}, {"lineTo", {90, 20}}}, 50, 20, kWhite},
    };
    for (const Case& c : cases) {
        Ran r = run(drawOnNewClip(c.calls));
        ASSERT_TRUE(r.player) << c.name;
        EXPECT_EQ(render(*r.player, 100, 100).at(c.x, c.y), c.expected) << c.name;
    }
}

TEST(DrawingApi, GradientFillsSpanTheirMatrix) {
    // Red to blue across a box 100 wide, given as a box and as a flash.geom-style matrix.
    const std::vector<Arg> matrices = {
        object({"matrixType", "box", "x", 0, "y", 0, "w", 100, "h", 100, "r", 0}),
        object({"a", 100 / 1638.4, "b", 0, "c", 0, "d", 100 / 1638.4, "tx", 50, "ty", 50}),
    };
    for (const Arg& matrix : matrices) {
        Ran r = run(drawOnNewClip(concatCalls(
            {{{"beginGradientFill", {"linear", array({0xFF0000, 0x0000FF}), array({100, 100}), array({0, 255}), matrix}}},
             squarePath(0, 0, 100, 100)})));
        ASSERT_TRUE(r.player);
        Image img = render(*r.player, 100, 100);
        const uint32_t left = img.at(1, 50), mid = img.at(50, 50), right = img.at(98, 50);
        EXPECT_GT((left >> 16) & 0xff, 245u);
        EXPECT_LT(left & 0xff, 10u);
        EXPECT_GT(right & 0xff, 245u);
        EXPECT_LT((right >> 16) & 0xff, 10u);
        EXPECT_NEAR(double((mid >> 16) & 0xff), 128, 8);
        EXPECT_EQ(img.at(50, 10), mid);  // the same all the way down
    }
}

TEST(DrawingApi, TheDrawingLiesBeneathTheClipsChildren) {
    Asm a = drawOnNewClip(concatCalls({{{"beginFill", {0xFF0000}}}, squarePath(0, 0, 100, 100)}));
    callOn(a, "c", Call{"createEmptyMovieClip", {"d", 1}});
    for (const Call& c : concatCalls({{{"beginFill", {0x0000FF}}}, squarePath(20, 20, 40, 40)})) callOn(a, "c.d", c);
    Ran r = run(a);
    ASSERT_TRUE(r.player);
    Image img = render(*r.player, 100, 100);
    EXPECT_EQ(img.at(30, 30), kBlue);
    EXPECT_EQ(img.at(60, 60), kRed);
}

TEST(DrawingApi, BoundsTakeDrawnShapesWithAndWithoutTheirLines) {
    struct Case {
        const char* name;
        std::vector<Call> calls;
        const char* expected;  // getBounds|getRect|_width|_height
    };
    const std::vector<Case> cases = {
        {"a filled square", concatCalls({{{"beginFill", {0xFF0000}}}, squarePath(10, 20, 60, 50)}),
         "10,20,60,50|10,20,60,50|50|30"},
        {"lines widen the bounds by their thickness, not the rect",
         concatCalls({{{"lineStyle", {4}}}, squarePath(0, 0, 100, 100)}), "-4,-4,104,104|0,0,100,100|108|108"},
        {"a hairline adds nothing", concatCalls({{{"lineStyle", {0}}}, squarePath(0, 0, 10, 10)}),
         "0,0,10,10|0,0,10,10|10|10"},
        {"edges without fill or line still count", concatCalls({{{"beginFill", {}}}, squarePath(0, 0, 10, 10)}),
         "0,0,10,10|0,0,10,10|10|10"},
        {"a curve reaches half way to its control point",
         {{"beginFill", {0xFF0000}}, {"curveTo", {50, 100, 100, 0}}, {"endFill", {}}}, "0,0,100,50|0,0,100,50|100|50"},
        {"a pen move alone draws nothing", {{"moveTo", {30, 30}}},
         "6710886.4,6710886.4,6710886.4,6710886.4|6710886.4,6710886.4,6710886.4,6710886.4|0|0"},
        {"clear leaves nothing", concatCalls({{{"lineStyle", {2}}}, squarePath(0, 0, 10, 10), {{"clear", {}}}}),
         "6710886.4,6710886.4,6710886.4,6710886.4|6710886.4,6710886.4,6710886.4,6710886.4|0|0"},
    };
    for (const Case& c : cases) {
        Asm a = drawOnNewClip(c.calls);
        traceBox(a, "getBounds");
        traceBox(a, "getRect");
        traceMember(a, "c", "_width");
        traceMember(a, "c", "_height");
        EXPECT_EQ(run(a).trace, c.expected) << c.name;
    }
}

// A clip with nothing in it reads the player's empty box: 2^27 - 1 twips each way before SWF 8,
// 2^27 from SWF 8.
TEST(DrawingApi, AnEmptyClipsBoundsByVersion) {
    const struct {
        int version;
        const char* expected;
    } cases[] = {{7, "6710886.35,6710886.35,6710886.35,6710886.35"}, {8, "6710886.4,6710886.4,6710886.4,6710886.4"}};
    for (const auto& c : cases) {
        Asm a = drawOnNewClip({});
        traceBox(a, "getBounds");
        EXPECT_EQ(run(a, c.version).trace, c.expected) << c.version;
    }
    // Its pixels are none at all.
    Asm a = drawOnNewClip({});
    a.push({"c"}).op(0x1c).push({"transform"}).op(0x4e).push({"pixelBounds"}).op(0x4e).trace();
    EXPECT_EQ(run(a, 8).trace, "(x=0, y=0, w=0, h=0)");
}

TEST(DrawingApi, BoundsJoinTheDrawingWithTheChildren) {
    Asm a = drawOnNewClip(concatCalls({{{"beginFill", {0xFF0000}}}, squarePath(0, 0, 10, 10)}));
    callOn(a, "c", Call{"createEmptyMovieClip", {"d", 1}});
    for (const Call& c : concatCalls({{{"beginFill", {0x0000FF}}}, squarePath(50, 40, 60, 70)})) callOn(a, "c.d", c);
    a.push({"c.d"}).op(0x1c).push({"_x", 5}).op(0x4f);  // c.d._x = 5
    traceBox(a, "getBounds");
    traceMember(a, "c", "_width");
    EXPECT_EQ(run(a).trace, "0,0,65,70|65");
}

TEST(DrawingApi, HitTestWithTheShapeFlagFollowsTheShape) {
    // A square ring (a fill with a hole) and a line; the clip moved by 100,0 on a wider stage.
    const std::vector<Call> ring =
        concatCalls({{{"beginFill", {0xFF0000}}}, squarePath(10, 10, 90, 90), squarePath(30, 30, 70, 70),
                     {{"endFill", {}}, {"lineStyle", {4, 0x0000FF}}, {"moveTo", {0, 95}}, {"lineTo", {90, 95}}}});
    struct Case {
        const char* name;
        double x, y;
        bool shapeFlag;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"on the fill", 120, 20, true, "true"},
        {"in the hole", 150, 50, true, "false"},
        {"the hole is inside the box", 150, 50, false, "true"},
        {"outside both", 95, 50, true, "false"},
        {"on the line", 150, 96.5, true, "true"},
        {"past the line's half width", 150, 98, true, "false"},
    };
    for (const Case& c : cases) {
        Asm a = drawOnNewClip(ring);
        a.push({"c"}).op(0x1c).push({"_x", 100}).op(0x4f);
        a.push({c.shapeFlag, c.y, c.x, 3}).getVar("c").push({"hitTest"}).op(kCallMethod).trace();
        EXPECT_EQ(run(a).trace, c.expected) << c.name;
    }
}

TEST(DrawingApi, HitTestWithTheShapeFlagFollowsTimelineShapes) {
    // A sprite holding a ring shape (a square with a square hole), placed at 0,0.
    ShapeBuilder ring;
    const int fill = ring.solidFill(kRedC);
    ring.rect(twips(10), twips(10), twips(90), twips(90), fill);
    ring.rect(twips(30), twips(30), twips(70), twips(70), fill);  // even-odd: a hole
    Place p(1, 2);
    p.name = "s";
    struct Case {
        int x, y;
        bool shapeFlag;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{20, 20, true, "true"}, {50, 50, true, "false"}, {50, 50, false, "true"}}) {
        Asm a;
        a.push({c.shapeFlag, c.y, c.x, 3}).getVar("s").push({"hitTest"}).op(kCallMethod).trace();
        MovieSpec header;
        header.version = 8;
        const Bytes bytes = movie(header, {ring.define(1, 3), defineSprite(2, 1, {placeObject2(Place(1, 1)), showFrame()}),
                                           placeObject2(p), doAction(a.bytes()), showFrame()});
        std::string out;
        swf::ScriptOptions options;
        options.trace = [&out](const std::string& line) { out += line; };
        auto loaded = swf::Player::load(bytes.data(), bytes.size(), options);
        ASSERT_TRUE(loaded.player);
        EXPECT_EQ(out, c.expected) << c.x << "," << c.y << " shape " << c.shapeFlag;
    }
}

TEST(DrawingApi, MethodsComeWithSwf6) {
    Asm a = drawOnNewClip({});
    a.getVar("c").push({"lineTo"}).op(kGetMember).op(0x44).trace();  // typeof
    a.getVar("c").push({"lineGradientStyle"}).op(kGetMember).op(0x44).trace();
    a.push({"MovieClip"}).op(0x1c).push({"prototype"}).op(kGetMember).push({"beginFill"}).op(kGetMember).op(0x44).trace();
    EXPECT_EQ(run(a, 7).trace, "function|undefined|function");
    EXPECT_EQ(run(a, 8).trace, "function|function|function");
    Asm five;
    five.push({"MovieClip"}).op(0x1c).push({"prototype"}).op(kGetMember).push({"beginFill"}).op(kGetMember).op(0x44).trace();
    EXPECT_EQ(run(five, 5).trace, "undefined");
}

TEST(DrawingApi, HostileNumbersNeitherCrashNorDraw) {
    // Coordinates far past any surface, infinities and NaN (the call is dropped).
    const std::vector<Call> calls = {
        {"lineStyle", {255, 0x00FF00}}, {"beginFill", {0xFF0000}}, {"moveTo", {1e300, -1e300}},
        {"lineTo", {PushItem(std::numeric_limits<double>::infinity()), 5}}, {"lineTo", {"x", 5}},
        {"curveTo", {-1e300, 1e300, 1e20, -1e20}}, {"lineTo", {3e9, 3e9}}, {"endFill", {}},
    };
    Ran r = run(drawOnNewClip(calls));
    ASSERT_TRUE(r.player);
    render(*r.player, 100, 100);
    render(*r.player, 100, 100, swf::Quality::High);
}

TEST(Drawing, CommandsPastTheCapsAreIgnoredUntilClear) {
    auto budget = std::make_shared<swf::DrawingBudget>();
    swf::Drawing d(budget);
    for (size_t i = 0; i < swf::kMaxDrawingCommandsPerClip; ++i) d.lineTo(float(i % 100), 0);
    EXPECT_EQ(d.commands(), swf::kMaxDrawingCommandsPerClip);
    d.lineTo(0, 5000);  // past the cap: not drawn
    swf::Rect r;
    ASSERT_TRUE(d.bounds(false, r));
    EXPECT_EQ(r.yMax, 0);
    d.clear();
    EXPECT_EQ(budget->used, 0u);
    d.lineTo(0, 5000);
    ASSERT_TRUE(d.bounds(false, r));
    EXPECT_EQ(r.yMax, 5000);

    // The movie's budget is shared: a drawing finds it spent by others.
    budget->used = swf::kMaxDrawingCommandsPerMovie;
    swf::Drawing other(budget);
    other.lineTo(10, 10);
    EXPECT_TRUE(other.empty());
    budget->used = 1;  // what d holds
    {
        swf::Drawing gone(budget);
        gone.lineTo(1, 1);
        EXPECT_EQ(budget->used, 2u);
    }
    EXPECT_EQ(budget->used, 1u);  // given back when the clip goes
}

TEST(Drawing, GeometryClosesTheOpenFillOnlyForDrawing) {
    swf::Drawing d;
    d.beginFill(swf::FillStyle{});
    d.lineTo(100, 0);
    d.lineTo(100, 100);
    const swf::ShapeGeometry& g = d.geometry();
    ASSERT_EQ(g.layers.size(), 1u);
    ASSERT_EQ(g.layers[0].fills.size(), 1u);
    EXPECT_EQ(g.layers[0].fills[0].edges.size(), 3u);  // with the closing edge
    EXPECT_TRUE(swf::shapeContains(g, 90, 10, 0));
    EXPECT_FALSE(swf::shapeContains(g, 10, 90, 0));
    // The pen stays where the script left it: the next edge continues from there.
    d.lineTo(0, 100);
    EXPECT_EQ(d.geometry().layers[0].fills[0].edges.size(), 4u);
    EXPECT_TRUE(swf::shapeContains(d.geometry(), 10, 90, 0));
}

TEST(DrawingApi, OpaqueBackgroundFillsTheClipsBoxFromSwf8) {
    // An outline only: the box inside it shows the background colour, or the stage's white.
    struct Case {
        const char* name;
        int version;
        std::vector<PushItem> values;  // assigned to c.opaqueBackground in turn
        const char* trace;
        uint32_t inside;
    };
    const std::vector<Case> cases = {
        {"a colour fills the box", 8, {0x00FF00}, "65280", kGreen},
        {"the colour keeps its low 24 bits", 8, {double(0x7F0000FF)}, "255", kBlue},
        {"undefined takes it away", 8, {0x00FF00, PushItem::undefined()}, "undefined", kWhite},
        {"null takes it away", 8, {0x00FF00, PushItem::null()}, "undefined", kWhite},
        {"SWF 7 has no such property", 7, {0x00FF00}, "65280", kWhite},
    };
    for (const Case& c : cases) {
        Asm a = drawOnNewClip(concatCalls({{{"lineStyle", {1, 0xFF0000}}}, squarePath(20, 20, 60, 60)}));
        for (const PushItem& v : c.values) a.getVar("c").push({"opaqueBackground", v}).op(0x4f);
        traceMember(a, "c", "opaqueBackground");
        Ran r = run(a, c.version);
        ASSERT_TRUE(r.player) << c.name;
        EXPECT_EQ(r.trace, c.trace) << c.name;
        Image img = render(*r.player, 100, 100);
        EXPECT_EQ(img.at(40, 40), c.inside) << c.name;
        EXPECT_EQ(img.at(10, 10), kWhite) << c.name;
    }
}

// ---- The renderer's drawing budget: every path is charged by the segments it gives the
// rasterizer (one each, and the rows and columns they cross) and by the pixels it fills; past
// kMaxDrawingWorkPerFrame, or once an interrupt is requested, nothing more of the frame is drawn.

namespace {

struct Canvas {
    static constexpr int kSide = 100;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kSide) * kSide, 0xffffffffu);
    swf::Renderer renderer;
    void begin() {
        swf::RenderTarget target{pixels.data(), kSide, kSide, kSide};
        renderer.begin(target, swf::ClipBox{0, 0, kSide, kSide}, false, false, 1.0f, nullptr);
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * kSide + x]; }
};

constexpr uint32_t kRedPixel = 0xffff0000u, kBluePixel = 0xff0000ffu;

}  // namespace

TEST(DrawingBudget, PathsAreChargedTheirSegmentsAndPixels) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        uint64_t work;
    } cases[] = {
        // One for the path, 1 + width + height per side, and the pixels the sweep fills: each
        // row's covered pixels and the cell its right edge closes in.
        {"TenByTen", 10, 10, 20, 20, 1 + 4 * 11 + 10 * 11},
        {"WideStrip", 0, 0, 100, 2, 1 + 2 * 101 + 2 * 3 + 2 * 100},
        // Beyond the surface a side counts no more rows and columns than the drawing area has.
        {"FarBeyondTheSurface", -1e6f, -1e6f, 1e6f, 1e6f, 1 + 4 * 101 + 100 * 100},
        {"Empty", 30, 30, 30, 30, 1 + 4 * 1},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.begin();
        canvas.renderer.fillRect(c.x0, c.y0, c.x1, c.y1, swf::Matrix{}, kRedPixel);
        EXPECT_EQ(canvas.renderer.drawingWork(), c.work) << c.name;
        EXPECT_FALSE(canvas.renderer.cutShort()) << c.name;
    }
}

TEST(DrawingBudget, APathPastTheBudgetIsLeftOutUntilTheNextFrame) {
    Canvas canvas;
    canvas.begin();
    // What one whole-surface fill costs (PathsAreChargedTheirSegmentsAndPixels shows its parts).
    canvas.renderer.fillRect(0, 0, 100, 100, swf::Matrix{}, kRedPixel);
    const uint64_t each = canvas.renderer.drawingWork();
    ASSERT_GT(each, 10000u);
    // A path is drawn when its segments fit what is left (its pixels are charged as it fills
    // them): fills go on until one no longer fits.
    const uint64_t fits = swf::kMaxDrawingWorkPerFrame / each;
    uint64_t drawn = 1;
    while (drawn <= fits + 1) {
        canvas.renderer.fillRect(0, 0, 100, 100, swf::Matrix{}, kRedPixel);
        if (canvas.renderer.cutShort()) break;
        ++drawn;
    }
    EXPECT_TRUE(canvas.renderer.cutShort());
    EXPECT_GE(drawn, fits);
    EXPECT_LE(drawn, fits + 1);
    canvas.renderer.fillRect(0, 0, 100, 100, swf::Matrix{}, kBluePixel);
    EXPECT_EQ(canvas.at(50, 50), kRedPixel) << "no fill is drawn once the budget is spent";
    // The next frame has its budget again.
    canvas.begin();
    EXPECT_FALSE(canvas.renderer.cutShort());
    canvas.renderer.fillRect(0, 0, 100, 100, swf::Matrix{}, kBluePixel);
    EXPECT_EQ(canvas.at(50, 50), kBluePixel);
}

TEST(DrawingBudget, AnInterruptStopsTheFrameAtOnce) {
    Canvas canvas;
    swf::Interrupt interrupt;
    canvas.renderer.setInterrupt(&interrupt);
    canvas.begin();
    canvas.renderer.fillRect(0, 0, 50, 100, swf::Matrix{}, kRedPixel);
    interrupt.request();
    canvas.renderer.fillRect(50, 0, 100, 100, swf::Matrix{}, kBluePixel);
    EXPECT_TRUE(canvas.renderer.cutShort());
    EXPECT_EQ(canvas.at(25, 50), kRedPixel) << "what was drawn before stays";
    EXPECT_EQ(canvas.at(75, 50), 0xffffffffu) << "nothing is drawn once it is requested";
    interrupt.clear();
    canvas.begin();
    canvas.renderer.fillRect(50, 0, 100, 100, swf::Matrix{}, kBluePixel);
    EXPECT_FALSE(canvas.renderer.cutShort());
    EXPECT_EQ(canvas.at(75, 50), kBluePixel);
}

// Lines a script drew are replayed into the frame's drawing every frame, on the same budget:
// a clip that recorded the most commands a clip may still draws a frame of bounded work.
TEST(DrawingBudget, RecordedDrawingCommandsAreCharged) {
    swf::Drawing d;
    swf::LineStyle2 pen;
    pen.width = 20;
    pen.color = swf::RGBA{255, 0, 0, 255};
    d.lineStyle(pen);
    d.moveTo(0, 0);
    // Corner to corner of the surface, and across it: every segment crosses it.
    for (size_t i = 0; i + 3 < swf::kMaxDrawingCommandsPerClip; ++i)
        d.lineTo((i & 1) ? 2000.0f : 0.0f, (i & 2) ? 2000.0f : 0.0f);
    Canvas canvas;
    canvas.begin();
    canvas.renderer.drawShape(d.geometry(), swf::Matrix{0.05f, 0, 0, 0.05f, 0, 0}, swf::ColorTransform{});
    EXPECT_TRUE(canvas.renderer.cutShort());
    EXPECT_EQ(canvas.renderer.drawingWork(), swf::kMaxDrawingWorkPerFrame);
}
