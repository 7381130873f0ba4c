// Every input in tests/fuzz/regressions (movies the fuzzer once found faults with, and hand-made
// hostile ones) loads or fails with a message, and plays and renders without a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "MovieExercise.h"

namespace {

namespace fsys = std::filesystem;

std::vector<fsys::path> regressionInputs() {
    std::vector<fsys::path> files;
    for (const auto& entry : fsys::directory_iterator(FLASHSAVER_FUZZ_REGRESSIONS)) {
        if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzRegressions, EveryInputLoadsOrFailsCleanlyAndRenders) {
    const auto files = regressionInputs();
    ASSERT_FALSE(files.empty()) << "no inputs in " << FLASHSAVER_FUZZ_REGRESSIONS;
    int loaded = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        // Named before it runs: a sanitizer stops the whole program at the first fault.
        std::printf("replaying %s\n", path.filename().string().c_str());
        std::fflush(stdout);
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        swffuzz::ExerciseResult r = swffuzz::exerciseMovie(bytes.data(), bytes.size());
        EXPECT_EQ(r.fault, "");
        if (r.loaded) ++loaded;
    }
    std::printf("fuzz regressions: %zu inputs, %d loaded, %zu refused with a message\n", files.size(),
                loaded, files.size() - size_t(loaded));
}

}  // namespace
