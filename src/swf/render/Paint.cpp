/*
 * Composites solid colours, gradients and bitmaps source-over into a row of premultiplied pixels,
 * one span at a time. The base fillRun turns a single coverage into a buffer and passes it to
 * fill, while SolidPaint and GradientPaint override it with shortcuts for full coverage.
 * GradientPaint builds its colour table once in the constructor through gradientColors. Its fill
 * maps each pixel centre through inv_ into the gradient square, turns that into a parameter t by
 * shape and spread mode, and looks the colour up in the table. BitmapPaint maps pixel centres to
 * texel coordinates, steps them in 16.16 fixed point, samples nearest or bilinear, and applies any
 * non-identity colour transform to the unpremultiplied texel.
 */
#include "render/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/Pixel.h"

namespace swf {

void Paint::fillRun(uint32_t* row, int y, int x0, int x1, uint8_t cov) const {
    uint8_t buf[256];
    std::memset(buf, cov, sizeof buf);
    // The run is handed to fill in pieces of at most 256 pixels, so fill never reads past buf; for
    // example x0 = 0 and x1 = 600 gives pieces 0–256, 256–512 and 512–600.
    for (int x = x0; x < x1; x += 256) fill(row, y, x, std::min(x1, x + 256), buf);
}

void SolidPaint::fillRun(uint32_t* row, int, int x0, int x1, uint8_t cov) const {
    // An opaque colour at full coverage replaces the pixels outright, with no blending.
    if (cov == 255 && (color_ >> 24) == 255) {
        std::fill(row + x0, row + x1, color_);
        return;
    }
    // The source is scaled by coverage once for the whole run. Each pixel then gets src + dst·(255
    // − srcAlpha)/255, which is what over computes. For example, alpha 255 at coverage 128 gives a
    // source alpha of 128 and inv 127.
    const uint32_t src = cov == 255 ? color_ : scalePixel(color_, cov);
    const uint32_t inv = 255u - (src >> 24);
    for (int x = x0; x < x1; ++x) row[x] = src + scalePixel(row[x], inv);
}

void SolidPaint::fill(uint32_t* row, int, int x0, int x1, const uint8_t* cov) const {
    const uint32_t c = color_;
    const bool opaque = (c >> 24) == 255;
    for (int x = x0; x < x1; ++x) {
        uint32_t k = *cov++;
        // Zero coverage leaves the pixel untouched.
        if (k == 0) continue;
        if (k == 255 && opaque) row[x] = c;
        else row[x] = over(row[x], k == 255 ? c : scalePixel(c, k));
    }
}

namespace {

// These are the sRGB transfer curves, used only when the gradient interpolates in linear RGB.
float toLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float toSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f; }

}  // namespace

