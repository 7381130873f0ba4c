/*
 * Blends a row of premultiplied 0xAARRGGBB source pixels onto a destination row by a blend mode.
 * blendRow first maps the mode through drawnBlendMode. Normal and layer get a plain source-over.
 * Other modes go pixel by pixel to blendPixel: the separable modes run through separable with a
 * per-channel formula, and add, subtract, invert, alpha and erase use their own arithmetic. pack
 * clamps every result so that no colour exceeds its alpha.
 */
#include "render/Blend.h"

#include <algorithm>

#include "format/Records.h"
#include "render/Pixel.h"

namespace swf {

namespace {

// a * b / 255, rounded, without a division. Example: mul(255, 255) gives t = 65153, then (65153 +
// 254) >> 8 = 255.
inline int mul(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline int channel(uint32_t p, int shift) { return int((p >> shift) & 0xff); }

inline uint32_t pack(int a, int r, int g, int b) {
    a = std::clamp(a, 0, 255);
    // Clamping colour to [0, a] keeps the pixel validly premultiplied. Negative results, such as
    // those from subtract, become 0.
    r = std::clamp(r, 0, a);
    g = std::clamp(g, 0, a);
    b = std::clamp(b, 0, a);
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// The separable modes: f(s, d, sa, da) is the blended part where both are there, and the rest
// is each colour where the other is not; all in 255ths of 255ths, rounded once.
inline int div255(int v) { return v >= 0 ? (v + 127) / 255 : -((-v + 127) / 255); }

template <class F>
inline uint32_t separable(uint32_t d, uint32_t s, F f) {
    const int sa = channel(s, 24), da = channel(d, 24);
    // Union coverage: sa + da - sa * da / 255.
    const int a = sa + da - mul(sa, da);
    int c[3];
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        const int sc = channel(s, shift), dc = channel(d, shift);
        // f and both leftover terms are in 255ths of 255ths, so a single div255 rounds them
        // together. Example, multiply on opaque pixels with sc = 128 and dc = 255: f = 32640, the
        // leftovers are 0, and (32640 + 127) / 255 = 128.
        c[k] = div255(f(sc, dc, sa, da) + sc * (255 - da) + dc * (255 - sa));
    }
    return pack(a, c[0], c[1], c[2]);
}

inline int hardlight(int s, int d, int sa, int da) {
    // Doubled multiply while the source is at most half its alpha; past that, the screen-like
    // form.
    return 2 * s <= sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
}

uint32_t blendPixel(uint32_t d, uint32_t s, uint8_t mode) {
    switch (mode) {
    case kBlendMultiply:
        return separable(d, s, [](int s, int d, int, int) { return s * d; });
    case kBlendScreen:
        return separable(d, s, [](int s, int d, int sa, int da) { return s * da + d * sa - s * d; });
    case kBlendLighten:
        return separable(d, s, [](int s, int d, int sa, int da) { return std::max(s * da, d * sa); });
    case kBlendDarken:
        return separable(d, s, [](int s, int d, int sa, int da) { return std::min(s * da, d * sa); });
    case kBlendDifference:
        return separable(d, s, [](int s, int d, int sa, int da) {
            return s * da + d * sa - 2 * std::min(s * da, d * sa);
        });
    case kBlendOverlay:
        // Overlay is hardlight with source and destination swapped.
        return separable(d, s, [](int s, int d, int sa, int da) { return hardlight(d, s, da, sa); });
    case kBlendHardlight:
        return separable(d, s, hardlight);
    case kBlendAdd: {
        // Channels add; pack then caps each colour at the summed alpha, which is itself capped at
        // 255.
        const int a = std::min(255, channel(s, 24) + channel(d, 24));
        return pack(a, channel(s, 16) + channel(d, 16), channel(s, 8) + channel(d, 8), channel(s, 0) + channel(d, 0));
    }
    case kBlendSubtract: {
        const int sa = channel(s, 24), da = channel(d, 24);
        const int a = sa + da - mul(sa, da);
        return pack(a, channel(d, 16) - channel(s, 16), channel(d, 8) - channel(s, 8), channel(d, 0) - channel(s, 0));
    }
    case kBlendInvert: {
        const int sa = channel(s, 24), da = channel(d, 24);
        // Where the source covers, the destination colour is inverted against its own alpha;
        // elsewhere it stays. Alpha keeps da.
        auto inv = [&](int shift) { return mul(da - channel(d, shift), sa) + mul(channel(d, shift), 255 - sa); };
        return pack(da, inv(16), inv(8), inv(0));
    }
    case kBlendAlpha:
        return scalePixel(d, s >> 24);
    case kBlendErase:
        return scalePixel(d, 255 - (s >> 24));
    default:
        return over(d, s);
    }
}

}  // namespace

uint8_t drawnBlendMode(uint8_t mode) {
    // Unknown numbers, and those below kBlendLayer, fall to kBlendNormal.
    if (mode == kBlendLayer || (mode > kBlendLayer && mode <= kBlendLast)) return mode;
    return kBlendNormal;
}

void blendRow(uint32_t* dst, const uint32_t* src, int n, uint8_t mode, const uint8_t* mask) {
    mode = drawnBlendMode(mode);
    // An opaque source replaces the destination, and a zero source leaves it as it is.
    if (mode <= kBlendLayer) {
        for (int i = 0; i < n; ++i) {
            uint32_t s = mask ? scalePixel(src[i], mask[i]) : src[i];
            if (s >> 24 == 255) dst[i] = s;
            else if (s) dst[i] = over(dst[i], s);
        }
        return;
    }
    // Where the source left nothing the pixel below stays, under every mode (alpha included).
    for (int i = 0; i < n; ++i) {
        uint32_t s = mask ? scalePixel(src[i], mask[i]) : src[i];
        if (!s) continue;
        dst[i] = blendPixel(dst[i], s, mode);
    }
}

}  // namespace swf
