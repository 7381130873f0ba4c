// Hostile movies: damaged bytes, truncation, deep nesting and oversize declarations load with an
// error or play harmlessly; they never crash or hang.
#include <gtest/gtest.h>

#include <random>

#include <zlib.h>

#include "Limits.h"
#include "TestUtil.h"
#include "player/Character.h"
#include "player/Timeline.h"

using namespace swftest;

namespace {

Bytes richMovie() {
    std::vector<Bytes> tags;
    tags.push_back(background(kWhiteC));
    ShapeBuilder s;
    int f = s.solidFill(kRedC);
    int g = s.gradientFill(0x12, Matrix{0.01f, 0, 0, 0.01f, 400, 400}, {{0, kRedC}, {128, kGreenC}, {255, kBlueC}});
    int l = s.line2(60, kBlackC, 0, 2, 2, 2.5f);
    s.rect(0, 0, 800, 800, f, l);
    s.moveTo(100, 100);
    s.styles(g, 0, 0);
    s.curveTo(500, 0, 700, 400);
    s.lineTo(100, 100);
    tags.push_back(s.define(1, 4));
    tags.push_back(losslessBitmap(2, 3, 2, {0xffff0000u, 0xff00ff00u, 0x80000080u, 0, 0xffffffffu, 0xff123456u}, true));
    ShapeBuilder b;
    b.rect(0, 0, 600, 600, b.bitmapFill(0x40, 2, Matrix{100, 0, 0, 100, 0, 0}));
    tags.push_back(b.define(3, 3));
    tags.push_back(defineSprite(4, 2, {placeObject2(Place{1, 1}), showFrame(), placeObject2(Place{2, 3}), showFrame()}));
    Place clip{1, 3};
    clip.clipDepth = 3;
    tags.push_back(placeObject2(clip));
    tags.push_back(placeObject2(Place{2, 4}));
    tags.push_back(doAction(concat({actPushNumber(2), actGotoFrame2(true), actGotoLabel("x")})));
    tags.push_back(showFrame());
    tags.push_back(showFrame());
    MovieSpec header;
    header.width = 60;
    header.height = 40;
    header.frameCount = 2;
    return movie(header, tags);
}

void exercise(const Bytes& b) {
    auto r = swf::Player::load(b.data(), b.size());
    if (!r.player) {
        EXPECT_FALSE(r.error.empty());
        return;
    }
    for (int i = 0; i < 3; ++i) {
        render(*r.player, 32, 24, i == 0 ? swf::Quality::Low : swf::Quality::High);
        r.player->advance();
    }
}

TEST(Robustness, DamagedMoviesNeverCrash) {
    const Bytes good = richMovie();
    ASSERT_TRUE(load(good));
    std::mt19937 rng(12345);
    for (int i = 0; i < 1500; ++i) {
        Bytes b = good;
        int flips = 1 + int(rng() % 8);
        for (int k = 0; k < flips; ++k) {
            size_t at = 8 + rng() % (b.size() - 8);
            switch (rng() % 3) {
            case 0: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 1: b[at] = static_cast<uint8_t>(rng()); break;
            default: b[at] = 0xff; break;
            }
        }
        exercise(b);
    }
}

TEST(Robustness, EveryTruncationLoadsOrFailsCleanly) {
    const Bytes good = richMovie();
    for (size_t n = 0; n < good.size(); ++n) exercise(Bytes(good.begin(), good.begin() + n));
    // A zlib movie cut short decodes what is there and judges the tags that made it.
    Bytes compressed = good;
    compressed[0] = 'C';
    {
        Bytes body(good.begin() + 8, good.end());
        uLongf size = compressBound(static_cast<uLong>(body.size()));
        Bytes z(size);
        compress(z.data(), &size, body.data(), static_cast<uLong>(body.size()));
        compressed.resize(8);
        compressed.insert(compressed.end(), z.begin(), z.begin() + size);
    }
    for (size_t n = 8; n < compressed.size(); n += 3) exercise(Bytes(compressed.begin(), compressed.begin() + n));
}

TEST(Robustness, DeeplyNestedSpritesAreBounded) {
    // Sprite i places sprite i-1, 200 levels deep, and the root places the outermost.
    std::vector<Bytes> tags;
    ShapeBuilder s;
    s.rect(0, 0, 200, 200, s.solidFill(kRedC));
    tags.push_back(s.define(1, 1));
    for (uint16_t i = 2; i < 200; ++i) tags.push_back(defineSprite(i, 1, {placeObject2(Place{1, uint16_t(i - 1)}), showFrame()}));
    tags.push_back(placeObject2(Place{1, 199}));
    tags.push_back(showFrame());
    exercise(movie(MovieSpec{}, tags));

    // Nested in the file: sprite definitions inside sprite definitions.
    Bytes inner = defineSprite(500, 1, {showFrame()});
    for (int i = 0; i < 100; ++i) inner = defineSprite(uint16_t(501 + i), 1, {inner, showFrame()});
    auto r = swf::Player::load(movie(MovieSpec{}, {inner, showFrame()}).data(), movie(MovieSpec{}, {inner, showFrame()}).size());
    EXPECT_FALSE(r.player);
    EXPECT_NE(r.error.find("nested"), std::string::npos) << r.error;
}

TEST(Robustness, SelfPlacingSpritesDoNotMultiplyWithoutBound) {
    // Sprite 2 places itself at two depths: unchecked, each level would double the objects.
    ShapeBuilder s;
    s.rect(0, 0, 200, 200, s.solidFill(kRedC));
    Matrix half{0.5f, 0, 0, 0.5f, 100, 100};
    Place a{1, 2};
    Place b{2, 2};
    b.matrix = &half;
    auto p = load(movie(MovieSpec{}, {s.define(1, 1), defineSprite(2, 1, {placeObject2(Place{3, 1}), placeObject2(a), placeObject2(b), showFrame()}),
                                      placeObject2(Place{1, 2}), showFrame()}));
    ASSERT_TRUE(p);
    for (int i = 0; i < 3; ++i) {
        render(*p, 64, 64);
        p->advance();
    }
    EXPECT_EQ(render(*p, 100, 100).at(5, 5), kRed);
}

TEST(Robustness, ClaimedFrameCountsCostNoMemory) {
    // Thousands of six-byte sprites each claiming 65535 frames, in a root claiming as many:
    // frames without tags must not be stored one by one.
    std::vector<Bytes> tags;
    for (uint16_t id = 1; id <= 5000; ++id) tags.push_back(defineSprite(id, 65535, {}));
    for (uint16_t d = 1; d <= 50; ++d) tags.push_back(placeObject2(Place{d, d}));
    tags.push_back(showFrame());
    MovieSpec header;
    header.frameCount = 65535;
    auto p = load(movie(header, tags));
    ASSERT_TRUE(p);
    // The movie plays the one frame its tags make.
    EXPECT_EQ(p->frameCount(), 1);
    p->gotoFrame(65534);
    p->advance();
    EXPECT_EQ(p->currentFrame(), 0);
}

TEST(Robustness, GotosBackAndForthAreBoundedPerTick) {
    // 2000 frames of placements; the first frame jumps to the last and the last back to the
    // first, each replaying the whole timeline: one tick must still end soon.
    ShapeBuilder s;
    s.rect(0, 0, 200, 200, s.solidFill(kRedC));
    std::vector<Bytes> tags{s.define(1, 1)};
    const int frames = 2000;
    for (int f = 0; f < frames; ++f) {
        for (uint16_t d = 1; d <= 5; ++d) tags.push_back(placeObject2(Place{d, 1}));
        if (f == 0) tags.push_back(doAction(concat({actGotoFrame(frames - 1), actPlay()})));
        if (f == frames - 1) tags.push_back(doAction(concat({actGotoFrame(0), actPlay()})));
        tags.push_back(showFrame());
    }
    MovieSpec header;
    header.frameCount = frames;
    auto p = load(movie(header, tags));
    ASSERT_TRUE(p);
    for (int i = 0; i < 3; ++i) p->advance();
    SUCCEED();
}

TEST(Robustness, MaskNestingIsBounded) {
    // Full-stage masks stacked n deep over a red square: a few clip it as usual; past the bound
    // they hide it rather than each costing a surface-sized buffer.
    struct Case {
        int masks;
        uint32_t centre;
    } cases[] = {{10, kRed}, {40, kWhite}};
    for (const Case& c : cases) {
        ShapeBuilder m, content;
        m.rect(0, 0, twips(100), twips(100), m.solidFill(kBlackC));
        content.rect(twips(40), twips(40), twips(60), twips(60), content.solidFill(kRedC));
        std::vector<Bytes> tags{m.define(1, 1), content.define(2, 1)};
        for (int i = 1; i <= c.masks; ++i) {
            Place p{static_cast<uint16_t>(i), 1};
            p.clipDepth = 1000;
            tags.push_back(placeObject2(p));
        }
        tags.push_back(placeObject2(Place{500, 2}));
        tags.push_back(showFrame());
        auto p = load(movie(MovieSpec{}, tags));
        ASSERT_TRUE(p);
        EXPECT_EQ(render(*p, 100, 100).at(50, 50), c.centre) << c.masks;
    }
}

TEST(Robustness, BitmapsClaimingMorePixelsThanTheirDataAreNotDecoded) {
    // Within the size limit, but a few bytes can't hold 16 million pixels: such tags are refused
    // before any pixel buffer is made. Decoded, they would also spend the movie's pixel budget,
    // and the real bitmap after them would be dropped.
    BitWriter lossless;
    lossless.u16(7);
    lossless.u8(5);
    lossless.u16(4000);
    lossless.u16(4000);
    lossless.bytes({0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    BitWriter jpeg;
    jpeg.u16(8);
    // SOI, then a baseline frame header declaring 4000 x 4000, and nothing more.
    jpeg.bytes({0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x0f, 0xa0, 0x0f, 0xa0, 0x03, 0x01, 0x22, 0x00, 0x02,
                0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xd9});
    std::vector<Bytes> tags;
    for (int i = 0; i < 10; ++i) {
        tags.push_back(tag(36, lossless.data()));
        tags.push_back(tag(21, jpeg.data()));
    }
    // 2000 x 2000 red: more than the budget would have left after four decoded 4000 x 4000s.
    tags.push_back(losslessBitmap(5, 2000, 2000, std::vector<uint32_t>(2000 * 2000, 0xffff0000u), false));
    ShapeBuilder s;
    s.rect(0, 0, twips(10), twips(10), s.bitmapFill(0x43, 5, Matrix{200, 0, 0, 200, 0, 0}));
    tags.push_back(s.define(1, 3));
    tags.push_back(placeObject2(Place{1, 1}));
    tags.push_back(showFrame());
    auto p = load(movie(MovieSpec{}, tags));
    ASSERT_TRUE(p);
    EXPECT_EQ(render(*p, 100, 100).count(kRed), 100);
}

TEST(Robustness, OversizeBitmapsAreRefused) {
    // Declares 65535 x 65535 pixels with a tiny body: skipped, the movie still plays.
    BitWriter w;
    w.u16(7);
    w.u8(5);
    w.u16(65535);
    w.u16(65535);
    w.bytes({0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    ShapeBuilder s;
    s.rect(0, 0, 400, 400, s.bitmapFill(0x41, 7, Matrix{20, 0, 0, 20, 0, 0}));
    auto p = load(movie(MovieSpec{}, {tag(36, w.data()), s.define(1, 3), placeObject2(Place{1, 1}), showFrame()}));
    ASSERT_TRUE(p);
    Image img = render(*p, 100, 100);
    EXPECT_EQ(img.count(kWhite), 100 * 100);
}

TEST(Robustness, HugeCoordinatesAndScalesDrawNothingHarmful) {
    ShapeBuilder s;
    s.rect(-1000000, -1000000, 1000000, 1000000, s.solidFill(kGreenC));
    Matrix big{30000, 0, 0, 30000, 1e9f, -1e9f};
    Place p{1, 1};
    p.matrix = &big;
    exercise(movie(MovieSpec{}, {s.define(1, 3), placeObject2(p), showFrame()}));
    Matrix zero{0, 0, 0, 0, 0, 0};
    p.matrix = &zero;
    exercise(movie(MovieSpec{}, {s.define(1, 3), placeObject2(p), showFrame()}));
}

}  // namespace

// ---- The live display list: objects alive in one player, and the clips one tick visits

namespace {

// Sprite 2 shows a square and on each of its frames places eight new copies of itself.
Bytes multiplyingSprites(int frames) {
    ShapeBuilder s;
    s.rect(0, 0, 80, 80, s.solidFill(kRedC));
    std::vector<Bytes> sprite{placeObject2(Place{1, 1})};
    uint16_t depth = 2;
    for (int f = 0; f < frames; ++f) {
        for (int k = 0; k < 8; ++k) sprite.push_back(placeObject2(Place{depth++, 2}));
        sprite.push_back(showFrame());
    }
    return movie(MovieSpec{}, {s.define(1, 1), defineSprite(2, uint16_t(frames), sprite), placeObject2(Place{1, 2}),
                               showFrame()});
}

size_t countObjects(const swf::Timeline& t, int nesting = 0) {
    size_t n = 0;
    for (const auto& [depth, obj] : t.displayList()) {
        ++n;
        const swf::Timeline* child = obj->timeline();
        if (child && nesting < swf::kMaxNesting) n += countObjects(*child, nesting + 1);
    }
    return n;
}

struct Stage {
    swf::MovieDef def;
    std::shared_ptr<swf::Timeline> root;
    std::shared_ptr<swf::LiveObjects> live = std::make_shared<swf::LiveObjects>();
    explicit Stage(const Bytes& bytes) {
        std::string error;
        EXPECT_TRUE(swf::loadMovieDef(bytes.data(), bytes.size(), def, error)) << error;
        root = std::make_shared<swf::Timeline>(&def.root, 0);
        swf::PlayContext ctx{def, nullptr, {}, nullptr, nullptr, nullptr, {}, {}, {}};
        ctx.live = live;
        root->bind(ctx, nullptr, nullptr);
        root->start(ctx);
    }
    void tick(size_t frameWork = swf::kMaxFrameWorkPerTick) {
        swf::PlayContext ctx{def, nullptr, {}, nullptr, nullptr, nullptr, {}, {}, {}};
        ctx.live = live;
        ctx.frameWorkLeft = frameWork;
        root->advance(ctx);
    }
};

}  // namespace

// Without a script, clips placing copies of themselves every frame grow by the tick's cap of new
// objects, and stop at the player's cap of live ones; the movie goes on.
TEST(LiveObjects, TimelinesPlaceNoMoreThanThePlayersCap) {
    Stage stage(multiplyingSprites(50));
    size_t before = countObjects(*stage.root);
    EXPECT_EQ(stage.live->count, before);
    for (int i = 0; i < 12; ++i) {
        stage.tick();
        const size_t now = countObjects(*stage.root);
        EXPECT_EQ(stage.live->count, now) << "tick " << i;
        EXPECT_LE(now - before, swf::kMaxNewObjectsPerTick) << "tick " << i;
        before = now;
    }
    EXPECT_EQ(stage.live->count, swf::kMaxLiveObjects);
    // The clips still play: the first one has moved on by a frame each tick.
    const swf::DisplayObject* first = stage.root->at(1 + swf::kTimelineDepthBase);
    ASSERT_TRUE(first && first->timeline());
    EXPECT_EQ(first->timeline()->currentFrame(), 12);
    // Objects that go are counted out.
    stage.root->displayList().clear();
    EXPECT_EQ(stage.live->count, 0u);
}

// Visiting a clip is work of the tick: with none left, no clip moves on.
TEST(LiveObjects, EachClipVisitedIsChargedToTheTick) {
    Stage stage(multiplyingSprites(5));
    const swf::DisplayObject* first = stage.root->at(1 + swf::kTimelineDepthBase);
    ASSERT_TRUE(first && first->timeline());
    stage.tick(0);
    EXPECT_EQ(first->timeline()->currentFrame(), 0);
    stage.tick(1);  // the root's visit, and nothing for its children
    EXPECT_EQ(first->timeline()->currentFrame(), 0);
    stage.tick();
    EXPECT_EQ(first->timeline()->currentFrame(), 1);
}
