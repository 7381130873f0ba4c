// libFuzzer entry point: one input is one movie. A fault the sanitizers don't catch themselves
// aborts, so that libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

#include "MovieExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swffuzz::ExerciseResult r = swffuzz::exerciseMovie(data, size);
    if (!r.fault.empty()) {
        std::fprintf(stderr, "engine fault: %s\n", r.fault.c_str());
        std::abort();
    }
    return 0;
}
