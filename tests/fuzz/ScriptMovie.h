// The script fuzzer's input made into a movie: the first byte picks the movie's version, the
// rest are action records (a DoAction body). The body runs in several places of a small movie:
// the root's first and second frames, a clip's own first frame and its enterFrame handler (SWF 6
// and later), beside a plain clip and a shape for it to reach by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace swffuzz {

std::vector<uint8_t> scriptMovie(const uint8_t* data, size_t size);

}  // namespace swffuzz
