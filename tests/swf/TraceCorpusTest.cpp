// Runs the script cases of the corpus (../shared/corpus/trace): each movie runs its first frame
// and ten more, and the lines its scripts trace must equal the vendor player's. Cases listed in
// trace-corpus-passing.txt must pass; the others are reported with what differs.
// FLASHSAVER_TRACE_LIST=FILE writes the passing cases of this run to FILE (to update the list).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FontFiles.h"
#include "swf/Player.h"
#include "../../tools/swfrender/MovieFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 11;                // the first frame and ten more
constexpr size_t kMaxTraceLines = 200000;  // a runaway case stops being recorded here

fs::path corpusDir() {
    if (const char* env = std::getenv("FLASHSAVER_CORPUS_DIR")) return fs::path(env) / "trace";
    return fs::path(FLASHSAVER_CORPUS_DIR) / "trace";
}

std::vector<std::string> readLines(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (i < text.size() || !line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    return lines;
}

std::string clip(std::string s) {
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

struct Outcome {
    bool pass = false;
    std::string reason;
};

Outcome runCase(const fs::path& movie, const fs::path& traceFile) {
    Outcome o;
    std::ifstream in(movie, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> got;
    swf::ScriptOptions options;
    options.trace = [&got](const std::string& line) {
        if (got.size() < kMaxTraceLines) {
            // A line with line feeds prints as several; line ends are compared without their
            // carriage returns, as the expected file is read.
            size_t start = 0;
            for (;;) {
                size_t nl = line.find('\n', start);
                std::string part = line.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
                if (!part.empty() && part.back() == '\r') part.pop_back();
                got.push_back(std::move(part));
                if (nl == std::string::npos) break;
                start = nl + 1;
            }
        }
    };
    // The cases end themselves with FSCommand quit: no frame runs after the one that asked.
    bool quit = false;
    options.getURL = [&quit](const std::string& url, const std::string&) {
        std::string u = url.substr(0, 14);
        for (char& ch : u) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (u == "fscommand:quit") quit = true;
    };
    // The files the case loads sit beside it.
    const fs::path folder = movie.parent_path();
    options.load = [folder](const std::string& url) { return swftools::loadBesideMovie(folder, url); };
    options.url = movie.filename().string();
    // Device text measures with the Liberation fonts (Arial's and Times New Roman's metrics), as
    // the saver's does with the system's fonts.
    static const auto fonts = std::make_shared<swftools::FontFiles>();
    swf::LoadResult loaded = swf::Player::load(bytes.data(), bytes.size(), options, fonts);
    if (!loaded.player) {
        o.reason = "movie not loaded: " + loaded.error;
        return o;
    }
    for (int f = 1; f < kFrames && !quit; ++f) loaded.player->advance();
    std::vector<std::string> expected = readLines(traceFile);
    if (got == expected) {
        o.pass = true;
        return o;
    }
    std::string stopped = loaded.player->scriptsStoppedReason();
    size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
    std::ostringstream why;
    if (!stopped.empty()) why << "scripts stopped (" << stopped << "); ";
    why << "line " << (i + 1) << " of " << expected.size() << ": ";
    if (i >= got.size()) why << "missing \"" << clip(expected[i]) << "\"";
    else if (i >= expected.size()) why << "extra \"" << clip(got[i]) << "\"";
    else why << "\"" << clip(got[i]) << "\" instead of \"" << clip(expected[i]) << "\"";
    o.reason = why.str();
    return o;
}

}  // namespace

TEST(TraceCorpus, CasesTraceAsThePlayerDoes) {
    const fs::path dir = corpusDir();
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no trace corpus at " << dir;
    std::set<std::string> listed;
    {
        std::ifstream list(fs::path(FLASHSAVER_TRACE_LIST_FILE));
        std::string line;
        while (std::getline(list, line))
            if (!line.empty() && line[0] != '#') listed.insert(line);
    }
    std::vector<fs::path> movies;
    for (const auto& e : fs::directory_iterator(dir)) {
        const fs::path p = e.path();
        if (p.extension() == ".swf" && fs::exists(fs::path(p.string() + ".trace"))) movies.push_back(p);
    }
    std::sort(movies.begin(), movies.end());
    const auto started = std::chrono::steady_clock::now();
    int passing = 0;
    std::vector<std::string> passed;
    for (const fs::path& movie : movies) {
        const std::string name = movie.filename().string();
        Outcome o = runCase(movie, fs::path(movie.string() + ".trace"));
        if (o.pass) {
            ++passing;
            passed.push_back(name);
            std::printf("pass %s\n", name.c_str());
        } else {
            std::printf("not yet supported %s: %s\n", name.c_str(), o.reason.c_str());
            if (listed.count(name)) ADD_FAILURE() << name << " passed before and fails now: " << o.reason;
        }
    }
    for (const std::string& name : listed)
        if (!fs::exists(dir / name)) ADD_FAILURE() << name << " is listed but not in the corpus";
    if (const char* out = std::getenv("FLASHSAVER_TRACE_LIST")) {
        std::ofstream list(out, std::ios::binary);
        list << "# Trace corpus cases that pass (one movie a line); the runner fails when one of them fails.\n";
        for (const std::string& name : passed) list << name << "\n";
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("(%zu listed as passing; %.1f s)\n", listed.size(), seconds);
    std::printf("trace corpus: %d of %zu cases pass\n", passing, movies.size());
}
