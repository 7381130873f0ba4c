#include "render/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swf {

void Rasterizer::clear() {
    for (int y = minRow_; y <= maxRow_; ++y) {
        int a = std::max(0, rowMin_[y]), b = std::min(rowMax_[y], stride_);
        if (a < b) std::fill(cells_.begin() + size_t(y) * stride_ + a, cells_.begin() + size_t(y) * stride_ + b, 0.0f);
        rowMin_[y] = stride_;
        rowMax_[y] = -1;
        std::memset(blocks_.data() + size_t(y) * blocksPerRow_, 0, size_t(blocksPerRow_));
    }
    minRow_ = height_;
    maxRow_ = -1;
}

void Rasterizer::reset(const ClipBox& clip, bool antialias) {
    clear();  // what an unfinished path left behind
    clip_ = clip;
    antialias_ = antialias;
    width_ = std::max(0, clip.x1 - clip.x0);
    height_ = std::max(0, clip.y1 - clip.y0);
    stride_ = width_ + 2;
    size_t cells = size_t(stride_) * size_t(height_);
    if (cells_.size() < cells) cells_.assign(cells, 0.0f);
    rowMin_.assign(height_, stride_);
    rowMax_.assign(height_, -1);
    blocksPerRow_ = (stride_ >> kBlockShift) + 1;
    blocks_.assign(size_t(blocksPerRow_) * height_, 0);
    if (coverage_.size() < size_t(stride_)) coverage_.resize(stride_);
    minRow_ = height_;
    maxRow_ = -1;
}

void Rasterizer::addLine(float x0, float y0, float x1, float y1) {
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
    x0 -= clip_.x0;
    x1 -= clip_.x0;
    y0 -= clip_.y0;
    y1 -= clip_.y0;
    if (y0 == y1) return;
    if ((y0 <= 0 && y1 <= 0) || (y0 >= height_ && y1 >= height_)) return;
    // Keep coordinates in a range where float steps stay meaningful.
    const float lim = 1e6f;
    x0 = std::clamp(x0, -lim, lim);
    x1 = std::clamp(x1, -lim, lim);
    y0 = std::clamp(y0, -lim, lim);
    y1 = std::clamp(y1, -lim, lim);
    if (!antialias_) {
        accumulateAliased(x0, y0, x1, y1);
        return;
    }
    // Split at the left and right edges: the parts outside become vertical lines on the edge,
    // which give the rows inside exactly the winding they need.
    const float w = static_cast<float>(width_);
    float xs[2] = {0.0f, w};
    float px = x0, py = y0;
    float qx = x1, qy = y1;
    float pts[8];
    int n = 0;
    pts[n++] = px;
    pts[n++] = py;
    float ts[2];
    int nt = 0;
    for (float edge : xs) {
        if ((px < edge && qx > edge) || (px > edge && qx < edge)) ts[nt++] = (edge - px) / (qx - px);
    }
    if (nt == 2 && ts[0] > ts[1]) std::swap(ts[0], ts[1]);
    for (int i = 0; i < nt; ++i) {
        pts[n++] = px + (qx - px) * ts[i];
        pts[n++] = py + (qy - py) * ts[i];
    }
    pts[n++] = qx;
    pts[n++] = qy;
    for (int i = 0; i + 3 < n; i += 2) {
        float ax = pts[i], ay = pts[i + 1], bx = pts[i + 2], by = pts[i + 3];
        float mx = 0.5f * (ax + bx);
        if (mx < 0) ax = bx = 0;
        else if (mx > w) ax = bx = w;
        else {
            ax = std::clamp(ax, 0.0f, w);
            bx = std::clamp(bx, 0.0f, w);
        }
        addClippedLine(ax, ay, bx, by);
    }
}

void Rasterizer::addClippedLine(float x0, float y0, float x1, float y1) {
    if (y0 == y1) return;
    accumulateAA(x0, y0, x1, y1);
}

namespace {

// Floor of a / b for b > 0.
inline int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

constexpr float kSubpixels = 256.0f;  // aliased edges are placed on a 1/256 pixel grid
constexpr int64_t kSub = 256, kHalf = 128;

}  // namespace

// Without anti-aliasing a pixel is inside when its centre is: the end points are put on a
// 1/256 pixel grid and each row centre is tested against the line exactly, so a centre that lies
// on an edge belongs to the fill right of and below that edge (top-left rule), and fills that
// share an edge neither overlap nor leave a gap. The line is not split at the clip box: crossings left of
// it land in the first cell, right of it in the spare one.
void Rasterizer::accumulateAliased(float x0, float y0, float x1, float y1) {
    int64_t X0 = std::llround(double(x0) * kSubpixels), Y0 = std::llround(double(y0) * kSubpixels);
    int64_t X1 = std::llround(double(x1) * kSubpixels), Y1 = std::llround(double(y1) * kSubpixels);
    if (Y0 == Y1) return;
    float dir = 1.0f;
    if (Y0 > Y1) {
        std::swap(X0, X1);
        std::swap(Y0, Y1);
        dir = -1.0f;
    }
    // Rows whose centre lies in [Y0, Y1).
    const int64_t ry0 = std::max<int64_t>(0, floorDiv(Y0 - kHalf + kSub - 1, kSub));
    const int64_t ry1 = std::min<int64_t>(height_, floorDiv(Y1 - kHalf + kSub - 1, kSub));
    const int64_t den = Y1 - Y0, dx = X1 - X0;
    for (int64_t y = ry0; y < ry1; ++y) {
        // The crossing at the row centre is num / den; the first pixel whose centre is at or
        // right of it.
        const int64_t num = X0 * den + (y * kSub + kHalf - Y0) * dx;
        int64_t cx = floorDiv(num - kHalf * den + kSub * den - 1, kSub * den);
        cx = std::clamp<int64_t>(cx, 0, width_);
        cells_[size_t(y) * stride_ + size_t(cx)] += dir;
        touch(int(y), int(cx), int(cx) + 1);
    }
}

