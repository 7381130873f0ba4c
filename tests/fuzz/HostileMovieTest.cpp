// The hostile movies of tests/fuzz/regressions, played as the saver plays them: the engine's own
// budgets and caps, each frame drawn at 640x480, in a child process held to a time limit and a
// memory limit. Each must end as tests/fuzz/regressions/outcomes.txt says: refused (it does not
// load), scripts-stop (a budget or cap stops its scripts, the movie plays on) or goes-on (its
// scripts keep running). Before the engine charged every piece of work to a budget, these movies
// ran for minutes to hours inside one frame, or took gigabytes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "swf/Player.h"

namespace {

// The limits of one movie's run. The sanitized engine runs several times slower and keeps
// shadow memory and freed blocks beside the engine's own, so it gets more of both.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned kSecondsPerMovie = 180;
constexpr long kMaxPeakMegabytes = 4096;
#else
constexpr unsigned kSecondsPerMovie = 60;
constexpr long kMaxPeakMegabytes = 2048;
#endif
constexpr int kFrames = 10;

struct Expected {
    std::string file;
    std::string outcome;
};

std::vector<Expected> expectedOutcomes() {
    std::vector<Expected> rows;
    std::ifstream in(std::string(FLASHSAVER_FUZZ_REGRESSIONS) + "/outcomes.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Expected e;
        fields >> e.file >> e.outcome;
        if (!e.file.empty()) rows.push_back(e);
    }
    return rows;
}

// Plays the movie in this (child) process and says how it ended, as one line.
std::string playAsTheSaver(const std::vector<uint8_t>& bytes) {
    swf::ScriptOptions scripts;
    scripts.trace = [](const std::string&) {};
    scripts.getURL = [](const std::string&, const std::string&) {};
    // Every file a script loads is the movie itself (a movie that loads itself into levels).
    scripts.load = [&bytes](const std::string&) {
        swf::LoadedFile file;
        file.status = swf::LoadedFile::Loaded;
        file.data.assign(bytes.begin(), bytes.end());
        return file;
    };
    swf::LoadResult load = swf::Player::load(bytes.data(), bytes.size(), scripts);
    if (!load.player) return "refused";
    swf::Player& player = *load.player;
    std::vector<uint32_t> pixels(640 * 480);
    swf::Surface surface{pixels.data(), 640, 480, 640 * 4};
    std::vector<int16_t> sound(2 * 4096);
    for (int i = 0; i < kFrames; ++i) {
        if (i > 0) player.advance();
        player.render(surface, swf::RenderOptions{});
        player.mixAudio(sound.data(), 4096);
    }
    return player.scriptsStoppedReason().empty() ? "goes-on" : "scripts-stop";
}

struct ChildRun {
    std::string outcome;  // what the child said; empty when it said nothing
    std::string ended;    // how it ended when not by itself (a signal, the time limit)
    long peakMegabytes = 0;
};

ChildRun runInChild(const std::vector<uint8_t>& bytes) {
    ChildRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        run.ended = "no pipe";
        return run;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        alarm(kSecondsPerMovie);
        std::string said = playAsTheSaver(bytes) + "\n";
        if (write(pipeEnds[1], said.data(), said.size()) < 0) _exit(3);
        _exit(0);
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        run.ended = "no child";
        return run;
    }
    char buf[256];
    ssize_t n;
    while ((n = read(pipeEnds[0], buf, sizeof buf)) > 0) run.outcome.append(buf, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    run.peakMegabytes = usage.ru_maxrss / 1024;
    if (!run.outcome.empty() && run.outcome.back() == '\n') run.outcome.pop_back();
    if (WIFSIGNALED(status)) {
        run.ended = WTERMSIG(status) == SIGALRM
                        ? "still running after " + std::to_string(kSecondsPerMovie) + " s"
                        : std::string("killed by signal ") + strsignal(WTERMSIG(status));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        run.ended = "exit code " + std::to_string(WEXITSTATUS(status));
    }
    return run;
}

TEST(HostileMovies, EachPlaysWithinTimeAndMemoryAndEndsAsExpected) {
    const std::vector<Expected> rows = expectedOutcomes();
    ASSERT_FALSE(rows.empty()) << "no rows in " << FLASHSAVER_FUZZ_REGRESSIONS << "/outcomes.txt";
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.file);
        std::ifstream in(std::string(FLASHSAVER_FUZZ_REGRESSIONS) + "/" + row.file, std::ios::binary);
        ASSERT_TRUE(in.good()) << "outcomes.txt names a file that is not there";
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto began = std::chrono::steady_clock::now();
        const ChildRun run = runInChild(bytes);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::printf("hostile movie %s: %s, %.1f s, peak %ld MB\n", row.file.c_str(),
                    run.ended.empty() ? run.outcome.c_str() : run.ended.c_str(), seconds, run.peakMegabytes);
        std::fflush(stdout);
        EXPECT_EQ(run.ended, "");
        EXPECT_EQ(run.outcome, row.outcome);
        EXPECT_LE(run.peakMegabytes, kMaxPeakMegabytes);
    }
}

}  // namespace