void gradientColors(const Gradient& g, const ColorTransform& cx, uint32_t lut[kGradientSteps]) {
    const bool transform = !isIdentity(cx);
    // A gradient without stops fills black.
    if (g.records.empty()) {
        const uint32_t black = premultiply(transform ? applyCxform(cx, RGBA{0, 0, 0, 255}) : RGBA{0, 0, 0, 255});
        for (int i = 0; i < kGradientSteps; ++i) lut[i] = black;
        return;
    }
    // At most the first 16 stops are read.
    const int n = static_cast<int>(std::min<size_t>(g.records.size(), 16));
    const GradRecord* stops = g.records.data();
    const bool linear = g.interpolationMode == InterpolationMode::Linear;
    for (int i = 0; i < kGradientSteps; ++i) {
        // The 4096 table entries spread evenly over ratios 0..255; for example i = 2048 gives pos
        // ≈ 127.53.
        const float pos = i * 255.0f / (kGradientSteps - 1);
        // The stops are read in the order they are written: pos takes the segment that ends at
        // the first stop whose ratio reaches it (from the stop before that one), the first colour
        // before the first stop and the last colour when no stop reaches it. Ratios out of order
        // are so passed over until pos reaches them, and after a run of equal ratios the last of
        // them carries on.
        RGBA c;
        int k = 0;
        while (k < n && stops[k].ratio < pos) ++k;
        if (k == n) {
            c = stops[n - 1].color;
        } else {
            if (k == 0) {
                c = stops[0].color;
            } else {
                const float r0 = stops[k - 1].ratio, r1 = stops[k].ratio;
                // The scan stopped at the first ratio ≥ pos, after passing r0 < pos, so r1 > r0
                // and t lies in (0, 1]. For example r0 = 64, r1 = 192 and pos = 128 give t = 0.5.
                const float t = (pos - r0) / (r1 - r0);
                const RGBA& a = stops[k - 1].color;
                const RGBA& b = stops[k].color;
                if (linear) {
                    auto mix = [&](uint8_t p, uint8_t q) {
                        // Each channel is mixed in linear light and converted back to sRGB; alpha
                        // is mixed directly below.
                        float lp = toLinear(p / 255.0f), lq = toLinear(q / 255.0f);
                        return clamp255(toSrgb(lp + (lq - lp) * t) * 255.0f);
                    };
                    c.r = mix(a.r, b.r);
                    c.g = mix(a.g, b.g);
                    c.b = mix(a.b, b.b);
                } else {
                    c.r = clamp255(a.r + (b.r - a.r) * t);
                    c.g = clamp255(a.g + (b.g - a.g) * t);
                    c.b = clamp255(a.b + (b.b - a.b) * t);
                }
                c.a = clamp255(a.a + (b.a - a.a) * t);
            }
        }
        // The colour transform acts on each colour of the ramp (multiply, add, clamp) before it is
        // premultiplied, as on any other colour.
        lut[i] = premultiply(transform ? applyCxform(cx, c) : c);
    }
}

GradientPaint::GradientPaint(const fill::Gradient& style, const ColorTransform& cx, const Matrix& toGradient)
    : inv_(toGradient), shape_(style.shape), spread_(style.gradient.spreadMode),
      focal_(std::clamp(style.gradient.focalPoint, -0.998f, 0.998f)) {
    gradientColors(style.gradient, cx, lut_);
}

