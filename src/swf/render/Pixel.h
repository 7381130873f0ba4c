// Premultiplied 0xAARRGGBB pixel arithmetic.
#pragma once
#include <cstdint>

#include "format/Records.h"

namespace swf {

// Each channel times k/255, rounded.
inline uint32_t scalePixel(uint32_t p, uint32_t k) {
    // Red and blue go through one multiply in separate 16-bit lanes. Adding 0x80 and then (x + (x
    // >> 8)) >> 8 divides by 255 with rounding: 255·255 + 128 = 65153, plus 254 gives 65407, and
    // >> 8 gives 255.
    uint32_t rb = (p & 0x00ff00ffu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((p >> 8) & 0x00ff00ffu) * k + 0x00800080u;
    // Alpha and green lanes already end one byte up, so the mask replaces the final shift.
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// Source over, with the source already premultiplied and scaled by its coverage.
inline uint32_t over(uint32_t dst, uint32_t src) {
    uint32_t inv = 255u - (src >> 24);
    return src + scalePixel(dst, inv);
}

inline uint32_t blendCoverage(uint32_t dst, uint32_t src, uint32_t cov) {
    // An opaque source at full coverage replaces the destination.
    if (cov == 255) return (src >> 24) == 255 ? src : over(dst, src);
    return over(dst, scalePixel(src, cov));
}

inline uint8_t clamp255(float v) {
    return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v + 0.5f);
}

inline RGBA applyCxform(const ColorTransform& c, RGBA in) {
    RGBA o;
    o.r = clamp255(in.r * c.mult[0] + c.add[0]);
    o.g = clamp255(in.g * c.mult[1] + c.add[1]);
    o.b = clamp255(in.b * c.mult[2] + c.add[2]);
    o.a = clamp255(in.a * c.mult[3] + c.add[3]);
    return o;
}

inline bool isIdentity(const ColorTransform& c) {
    return c.mult[0] == 1 && c.mult[1] == 1 && c.mult[2] == 1 && c.mult[3] == 1 && c.add[0] == 0 &&
           c.add[1] == 0 && c.add[2] == 0 && c.add[3] == 0;
}

// Outer then inner: the result applies inner first, then outer.
inline ColorTransform concat(const ColorTransform& outer, const ColorTransform& inner) {
    ColorTransform r;
    for (int i = 0; i < 4; ++i) {
        r.mult[i] = outer.mult[i] * inner.mult[i];
        // The inner add is scaled by the outer multiplier before the outer add, matching the
        // inner-then-outer order.
        r.add[i] = outer.mult[i] * inner.add[i] + outer.add[i];
    }
    return r;
}

inline uint32_t premultiply(RGBA c) {
    uint32_t a = c.a;
    // Adding 127 before dividing by 255 rounds; for example r = 255 and a = 128 give 128.
    uint32_t r = (c.r * a + 127) / 255, g = (c.g * a + 127) / 255, b = (c.b * a + 127) / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

inline RGBA unpremultiply(uint32_t p) {
    RGBA c;
    c.a = p >> 24;
    // A fully transparent pixel unpremultiplies to transparent black instead of dividing by zero.
    if (c.a == 0) {
        c.r = c.g = c.b = 0;
        return c;
    }
    // Division truncates, so a round trip through premultiply can lower a channel slightly.
    c.r = static_cast<uint8_t>(((p >> 16) & 0xff) * 255u / c.a);
    c.g = static_cast<uint8_t>(((p >> 8) & 0xff) * 255u / c.a);
    c.b = static_cast<uint8_t>((p & 0xff) * 255u / c.a);
    return c;
}

}  // namespace swf
