// The container: header fields, compression, the tag loop, and the errors bad files give.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "swf/format/MovieFile.h"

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
    Bytes pastEnd = good;
    pastEnd.resize(good.size() - 12);  // cuts into the last tags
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
        {"tag running past the end", pastEnd, "past the end"},
        {"length beyond what the engine accepts", hugeLength, "larger"},
        {"corrupt zlib stream", badZlib, "zlib"},
    };
    for (const BadCase& c : cases) {
        auto r = swf::Player::load(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(r.player) << c.name;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.name << ": " << r.error;
    }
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
