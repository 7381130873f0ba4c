#include "render/FilterDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Limits.h"
#include "render/Pixel.h"

namespace swf {

namespace {

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

bool stopped(const Interrupt* stop) { return stop && stop->requested(); }

// A blur's box in device pixels: blur pixels wide, one less when even, so that it is centred.
int blurWidth(float blur, float scale) {
    const float v = std::min(finiteOr(blur, 0), kMaxFilterBlur) * scale;
    const int w = static_cast<int>(v);
    return w >= 2 ? ((w & 1) ? w : w - 1) : 0;
}

int passesOf(const filter::BlurBox& f) { return std::clamp(f.passes, 0, 15); }

// The offset a shadow or bevel is drawn at, in whole device pixels.
void offsetOf(const filter::Offset& f, float scale, int& dx, int& dy) {
    const float d = std::clamp(finiteOr(f.distance, 0), -4096.0f, 4096.0f) * scale;
    const float a = finiteOr(f.angle, 0);
    dx = static_cast<int>(std::lround(std::cos(a) * d));
    dy = static_cast<int>(std::lround(std::sin(a) * d));
}

// The part of a filter its kind shares with others (its blur, its offset); null when the kind has
// no such part.
template <class Part>
const Part* partOf(const Filter& f) {
    return std::visit([](const auto& kind) -> const Part* {
        if constexpr (std::is_base_of_v<Part, std::decay_t<decltype(kind)>>) return &kind;
        else return nullptr;
    }, f);
}

uint8_t* bytes(std::vector<uint32_t>& v, size_t n) {
    if (v.size() * 4 < n) v.resize((n + 3) / 4);
    return reinterpret_cast<uint8_t*>(v.data());
}

// One direction of a box blur over `count` lines of n pixels: in and out step `step` bytes a
// pixel and `lineStep` bytes a line.
void blurLines(uint8_t* data, int n, int count, ptrdiff_t step, ptrdiff_t lineStep, int channels, int width,
               uint8_t outside, uint8_t* line, const Interrupt* stop) {
    // The box over [i - back, i + r].
    const int back = width / 2, r = width - 1 - back;
    const uint64_t d = uint64_t(width);
    const uint64_t inv = ((uint64_t(1) << 32) + d / 2) / d;
    for (int l = 0; l < count && !stopped(stop); ++l) {
        uint8_t* p = data + l * lineStep;
        for (int i = 0; i < n; ++i) std::memcpy(line + size_t(i) * channels, p + i * step, size_t(channels));
        for (int c = 0; c < channels; ++c) {
            uint32_t sum = uint32_t(outside) * uint32_t(back + 1);
            for (int i = 0; i < r; ++i) sum += i < n ? line[size_t(i) * channels + c] : outside;
            for (int i = 0; i < n; ++i) {
                const int add = i + r, sub = i - back - 1;
                sum += add < n ? line[size_t(add) * channels + c] : outside;
                sum -= sub >= 0 ? line[size_t(sub) * channels + c] : outside;
                p[i * step + c] = static_cast<uint8_t>((sum * inv + (uint64_t(1) << 31)) >> 32);
            }
        }
    }
}

// The vertical direction of a box blur, row by row (a running sum for every column), so that it
// reads memory in order; work holds the sums and a copy of the image.
void blurColumns(uint8_t* data, int w, int h, ptrdiff_t strideBytes, int channels, int width, uint8_t outside,
                 std::vector<uint32_t>& work, const Interrupt* stop) {
    const size_t n = size_t(w) * channels;
    const size_t words = n + (n * size_t(h) + 3) / 4;
    if (work.size() < words) work.resize(words);
    uint32_t* sums = work.data();
    uint8_t* copy = reinterpret_cast<uint8_t*>(work.data() + n);
    for (int y = 0; y < h; ++y) std::memcpy(copy + size_t(y) * n, data + y * strideBytes, n);
    const int back = width / 2, r = width - 1 - back;
    const uint64_t d = uint64_t(width);
    const uint64_t inv = ((uint64_t(1) << 32) + d / 2) / d;
    for (size_t i = 0; i < n; ++i) sums[i] = uint32_t(outside) * uint32_t(back + 1);
    for (int y = 0; y < r; ++y) {
        const uint8_t* row = y < h ? copy + size_t(y) * n : nullptr;
        for (size_t i = 0; i < n; ++i) sums[i] += row ? row[i] : outside;
    }
    for (int y = 0; y < h && !stopped(stop); ++y) {
        const int add = y + r, sub = y - back - 1;
        const uint8_t* in = add < h ? copy + size_t(add) * n : nullptr;
        const uint8_t* out = sub >= 0 ? copy + size_t(sub) * n : nullptr;
        uint8_t* dst = data + y * strideBytes;
        for (size_t i = 0; i < n; ++i) {
            sums[i] += (in ? in[i] : outside) - (out ? out[i] : outside);
            dst[i] = static_cast<uint8_t>((sums[i] * inv + (uint64_t(1) << 31)) >> 32);
        }
    }
}

// The alpha of each pixel as a plane of bytes.
void alphaPlane(const uint32_t* px, int w, int h, int stride, uint8_t* out, bool inverted) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t a = px[size_t(y) * stride + x] >> 24;
            out[size_t(y) * w + x] = inverted ? 255 - a : a;
        }
}

