// Timelines: frames, the display list, sprites with their own timelines, and the frame actions
// that move timelines.
#include <gtest/gtest.h>

#include <cmath>

#include "ActionAssembler.h"
#include "TestUtil.h"

using namespace swftest;

namespace {

// Three shapes: 1 red, 2 green, 3 blue, each filling the 10x10 stage.
std::vector<Bytes> colourShapes() {
    std::vector<Bytes> out;
    RGBA colours[] = {kRedC, kGreenC, kBlueC};
    for (int i = 0; i < 3; ++i) {
        ShapeBuilder s;
        s.rect(0, 0, twips(10), twips(10), s.solidFill(colours[i]));
        out.push_back(s.define(static_cast<uint16_t>(i + 1), 1));
    }
    return out;
}

uint32_t colourAfter(swf::Player& p) { return render(p, 10, 10).at(5, 5); }

MovieSpec small(int frames) {
    MovieSpec s;
    s.width = 10;
    s.height = 10;
    s.frameCount = frames;
    return s;
}

// DefineSprite 10: three frames showing the red, green and blue shapes in turn; with
// `stopOnSecond` its second frame stops it.
Bytes colourSprite(bool stopOnSecond = false) {
    std::vector<Bytes> frames;
    for (int f = 0; f < 3; ++f) {
        if (f > 0) frames.push_back(removeObject2(1));
        frames.push_back(placeObject2(Place{1, static_cast<uint16_t>(f + 1)}));
        if (stopOnSecond && f == 1) frames.push_back(doAction(actStop()));
        frames.push_back(showFrame());
    }
    return defineSprite(10, 3, frames);
}

// Root frames: each shows one colour at depth 1 (replacing the previous one).
Bytes threeFrameMovie(const std::vector<Bytes>& frameActions) {
    std::vector<Bytes> tags = colourShapes();
    for (int f = 0; f < 3; ++f) {
        if (f > 0) tags.push_back(removeObject2(1));
        tags.push_back(placeObject2(Place{1, static_cast<uint16_t>(f + 1)}));
        if (f < int(frameActions.size()) && !frameActions[f].empty()) tags.push_back(doAction(frameActions[f]));
        if (f == 1) tags.push_back(frameLabel("Second"));
        tags.push_back(showFrame());
    }
    return movie(small(3), tags);
}

TEST(Timeline, RootAdvancesAndLoops) {
    auto p = load(threeFrameMovie({}));
    ASSERT_TRUE(p);
    const uint32_t expected[] = {kRed, kGreen, kBlue, kRed, kGreen};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p->currentFrame(), i % 3) << i;
        EXPECT_EQ(colourAfter(*p), expected[i]) << i;
        p->advance();
    }
}

TEST(Timeline, PlayStopAndGotoFromTheApi) {
    auto p = load(threeFrameMovie({}));
    EXPECT_TRUE(p->isPlaying());
    p->stop();
    p->advance();
    EXPECT_EQ(p->currentFrame(), 0);
    EXPECT_FALSE(p->isPlaying());
    p->gotoFrame(2);
    EXPECT_EQ(p->currentFrame(), 2);
    EXPECT_EQ(colourAfter(*p), kBlue);
    p->gotoFrame(0);  // backwards: the display list is rebuilt
    EXPECT_EQ(colourAfter(*p), kRed);
    p->gotoFrame(99);  // clamped to the last frame
    EXPECT_EQ(p->currentFrame(), 2);
    p->play();
    p->advance();
    EXPECT_EQ(p->currentFrame(), 0);
}

struct ActionCase {
    const char* name;
    std::vector<Bytes> actions;  // per frame
    int advances;
    int frame;
    bool playing;
};

