// swfrender end to end: its arguments, the PNG it writes, and one line with exit code 1 for
// every kind of bad input.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include "DeviceTextFixtures.h"
#include "SoundFixtures.h"
#include "TestUtil.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string stderrText;
};

class Swfrender : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("swfrender_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ShapeBuilder s;
        s.rect(0, 0, twips(10), twips(10), s.solidFill(RGBA{255, 0, 0, 128}));
        std::vector<Bytes> tags{background(kBlueC), s.define(1, 3), placeObject2(Place{1, 1}), showFrame()};
        ShapeBuilder g;
        g.rect(twips(10), 0, twips(20), twips(10), g.solidFill(kGreenC));
        tags.push_back(g.define(2, 1));
        tags.push_back(placeObject2(Place{2, 2}));
        tags.push_back(doAction(actStop()));
        tags.push_back(showFrame());
        MovieSpec header;
        header.width = 30;
        header.height = 20;
        header.frameCount = 2;
        write(dir_ / "movie.swf", movie(header, tags));
        // 20 frames a second; a one-second 1000 Hz sine at half level starts on the third frame.
        MovieSpec sound;
        sound.frameRate = 20;
        sound.frameCount = 20;
        std::vector<Bytes> soundTags{defineSound(1, soundFormatByte(3, 3, true, false), 44100,
                                                 pcm16(sine(1000, 0.5, 44100, 44100, 1))),
                                     showFrame(), showFrame(), startSound(1)};
        for (int f = 2; f < 20; ++f) soundTags.push_back(showFrame());
        write(dir_ / "sound.swf", movie(sound, soundTags));
        write(dir_ / "garbage.swf", Bytes{'N', 'O', 'T', ' ', 'S', 'W', 'F', '!', 1, 2, 3});
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void write(const fs::path& p, const Bytes& b) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    ToolRun run(const std::string& args) {
        const fs::path err = dir_ / "stderr.txt";
        std::string cmd = std::string(SWFRENDER_PATH) + " " + args + " 2>" + err.string() + " >/dev/null";
        int rc = std::system(cmd.c_str());
        ToolRun r;
        r.exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        std::ifstream in(err);
        r.stderrText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return r;
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

bool readPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    if (!(image.format & PNG_FORMAT_FLAG_ALPHA)) return false;  // written as RGBA
    image.format = PNG_FORMAT_RGBA;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

TEST_F(Swfrender, WritesTheStageAfterTheGivenFrames) {
    ToolRun r = run(path("movie.swf") + " --frames 1 --quality low --out " + path("one.png"));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    int w, h;
    std::vector<uint8_t> px;
    ASSERT_TRUE(readPng(path("one.png"), w, h, px));
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    // Half-transparent red over the blue stage, straight RGBA.
    EXPECT_NEAR(px[(5 * w + 5) * 4 + 0], 128, 1);
    EXPECT_NEAR(px[(5 * w + 5) * 4 + 2], 127, 1);
    EXPECT_EQ(px[(5 * w + 5) * 4 + 3], 255);
    EXPECT_EQ(px[(5 * w + 15) * 4 + 1], 0);  // frame 2 not reached yet

    r = run(path("movie.swf") + " --frames 5 --out " + path("five.png") + " --width 60 --height 40");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_TRUE(readPng(path("five.png"), w, h, px));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(px[(10 * w + 30) * 4 + 1], 255);  // the green square of frame 2, scaled twice
}

// --audio writes the frames' sound as 44.1 kHz stereo 16-bit WAV: one frame's time a frame.
TEST_F(Swfrender, WritesTheSoundOfTheFramesRun) {
    ToolRun r = run(path("sound.swf") + " --frames 10 --audio " + path("ten.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    std::ifstream in(path("ten.wav"), std::ios::binary);
    Bytes wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(wav.size(), 44u + 22050u * 4);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav[22] | (wav[23] << 8), 2);                                          // channels
    EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16), 44100);                    // rate
    EXPECT_EQ(wav[34], 16);                                                          // bits
    Samples samples((wav.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(wav[44 + 2 * i] | (wav[45 + 2 * i] << 8));
    EXPECT_NEAR(double(onset(samples, 0, 0.1)), 4410.0, 5.0);
    EXPECT_NEAR(tone(samples, 1, 6615, 11025, 1000), 0.5, 0.02);

    r = run(path("sound.swf") + " --frames 1 --audio " + path("no/such/dir/x.wav"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.stderrText.find("cannot write"), std::string::npos) << r.stderrText;
}

// What the engine passed over goes to standard error, a line for each kind; --quiet keeps it back.
// The movie is ActionScript 3 code only (twice) and a tag the engine does not play.
TEST_F(Swfrender, SaysWhatTheEnginePassedOverUnlessQuiet) {
    MovieSpec header;
    header.version = 9;
    write(dir_ / "as3.swf", movie(header, {tag(72, Bytes(16, 0x5a)), tag(72, Bytes(16, 0x5a)), tag(78, Bytes(10, 0)),
                                           showFrame()}));
    ToolRun r = run(path("as3.swf") + " --frames 2 --out " + path("as3.png"));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "swfrender: " + path("as3.swf") + ": ActionScript 3 (DoABC): the movie's scripts are not run\n" +
                                "swfrender: " + path("as3.swf") + ": nine-slice scaling grids (DefineScalingGrid) are not applied\n");
    r = run(path("as3.swf") + " --frames 2 --quiet --out " + path("as3.png"));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
}

TEST_F(Swfrender, BadInputExitsWithOneLine) {
    struct Case {
        const char* name;
        std::string args;
        const char* mentions;
    } cases[] = {
        {"no arguments", "", "usage"},
        {"missing frames", path("movie.swf") + " --out " + path("x.png"), "--frames"},
        {"frames not a number", path("movie.swf") + " --frames many --out " + path("x.png"), "--frames"},
        {"frames zero", path("movie.swf") + " --frames 0 --out " + path("x.png"), "--frames"},
        {"missing out", path("movie.swf") + " --frames 1", "--out"},
        {"unknown quality", path("movie.swf") + " --frames 1 --quality ultra --out " + path("x.png"), "--quality"},
        {"width without height", path("movie.swf") + " --frames 1 --width 10 --out " + path("x.png"), "--width"},
        {"huge width", path("movie.swf") + " --frames 1 --width 99999 --height 10 --out " + path("x.png"), "--width"},
        {"unknown option", path("movie.swf") + " --frames 1 --fast --out " + path("x.png"), "--fast"},
        {"missing movie file", path("absent.swf") + " --frames 1 --out " + path("x.png"), "cannot read"},
        {"not a movie", path("garbage.swf") + " --frames 1 --out " + path("x.png"), "not a SWF movie"},
        {"unwritable output", path("movie.swf") + " --frames 1 --out " + path("no/such/dir/x.png"), "cannot write"},
    };
    for (const Case& c : cases) {
        ToolRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.stderrText.find(c.mentions), std::string::npos) << c.name << ": " << r.stderrText;
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << c.name << ": " << r.stderrText;
    }
}

// Text in a device font ("_sans", black, 20 pixels, "HHHH" in a 60 x 30 field at the top left of
// a 100 x 60 white stage) is drawn with the system's Liberation Sans: ink where the letters
// stand, none elsewhere; with --no-fonts (or a folder without fonts) it is not drawn.
TEST_F(Swfrender, DrawsDeviceTextWithTheSystemsFonts) {
    if (!fs::exists("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"))
        GTEST_SKIP() << "the Liberation fonts are not installed";
    MovieSpec header;
    header.width = 100;
    header.height = 60;
    write(dir_ / "device.swf", movie(header, {background(kWhiteC), deviceFont(1, "_sans"),
                                              deviceField(2, 1, "HHHH", 60, 30, kBlackC), placeObject2(Place{1, 2}),
                                              showFrame()}));
    auto ink = [&](const std::string& args, int x0, int y0, int x1, int y1) {
        ToolRun r = run(path("device.swf") + " --frames 1 --out " + path("device.png") + args);
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        long dark = 0;
        if (!readPng(path("device.png"), w, h, px)) return -1L;
        for (int y = y0; y < y1 && y < h; ++y)
            for (int x = x0; x < x1 && x < w; ++x) dark += px[size_t(y * w + x) * 4] < 128;
        return dark;
    };
    // "H" is 0.722 em wide and its stems 0.716 em tall: four of them span about 58 pixels from
    // the gutter, from the baseline (2 + 0.905 * 20 = 20) up about 14 pixels.
    const long inText = ink("", 2, 4, 60, 21);
    EXPECT_GT(inText, 4 * 2 * 2 * 13);  // at least two 2-pixel stems a letter
    EXPECT_EQ(ink("", 0, 22, 100, 60), 0);   // nothing below the baseline
    EXPECT_EQ(ink("", 61, 0, 100, 60), 0);   // nor right of the field
    EXPECT_EQ(ink(" --no-fonts", 0, 0, 100, 60), 0);
    EXPECT_EQ(ink(" --fonts " + dir_.string(), 0, 0, 100, 60), 0);
}

}  // namespace