void strengthen(uint8_t* plane, size_t n, float strength) {
    const float s = std::clamp(finiteOr(strength, 0), 0.0f, 255.0f);
    if (s == 1) return;
    const uint32_t k = static_cast<uint32_t>(s * 256 + 0.5f);
    for (size_t i = 0; i < n; ++i) plane[i] = static_cast<uint8_t>(std::min<uint32_t>(255, (plane[i] * k + 128) >> 8));
}

uint8_t sampleAt(const uint8_t* plane, int w, int h, int x, int y, uint8_t outside) {
    return x < 0 || y < 0 || x >= w || y >= h ? outside : plane[size_t(y) * w + x];
}

// Drop shadows and glows: the object's alpha blurred, strengthened and moved by the offset (a drop
// shadow's; none for a glow), in one colour, under the object (outer), or inside it where its
// edges cast it (inner).
void shadow(const filter::BlurredAlpha& f, RGBA shadowColor, const filter::Offset* offset, uint32_t* px, int w, int h,
            int stride, float scale, std::vector<uint32_t> scratch[3], const Interrupt* stop) {
    const size_t n = size_t(w) * h;
    uint8_t* plane = bytes(scratch[0], n);
    alphaPlane(px, w, h, stride, plane, f.inner);
    const uint8_t outside = f.inner ? 255 : 0;
    boxBlur(plane, w, h, w, 1, blurWidth(f.blurX, scale), blurWidth(f.blurY, scale), passesOf(f), outside, scratch[1],
            scratch[2], stop);
    strengthen(plane, n, f.strength);
    int dx = 0, dy = 0;
    if (offset) offsetOf(*offset, scale, dx, dy);
    const uint32_t color = premultiply(shadowColor);
    for (int y = 0; y < h && !stopped(stop); ++y) {
        uint32_t* row = px + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const uint32_t s = row[x];
            const uint32_t sa = s >> 24;
            uint32_t k = sampleAt(plane, w, h, x - dx, y - dy, outside);
            if (f.inner) {
                const uint32_t sh = scalePixel(color, (k * sa + 127) / 255);
                if (f.knockout || !f.compositeSource) row[x] = sh;
                else row[x] = over(s, sh);  // the shadow on the object, inside its shape
            } else {
                const uint32_t sh = scalePixel(color, k);
                if (f.knockout) row[x] = scalePixel(sh, 255 - sa);
                else if (!f.compositeSource) row[x] = sh;
                else row[x] = over(sh, s);
            }
        }
    }
}