TEST(Timeline, FrameActionsMoveTheRoot) {
    const ActionCase cases[] = {
        {"stop in the second frame holds it", {{}, actStop()}, 5, 1, false},
        {"goto frame and stop", {concat({actGotoFrame(2), actStop()})}, 0, 2, false},
        {"goto frame alone keeps playing", {actGotoFrame(2)}, 0, 2, true},
        {"goto label finds the label in any case", {concat({actGotoLabel("SECOND"), actStop()})}, 0, 1, false},
        {"unknown label leaves the frame", {concat({actGotoLabel("nowhere"), actStop()})}, 0, 0, false},
        {"goto frame 2 with a number, playing", {concat({actPushNumber(3), actGotoFrame2(true)})}, 0, 2, true},
        {"goto frame 2 with a label, stopped", {concat({actPushString("second"), actGotoFrame2(false)})}, 0, 1, false},
        // Frame numbers go through the 32-bit rule: truncated, wrapped, then clamped to the frames.
        {"1e10 wraps to 1410065408 and goes to the last frame", {concat({actPushNumber(1e10), actGotoFrame2(false)})}, 0, 2, false},
        {"-1e10 wraps below frame 1 and leaves the frame and goes on playing", {concat({actPushNumber(-1e10), actGotoFrame2(false)})}, 0, 0, true},
        {"1e30 wraps to 0 and leaves the frame and goes on playing", {concat({actPushNumber(1e30), actGotoFrame2(false)})}, 0, 0, true},
        {"2^32 + 2 wraps to frame 2", {concat({actPushNumber(4294967298.0), actGotoFrame2(false)})}, 0, 1, false},
        {"NaN leaves the frame and goes on playing", {concat({actPushNumber(std::nan("")), actGotoFrame2(false)})}, 0, 0, true},
        {"infinity leaves the frame and goes on playing", {concat({actPushNumber(HUGE_VAL), actGotoFrame2(false)})}, 0, 0, true},
        // A number names a frame as its text would: 2.9, 0 and -2 name none. A goto to no frame
        // does nothing at all: a gotoAndStop that finds no frame does not stop.
        {"2.9 is no frame number and leaves the frame and goes on playing", {concat({actPushNumber(2.9), actGotoFrame2(false)})}, 0, 0, true},
        {"0 leaves the frame and goes on playing", {concat({actPushNumber(0), actGotoFrame2(false)})}, 0, 0, true},
        {"-2 leaves the frame and goes on playing", {concat({actPushNumber(-2), actGotoFrame2(false)})}, 0, 0, true},
        {"a text of digits wraps like a number", {concat({actPushString("99999999999"), actGotoFrame2(false)})}, 0, 2, false},
        {"an unknown label goes on playing", {concat({actPushString("nowhere"), actGotoFrame2(false)})}, 0, 0, true},
        // A scene's bias counts from a label's frame as from a number (GotoFrame2, bias 1, stop).
        {"a label with a scene bias lands the bias past the label", {concat({actPushString("Second"), Bytes{0x9f, 0x03, 0x00, 0x02, 0x01, 0x00}})}, 0, 2, false},
        {"next frame goes on one and stops", {actNextFrame()}, 3, 1, false},
        {"prev frame from the third goes back one and stops", {{}, {}, actPrevFrame()}, 4, 1, false},
        {"stop then play keeps playing", {concat({actStop(), actPlay()})}, 1, 1, true},
        {"unknown actions are skipped", {concat({Bytes{0x0a, 0x0b, 0x0c}, Bytes{0x88, 0x03, 0x00, 1, 2, 3}, actStop()})}, 3, 0, false},
    };
    for (const ActionCase& c : cases) {
        auto p = load(threeFrameMovie(c.actions));
        ASSERT_TRUE(p) << c.name;
        for (int i = 0; i < c.advances; ++i) p->advance();
        EXPECT_EQ(p->currentFrame(), c.frame) << c.name;
        EXPECT_EQ(p->isPlaying(), c.playing) << c.name;
    }
}

