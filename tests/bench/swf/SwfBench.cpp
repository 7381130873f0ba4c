// How long the engine takes for one 1920x1080 frame (advance, then render) of a few corpus movies
// and of the sample movie, beside the time to copy one 1920x1080 32-bit frame measured in the same
// run. The copy is what any frame costs at least, so the ratio says how far the engine is from it.
// The sample movie should stay under 50 times the copy; the long-term aim is 10 times.
//
//   bench_swf [Google Benchmark flags] [MOVIE.swf ...]
//
// Movies named on the command line are measured too. FLASHSAVER_CORPUS_DIR overrides the corpus
// folder chosen at build time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "swf/Player.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kFramePixels = size_t(kWidth) * kHeight;

// Corpus cases that together cover what the engine draws: many small shapes, gradients of every
// kind, masks, strokes, layered shapes, nested sprites with colour transforms, glows and blurs
// drawn through layers, a blend mode.
const char* const kCorpusMovies[] = {
    "simple_shapes__heavy_tesselation",
    "simple_shapes__gradients__gradients",
    "simple_shapes__gradients__focal_radial",
    "simple_shapes__masks",
    "simple_shapes__strokes__scale",
    "simple_shapes__layers",
    "cache_as_bitmap__nested_color_transform",
    "filters__glow_with_alpha_strength",
    "filters__blur_size_grows",
    "blend_modes__add",
};

struct Result {
    std::string name;
    double frameNs = 0;
    double wallNs = 0;
    bool isSample = false;
};

double g_copyNs = 0;
std::vector<Result> g_results;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Frame and copy times are the thread's CPU time: the machine is shared, and wall time would
// count the time other programs held the core. Wall times are reported beside them.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = threadCpuNs();
    static double threadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    }
    double cpuNs() const { return threadCpuNs() - cpu; }
    double wallNs() const { return std::chrono::duration<double, std::nano>(Clock::now() - wall).count(); }
};

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// One frame's copy: 8 MB from one buffer to another, both touched beforehand.
void BM_CopyFrame(benchmark::State& state) {
    std::vector<uint32_t> from(kFramePixels), to(kFramePixels, 0);
    for (size_t i = 0; i < kFramePixels; ++i) from[i] = uint32_t(i * 2654435761u);
    std::vector<double> samples, wall;
    samples.reserve(size_t(state.max_iterations));
    wall.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        Stopwatch t;
        std::memcpy(to.data(), from.data(), kFramePixels * 4);
        benchmark::ClobberMemory();
        samples.push_back(t.cpuNs());
        wall.push_back(t.wallNs());
    }
    benchmark::DoNotOptimize(to.data());
    g_copyNs = median(samples);
    state.counters["median_ms"] = g_copyNs / 1e6;
    state.counters["wall_median_ms"] = median(wall) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFramePixels * 4));
}

// When the copy benchmark was filtered out, the movies still get a copy time to compare with.
double copyNs() {
    if (g_copyNs > 0) return g_copyNs;
    std::vector<uint32_t> from(kFramePixels, 0x12345678u), to(kFramePixels, 0);
    std::vector<double> samples;
    for (int i = 0; i < 51; ++i) {
        Stopwatch t;
        std::memcpy(to.data(), from.data(), kFramePixels * 4);
        benchmark::ClobberMemory();
        samples.push_back(t.cpuNs());
    }
    g_copyNs = median(samples);
    return g_copyNs;
}

