// swfrender MOVIE.swf --frames N [--quality low|medium|high|best] [--width W --height H]
//           [--out OUT.png] [--audio OUT.wav] [--trace FILE|-] [--tree FILE|-] [--time MS] [--timezone MINUTES]
//           [--seed N] [--quiet]
// Runs N frames (the first counts as 1, each frame's scripts run), writes the stage as a PNG, the
// sound those frames play (44.1 kHz stereo, one frame's time a frame) as a WAV file, and/or each
// trace line of the movie's scripts. The scripts' clock is fixed (--time, in ms since 1970 UTC,
// default 2007-01-01 12:00 UTC, then one frame interval a frame), so runs repeat.
// A movie that asks to quit (FSCommand quit) runs no further frames.
// Text in device fonts is drawn with the TrueType fonts of --fonts DIR (may repeat; by default
// the system's Liberation fonts); --no-fonts measures it by the engine's built-in widths and
// leaves it undrawn.
// --shared-objects DIR keeps what the movie's SharedObjects store in DIR (a folder for each movie,
// a file for each object), so that a later run reads it back; without it they live for the run.
// What the engine passed over in the movie (ActionScript 3, tags and actions it does not play,
// loads refused or not found, fonts not found, limits reached) goes to standard error, each kind
// once; --quiet keeps it back.
// --tree FILE|- writes the display list as the last frame left it, one object a line.
// --deadline MS abandons a frame (its loading, advance or drawing) still unfinished MS
// milliseconds after it began, as the saver does: the movie's scripts stop, no further frame
// runs, and the stage is drawn as it stands (the drawing held to the deadline too). The engine
// runs on a thread with the native stack its deepest allowed nesting needs.
#include <pthread.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MovieFolder.h"
#include "SharedObjectFolder.h"
#include "FontFiles.h"
#include "PngWriter.h"
#include "swf/Limits.h"
#include "swf/Player.h"

namespace {

constexpr long kMaxFrames = 1000000;
constexpr long kMaxSide = 16384;
constexpr size_t kMaxFileBytes = 256u << 20;
constexpr double kMaxAudioBytes = 2e9;  // a WAV file's sizes are 32-bit

// 16-bit stereo PCM in a RIFF WAVE file.
bool writeWav(const std::string& path, const std::vector<int16_t>& samples, int rate, std::string& error) {
    std::ofstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) f.put(char(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { f.put(char(v)); f.put(char(v >> 8)); };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (int16_t s : samples) u16(uint16_t(s));
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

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

// Interrupts the frame under way once it has run `deadlineMs` (none when 0), from a thread of its
// own.
class FrameDeadline {
public:
    FrameDeadline(long deadlineMs, std::shared_ptr<swf::Interrupt> interrupt)
        : deadline_(deadlineMs), interrupt_(std::move(interrupt)) {
        if (deadline_ > 0) watcher_ = std::thread([this] { watch(); });
    }
    ~FrameDeadline() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = true;
        }
        wake_.notify_all();
        if (watcher_.joinable()) watcher_.join();
    }
    void begin() {
        std::lock_guard<std::mutex> guard(lock_);
        began_ = std::chrono::steady_clock::now();
        busy_ = true;
        wake_.notify_all();
    }
    // True when the frame finished in time.
    bool end() {
        std::lock_guard<std::mutex> guard(lock_);
        busy_ = false;
        return !interrupt_->requested();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> guard(lock_);
        while (!done_) {
            if (!busy_) {
                wake_.wait(guard);
                continue;
            }
            const auto until = began_ + std::chrono::milliseconds(deadline_);
            if (wake_.wait_until(guard, until) == std::cv_status::timeout && busy_ &&
                std::chrono::steady_clock::now() >= began_ + std::chrono::milliseconds(deadline_))
                interrupt_->request();
        }
    }
    const long deadline_;
    std::shared_ptr<swf::Interrupt> interrupt_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point began_;
    bool busy_ = false;
    bool done_ = false;
    std::thread watcher_;
};

int run(int argc, char** argv);

}  // namespace

