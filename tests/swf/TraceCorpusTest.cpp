// Runs the script cases of the corpus: trace/ (each movie runs its first frame and ten more) and
// avm1/ (each case runs the frames its test.toml gives). The lines the scripts trace must equal
// the vendor player's. Cases listed in trace-corpus-passing.txt and avm1-corpus-passing.txt must
// pass; the others are reported with what differs, or with what the engine lacks for them
// (avm1-corpus-elsewhere.txt). A quarter of the avm1 cases is kept aside: counted, not shown.
// FLASHSAVER_TRACE_LIST=FILE and FLASHSAVER_AVM1_LIST=FILE write the passing cases of this run
// to FILE (to update a list).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FontFiles.h"
#include "swf/Player.h"
#include "../../tools/swfrender/MovieFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTraceFrames = 11;           // a trace/ case: the first frame and ten more
constexpr int kMaxCaseFrames = 600;        // an avm1/ case asking for more runs this many
constexpr size_t kMaxTraceLines = 200000;  // a runaway case stops being recorded here

fs::path corpusDir(const char* part) {
    if (const char* env = std::getenv("FLASHSAVER_CORPUS_DIR")) return fs::path(env) / part;
    return fs::path(FLASHSAVER_CORPUS_DIR) / part;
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

// crEndsLines: the log the expected output came from ends a line at every carriage return too
// (the avm1 suite's player writes a traced "a\rb" as two lines; the trace suite's keeps the
// carriage return inside the line).
Outcome runCase(const fs::path& movie, const fs::path& traceFile, int frames, bool crEndsLines) {
    Outcome o;
    std::ifstream in(movie, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> got;
    swf::ScriptOptions options;
    options.trace = [&got, crEndsLines](std::string line) {
        if (crEndsLines) std::replace(line.begin(), line.end(), '\r', '\n');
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
    // The screen of the machine the expected output was made on.
    options.screenWidth = 1536;
    options.screenHeight = 864;
    // Device text measures with the Liberation fonts (Arial's and Times New Roman's metrics), as
    // the saver's does with the system's fonts.
    static const auto fonts = std::make_shared<swftools::FontFiles>();
    swf::LoadResult loaded = swf::Player::load(bytes.data(), bytes.size(), options, fonts);
    if (!loaded.player) {
        o.reason = "movie not loaded: " + loaded.error;
        return o;
    }
    for (int f = 1; f < frames && !quit; ++f) loaded.player->advance();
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

// A case of a corpus: its name (as the passing list names it), its movie, the expected trace and
// the frames it runs. needs: what the engine lacks for it (input, video...), empty when nothing;
// aside: one of the cases kept aside while rules are fixed (counted, their faults not shown).
struct Case {
    std::string name;
    fs::path movie, expected;
    int frames = kTraceFrames;
    bool crEndsLines = false;
    std::string needs;
    bool aside = false;
};

std::set<std::string> readList(const char* file) {
    std::set<std::string> listed;
    std::ifstream list{fs::path(file)};
    std::string line;
    while (std::getline(list, line))
        if (!line.empty() && line[0] != '#') listed.insert(line);
    return listed;
}

// Runs every case; a listed case that fails, or a listed name with no case, fails the test.
// Prints "<label>: N of M cases pass", with the cases kept aside counted apart when there are any.
// FLASHSAVER_SHOW_ASIDE=1 shows what the kept-aside cases get wrong too.
void runCorpus(const char* label, const std::vector<Case>& cases, const char* listFile, const char* listEnv) {
    const std::set<std::string> listed = readList(listFile);
    const bool showAside = std::getenv("FLASHSAVER_SHOW_ASIDE") != nullptr;
    const auto started = std::chrono::steady_clock::now();
    int passing = 0, aside = 0, asidePassing = 0;
    std::map<std::string, std::pair<int, int>> byNeed;  // what is missing -> cases, of them passing
    std::vector<std::string> passed;
    std::set<std::string> names;
    for (const Case& c : cases) {
        names.insert(c.name);
        Outcome o = runCase(c.movie, c.expected, c.frames, c.crEndsLines);
        aside += c.aside;
        if (!c.needs.empty()) ++byNeed[c.needs].first;
        if (o.pass) {
            ++passing;
            asidePassing += c.aside;
            if (!c.needs.empty()) ++byNeed[c.needs].second;
            passed.push_back(c.name);
            std::printf("pass %s\n", c.name.c_str());
        } else {
            const std::string needs = c.needs.empty() ? "" : " (needs " + c.needs + ")";
            if (c.aside && !showAside) std::printf("not yet supported %s%s (kept aside)\n", c.name.c_str(), needs.c_str());
            else std::printf("not yet supported %s%s: %s\n", c.name.c_str(), needs.c_str(), o.reason.c_str());
            if (listed.count(c.name)) ADD_FAILURE() << c.name << " passed before and fails now: " << o.reason;
        }
    }
    for (const auto& [needs, counts] : byNeed)
        std::printf("(needing %s: %d cases, %d of them pass)\n", needs.c_str(), counts.first, counts.second);
    for (const std::string& name : listed)
        if (!names.count(name)) ADD_FAILURE() << name << " is listed but not in the corpus";
    if (const char* out = std::getenv(listEnv)) {
        std::ofstream list(out, std::ios::binary);
        list << "# " << label << " cases that pass (one a line); the runner fails when one of them fails.\n";
        for (const std::string& name : passed) list << name << "\n";
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("(%zu listed as passing; %.1f s)\n", listed.size(), seconds);
    if (aside > 0)
        std::printf("%s: %d of %zu cases pass (of the %d kept aside while fixing: %d)\n", label, passing, cases.size(),
                    aside, asidePassing);
    else
        std::printf("%s: %d of %zu cases pass\n", label, passing, cases.size());
}

// The frames an avm1/ case runs (num_frames, or num_ticks: the corpus runs a frame a tick), and
// whether the vendor's own player is known to fail it (known_failure).
struct CaseOptions {
    int frames = 1;
    bool knownFailure = false;
};

CaseOptions readCaseOptions(const fs::path& toml) {
    CaseOptions o;
    std::ifstream in(toml);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line.empty() || line[0] == '#' || line[0] == '[') continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        auto trim = [](std::string& t) {
            while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
            while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(t.begin());
        };
        trim(key);
        trim(value);
        if (key == "num_frames" || key == "num_ticks") {
            const long n = std::strtol(value.c_str(), nullptr, 10);
            o.frames = static_cast<int>(std::clamp<long>(n, 1, kMaxCaseFrames));
        } else if (key == "known_failure") {
            o.knownFailure = value == "true";
        }
    }
    return o;
}

}  // namespace

TEST(TraceCorpus, CasesTraceAsThePlayerDoes) {
    const fs::path dir = corpusDir("trace");
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no trace corpus at " << dir;
    std::vector<Case> cases;
    for (const auto& e : fs::directory_iterator(dir)) {
        const fs::path p = e.path();
        const fs::path trace(p.string() + ".trace");
        if (p.extension() == ".swf" && fs::exists(trace)) cases.push_back({p.filename().string(), p, trace});
    }
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    runCorpus("trace corpus", cases, FLASHSAVER_TRACE_LIST_FILE, "FLASHSAVER_TRACE_LIST");
}

// avm1/<case>/test.swf traces output.txt. Cases the vendor's own player fails are left out of
// the count (their expected output is not the player's).
TEST(TraceCorpus, Avm1CasesTraceAsThePlayerDoes) {
    const fs::path dir = corpusDir("avm1");
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no avm1 corpus at " << dir;
    std::vector<Case> cases;
    int knownFailures = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const fs::path folder = e.path();
        if (!fs::exists(folder / "test.swf") || !fs::exists(folder / "output.txt")) continue;
        const CaseOptions options = readCaseOptions(folder / "test.toml");
        if (options.knownFailure) {
            ++knownFailures;
            continue;
        }
        cases.push_back({folder.filename().string(), folder / "test.swf", folder / "output.txt", options.frames, true});
    }
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    // What the engine lacks for a case: "<case> <needs>" a line.
    std::map<std::string, std::string> needs;
    {
        std::ifstream in{fs::path(FLASHSAVER_AVM1_ELSEWHERE_FILE)};
        std::string name, what;
        while (in >> name) {
            if (name[0] == '#') {
                std::getline(in, what);
                continue;
            }
            in >> what;
            needs[name] = what;
        }
    }
    // Every fourth case (by name) is kept aside: the rules are fixed from the others, and the
    // count of these shows how well they hold on cases nobody looked at.
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].aside = i % 4 == 3;
        if (auto it = needs.find(cases[i].name); it != needs.end()) cases[i].needs = it->second;
    }
    std::printf("(%d cases the vendor's player fails are left out)\n", knownFailures);
    runCorpus("avm1 corpus", cases, FLASHSAVER_AVM1_LIST_FILE, "FLASHSAVER_AVM1_LIST");
}