// _root.gotoAndStop(n) from frame 2 of three: the number is a 32-bit integer and the frame index
// (n - 1) wraps as one, so 0 and what wraps below it go nowhere and -2147483648 wraps past the end.
TEST(Timeline, GotoMethodsWrapTheFrameIndex) {
    struct {
        const char* name;
        double number;
        int frame;  // from 0
    } cases[] = {
        {"3 goes to the third frame", 3, 2},
        {"999 stops at the last frame", 999, 2},
        {"0 stays", 0, 1},
        {"-99 stays", -99, 1},
        {"2^31 wraps to -2^31, whose index wraps past the end", 2147483648.0, 2},
        {"-2^31 + 1 wraps below the first frame and stays", -2147483647.0, 1},
        {"2^32 + 1 wraps to frame 1", 4294967297.0, 0},
        {"NaN stays", std::nan(""), 1},
    };
    for (const auto& c : cases) {
        Asm go;
        go.push({c.number, 1, "_root"}).op(0x1c).push({"gotoAndStop"}).op(0x52).op(0x17);
        auto p = load(threeFrameMovie({{}, go.bytes()}));
        ASSERT_TRUE(p) << c.name;
        p->advance();
        EXPECT_EQ(p->currentFrame(), c.frame) << c.name;
    }
    // An object goes by its text: new String("Second") from the third frame finds the label.
    Asm byText;
    byText.push({"Second", 1, "String"}).op(0x40).push({1, "_root"}).op(0x1c).push({"gotoAndStop"}).op(0x52).op(0x17);
    auto p = load(threeFrameMovie({{}, {}, byText.bytes()}));
    ASSERT_TRUE(p);
    p->advance();
    p->advance();
    EXPECT_EQ(p->currentFrame(), 1);
}

TEST(Timeline, SpritesRunTheirOwnTimelines) {
    // A sprite of three frames (red, green, blue) placed on a root of one frame.
    std::vector<Bytes> tags = colourShapes();
    tags.push_back(colourSprite());
    tags.push_back(placeObject2(Place{1, 10}));
    tags.push_back(showFrame());
    auto p = load(movie(small(1), tags));
    ASSERT_TRUE(p);
    const uint32_t expected[] = {kRed, kGreen, kBlue, kRed};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(colourAfter(*p), expected[i]) << i;
        EXPECT_EQ(p->currentFrame(), 0);
        p->advance();
    }
}

TEST(Timeline, ActionsInsideASpriteMoveTheSprite) {
    std::vector<Bytes> tags = colourShapes();
    tags.push_back(colourSprite(true));
    Place named{1, 10};
    named.name = "clip";
    tags.push_back(placeObject2(named));
    tags.push_back(showFrame());
    tags.push_back(showFrame());
    auto p = load(movie(small(2), tags));
    for (int i = 0; i < 5; ++i) p->advance();
    EXPECT_EQ(colourAfter(*p), kGreen);  // the sprite stopped itself
    EXPECT_TRUE(p->isPlaying());        // the root did not

    // SetTarget reaches the sprite by name from the root.
    std::vector<Bytes> tags2 = colourShapes();
    tags2.push_back(colourSprite());
    tags2.push_back(placeObject2(named));
    tags2.push_back(doAction(concat({actSetTarget("clip"), actGotoFrame(2), actSetTarget(""), actStop()})));
    tags2.push_back(showFrame());
    auto q = load(movie(small(1), tags2));
    EXPECT_EQ(colourAfter(*q), kBlue);
    EXPECT_FALSE(q->isPlaying());      // the Stop went to the root again
    q->advance();
    EXPECT_EQ(colourAfter(*q), kRed);  // the sprite plays on from its third frame
}

TEST(Timeline, SpritesPlacedBeforeALoopKeepPlaying) {
    // A two-frame root loops while the sprite it placed in its first frame runs three frames:
    // the loop back must not restart the sprite.
    std::vector<Bytes> tags = colourShapes();
    tags.push_back(colourSprite());
    tags.push_back(placeObject2(Place{1, 10}));
    tags.push_back(showFrame());
    tags.push_back(showFrame());
    auto p = load(movie(small(2), tags));
    const uint32_t expected[] = {kRed, kGreen, kBlue, kRed};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p->currentFrame(), i % 2) << i;
        EXPECT_EQ(colourAfter(*p), expected[i]) << i;
        p->advance();
    }
}