// Each iteration is one frame of the movie: advance, then render the stage shown whole (show all)
// at high quality into a 1920x1080 surface.
void BM_MovieFrame(benchmark::State& state, const std::vector<uint8_t>& bytes, const std::string& name, bool isSample) {
    swf::LoadResult load = swf::Player::load(bytes.data(), bytes.size());
    if (!load.player) {
        state.SkipWithError(("does not load: " + load.error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    swf::Player& player = *load.player;
    std::vector<uint32_t> pixels(kFramePixels);
    swf::Surface surface{pixels.data(), kWidth, kHeight, kWidth * 4};
    swf::RenderOptions options;
    options.quality = swf::Quality::High;
    options.scaleMode = swf::ScaleMode::ShowAll;
    player.render(surface, options);  // first touch of the surface and of every cache

    std::vector<double> samples, wall;
    samples.reserve(size_t(state.max_iterations));
    wall.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        Stopwatch t;
        player.advance();
        player.render(surface, options);
        benchmark::ClobberMemory();
        samples.push_back(t.cpuNs());
        wall.push_back(t.wallNs());
    }
    const double frame = median(samples);
    const double frameWall = median(wall);
    const double copy = copyNs();
    state.counters["median_ms"] = frame / 1e6;
    state.counters["wall_median_ms"] = frameWall / 1e6;
    state.counters["copy_ms"] = copy / 1e6;
    state.counters["ratio"] = copy > 0 ? frame / copy : 0;
    state.counters["stage_w"] = player.stageWidth();
    state.counters["stage_h"] = player.stageHeight();
    state.counters["frames"] = player.frameCount();
    // Google Benchmark calls this several times while it settles the iteration count; the last
    // call, with the most frames, is the one reported.
    auto it = std::find_if(g_results.begin(), g_results.end(), [&](const Result& r) { return r.name == name; });
    if (it == g_results.end()) it = g_results.insert(g_results.end(), Result{name, 0, 0, isSample});
    it->frameNs = frame;
    it->wallNs = frameWall;
}

void addMovie(const std::string& name, const std::string& path, bool isSample) {
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if (!readFile(path, *bytes)) {
        std::printf("bench_swf: %s not found at %s; skipped\n", name.c_str(), path.c_str());
        return;
    }
    benchmark::RegisterBenchmark(("frame_1080p/" + name).c_str(),
                                 [bytes, name, isSample](benchmark::State& s) { BM_MovieFrame(s, *bytes, name, isSample); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
}

void printSummary() {
    if (g_results.empty()) return;
    const double copy = g_copyNs;
    std::printf("\nframe = advance + render at %dx%d, high quality; copy = memcpy of one %dx%d 32-bit frame\n"
                "(median CPU time of the thread: %.3f ms; wall-clock medians beside, for reference)\n",
                kWidth, kHeight, kWidth, kHeight, copy / 1e6);
    std::printf("%-42s %10s %10s %9s\n", "movie", "median ms", "x copy", "wall ms");
    for (const Result& r : g_results) {
        const double ratio = copy > 0 ? r.frameNs / copy : 0;
        std::printf("%-42s %10.2f %9.1fx %9.2f", r.name.c_str(), r.frameNs / 1e6, ratio, r.wallNs / 1e6);
        if (r.isSample) std::printf("   target under 50x: %s (long-term aim 10x)", ratio < 50 ? "met" : "NOT MET");
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);

    benchmark::RegisterBenchmark("copy_1080p_frame", BM_CopyFrame)->Unit(benchmark::kMillisecond)->MinTime(0.5);

    const char* env = std::getenv("FLASHSAVER_CORPUS_DIR");
    const std::string corpus = env && *env ? env : FLASHSAVER_CORPUS_DIR;
    if (std::ifstream(corpus + "/visual/" + kCorpusMovies[0] + "/test.swf")) {
        for (const char* name : kCorpusMovies) addMovie(name, corpus + "/visual/" + name + "/test.swf", false);
    } else {
        std::printf("bench_swf: no corpus at %s; corpus movies skipped\n", corpus.c_str());
    }

    if (std::ifstream(FLASHSAVER_SAMPLE_MOVIE)) {
        addMovie("sample", FLASHSAVER_SAMPLE_MOVIE, true);
    } else {
        std::printf("bench_swf: no sample movie at %s (the build makes it); skipped\n", FLASHSAVER_SAMPLE_MOVIE);
    }

    for (int i = 1; i < argc; ++i) {
        std::string path = argv[i];
        std::string name = path.substr(path.find_last_of('/') + 1);
        addMovie(name, path, false);
    }

    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