// The engine runs on a thread with the stack its deepest allowed nesting needs.
int main(int argc, char** argv) {
    struct Call {
        int argc;
        char** argv;
        int result = 1;
    } call{argc, argv};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, swf::kEngineStackBytes);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, [](void* p) -> void* {
            auto* c = static_cast<Call*>(p);
            c->result = run(c->argc, c->argv);
            return nullptr;
        }, &call) != 0)
        return fail("cannot start the engine's thread");
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return call.result;
}

namespace {

int run(int argc, char** argv) {
    std::string movie, out, audio, quality = "high", tracePath, sharedObjects, treePath;
    long frames = -1, width = 0, height = 0, deadlineMs = 0;
    swf::ScriptOptions scripts;
    std::vector<std::string> fontFolders = swftools::FontFiles::defaultFolders();
    bool givenFolders = false, fonts = true, quiet = false;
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
        } else if (a == "--audio") {
            if (!value(audio) || audio.empty()) return fail("--audio needs a file name");
        } else if (a == "--out") {
            if (!value(out) || out.empty()) return fail("--out needs a file name");
        } else if (a == "--trace") {
            if (!value(tracePath) || tracePath.empty()) return fail("--trace needs a file name or -");
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--tree") {
            if (!value(treePath) || treePath.empty()) return fail("--tree needs a file name or -");
        } else if (a == "--time") {
            long long t = 0;
            char* end = nullptr;
            if (!value(v) || v.empty() || (t = std::strtoll(v.c_str(), &end, 10), *end != 0) || t < 0 ||
                t > 8640000000000000LL)
                return fail("--time needs milliseconds since 1970 (a whole number)");
            scripts.startTime = double(t);
        } else if (a == "--timezone") {
            long tz = 0;
            if (!value(v) || !parseNumber(v, -1440, 1440, tz)) return fail("--timezone needs minutes from -1440 to 1440");
            scripts.timezoneOffsetMinutes = int(tz);
        } else if (a == "--seed") {
            long seed = 0;
            if (!value(v) || !parseNumber(v, 0, 2147483647L, seed)) return fail("--seed needs a number");
            scripts.randomSeed = uint64_t(seed);
        } else if (a == "--fonts") {
            if (!value(v) || v.empty()) return fail("--fonts needs a folder");
            if (!givenFolders) fontFolders.clear();
            givenFolders = true;
            fontFolders.push_back(v);
        } else if (a == "--deadline") {
            if (!value(v) || !parseNumber(v, 1, 3600000, deadlineMs)) return fail("--deadline needs milliseconds from 1 to 3600000");
        } else if (a == "--shared-objects") {
            if (!value(sharedObjects) || sharedObjects.empty()) return fail("--shared-objects needs a folder");
        } else if (a == "--no-fonts") {
            fonts = false;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return fail("unknown option " + a);
        } else if (movie.empty()) {
            movie = a;
        } else {
            return fail("more than one movie given");
        }
    }
    if (movie.empty())
        return fail("usage: swfrender MOVIE.swf --frames N [--quality low|medium|high|best] [--width W --height H] "
                    "[--out OUT.png] [--audio OUT.wav] [--trace FILE|-] [--fonts DIR | --no-fonts] [--deadline MS] "
                    "[--shared-objects DIR] [--tree FILE|-] [--quiet]");
    if (frames < 0) return fail("--frames is missing");
    if (out.empty() && audio.empty() && tracePath.empty() && treePath.empty())
        return fail("--out, --audio, --trace or --tree is missing");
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
    FILE* trace = nullptr;
    if (tracePath == "-") {
        trace = stdout;
    } else if (!tracePath.empty()) {
        trace = std::fopen(tracePath.c_str(), "wb");
        if (!trace) return fail("cannot write " + tracePath);
    }
    if (trace) {
        scripts.trace = [trace](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), trace);
            std::fputc('\n', trace);
        };
    }
    // A movie that asks to quit (FSCommand quit) runs no further frames.
    bool quit = false;
    scripts.getURL = [&quit](const std::string& url, const std::string&) {
        std::string u = url.substr(0, 14);
        for (char& ch : u) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (u == "fscommand:quit") quit = true;
    };
    // Files beside the movie, for the movies and data its scripts load.
    const std::filesystem::path folder = std::filesystem::path(movie).parent_path();
    scripts.load = [folder](const std::string& url) { return swftools::loadBesideMovie(folder, url); };
    scripts.url = std::filesystem::path(movie).filename().string();
    if (!sharedObjects.empty())
        scripts.sharedObjects = std::make_shared<swftools::SharedObjectFolder>(sharedObjects, scripts.url);
    std::shared_ptr<swf::HostFonts> hostFonts;
    if (fonts) hostFonts = std::make_shared<swftools::FontFiles>(fontFolders);
    scripts.interrupt = std::make_shared<swf::Interrupt>();
    FrameDeadline deadline(deadlineMs, scripts.interrupt);
    deadline.begin();
    swf::LoadResult loaded = swf::Player::load(bytes.data(), bytes.size(), scripts, hostFonts);
    bool abandoned = !deadline.end();
    if (!loaded.player) {
        if (trace && trace != stdout) std::fclose(trace);
        return fail(movie + ": " + loaded.error);
    }
    swf::Player& player = *loaded.player;
    player.setSoundEnabled(!audio.empty());
    std::vector<int16_t> sound;
    const double rate = player.frameRate() > 0 ? player.frameRate() : 12;
    if (!audio.empty() && double(frames) / rate * swf::Player::kSoundRate * 4 > double(kMaxAudioBytes))
        return fail("--audio: that many frames make a sound larger than the tool writes");
    size_t mixed = 0;
    for (long f = 1; f <= frames && !(f > 1 && quit) && !abandoned; ++f) {
        if (f > 1) {
            deadline.begin();
            player.advance();
            abandoned = !deadline.end();
            if (abandoned) break;
        }
        if (audio.empty()) continue;
        // Each frame shows for one frame's time; its sound is mixed while it shows.
        const size_t until = size_t(double(f) * swf::Player::kSoundRate / rate + 0.5);
        sound.resize(until * 2);
        player.mixAudio(sound.data() + mixed * 2, until - mixed);
        mixed = until;
    }
    if (!audio.empty()) {
        std::string error;
        if (!writeWav(audio, sound, swf::Player::kSoundRate, error)) return fail(error);
    }
    // What the engine passed over, each kind once.
    if (!quiet)
        for (const std::string& n : player.notes()) std::fprintf(stderr, "swfrender: %s: %s\n", movie.c_str(), n.c_str());
    if (trace) {
        bool good = std::fflush(trace) == 0;
        if (trace != stdout) good = std::fclose(trace) == 0 && good;
        if (!good) return fail("cannot write " + tracePath);
    }
    if (!treePath.empty()) {
        const std::string tree = player.describeDisplay();
        if (treePath == "-") {
            std::fwrite(tree.data(), 1, tree.size(), stdout);
        } else {
            std::ofstream t(treePath, std::ios::binary);
            if (!(t << tree) || !t.flush()) return fail("cannot write " + treePath);
        }
    }
    if (abandoned && !quiet) std::fprintf(stderr, "swfrender: %s: a frame ran past its deadline of %ld ms and was abandoned\n", movie.c_str(), deadlineMs);
    std::string stopped = player.scriptsStoppedReason();
    if (!stopped.empty() && !quiet) std::fprintf(stderr, "swfrender: %s: scripts stopped: %s\n", movie.c_str(), stopped.c_str());
    if (out.empty()) return 0;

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
    deadline.begin();
    if (!player.render(surface, options))
        std::fprintf(stderr, "swfrender: %s: the drawing ran past its deadline; what was drawn is written\n", movie.c_str());
    deadline.end();
    std::string error;
    if (!writePng(out, pixels.data(), int(width), int(height), error)) return fail(error);
    return 0;
}

}  // namespace