TEST(Timeline, PlaceObject3ExtrasAreReadAndInvisibleObjectsNotDrawn) {
    // PlaceObject3 with a filter list (a blur), a blend mode and the visible flag.
    auto place3 = [](uint8_t visible) {
        BitWriter w;
        w.u8(0x02);              // has character
        w.u8(0x20 | 0x02 | 0x01);  // visible, blend mode, filter list
        w.u16(1);
        w.u16(1);
        w.u8(1);  // one filter
        w.u8(1);  // BlurFilter
        w.u32(0x40000);
        w.u32(0x40000);
        w.u8(1 << 3);
        w.u8(3);  // blend mode: multiply
        w.u8(visible);
        w.rgba(RGBA{0, 0, 0, 0});
        return tag(70, w.data());
    };
    for (uint8_t visible : {0, 1}) {
        std::vector<Bytes> tags = colourShapes();
        tags.push_back(place3(visible));
        tags.push_back(showFrame());
        auto p = load(movie(small(1), tags));
        ASSERT_TRUE(p);
        EXPECT_EQ(colourAfter(*p), visible ? kRed : kWhite) << int(visible);
    }
}

TEST(Timeline, SetTargetPaths) {
    // A sprite named "clip" holds a sprite named "inner" of three colours; the root's action
    // reaches it by each kind of path, and back to the root.
    struct Case {
        const char* name;
        std::string path;
        uint32_t colour;
    } cases[] = {{"relative path", "clip/inner", kBlue},
                 {"absolute path", "/clip/inner", kBlue},
                 {"dotted path from _root", "_root.clip.inner", kBlue},
                 {"unknown name reaches nothing", "clip/nobody", kRed}};
    for (const Case& c : cases) {
        std::vector<Bytes> tags = colourShapes();
        tags.push_back(colourSprite());
        Place in{1, 10};
        in.name = "inner";
        tags.push_back(defineSprite(11, 1, {placeObject2(in), showFrame()}));
        Place clip{1, 11};
        clip.name = "clip";
        tags.push_back(placeObject2(clip));
        tags.push_back(doAction(concat({actSetTarget(c.path), actGotoFrame(2), actSetTarget("/"), actStop()})));
        tags.push_back(showFrame());
        tags.push_back(showFrame());
        auto p = load(movie(small(2), tags));
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(colourAfter(*p), c.colour) << c.name;
        EXPECT_FALSE(p->isPlaying()) << c.name;  // "/" brought the Stop back to the root
    }
}

TEST(Timeline, PlaceObjectMoveChangesTheMatrixOnly) {
    std::vector<Bytes> tags = colourShapes();
    tags.push_back(placeObject2(Place{1, 1}));
    tags.push_back(showFrame());
    Matrix shifted{1, 0, 0, 1, float(twips(5)), 0};
    Place move;
    move.depth = 1;
    move.move = true;
    move.matrix = &shifted;
    tags.push_back(placeObject2(move));
    tags.push_back(showFrame());
    auto p = load(movie(small(2), tags));
    EXPECT_EQ(render(*p, 10, 10).count(kRed), 100);
    p->advance();
    Image img = render(*p, 10, 10);
    EXPECT_EQ(img.count(kRed), 50);
    EXPECT_EQ(img.at(7, 5), kRed);
}

// A 10x10 square of one colour at the origin, as shape `id`.
Bytes square(uint16_t id, RGBA colour) {
    ShapeBuilder s;
    s.rect(0, 0, twips(10), twips(10), s.solidFill(colour));
    return s.define(id, 3);
}

MovieSpec twoSquares(int frames) {
    MovieSpec s;
    s.width = 20;
    s.height = 10;
    s.frameCount = frames;
    return s;
}

const Matrix kRightHalf{1, 0, 0, 1, float(twips(10)), 0};