void GradientPaint::fill(uint32_t* row, int y, int x0, int x1, const uint8_t* cov) const {
    const float fy = y + 0.5f;
    // gx and gy are the gradient coordinates of the centre of pixel x0; each step right adds
    // (inv_.a, inv_.b).
    float gx = inv_.a * (x0 + 0.5f) + inv_.c * fy + inv_.tx;
    float gy = inv_.b * (x0 + 0.5f) + inv_.d * fy + inv_.ty;
    const float sx = inv_.a, sy = inv_.b;
    if (shape_ == fill::Gradient::Shape::Linear && spread_ == SpreadMode::Pad) {
        // The table index is linear along the row: step it in 16.16 fixed point.
        const double scale = 256.0 / 32768.0 * (kGradientSteps - 1) / 255.0;
        // g0 is the fractional table index of pixel x0. It maps −16384..16384 to ratios 0..256,
        // moves half a ratio to the texel centre, then scales to 0..4095. For example gx = 0 gives
        // 127.5 × 4095/255 ≈ 2047.5.
        const double g0 = ((gx + 16384.0) * 256.0 / 32768.0 - 0.5) * (kGradientSteps - 1) / 255.0;
        const double gEnd = g0 + double(sx) * scale * (x1 - x0);
        // Outside this range the 16.16 values could overflow, so the float path below is used
        // instead.
        if (std::fabs(g0) < 1e7 && std::fabs(gEnd) < 1e7) {
            // Adding 32768, half a unit in 16.16, makes the later >> 16 round to the nearest
            // index.
            int64_t g = static_cast<int64_t>(g0 * 65536.0 + 32768.0);
            const int64_t dg = static_cast<int64_t>(double(sx) * scale * 65536.0);
            for (int x = x0; x < x1; ++x, g += dg) {
                uint32_t k = *cov++;
                if (k == 0) continue;
                int64_t idx = g >> 16;
                // Clamping the index is the pad spread.
                idx = idx < 0 ? 0 : idx > kGradientSteps - 1 ? kGradientSteps - 1 : idx;
                row[x] = blendCoverage(row[x], lut_[idx], k);
            }
            return;
        }
    }
    for (int x = x0; x < x1; ++x, gx += sx, gy += sy) {
        uint32_t k = *cov++;
        if (k == 0) continue;
        float t;
        if (shape_ == fill::Gradient::Shape::Linear) {
            t = (gx + 16384.0f) * (1.0f / 32768.0f);
        } else if (shape_ == fill::Gradient::Shape::Radial || focal_ == 0) {
            // Radial: t is the distance from the centre over the radius of 16384. A zero focal
            // point reduces to the same case.
            t = std::sqrt(gx * gx + gy * gy) * (1.0f / 16384.0f);
        } else {
            // Focal: t is the distance from the focal point along the ray, over the distance
            // from the focal point to the circle along that ray.
            float px = gx * (1.0f / 16384.0f) - focal_, py = gy * (1.0f / 16384.0f);
            float len = std::sqrt(px * px + py * py);
            if (len < 1e-6f) {
                // At the focal point itself the direction is undefined, and t is 0 there.
                t = 0;
            } else {
                float dx = px / len;
                float b = focal_ * dx;
                // s is the distance from the focal point f = (focal_, 0) along the unit direction
                // d to the unit circle. It solves s² + 2bs + (f² − 1) = 0 with b = f·d, and since
                // f² < 1, the root taken is positive.
                float s = -b + std::sqrt(b * b - (focal_ * focal_ - 1.0f));
                t = len / s;
            }
        }
        switch (spread_) {
        case SpreadMode::Pad:
            t = std::clamp(t, 0.0f, 1.0f);
            break;
        case SpreadMode::Repeat:
            // Repeat keeps the fraction: 1.25 becomes 0.25 and −0.25 becomes 0.75.
            t -= std::floor(t);
            break;
        case SpreadMode::Reflect:
            t = std::fabs(t);
            // Reflect folds every two units: 1.25 becomes 0.75 and −0.3 becomes 0.3.
            t = std::fmod(t, 2.0f);
            if (t > 1.0f) t = 2.0f - t;
            break;
        }
        // The negated test also turns a NaN t into 0, so the index below stays in range.
        if (!(t >= 0.0f)) t = 0.0f;
        // The 256 ratios are texels across the gradient square, each at its texel centre.
        float pos = t * 256.0f - 0.5f;
        pos = pos < 0 ? 0 : pos > 255.0f ? 255.0f : pos;
        // Ratios 0..255 are scaled to table indices 0..4095, rounded; pos 255 gives 4095.
        int idx = static_cast<int>(pos * ((kGradientSteps - 1) / 255.0f) + 0.5f);
        row[x] = blendCoverage(row[x], lut_[idx], k);
    }
}

void GradientPaint::fillRun(uint32_t* row, int y, int x0, int x1, uint8_t cov) const {
    // A vertical linear gradient is one colour along a row.
    if (shape_ == fill::Gradient::Shape::Linear && spread_ == SpreadMode::Pad && inv_.a == 0 && cov == 255) {
        const float gx = inv_.c * (y + 0.5f) + inv_.tx;
        double pos = (gx + 16384.0) * 256.0 / 32768.0 - 0.5;
        pos = pos < 0 ? 0 : pos > 255 ? 255 : pos;
        const uint32_t c = lut_[static_cast<int>(pos * ((kGradientSteps - 1) / 255.0) + 0.5)];
        if ((c >> 24) == 255) {
            std::fill(row + x0, row + x1, c);
            return;
        }
    }
    Paint::fillRun(row, y, x0, x1, cov);
}

BitmapPaint::BitmapPaint(const Bitmap& bitmap, const Matrix& toBitmap, bool repeat, bool smooth,
                         const ColorTransform& cx)
    : bitmap_(bitmap), inv_(toBitmap), repeat_(repeat), smooth_(smooth), identity_(isIdentity(cx)), cx_(cx) {}

