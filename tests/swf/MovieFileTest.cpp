// The container: header fields, compression, the tag loop, and the errors bad files give.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "swf/format/MovieFile.h"

#if FLASHSAVER_TEST_LZMA
#include <lzma.h>
#endif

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

#if FLASHSAVER_TEST_LZMA
// ZWS: "ZWS", version, uncompressed length, compressed length, the 5 LZMA property bytes, then
// the raw LZMA stream of everything after the 8-byte header.
Bytes toZws(const Bytes& fws) {
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, 6);
    lzma_stream ls = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&ls, &opt), LZMA_OK);
    Bytes out(fws.size() + 1024);
    ls.next_in = fws.data() + 8;
    ls.avail_in = fws.size() - 8;
    ls.next_out = out.data();
    ls.avail_out = out.size();
    EXPECT_EQ(lzma_code(&ls, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(out.size() - ls.avail_out);
    lzma_end(&ls);
    // The .lzma header is 5 property bytes and an 8-byte length; ZWS keeps only the properties.
    Bytes zws(fws.begin(), fws.begin() + 8);
    zws[0] = 'Z';
    uint32_t compressed = static_cast<uint32_t>(out.size() - 13);
    for (int i = 0; i < 4; ++i) zws.push_back(static_cast<uint8_t>(compressed >> (8 * i)));
    zws.insert(zws.end(), out.begin(), out.begin() + 5);
    zws.insert(zws.end(), out.begin() + 13, out.end());
    return zws;
}

TEST(MovieFile, LzmaMoviesLoadLikeUncompressedOnes) {
    Bytes zws = toZws(redSquareMovie('F'));
    auto r = swf::Player::load(zws.data(), zws.size());
    ASSERT_TRUE(r.player) << r.error;
    EXPECT_EQ(r.player->frameCount(), 3);
    EXPECT_EQ(render(*r.player, 40, 30).count(kRed), 100);
}
#endif

TEST(MovieFile, LzmaMoviesNameTheCompressionWhenTheyCannotBeRead) {
    Bytes b = redSquareMovie('F');
    b[0] = 'Z';  // the body is not an LZMA stream: either way the error must be clear
    auto r = swf::Player::load(b.data(), b.size());
    ASSERT_FALSE(r.player);
    EXPECT_NE(r.error.find("LZMA"), std::string::npos) << r.error;
}

struct BadCase {
    const char* name;
    Bytes bytes;
    const char* mentions;
};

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