// PlaceObject without the move flag (in any of its three forms) fills only a free depth: on a
// taken one it is passed over, and the object there keeps its character and matrix. Frame 1
// puts red shape 1 at depth 1 on the left half; frame 2 holds the case's tags, which would put
// blue shape 2 on the right half.
TEST(Timeline, APlacementWithoutMoveLeavesATakenDepthAlone) {
    Place blueRight{1, 2};
    blueRight.matrix = &kRightHalf;
    Place blueRightAt2 = blueRight;
    blueRightAt2.depth = 2;
    struct Case {
        const char* name;
        std::vector<Bytes> frame1Extra, frame2;
        uint32_t left, right;  // after frame 2
    } cases[] = {
        {"PlaceObject2 in the same frame", {placeObject2(blueRight)}, {}, kRed, kWhite},
        {"PlaceObject2 in a later frame", {}, {placeObject2(blueRight)}, kRed, kWhite},
        {"PlaceObject", {}, {placeObject(2, 1, kRightHalf)}, kRed, kWhite},
        {"PlaceObject3", {}, {placeObject3(blueRight)}, kRed, kWhite},
        {"PlaceObject2 without a character", {}, {placeObject2([] {
             Place p;
             p.depth = 1;
             p.matrix = &kRightHalf;
             return p;
         }())},
         kRed, kWhite},
        {"a removal first frees the depth", {}, {removeObject2(1), placeObject2(blueRight)}, kWhite, kBlue},
        {"another depth is free", {}, {placeObject2(blueRightAt2)}, kRed, kBlue},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> tags = {background(kWhiteC), square(1, kRedC), square(2, kBlueC), placeObject2(Place{1, 1})};
        tags.insert(tags.end(), c.frame1Extra.begin(), c.frame1Extra.end());
        tags.push_back(showFrame());
        tags.insert(tags.end(), c.frame2.begin(), c.frame2.end());
        tags.push_back(showFrame());
        auto p = load(movie(twoSquares(2), tags));
        ASSERT_TRUE(p) << c.name;
        p->advance();
        Image img = render(*p, 20, 10);
        EXPECT_EQ(img.at(5, 5), c.left) << c.name;
        EXPECT_EQ(img.at(15, 5), c.right) << c.name;
        // Each half is wholly one colour.
        EXPECT_EQ(img.count(c.left) + (c.left == c.right ? 0 : img.count(c.right)), 200) << c.name;
    }
}

// A move with a new character changes the character only from a shape to a shape; when the
// object or the new character is a sprite or a button, the object stays as it is. Its other
// fields apply in every case: here the matrix moves it to the right half.
TEST(Timeline, AMoveChangesTheCharacterOnlyBetweenShapes) {
    constexpr uint32_t kYellow = 0xffffff00u, kCyan = 0xff00ffffu, kMagenta = 0xffff00ffu;
    // Before: shape 1 (red), sprite 10 of shape 2 (green), button 20 of shape 3 (blue).
    // After: shape 4 (yellow), sprite 11 of shape 5 (cyan), button 21 of shape 6 (magenta).
    struct Kind {
        const char* name;
        uint16_t before, after;
        uint32_t beforeColour, afterColour;
    } kinds[] = {{"shape", 1, 4, kRed, kYellow}, {"sprite", 10, 11, kGreen, kCyan}, {"button", 20, 21, kBlue, kMagenta}};
    for (const Kind& from : kinds) {
        for (const Kind& to : kinds) {
            const std::string name = std::string(from.name) + " to " + to.name;
            const bool swaps = std::string(from.name) == "shape" && std::string(to.name) == "shape";
            Place move{1, to.after};
            move.move = true;
            move.matrix = &kRightHalf;
            std::vector<Bytes> tags = {background(kWhiteC),
                                       square(1, kRedC),
                                       square(2, kGreenC),
                                       square(3, kBlueC),
                                       square(4, RGBA{255, 255, 0, 255}),
                                       square(5, RGBA{0, 255, 255, 255}),
                                       square(6, RGBA{255, 0, 255, 255}),
                                       defineSprite(10, 1, {placeObject2(Place{1, 2}), showFrame()}),
                                       defineSprite(11, 1, {placeObject2(Place{1, 5}), showFrame()}),
                                       defineButtonShowing(20, 3),
                                       defineButtonShowing(21, 6),
                                       placeObject2(Place{1, from.before}),
                                       showFrame(),
                                       placeObject2(move),
                                       showFrame()};
            auto p = load(movie(twoSquares(2), tags));
            ASSERT_TRUE(p) << name;
            EXPECT_EQ(render(*p, 20, 10).at(5, 5), from.beforeColour) << name;
            p->advance();
            Image img = render(*p, 20, 10);
            const uint32_t expected = swaps ? to.afterColour : from.beforeColour;
            EXPECT_EQ(img.at(15, 5), expected) << name;
            EXPECT_EQ(img.count(expected), 100) << name;
            EXPECT_EQ(img.count(kWhite), 100) << name;
        }
    }
}