// Bevels: the blurred alpha moved towards the light and away from it; where they differ the
// edge takes the highlight or the shadow colour.
void bevel(const filter::Bevel& f, uint32_t* px, int w, int h, int stride, float scale, std::vector<uint32_t> scratch[3],
           const Interrupt* stop) {
    const size_t n = size_t(w) * h;
    uint8_t* plane = bytes(scratch[0], n);
    alphaPlane(px, w, h, stride, plane, false);
    boxBlur(plane, w, h, w, 1, blurWidth(f.blurX, scale), blurWidth(f.blurY, scale), passesOf(f), 0, scratch[1],
            scratch[2], stop);
    int dx = 0, dy = 0;
    offsetOf(f, scale, dx, dy);
    const uint32_t hi = premultiply(f.highlight), lo = premultiply(f.shadow);
    const float strength = std::clamp(finiteOr(f.strength, 0), 0.0f, 255.0f);
    for (int y = 0; y < h && !stopped(stop); ++y) {
        uint32_t* row = px + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const int a = sampleAt(plane, w, h, x + dx, y + dy, 0);  // towards the shadow
            const int b = sampleAt(plane, w, h, x - dx, y - dy, 0);  // towards the light
            const float v = std::clamp((a - b) * strength, -255.0f, 255.0f);
            const uint32_t k = static_cast<uint32_t>(std::fabs(v) + 0.5f);
            uint32_t edge = v < 0 ? scalePixel(lo, k) : scalePixel(hi, k);
            const uint32_t s = row[x], sa = s >> 24;
            if (!f.onTop && !f.inner) {
                // outer: only outside the shape
                edge = scalePixel(edge, 255 - sa);
            } else if (f.inner && !f.onTop) {
                edge = scalePixel(edge, sa);
            }
            if (f.knockout) row[x] = f.inner && !f.onTop ? edge : f.onTop ? edge : scalePixel(edge, 255 - sa);
            else row[x] = over(s, edge);
        }
    }
}

void colorMatrix(const filter::ColorMatrix& f, uint32_t* px, int w, int h, int stride, const Interrupt* stop) {
    float m[20];
    for (int i = 0; i < 20; ++i) m[i] = finiteOr(f.matrix[i], 0);
    for (int y = 0; y < h && !stopped(stop); ++y) {
        uint32_t* row = px + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const RGBA c = unpremultiply(row[x]);
            const float in[4] = {float(c.r), float(c.g), float(c.b), float(c.a)};
            uint8_t out[4];
            for (int k = 0; k < 4; ++k) {
                const float* r = m + k * 5;
                out[k] = clamp255(r[0] * in[0] + r[1] * in[1] + r[2] * in[2] + r[3] * in[3] + r[4]);
            }
            row[x] = premultiply(RGBA{out[0], out[1], out[2], out[3]});
        }
    }
}

// Kernels from a movie's tags may be 255 x 255 (scripts give 15 x 15 at most): each pixel is
// read unpremultiplied once, and every tap is four products.
void convolution(const filter::Convolution& f, uint32_t* px, int w, int h, int stride, const Interrupt* stop) {
    const int mx = f.matrixX, my = f.matrixY;
    if (mx <= 0 || my <= 0 || f.matrix.size() < size_t(mx) * my) return;
    const float divisor = finiteOr(f.divisor, 1) == 0 ? 1 : finiteOr(f.divisor, 1);
    const float bias = finiteOr(f.bias, 0);
    std::vector<RGBA> copy(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) copy[size_t(y) * w + x] = unpremultiply(px[size_t(y) * stride + x]);
    std::vector<float> kernel(size_t(mx) * my);
    for (size_t i = 0; i < kernel.size(); ++i) kernel[i] = finiteOr(f.matrix[i], 0);
    const RGBA fallback = f.color;
    for (int y = 0; y < h && !stopped(stop); ++y)
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < my; ++j)
                for (int i = 0; i < mx; ++i) {
                    const int sx = x + i - mx / 2, sy = y + j - my / 2;
                    RGBA c;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) c = copy[size_t(sy) * w + sx];
                    else if (f.clamp) c = copy[size_t(std::clamp(sy, 0, h - 1)) * w + std::clamp(sx, 0, w - 1)];
                    else c = fallback;
                    const float k = kernel[size_t(j) * mx + i];
                    sum[0] += c.r * k;
                    sum[1] += c.g * k;
                    sum[2] += c.b * k;
                    sum[3] += c.a * k;
                }
            const RGBA self = copy[size_t(y) * w + x];
            RGBA o{clamp255(sum[0] / divisor + bias), clamp255(sum[1] / divisor + bias), clamp255(sum[2] / divisor + bias),
                   f.preserveAlpha ? self.a : clamp255(sum[3] / divisor + bias)};
            px[size_t(y) * stride + x] = premultiply(o);
        }
}

}  // namespace

void boxBlur(uint8_t* data, int w, int h, int strideBytes, int channels, int rx, int ry, int passes, uint8_t outside,
             std::vector<uint32_t>& scratch, std::vector<uint32_t>& work, const Interrupt* stop) {
    if (w <= 0 || h <= 0) return;
    rx = std::min(rx, 8192);
    ry = std::min(ry, 8192);
    uint8_t* line = bytes(scratch, size_t(w) * channels);
    for (int p = 0; p < passes; ++p) {
        if (rx > 1) blurLines(data, w, h, channels, strideBytes, channels, rx, outside, line, stop);
        if (ry > 1) blurColumns(data, w, h, strideBytes, channels, ry, outside, work, stop);
    }
}