inline uint32_t BitmapPaint::texel(int x, int y) const {
    const int w = bitmap_.width, h = bitmap_.height;
    if (repeat_) {
        // Repeat wraps with a modulo corrected for negative values, so x = −1 with w = 4 gives 3.
        // Without repeat, coordinates clamp to the edge texel.
        x %= w;
        if (x < 0) x += w;
        y %= h;
        if (y < 0) y += h;
    } else {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
    }
    return bitmap_.pixels[size_t(y) * w + x];
}

uint32_t BitmapPaint::sample(float u, float v) const {
    if (!smooth_) {
        float fu = std::floor(u), fv = std::floor(v);
        // Coordinates too large to convert to int yield a transparent pixel.
        if (!(std::fabs(fu) < 1e8f && std::fabs(fv) < 1e8f)) return 0;
        return texel(static_cast<int>(fu), static_cast<int>(fv));
    }
    // Shifting by half a texel puts texel centres on integers, so fu and fv select the top-left of
    // the four texels and wu and wv weigh them in 1/256 steps.
    u -= 0.5f;
    v -= 0.5f;
    float fu = std::floor(u), fv = std::floor(v);
    if (!(std::fabs(fu) < 1e8f && std::fabs(fv) < 1e8f)) return 0;
    int iu = static_cast<int>(fu), iv = static_cast<int>(fv);
    uint32_t wu = static_cast<uint32_t>((u - fu) * 256.0f), wv = static_cast<uint32_t>((v - fv) * 256.0f);
    uint32_t p00 = texel(iu, iv), p10 = texel(iu + 1, iv), p01 = texel(iu, iv + 1), p11 = texel(iu + 1, iv + 1);
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        uint32_t a = (p00 >> s) & 0xff, b = (p10 >> s) & 0xff, c = (p01 >> s) & 0xff, d = (p11 >> s) & 0xff;
        uint32_t top = a * (256 - wu) + b * wu, bot = c * (256 - wu) + d * wu;
        // With weights summing to 256 in each direction, the 16 fraction bits are rounded away.
        // For example wu = 128 and wv = 0 give (a + b)/2, rounded.
        uint32_t val = (top * (256 - wv) + bot * wv + 32768) >> 16;
        out |= std::min<uint32_t>(val, 255) << s;
    }
    return out;
}

