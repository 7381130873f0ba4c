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

// A frame number from a movie (1-based) as a frame index (0-based), with a scene's bias: the
// integer rule, then one less. A result below 0 names no frame of the timeline.
inline int32_t frameIndex(double frameNumber, int64_t bias = 0) {
    return clampTo(int64_t(toInt32(frameNumber)) - 1 + bias, INT32_MIN, INT32_MAX);
}

}  // namespace swf
