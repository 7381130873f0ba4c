/*
 * Shared helpers for the swf tests build movies from SwfWriter tags, load them into swf::Player,
 * gather trace output, and draw a player into an in-memory image whose pixels tests count or
 * probe. Colours come in two forms: 0xAARRGGBB words to compare with rendered pixels, and RGBA
 * values to write into tags.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SwfWriter.h"
#include "swf/Player.h"

namespace swftest {

// The traces of the first frame and `advances` more, joined by "|".
inline std::string runLines(const Bytes& movieBytes, int advances) {
    std::string out;
    // Suppresses the separator before the first line, so traces "a" then "b" give "a|b".
    bool first = true;
    swf::ScriptOptions options;
    options.trace = [&out, &first](const std::string& line) {
        out += (first ? "" : "|") + line;
        first = false;
    };
    auto loaded = swf::Player::load(movieBytes.data(), movieBytes.size(), options);
    // A failed load returns the loader's error instead of traces, so a comparison fails with a
    // readable reason.
    if (!loaded.player) return "not loaded: " + loaded.error;
    for (int i = 0; i < advances; ++i) loaded.player->advance();
    return out;
}

inline Bytes movieOf(int version, int frames, const std::vector<Bytes>& tags) {
    MovieSpec header;
    header.version = version;
    header.frameCount = frames;
    return movie(header, tags);
}

inline std::unique_ptr<swf::Player> load(const Bytes& bytes) {
    // The load error is dropped; a null pointer is the only sign of failure.
    auto r = swf::Player::load(bytes.data(), bytes.size());
    return std::move(r.player);
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // No bounds check: x must be in [0, width) and y in [0, height).
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    // Pixels of exactly this 0xAARRGGBB value.
    long count(uint32_t value) const {
        long n = 0;
        for (uint32_t p : pixels) n += p == value;
        return n;
    }
};

inline Image render(swf::Player& p, int w, int h, swf::Quality q = swf::Quality::Low,
                    swf::ScaleMode mode = swf::ScaleMode::ShowAll, int align = 0) {
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(size_t(w) * h, 0);
    // A stride of w * 4 bytes packs rows tightly, one uint32_t per pixel.
    swf::Surface s{img.pixels.data(), w, h, w * 4};
    swf::RenderOptions o;
    o.quality = q;
    o.scaleMode = mode;
    o.alignMode = align;
    p.render(s, o);
    return img;
}

constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kRed = 0xffff0000u;
constexpr uint32_t kGreen = 0xff00ff00u;
constexpr uint32_t kBlue = 0xff0000ffu;
constexpr uint32_t kBlack = 0xff000000u;

constexpr RGBA kRedC{255, 0, 0, 255};
constexpr RGBA kGreenC{0, 255, 0, 255};
constexpr RGBA kBlueC{0, 0, 255, 255};
constexpr RGBA kBlackC{0, 0, 0, 255};
constexpr RGBA kWhiteC{255, 255, 255, 255};

// Tags take twips, twenty to a pixel: twips(10) is 200.
inline int twips(int px) { return px * 20; }

}  // namespace swftest
