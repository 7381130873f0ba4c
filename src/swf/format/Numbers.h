// The one rule for turning a number from a movie (a pushed value, a computed frame or depth) into
// an integer, defined for every double: NaN and the infinities become 0; anything else is
// truncated towards zero and wrapped to 32 bits. Callers that mean a frame or a depth then clamp
// the result to the range they can use.
#pragma once
#include <cmath>
#include <cstdint>

namespace swf {

inline int32_t toInt32(double d) {
    if (!std::isfinite(d)) return 0;
    double wrapped = std::fmod(std::trunc(d), 4294967296.0);  // exact: |result| < 2^32
    if (wrapped < 0) wrapped += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(wrapped));
}

inline uint32_t toUint32(double d) { return static_cast<uint32_t>(toInt32(d)); }

// A value clamped into [lo, hi], computed without overflow.
inline int32_t clampTo(int64_t v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

}  // namespace swf
