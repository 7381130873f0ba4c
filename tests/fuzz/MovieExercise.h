// What the fuzzer and the regression test do with one input: load it and, when it loads, play a
// few frames and render them at two sizes and scale modes. Problems the sanitizers can't see
// (a failed load without a message, pixels written outside the surface, colours brighter than
// their alpha) are returned as text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace swffuzz {

struct ExerciseResult {
    bool loaded = false;
    std::string loadError;  // the engine's message when the movie did not load
    std::string fault;      // empty when the engine behaved
};

ExerciseResult exerciseMovie(const uint8_t* data, size_t size);

}  // namespace swffuzz
