#include "MovieExercise.h"

#include <vector>

#include "swf/Player.h"

namespace swffuzz {

namespace {

constexpr uint32_t kGuard = 0x5a5aa5a5u;
constexpr int kGuardPixels = 3;  // past the right edge of every row, and one row below the last

// Renders into a surface whose rows are padded with guard pixels, then checks that the engine
// wrote only inside the surface and only premultiplied colours.
std::string renderChecked(swf::Player& player, int width, int height, const swf::RenderOptions& options) {
    const int stride = width + kGuardPixels;
    std::vector<uint32_t> pixels(size_t(stride) * (height + 1), kGuard);
    swf::Surface surface{pixels.data(), width, height, stride * 4};
    player.render(surface, options);
    for (int y = 0; y <= height; ++y) {
        for (int x = 0; x < stride; ++x) {
            uint32_t p = pixels[size_t(y) * stride + x];
            if (y == height || x >= width) {
                if (p != kGuard) return "render wrote outside the surface";
                continue;
            }
            uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (r > a || g > a || b > a) return "render left a colour brighter than its alpha";
        }
    }
    return {};
}

}  // namespace

ExerciseResult exerciseMovie(const uint8_t* data, size_t size) {
    ExerciseResult result;
    // Scripts run too, on a small budget so that an input's loops end quickly; trace lines and
    // URL requests are taken and dropped. Every file a script loads (movies into levels and
    // clips, variables, XML) is the input itself, so that loading reaches a movie's scripts too.
    swf::ScriptOptions scripts;
    size_t traced = 0;
    scripts.trace = [&traced](const std::string& line) { traced += line.size() + 1; };
    scripts.getURL = [](const std::string&, const std::string&) {};
    scripts.load = [data, size](const std::string&) {
        swf::LoadedFile file;
        file.status = swf::LoadedFile::Loaded;
        file.data.assign(reinterpret_cast<const char*>(data), size);
        return file;
    };
    scripts.actionBudgetPerFrame = 200000;
    swf::LoadResult load = swf::Player::load(data, size, scripts);
    if (!load.player) {
        result.loadError = load.error;
        if (load.error.empty()) result.fault = "load failed without saying why";
        return result;
    }
    result.loaded = true;
    swf::Player& player = *load.player;

    // The second render's scale mode, alignment and quality come from the input's last byte, so
    // that every combination is reached without a larger per-input cost; the frame the host
    // jumps to midway comes from the one before it.
    const uint8_t pick = size ? data[size - 1] : 0;
    const uint8_t jump = size > 1 ? data[size - 2] : 0;
    swf::RenderOptions first;
    first.scaleMode = swf::ScaleMode::ShowAll;
    first.quality = swf::Quality::High;
    swf::RenderOptions second;
    second.scaleMode = static_cast<swf::ScaleMode>(1 + pick % 3);  // no border, exact fit, no scale
    second.alignMode = (pick >> 2) & 15;
    second.quality = (pick & 0x40) ? swf::Quality::Low : swf::Quality::Best;
    second.useMovieBackground = (pick & 0x80) == 0;

    result.fault = renderChecked(player, 64, 48, first);
    if (!result.fault.empty()) return result;
    // Sound is decoded only as it is mixed: a frame's worth after each frame reaches the decoders.
    // Several frames run, so that scripts see their clips' events, timers, loads and the
    // collector between frames; midway the host jumps and plays as a control may.
    std::vector<int16_t> sound(2 * 2048);
    player.mixAudio(sound.data(), 2048);
    constexpr int kFrames = 6;
    for (int i = 0; i < kFrames; ++i) {
        if (i == kFrames / 2 && player.frameCount() > 0) {
            player.gotoFrame(jump % player.frameCount());
            if (jump & 0x80) player.stop(); else player.play();
        }
        player.advance();
        player.mixAudio(sound.data(), 2048);
    }
    result.fault = renderChecked(player, 37, 61, second);
    if (!result.fault.empty()) return result;

    const int frames = player.frameCount();
    const int current = player.currentFrame();
    if (frames > 0 && (current < 0 || current >= frames)) result.fault = "current frame outside the movie";
    return result;
}

}  // namespace swffuzz
