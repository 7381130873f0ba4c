// swfrender MOVIE.swf --frames N [--quality low|medium|high|best] [--width W --height H] --out OUT.png
// Runs N frames (the first counts as 1, each frame's actions run) and writes the stage as a PNG.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PngWriter.h"
#include "swf/Player.h"

namespace {

constexpr long kMaxFrames = 1000000;
constexpr long kMaxSide = 16384;
constexpr size_t kMaxFileBytes = 256u << 20;

int fail(const std::string& message) {
    std::fprintf(stderr, "swfrender: %s\n", message.c_str());
    return 1;
}

bool parseNumber(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end != 0 || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string movie, out, quality = "high";
    long frames = -1, width = 0, height = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--frames") {
            if (!value(v) || !parseNumber(v, 1, kMaxFrames, frames)) return fail("--frames needs a number from 1 to 1000000");
        } else if (a == "--quality") {
            if (!value(v) || (v != "low" && v != "medium" && v != "high" && v != "best"))
                return fail("--quality must be low, medium, high or best");
            quality = v;
        } else if (a == "--width") {
            if (!value(v) || !parseNumber(v, 1, kMaxSide, width)) return fail("--width needs a number from 1 to 16384");
        } else if (a == "--height") {
            if (!value(v) || !parseNumber(v, 1, kMaxSide, height)) return fail("--height needs a number from 1 to 16384");
        } else if (a == "--out") {
            if (!value(out) || out.empty()) return fail("--out needs a file name");
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return fail("unknown option " + a);
        } else if (movie.empty()) {
            movie = a;
        } else {
            return fail("more than one movie given");
        }
    }
    if (movie.empty())
        return fail("usage: swfrender MOVIE.swf --frames N [--quality low|medium|high|best] [--width W --height H] --out OUT.png");
    if (frames < 0) return fail("--frames is missing");
    if (out.empty()) return fail("--out is missing");
    if ((width == 0) != (height == 0)) return fail("--width and --height go together");

    std::ifstream in(movie, std::ios::binary);
    if (!in) return fail("cannot read " + movie);
    std::vector<uint8_t> bytes;
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        bytes.insert(bytes.end(), buf, buf + in.gcount());
        if (bytes.size() > kMaxFileBytes) return fail(movie + " is too large");
    }
    swf::LoadResult loaded = swf::Player::load(bytes.data(), bytes.size());
    if (!loaded.player) return fail(movie + ": " + loaded.error);
    swf::Player& player = *loaded.player;
    for (long f = 1; f < frames; ++f) player.advance();

    if (width == 0) {
        width = player.stageWidth();
        height = player.stageHeight();
        if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
            return fail(movie + ": stage size is out of range; give --width and --height");
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    swf::Surface surface{pixels.data(), int(width), int(height), int(width) * 4};
    swf::RenderOptions options;
    options.quality = quality == "low" ? swf::Quality::Low
                      : quality == "medium" ? swf::Quality::Medium
                      : quality == "best" ? swf::Quality::Best
                                          : swf::Quality::High;
    player.render(surface, options);
    std::string error;
    if (!writePng(out, pixels.data(), int(width), int(height), error)) return fail(error);
    return 0;
}
