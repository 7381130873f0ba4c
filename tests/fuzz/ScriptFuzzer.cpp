// libFuzzer entry point for the script machine: one input is one action body (with a version
// byte in front), run in a small movie (ScriptMovie.h) as the movie fuzzer runs a movie.
#include <cstdio>
#include <cstdlib>

#include "MovieExercise.h"
#include "ScriptMovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> movie = swffuzz::scriptMovie(data, size);
    swffuzz::ExerciseResult r = swffuzz::exerciseMovie(movie.data(), movie.size());
    if (!r.fault.empty()) {
        std::fprintf(stderr, "engine fault: %s\n", r.fault.c_str());
        std::abort();
    }
    return 0;
}