// A move naming a character the movie does not define keeps the object too.
TEST(Timeline, AMoveToAnUnknownCharacterKeepsTheObject) {
    Place move{1, 99};
    move.move = true;
    move.matrix = &kRightHalf;
    auto p = load(movie(twoSquares(2), {background(kWhiteC), square(1, kRedC), placeObject2(Place{1, 1}), showFrame(),
                                        placeObject2(move), showFrame()}));
    ASSERT_TRUE(p);
    p->advance();
    Image img = render(*p, 20, 10);
    EXPECT_EQ(img.at(15, 5), kRed);
    EXPECT_EQ(img.count(kRed), 100);
}

TEST(Timeline, RunawayActionsAreBounded) {
    // Frame 1 jumps to frame 2, whose action jumps back to 1: each tick must end.
    std::vector<Bytes> actions = {concat({actGotoFrame(1), actPlay()}), concat({actGotoFrame(0), actPlay()})};
    auto p = load(threeFrameMovie(actions));
    ASSERT_TRUE(p);
    p->advance();
    SUCCEED();
}

}  // namespace

// A timeline plays the frames its tags make, whatever it declares: one per ShowFrame and one
// for tags after the last ShowFrame. It loops only when its last frame is closed and an End
// tag follows; otherwise it stays on its last frame, as one still loading would.
TEST(Timeline, FramesAreTheOnesTheTagsMake) {
    auto trace = [](const std::string& text) { return doAction(Asm().traceValue({text}).bytes()); };
    // A sprite's tags without the End tag.
    auto spriteWithoutEnd = [](uint16_t id, uint16_t frames, const std::vector<Bytes>& tags) {
        BitWriter w;
        w.u16(id);
        w.u16(frames);
        for (const Bytes& t : tags) w.bytes(t);
        return tag(39, w.data());
    };
    struct Case {
        const char* name;
        Bytes sprite;
        const char* expected;  // over four frames
    } cases[] = {
        {"declares one, makes two: both play and loop",
         defineSprite(5, 1, {trace("a"), showFrame(), trace("b"), showFrame()}), "a|b|a|b"},
        {"declares three, makes one: stays", defineSprite(5, 3, {trace("a"), showFrame()}), "a"},
        {"tags after the last ShowFrame are a frame of their own, which ends the playing",
         defineSprite(5, 0, {trace("a"), showFrame(), trace("b")}), "a|b"},
        {"no End tag: the last frame stays", spriteWithoutEnd(5, 2, {trace("a"), showFrame(), trace("b"), showFrame()}),
         "a|b"},
    };
    for (const Case& c : cases) {
        const Bytes m = movie(small(1), {c.sprite, placeObject2(Place{1, 5}), showFrame()});
        EXPECT_EQ(runLines(m, 3), c.expected) << c.name;
    }
    // The root: a header that declares one frame over two that the tags make.
    const Bytes root = movie(small(1), {trace("1"), showFrame(), trace("2"), showFrame()});
    EXPECT_EQ(runLines(root, 3), "1|2|1|2");
}
