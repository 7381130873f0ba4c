// The container: header fields, compression, the tag loop, and the errors bad files give.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "swf/format/MovieFile.h"
#include "swf/player/Character.h"

using namespace swftest;

namespace {

Bytes redSquareMovie(char signature) {
    ShapeBuilder s;
    int f = s.solidFill(kRedC);
    s.rect(twips(10), twips(10), twips(20), twips(20), f);
    MovieSpec header;
    header.width = 40;
    header.height = 30;
    header.frameRate = 12.5f;
    header.frameCount = 3;
    header.signature = signature;
    Place p;
    p.characterId = 1;
    return movie(header, {background(kWhiteC), s.define(1, 3), placeObject2(p), showFrame(), showFrame(), showFrame()});
}

TEST(MovieFile, HeaderOfUncompressedAndZlibMovies) {
    for (char sig : {'F', 'C'}) {
        Bytes b = redSquareMovie(sig);
        auto r = swf::Player::load(b.data(), b.size());
        ASSERT_TRUE(r.player) << sig << ": " << r.error;
        EXPECT_FLOAT_EQ(r.player->frameRate(), 12.5f) << sig;
        EXPECT_EQ(r.player->frameCount(), 3) << sig;
        EXPECT_EQ(r.player->stageWidth(), 40) << sig;
        EXPECT_EQ(r.player->stageHeight(), 30) << sig;
        EXPECT_EQ(r.player->currentFrame(), 0) << sig;
        EXPECT_EQ(render(*r.player, 40, 30).count(kRed), 100) << sig;
    }
}

struct BadCase {
    const char* name;
    Bytes bytes;
    const char* mentions;
};

TEST(MovieFile, LzmaMoviesLoadLikeUncompressedOnes) {
    Bytes zws = redSquareMovie('Z');
    ASSERT_EQ(zws[0], 'Z');
    auto r = swf::Player::load(zws.data(), zws.size());
    ASSERT_TRUE(r.player) << r.error;
    EXPECT_EQ(r.player->frameCount(), 3);
    EXPECT_EQ(render(*r.player, 40, 30).count(kRed), 100);
}

// An LZMA movie must decode to exactly the length its header declares; anything else is refused
// with an error that says what is wrong, and never read past the data.
TEST(MovieFile, LzmaMoviesWithWrongLengthsOrStreamsAreRefused) {
    const Bytes good = redSquareMovie('Z');
    auto withLength = [&](uint32_t total) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(total >> (8 * i));
        return b;
    };
    uint32_t total = good[4] | (good[5] << 8) | (good[6] << 16) | (uint32_t(good[7]) << 24);
    Bytes cut(good.begin(), good.end() - 6);
    Bytes compressedLengthTooLong = good;
    compressedLengthTooLong[8] += 40;
    Bytes corrupt = good;
    for (size_t i = 20; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
    Bytes badProperties = good;
    badProperties[12] = 0xFF;  // lc/lp/pb byte beyond its range
    Bytes hugeDictionary = good;
    for (int i = 13; i < 17; ++i) hugeDictionary[i] = 0xFF;
    const BadCase cases[] = {
        {"declared length longer than the stream", withLength(total + 1000), "shorter than its header declares"},
        {"declared length shorter than the stream", withLength(total - 10), "LZMA"},
        {"stream cut off", cut, "LZMA"},
        {"compressed length beyond the file", compressedLengthTooLong, "compressed length"},
        {"corrupt stream", corrupt, "LZMA"},
        {"invalid properties", badProperties, "properties"},
        {"dictionary larger than allowed", hugeDictionary, "memory"},
        {"header only", Bytes(good.begin(), good.begin() + 12), "truncated"},
    };
    for (const BadCase& c : cases) {
        auto r = swf::Player::load(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(r.player) << c.name;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(MovieFile, LzmaMoviesNameTheCompressionWhenTheyCannotBeRead) {
    Bytes b = redSquareMovie('F');
    b[0] = 'Z';  // the body is not an LZMA stream: either way the error must be clear
    auto r = swf::Player::load(b.data(), b.size());
    ASSERT_FALSE(r.player);
    EXPECT_NE(r.error.find("LZMA"), std::string::npos) << r.error;
}

TEST(MovieFile, BadInputGivesAnError) {
    Bytes good = redSquareMovie('F');
    Bytes badSig = good;
    badSig[0] = 'X';
    Bytes shortLength = good;
    shortLength[4] = 4;
    shortLength[5] = shortLength[6] = shortLength[7] = 0;
    Bytes truncatedHeader(good.begin(), good.begin() + 9);
    Bytes hugeLength = good;
    hugeLength[7] = 0x7f;
    Bytes badZlib = redSquareMovie('C');
    for (size_t i = 8; i < badZlib.size(); ++i) badZlib[i] = 0xAA;
    const BadCase cases[] = {
        {"empty", {}, "short"},
        {"too short", {'F', 'W', 'S'}, "short"},
        {"unknown signature", badSig, "signature"},
        {"length smaller than the header", shortLength, "length"},
        {"header cut off", truncatedHeader, "truncated"},
        {"length beyond what the engine accepts", hugeLength, "larger"},
        {"corrupt zlib stream", badZlib, "zlib"},
    };
    for (const BadCase& c : cases) {
        auto r = swf::Player::load(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(r.player) << c.name;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.name << ": " << r.error;
    }
}

// Frame 1 shows a red square at depth 1 (10x10 px); frame 2 holds an unknown tag of 100 bytes
// (written with the long header), then defines a blue square (shape 2) and places it at depth 2
// beside the red one. 40x20 stage.
Bytes twoFrameMovie(char signature) {
    ShapeBuilder red, blue;
    red.rect(0, 0, twips(10), twips(10), red.solidFill(kRedC));
    blue.rect(twips(20), 0, twips(30), twips(10), blue.solidFill(kBlueC));
    MovieSpec header;
    header.width = 40;
    header.height = 20;
    header.frameCount = 2;
    header.signature = signature;
    return movie(header, {background(kWhiteC), red.define(1, 3), placeObject2(Place{1, 1}), showFrame(),
                          tag(1000, Bytes(100, 0xEE)), blue.define(2, 3), placeObject2(Place{2, 2}), showFrame()});
}

// A movie whose data ends inside a tag plays the tags before that tag and says in its load notes
// what was cut off; nothing past the data is read (the sanitized run checks that). Only a header
// that is cut off or not a movie's refuses the movie (BadInputGivesAnError).
TEST(MovieFile, AMovieCutShortPlaysTheTagsBeforeTheCut) {
    const Bytes whole = twoFrameMovie('F');
    swf::MovieFile m;
    std::string error;
    ASSERT_TRUE(swf::readMovieFile(whole.data(), whole.size(), m, error)) << error;
    // Background, red shape, place, ShowFrame, unknown tag, blue shape, place, ShowFrame.
    ASSERT_EQ(m.tags.size(), 8u);
    const swf::Tag& unknown = m.tags[4];
    const swf::Tag& blueShape = m.tags[5];
    const swf::Tag& bluePlace = m.tags[6];
    const size_t frame2 = unknown.offset - 6;  // the long header: 2 + 4 bytes
    auto cutAt = [&](size_t n) { return Bytes(whole.begin(), whole.begin() + n); };
    struct Case {
        const char* name;
        Bytes bytes;
        long blue;             // blue pixels once frame 2 has run
        const char* mentions;  // in the load notes; nullptr: the notes say nothing is cut off
    };
    const Case cases[] = {
        {"whole movie", whole, 100, nullptr},
        {"data ends right after frame 1", cutAt(frame2), 0, nullptr},
        {"data ends one byte into the next tag header", cutAt(frame2 + 1), 0, "ends inside a tag header"},
        {"data ends inside the long length of the next tag", cutAt(frame2 + 4), 0, "ends inside the header of tag 1000"},
        {"data ends inside the unknown tag's body", cutAt(unknown.offset + 50), 0, "tag 1000 runs past the end of the data"},
        {"data ends inside the blue shape's body", cutAt(blueShape.offset + 10), 0,
         "tag 32 runs past the end of the data"},
        {"data ends inside the blue square's placement", cutAt(bluePlace.offset + bluePlace.length - 1), 0,
         "tag 26 runs past the end of the data"},
    };
    for (const Case& c : cases) {
        auto p = load(c.bytes);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->frameCount(), c.blue ? 2 : 1) << c.name;  // the frames the data holds
        EXPECT_EQ(render(*p, 40, 20).count(kRed), 100) << c.name;
        p->advance();
        Image img = render(*p, 40, 20);
        EXPECT_EQ(img.count(kRed), 100) << c.name;
        EXPECT_EQ(img.count(kBlue), c.blue) << c.name;

        swf::MovieDef def;
        ASSERT_TRUE(swf::loadMovieDef(c.bytes.data(), c.bytes.size(), def, error)) << c.name << ": " << error;
        std::string notes;
        for (const std::string& n : def.notes) notes += n + "\n";
        if (c.mentions) EXPECT_NE(notes.find(c.mentions), std::string::npos) << c.name << ": " << notes;
        else EXPECT_EQ(notes.find("cut short"), std::string::npos) << c.name << ": " << notes;
    }

    // A zlib movie whose stream is cut short: what decodes is played the same way.
    const Bytes compressed = twoFrameMovie('C');
    auto p = load(Bytes(compressed.begin(), compressed.end() - 12));
    ASSERT_TRUE(p);
    EXPECT_EQ(render(*p, 40, 20).count(kRed), 100);

    // A sprite whose last tag claims more bytes than the sprite holds: the sprite plays the tags
    // before it, and the notes name the sprite.
    const uint16_t claimsTen = (777 << 6) | 10;
    Bytes cutTag{static_cast<uint8_t>(claimsTen), static_cast<uint8_t>(claimsTen >> 8), 1, 2, 3};
    ShapeBuilder red;
    red.rect(0, 0, twips(10), twips(10), red.solidFill(kRedC));
    MovieSpec header;
    header.width = 40;
    header.height = 20;
    const Bytes withSprite = movie(header, {red.define(1, 3), defineSprite(10, 1, {placeObject2(Place{1, 1}), showFrame(), cutTag}),
                                            placeObject2(Place{1, 10}), showFrame()});
    auto q = load(withSprite);
    ASSERT_TRUE(q);
    EXPECT_EQ(render(*q, 40, 20).count(kRed), 100);
    swf::MovieDef def;
    ASSERT_TRUE(swf::loadMovieDef(withSprite.data(), withSprite.size(), def, error)) << error;
    ASSERT_FALSE(def.notes.empty());
    EXPECT_NE(def.notes[0].find("sprite 10: tag 777 runs past the end"), std::string::npos) << def.notes[0];
}

TEST(MovieFile, UnknownTagsAreSkippedByTheirLength) {
    ShapeBuilder s;
    int f = s.solidFill(kBlueC);
    s.rect(0, 0, twips(10), twips(10), f);
    Place p;
    p.characterId = 1;
    Bytes junk(100, 0xEE);
    Bytes b = movie(MovieSpec{}, {tag(1000, junk), s.define(1, 1), tag(777, {1, 2, 3}), placeObject2(p), showFrame()});
    auto player = load(b);
    ASSERT_TRUE(player);
    EXPECT_EQ(render(*player, 100, 100).count(kBlue), 100);
}

TEST(MovieFile, TagListMatchesTheWrittenTags) {
    Bytes b = redSquareMovie('F');
    swf::MovieFile m;
    std::string error;
    ASSERT_TRUE(swf::readMovieFile(b.data(), b.size(), m, error)) << error;
    std::vector<uint16_t> codes;
    for (const auto& t : m.tags) codes.push_back(t.code);
    EXPECT_EQ(codes, (std::vector<uint16_t>{9, 32, 26, 1, 1, 1}));
}

}  // namespace
