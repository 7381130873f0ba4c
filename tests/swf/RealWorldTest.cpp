// Real movies from the engine test corpus (../shared/corpus/realworld), each judged by chosen
// pixels and texts of what it shows after some frames, as the corpus's README describes it.
// Skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../../tools/swfrender/MovieFolder.h"
#include "FontFiles.h"
#include "swf/Player.h"

namespace fs = std::filesystem;

namespace {

fs::path realWorldDir() {
    const char* env = std::getenv("FLASHSAVER_CORPUS_DIR");
    return fs::path(env ? env : FLASHSAVER_CORPUS_DIR) / "realworld";
}

struct Rgb {
    int r, g, b;
};

// A movie played for some frames: its stage as drawn and its display list as listed.
struct Shown {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB, opaque here
    std::string display;

    Rgb at(int x, int y) const {
        const uint32_t p = pixels[size_t(y) * width + x];
        return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
    // Pixels of the box x0..x1, y0..y1 (exclusive ends) that the test accepts.
    long count(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) const {
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(x, y));
        return n;
    }
    bool showsText(const std::string& text) const { return display.find("text \"" + text + "\"") != std::string::npos; }
};

// Plays the movie (with the files beside it for its loads) and draws its stage at its own size.
bool play(const fs::path& movie, int frames, Shown& out) {
    std::ifstream in(movie, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    static const auto fonts = std::make_shared<swftools::FontFiles>();
    swf::ScriptOptions scripts;
    const fs::path folder = movie.parent_path();
    scripts.load = [folder](const std::string& url) { return swftools::loadBesideMovie(folder, url); };
    scripts.url = movie.filename().string();
    auto loaded = swf::Player::load(bytes.data(), bytes.size(), scripts, fonts);
    if (!loaded.player) return false;
    swf::Player& p = *loaded.player;
    for (int f = 1; f < frames; ++f) p.advance();
    out.width = p.stageWidth();
    out.height = p.stageHeight();
    out.pixels.assign(size_t(out.width) * out.height, 0);
    swf::Surface s{out.pixels.data(), out.width, out.height, out.width * 4};
    p.render(s, swf::RenderOptions{});
    out.display = p.describeDisplay();
    return true;
}

#define PLAY_OR_SKIP(name, frames, shown)                                                  \
    const fs::path movie = realWorldDir() / (name);                                        \
    if (!fs::is_regular_file(movie)) GTEST_SKIP() << movie << " not found; skipping it";  \
    Shown shown;                                                                           \
    ASSERT_TRUE(play(movie, frames, shown))

// The simulator's radial-velocity plot (the plot area's box on the stage, from its layout) shows
// one whole curve: its colour (#6699FF) reaches every part of the plot's width. The curve is
// drawn in one clip and duplicated one plot width to the left.
TEST(RealWorld, RadialVelocityDrawsTheWholeCurveAndItsLabels) {
    PLAY_OR_SKIP("radial-velocity/movie.swf", 30, shown);
    const int x0 = 501, y0 = 57, x1 = 889, y1 = 265;
    int columnsWithCurve = 0;
    for (int x = x0; x < x1; ++x)
        columnsWithCurve += shown.count(x, y0, x + 1, y1, [](Rgb c) {
            return c.b > 220 && c.r > 70 && c.r < 160 && c.g > 130 && c.g < 190;
        }) > 0;
    EXPECT_GT(columnsWithCurve, (x1 - x0) * 9 / 10);
    // The orbit view's star: a shaded sphere drawn by scripts.
    const Rgb star = shown.at(207, 236);
    EXPECT_GT(star.r + star.g + star.b, 3 * 220);
    // The title bar's links and the phase axis's labels (the movie's own strings: the plot starts
    // a quarter period before phase 0).
    for (const char* text : {"reset", "help", "about", "0.0", "0.2", "0.4", "0.6", "0.8", "Phase"})
        EXPECT_TRUE(shown.showsText(text)) << text;
    EXPECT_FALSE(shown.showsText("11.5"));
}

// The celestial sphere's wireframe and the horizon view's dome are drawn into clips that masks
// duplicated from hidden templates cut: the left view shows the yellow celestial equator around
// the earth, the right view the grey dome over the black sky.
TEST(RealWorld, CelestialHorizonDrawsTheSphereAndTheDome) {
    PLAY_OR_SKIP("celestial-horizon/movie.swf", 30, shown);
    auto yellow = [](Rgb c) { return c.r > 120 && c.g > 120 && c.b < 110 && c.r - c.b > 60; };
    // The left view but the earth (a disc of 35 pixels around 226, 232).
    long equator = shown.count(20, 40, 440, 190, yellow) + shown.count(20, 275, 440, 440, yellow) +
                   shown.count(20, 190, 180, 275, yellow) + shown.count(272, 190, 440, 275, yellow);
    EXPECT_GT(equator, 300);
    // Above the horizon plane in the right view: the dome's shading, not the black sky.
    EXPECT_GT(shown.count(520, 90, 820, 130, [](Rgb c) { return c.r + c.g + c.b > 30; }), 300 * 40 / 2);
}

// The quiz loads its settings into level 69, which holds no movie, and waits for them on its
// loading screen; once they are there it shows its title screen and its buttons.
TEST(RealWorld, QuizLeavesItsLoadingScreen) {
    PLAY_OR_SKIP("quiz/game.swf", 40, shown);
    const Rgb button = shown.at(400, 340), loadingText = shown.at(350, 300);
    EXPECT_GT(button.r + button.g + button.b, 3 * 180);  // the first button's face
    EXPECT_LT(loadingText.r + loadingText.g + loadingText.b, 3 * 200);  // no "LOADING..." there
    EXPECT_NE(shown.display.find("_level69:"), std::string::npos);
}

}  // namespace