void Rasterizer::accumulateAA(float x0, float y0, float x1, float y1) {
    float dir = 1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0f;
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    float x = x0;
    if (y0 < 0) {
        x -= y0 * dxdy;
        y0 = 0;
    }
    int yEnd = std::min(height_, static_cast<int>(std::ceil(y1)));
    for (int y = static_cast<int>(y0); y < yEnd; ++y) {
        float* row = cells_.data() + size_t(y) * stride_;
        float dy = std::min(float(y + 1), y1) - std::max(float(y), y0);
        float xnext = x + dxdy * dy;
        // The segment lies within [0, width]; keep rounding from stepping outside it.
        const float w = static_cast<float>(width_);
        x = std::clamp(x, 0.0f, w);
        xnext = std::clamp(xnext, 0.0f, w);
        float d = dy * dir;
        float xa = x < xnext ? x : xnext, xb = x < xnext ? xnext : x;
        float xaFloor = std::floor(xa);
        int ia = static_cast<int>(xaFloor);
        float xbCeil = std::ceil(xb);
        int ib = static_cast<int>(xbCeil);
        if (ib <= ia + 1) {
            float xm = 0.5f * (x + xnext) - xaFloor;
            row[ia] += d - d * xm;
            row[ia + 1] += d * xm;
            touch(y, ia, ia + 2);
        } else {
            float s = 1.0f / (xb - xa);
            float xaf = xa - xaFloor;
            float a0 = 0.5f * s * (1.0f - xaf) * (1.0f - xaf);
            float xbf = xb - xbCeil + 1.0f;
            float am = 0.5f * s * xbf * xbf;
            row[ia] += d * a0;
            if (ib == ia + 2) {
                row[ia + 1] += d * (1.0f - a0 - am);
            } else {
                float a1 = s * (1.5f - xaf);
                row[ia + 1] += d * (a1 - a0);
                for (int i = ia + 2; i < ib - 1; ++i) row[i] += d * s;
                float a2 = a1 + float(ib - ia - 3) * s;
                row[ib - 1] += d * (1.0f - a2 - am);
            }
            row[ib] += d * am;
            touch(y, ia, ib + 1);
        }
        x = xnext;
    }
}

namespace {

inline uint8_t coverageOf(float acc, FillRule rule) {
    float c = std::fabs(acc);
    if (c > 1.0f) {
        if (rule == FillRule::EvenOdd) {
            c -= 2.0f * std::floor(c * 0.5f);
            if (c > 1.0f) c = 2.0f - c;
        } else {
            c = 1.0f;
        }
    }
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

constexpr int kMinRun = 16;  // runs of one coverage at least this long go to Sink::run

}  // namespace

void Rasterizer::sweep(FillRule rule, Sink& sink) {
    uint8_t* cov = coverage_.data();
    for (int y = minRow_; y <= maxRow_; ++y) {
        int a = rowMin_[y], b = rowMax_[y];
        if (a >= b) continue;
        rowMin_[y] = stride_;
        rowMax_[y] = -1;
        float* row = cells_.data() + size_t(y) * stride_;
        uint8_t* blocks = blocks_.data() + size_t(y) * blocksPerRow_;
        const int end = std::min(b, width_);
        const int dy = y + clip_.y0, dx = clip_.x0;
        // Closed paths sum to zero by the row's last touched cell; an open one fills on to the
        // right edge. Between cells that change, the coverage holds: those runs go out whole.
        float acc = 0;
        int pending = a;  // start of the per-pixel span being collected
        int x = a;
        while (x < end) {
            acc += row[x];
            row[x] = 0;
            const uint8_t c = coverageOf(acc, rule);
            int x2 = x + 1;
            while (x2 < end) {
                if (!blocks[x2 >> kBlockShift]) {
                    x2 = ((x2 >> kBlockShift) + 1) << kBlockShift;
                    continue;
                }
                if (row[x2] != 0) break;
                ++x2;
            }
            if (x2 > end) x2 = end;
            if (x2 - x >= kMinRun) {
                if (x > pending) sink.span(dy, pending + dx, x + dx, cov);
                if (c) sink.run(dy, x + dx, x2 + dx, c);
                pending = x2;
            } else {
                std::memset(cov + (x - pending), c, size_t(x2 - x));
            }
            x = x2;
        }
        if (x > pending) sink.span(dy, pending + dx, x + dx, cov);
        for (x = end; x < b && x < stride_; ++x) {
            acc += row[x];
            row[x] = 0;
        }
        std::memset(blocks, 0, size_t(blocksPerRow_));
        if (end < width_ && std::fabs(acc) > 0.002f) {
            const uint8_t c = coverageOf(acc, rule);
            if (c) sink.run(dy, end + dx, width_ + dx, c);
        }
    }
    minRow_ = height_;
    maxRow_ = -1;
}

}  // namespace swf