FilterReach filterReach(const Filter& f, float scale) {
    FilterReach r;
    if (const auto* c = std::get_if<filter::Convolution>(&f)) {
        r.left = r.right = std::max(0, c->matrixX / 2);
        r.top = r.bottom = std::max(0, c->matrixY / 2);
        return r;
    }
    const auto* blur = partOf<filter::BlurBox>(f);
    if (!blur) return r;  // a colour matrix changes each pixel where it is
    const int passes = passesOf(*blur);
    const int bx = (blurWidth(blur->blurX, scale) / 2 + 1) * passes + 1,
              by = (blurWidth(blur->blurY, scale) / 2 + 1) * passes + 1;
    r.left = r.right = bx;
    r.top = r.bottom = by;
    if (const auto* offset = partOf<filter::Offset>(f)) {
        int dx = 0, dy = 0;
        offsetOf(*offset, scale, dx, dy);
        r.left += std::abs(dx);
        r.right += std::abs(dx);
        r.top += std::abs(dy);
        r.bottom += std::abs(dy);
    }
    return r;
}

uint64_t filterWork(const Filter& f, int w, int h, float scale) {
    if (w <= 0 || h <= 0) return 0;
    const uint64_t area = uint64_t(w) * uint64_t(h);
    // A box blur: per pass, each direction goes over every pixel once (a running sum, whatever
    // the box's width), and each line starts with the sum over its box.
    auto blur = [&](const filter::BlurBox& b) -> uint64_t {
        const uint64_t rx = std::min(blurWidth(b.blurX, scale), 8192), ry = std::min(blurWidth(b.blurY, scale), 8192);
        uint64_t pass = 0;
        if (rx > 1) pass += area + uint64_t(h) * rx;
        if (ry > 1) pass += area + uint64_t(w) * ry;
        return pass * uint64_t(passesOf(b));
    };
    if (const auto* b = std::get_if<filter::Blur>(&f)) return area + blur(*b);
    // Shadows, glows and bevels: the alpha plane, its blur, and the pass that draws it.
    if (const auto* s = std::get_if<filter::DropShadow>(&f)) return 3 * area + blur(*s);
    if (const auto* g = std::get_if<filter::Glow>(&f)) return 3 * area + blur(*g);
    if (const auto* v = std::get_if<filter::Bevel>(&f)) return 3 * area + blur(*v);
    if (std::holds_alternative<filter::ColorMatrix>(f)) return 4 * area;
    if (const auto* c = std::get_if<filter::Convolution>(&f)) {
        const uint64_t taps = c->matrixX > 0 && c->matrixY > 0 ? uint64_t(c->matrixX) * uint64_t(c->matrixY) : 0;
        return area * (taps + 2);
    }
    return area;  // gradient glows and bevels are not drawn; what they would cost to skip
}

void applyFilter(const Filter& f, uint32_t* px, int w, int h, int stride, float scale, std::vector<uint32_t> scratch[3],
                 const Interrupt* stop) {
    if (w <= 0 || h <= 0) return;
    if (const auto* b = std::get_if<filter::Blur>(&f)) {
        boxBlur(reinterpret_cast<uint8_t*>(px), w, h, stride * 4, 4, blurWidth(b->blurX, scale),
                blurWidth(b->blurY, scale), passesOf(*b), 0, scratch[1], scratch[2], stop);
    } else if (const auto* s = std::get_if<filter::DropShadow>(&f)) {
        shadow(*s, s->color, s, px, w, h, stride, scale, scratch, stop);
    } else if (const auto* g = std::get_if<filter::Glow>(&f)) {
        shadow(*g, g->color, nullptr, px, w, h, stride, scale, scratch, stop);
    } else if (const auto* v = std::get_if<filter::Bevel>(&f)) {
        bevel(*v, px, w, h, stride, scale, scratch, stop);
    } else if (const auto* m = std::get_if<filter::ColorMatrix>(&f)) {
        colorMatrix(*m, px, w, h, stride, stop);
    } else if (const auto* c = std::get_if<filter::Convolution>(&f)) {
        convolution(*c, px, w, h, stride, stop);
    }
    // Gradient glows and bevels are not drawn.
}

}  // namespace swf