namespace {

// a + (b - a) * w / 256 on each channel, w in 0..256.
inline uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    // Two channels are handled per multiply in 16-bit lanes. The weights sum to 256, so no lane
    // overflows; the ag lanes already sit one byte up, so masking alone drops their fraction.
    uint32_t rb = (((a & 0x00ff00ffu) * iw + (b & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
    uint32_t ag = (((a >> 8) & 0x00ff00ffu) * iw + ((b >> 8) & 0x00ff00ffu) * w) & 0xff00ff00u;
    return rb | ag;
}

inline int clampIndex(int64_t i, int n) { return static_cast<int>(i < 0 ? 0 : i >= n ? n - 1 : i); }

}  // namespace

void BitmapPaint::fill(uint32_t* row, int y, int x0, int x1, const uint8_t* cov) const {
    const int w = bitmap_.width, h = bitmap_.height;
    // An empty bitmap draws nothing, which also keeps texel lookups from dividing or indexing by
    // zero.
    if (w <= 0 || h <= 0) return;
    const float fy = y + 0.5f;
    double u = inv_.a * (x0 + 0.5) + inv_.c * fy + inv_.tx;
    double v = inv_.b * (x0 + 0.5) + inv_.d * fy + inv_.ty;
    if (smooth_) {
        // The same half-texel shift as in sample, so the integer part picks the top-left texel of
        // the bilinear quad.
        u -= 0.5;
        v -= 0.5;
    }
    const double span = double(x1 - x0);
    const double uEnd = u + inv_.a * span, vEnd = v + inv_.b * span;
    const double lim = 1e9;
    if (!(std::fabs(u) < lim && std::fabs(v) < lim && std::fabs(uEnd) < lim && std::fabs(vEnd) < lim)) {
        // Coordinates beyond fixed point: sample each pixel the slow way.
        float fu = static_cast<float>(u + (smooth_ ? 0.5 : 0)), fv = static_cast<float>(v + (smooth_ ? 0.5 : 0));
        for (int x = x0; x < x1; ++x, fu += inv_.a, fv += inv_.b) {
            uint32_t k = *cov++;
            if (k == 0) continue;
            uint32_t p = sample(fu, fv);
            if (!identity_) p = premultiply(applyCxform(cx_, unpremultiply(p)));
            row[x] = blendCoverage(row[x], p, k);
        }
        return;
    }
    // 16.16 fixed point along the row.
    int64_t fu = static_cast<int64_t>(std::floor(u * 65536.0)), fv = static_cast<int64_t>(std::floor(v * 65536.0));
    int64_t du = static_cast<int64_t>(std::llround(inv_.a * 65536.0)), dv = static_cast<int64_t>(std::llround(inv_.b * 65536.0));
    // Repeating: keep the coordinates inside one tile, stepping by less than a tile.
    const int64_t tileW = int64_t(w) << 16, tileH = int64_t(h) << 16;
    if (repeat_) {
        // Start and step are both reduced into [0, tile), so after each step fu < 2·tile and one
        // subtraction wraps it. For example w = 4 gives tileW = 262144, and fu = −65536 becomes
        // 196608, which is texel 3.
        fu = (fu % tileW + tileW) % tileW;
        fv = (fv % tileH + tileH) % tileH;
        du = (du % tileW + tileW) % tileW;
        dv = (dv % tileH + tileH) % tileH;
    }
    const uint32_t* px = bitmap_.pixels.data();
    for (int x = x0; x < x1; ++x) {
        const uint32_t k = *cov++;
        const int64_t iu = fu >> 16, iv = fv >> 16;
        // The positions before stepping are kept for the bilinear weights.
        const int64_t su = fu, sv = fv;
        fu += du;
        fv += dv;
        if (repeat_) {
            if (fu >= tileW) fu -= tileW;
            if (fv >= tileH) fv -= tileH;
        }
        if (k == 0) continue;
        uint32_t p;
        if (!smooth_) {
            // With repeat, the coordinates are already inside the tile, so no clamping is needed.
            const int tx = repeat_ ? static_cast<int>(iu) : clampIndex(iu, w);
            const int ty = repeat_ ? static_cast<int>(iv) : clampIndex(iv, h);
            p = px[size_t(ty) * w + tx];
        } else {
            int tx0, tx1, ty0, ty1;
            if (repeat_) {
                tx0 = static_cast<int>(iu);
                ty0 = static_cast<int>(iv);
                // The right and bottom neighbours wrap to texel 0 at the tile edge.
                tx1 = tx0 + 1 == w ? 0 : tx0 + 1;
                ty1 = ty0 + 1 == h ? 0 : ty0 + 1;
            } else {
                tx0 = clampIndex(iu, w);
                tx1 = clampIndex(iu + 1, w);
                ty0 = clampIndex(iv, h);
                ty1 = clampIndex(iv + 1, h);
            }
            // Bits 8..15 of the 16-bit fraction give the weight in 1/256 steps; a fraction of
            // 0x8000 gives 128.
            const uint32_t wu = static_cast<uint32_t>((su >> 8) & 0xff), wv = static_cast<uint32_t>((sv >> 8) & 0xff);
            const uint32_t* r0 = px + size_t(ty0) * w;
            const uint32_t* r1 = px + size_t(ty1) * w;
            p = lerpPixel(lerpPixel(r0[tx0], r0[tx1], wu), lerpPixel(r1[tx0], r1[tx1], wu), wv);
        }
        // The transform acts on the straight colour, which is premultiplied again afterwards, for
        // each pixel.
        if (!identity_) p = premultiply(applyCxform(cx_, unpremultiply(p)));
        row[x] = blendCoverage(row[x], p, k);
    }
}

}  // namespace swf
