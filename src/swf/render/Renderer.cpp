#include "render/Renderer.h"
#include "Limits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/Blend.h"
#include "render/FilterDrawing.h"
#include "render/Paint.h"
#include "render/Pixel.h"
#include "render/Stroker.h"

namespace swf {

namespace {

constexpr float kCurveTolerance = 2.0f;  // twips

struct PaintSink : Rasterizer::Sink {
    PaintSink(Renderer* r, const Paint* p) : renderer(r), paint(p) {}
    void span(int y, int x0, int x1, const uint8_t* cov) override { renderer->emit(paint, y, x0, x1, cov); }
    void run(int y, int x0, int x1, uint8_t cov) override { renderer->emitRun(paint, y, x0, x1, cov); }
    Renderer* renderer;
    const Paint* paint;
};

}  // namespace

void Renderer::begin(const RenderTarget& target, const ClipBox& clip, bool antialias, bool smoothBitmaps,
                     float stageScale, const BitmapSource* bitmaps) {
    target_ = target;
    clip_.x0 = std::clamp(clip.x0, 0, target.width);
    clip_.x1 = std::clamp(clip.x1, clip_.x0, target.width);
    clip_.y0 = std::clamp(clip.y0, 0, target.height);
    clip_.y1 = std::clamp(clip.y1, clip_.y0, target.height);
    antialias_ = antialias;
    smooth_ = smoothBitmaps;
    stageScale_ = stageScale;
    bitmaps_ = bitmaps;
    raster_.reset(clip_, antialias);
    scratch_.resize(size_t(target.width) + 2);
    for (Layer& l : layers_)
        if (sparePixels_.size() < 4) sparePixels_.push_back(std::move(l.pixels));
    layers_.clear();
    filterWork_ = 0;
    drawWork_ = 0;
    cutShort_ = false;
    // A surface larger than 1920x1080 has the budget in proportion to its pixels.
    const uint64_t surface = uint64_t(std::max(0, target.width)) * uint64_t(std::max(0, target.height));
    drawBudget_ = surface > kDrawingBudgetSurface ? kMaxDrawingWorkPerFrame / kDrawingBudgetSurface * surface
                                                  : kMaxDrawingWorkPerFrame;
    while (!masks_.empty()) popMask();
    maskDrawing_ = false;
}

bool Renderer::charge(uint64_t work) {
    if (cutShort_) return false;
    if (interrupted() || drawWork_ >= drawBudget_ || work > drawBudget_ - drawWork_) {
        cutShort_ = true;
        drawWork_ = std::max(drawWork_, drawBudget_);
        return false;
    }
    drawWork_ += work;
    return true;
}

uint64_t Renderer::segmentWork(Point p0, Point p1) const {
    const float dx = std::fabs(p1.x - p0.x), dy = std::fabs(p1.y - p0.y);
    // Not-a-number and infinities fail both tests: the rasterizer drops such a segment.
    const float w = float(clip_.x1 - clip_.x0), h = float(clip_.y1 - clip_.y0);
    return 1 + uint64_t(dx < w ? dx : w) + uint64_t(dy < h ? dy : h);
}

void Renderer::emit(const Paint* paint, int y, int x0, int x1, const uint8_t* cov) {
    drawWork_ += uint64_t(x1 - x0);  // the pixels a path covers are charged as it fills them
    const bool masked = masks_.size() > maskBase();
    if (masked && masks_.back().alpha.empty()) return;  // beyond the nesting bound
    // A filtered layer reaches past the surface's rows, where masks have none: nothing shows.
    if ((masked || maskDrawing_) && (y < 0 || y >= target_.height)) return;
    if (maskDrawing_) {
        uint8_t* dst = masks_.back().alpha.data() + size_t(y) * target_.width;
        for (int x = x0; x < x1; ++x) {
            uint32_t c = cov[x - x0];
            if (c) dst[x] = static_cast<uint8_t>(c + ((dst[x] * (255 - c) + 127) / 255));
        }
        return;
    }
    if (masked) {
        const uint8_t* m = masks_.back().alpha.data() + size_t(y) * target_.width;
        uint8_t* s = scratch_.data();
        for (int x = x0; x < x1; ++x) s[x - x0] = static_cast<uint8_t>((cov[x - x0] * m[x] + 127) / 255);
        cov = s;
    }
    paint->fill(target_.row(y), y, x0, x1, cov);
}

void Renderer::emitRun(const Paint* paint, int y, int x0, int x1, uint8_t cov) {
    if (maskDrawing_ || masks_.size() > maskBase()) {
        uint8_t* s = scratch_.data();
        std::memset(s, cov, size_t(x1 - x0));
        emit(paint, y, x0, x1, s);
        return;
    }
    drawWork_ += uint64_t(x1 - x0);
    paint->fillRun(target_.row(y), y, x0, x1, cov);
}

void Renderer::fillPath(FillRule rule, const Paint& paint) {
    if (raster_.empty()) return;
    PaintSink sink(this, &paint);
    raster_.sweep(rule, sink);
}

std::unique_ptr<Paint> Renderer::makePaint(const FillStyle& style, const Matrix& toDevice, const ColorTransform& cx,
                                           const RGBA* colorOverride) {
    if (colorOverride) return std::make_unique<SolidPaint>(premultiply(applyCxform(cx, *colorOverride)));
    if (const auto* solid = std::get_if<fill::Solid>(&style))
        return std::make_unique<SolidPaint>(premultiply(applyCxform(cx, solid->color)));
    if (const auto* gradient = std::get_if<fill::Gradient>(&style)) {
        Matrix inv;
        if (!invert(concat(toDevice, gradient->matrix), inv)) return nullptr;
        return std::make_unique<GradientPaint>(*gradient, cx, inv);
    }
    const auto& bitmap = std::get<fill::Bitmap>(style);
    const Bitmap* bmp = bitmaps_ ? bitmaps_->bitmap(bitmap.bitmapId) : nullptr;
    if (!bmp || bmp->width <= 0) return nullptr;
    Matrix inv;
    if (!invert(concat(toDevice, bitmap.matrix), inv)) return nullptr;
    return std::make_unique<BitmapPaint>(*bmp, inv, bitmap.repeat, smooth_ && bitmap.smoothed, cx);
}

// Curves are flattened in the shape's own space (twips) to 2 twips, a tenth of a pixel at 1:1, so
// a shape has the same outline as in the reference renderer; drawn larger, the tolerance shrinks
// to stay a tenth of a device pixel. A curve is always flattened from the same one of its ends,
// so that the two fills on either side of it get the very same points and no pixel falls between
// them. The points after p0, p1 included, go to out.
static void flattenEdge(const Edge& e, const Matrix& m, std::vector<Point>& out) {
    out.clear();
    float ts[kMaxCurveSteps];
    const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));  // device pixels per twip
    const float tolerance = scale * kCurveTolerance > 0.1f ? 0.1f / scale : kCurveTolerance;
    const bool reversed = e.x1 < e.x0 || (e.x1 == e.x0 && e.y1 < e.y0);
    const Point p0 = reversed ? Point{e.x1, e.y1} : Point{e.x0, e.y0};
    const Point p2 = reversed ? Point{e.x0, e.y0} : Point{e.x1, e.y1};
    int n = flattenParameters(p0, Point{e.cx, e.cy}, p2, tolerance, ts, kMaxCurveSteps);
    for (int k = 0; k < n; ++k) {
        float t = ts[reversed ? n - 1 - k : k], u = 1 - t;
        out.push_back(apply(m, u * u * p0.x + 2 * u * t * e.cx + t * t * p2.x, u * u * p0.y + 2 * u * t * e.cy + t * t * p2.y));
    }
    out.push_back(apply(m, e.x1, e.y1));
}

bool Renderer::addEdges(const std::vector<Edge>& edges, const Matrix& m) {
    for (const Edge& e : edges) {
        Point p0 = apply(m, e.x0, e.y0);
        if (!e.curve) {
            Point p1 = apply(m, e.x1, e.y1);
            if (!charge(segmentWork(p0, p1))) {
                raster_.clear();
                return false;
            }
            raster_.addLine(p0.x, p0.y, p1.x, p1.y);
            continue;
        }
        Point prev = p0;
        flattenEdge(e, m, points_);
        for (const Point& q : points_) {
            if (!charge(segmentWork(prev, q))) {
                raster_.clear();
                return false;
            }
            raster_.addLine(prev.x, prev.y, q.x, q.y);
            prev = q;
        }
    }
    return true;
}

bool Renderer::strokeRuns(const LinePath& line, const Matrix& m) {
    const LineStyle2& ls = line.style;
    StrokeStyle st;
    // LineStyle2's scaling modes: a direction whose scaling is switched off leaves the width to
    // the other direction; with both off only the stage's own scale applies.
    float scale;
    if (ls.noHScaleFlag && ls.noVScaleFlag) scale = stageScale_ / 20.0f;
    else if (ls.noHScaleFlag) scale = std::sqrt(m.c * m.c + m.d * m.d);
    else if (ls.noVScaleFlag) scale = std::sqrt(m.a * m.a + m.b * m.b);
    else scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    float w = ls.width * scale;
    if (w < 1.0f) w = 1.0f;  // hairlines and thinner strokes draw one pixel wide
    st.halfWidth = w * 0.5f;
    st.startCap = ls.startCapStyle;
    st.endCap = ls.endCapStyle;
    st.join = ls.joinStyle;
    st.miterLimit = std::max(1.0f, ls.miterLimitFactor);
    std::vector<Point> pts;
    // Consecutive runs that meet end to start are one polyline, so they join.
    for (size_t i = 0; i < line.runs.size(); ++i) {
        const auto& run = line.runs[i];
        if (run.empty()) continue;
        if (pts.empty()) pts.push_back(apply(m, run.front().x0, run.front().y0));
        for (const Edge& e : run) {
            Point p1 = apply(m, e.x1, e.y1);
            const size_t before = pts.size();
            if (e.curve) {
                flattenEdge(e, m, points_);
                pts.insert(pts.end(), points_.begin(), points_.end());
            } else {
                pts.push_back(p1);
            }
            // A stroked segment is a quadrilateral (two long sides) and a join: twice the
            // segment, and the join's rows across the pen.
            uint64_t work = 0;
            for (size_t k = before; k < pts.size(); ++k)
                work += 2 * segmentWork(pts[k - 1], pts[k]) + 4 + 2 * uint64_t(std::min(2 * st.halfWidth, float(clip_.y1 - clip_.y0)));
            if (!charge(work)) {
                raster_.clear();
                return false;
            }
        }
        bool joinsNext = i + 1 < line.runs.size() && !line.runs[i + 1].empty() &&
                         line.runs[i + 1].front().x0 == run.back().x1 && line.runs[i + 1].front().y0 == run.back().y1;
        if (joinsNext) continue;
        bool closed = !ls.noClose && pts.size() > 2 && std::fabs(pts.front().x - pts.back().x) < 1e-3f &&
                      std::fabs(pts.front().y - pts.back().y) < 1e-3f;
        strokePolyline(pts, closed, st, raster_);
        pts.clear();
    }
    return true;
}

void Renderer::drawShape(const ShapeGeometry& shape, const Matrix& toDevice, const ColorTransform& cx,
                         const RGBA* colorOverride) {
    const FillRule rule = shape.nonZero ? FillRule::NonZero : FillRule::EvenOdd;
    // Each path is charged by its segments as they are added and by its pixels as they are
    // filled; once the frame's budget is spent nothing more of it is drawn.
    if (!charge(1)) return;
    for (const ShapeLayer& layer : shape.layers) {
        for (const FillPath& f : layer.fills) {
            if (f.edges.empty()) continue;
            auto paint = makePaint(f.style, toDevice, cx, colorOverride);
            if (!paint && maskDrawing_) paint = std::make_unique<SolidPaint>(0xff000000u);  // a mask needs only the outline
            if (!paint) continue;
            if (!addEdges(f.edges, toDevice)) return;
            fillPath(rule, *paint);
            if (!charge(1)) return;
        }
        for (const LinePath& l : layer.lines) {
            if (l.runs.empty() || maskDrawing_) continue;  // a mask is the shape's fills
            std::unique_ptr<Paint> paint;
            if (l.style.fill) paint = makePaint(*l.style.fill, toDevice, cx, colorOverride);
            else paint = std::make_unique<SolidPaint>(premultiply(applyCxform(cx, colorOverride ? *colorOverride : l.style.color)));
            if (!paint) continue;
            if (!strokeRuns(l, toDevice)) return;
            fillPath(FillRule::NonZero, *paint);
            if (!charge(1)) return;
        }
    }
}

void Renderer::fillRect(float x0, float y0, float x1, float y1, const Matrix& m, uint32_t color) {
    Point p[4] = {apply(m, x0, y0), apply(m, x1, y0), apply(m, x1, y1), apply(m, x0, y1)};
    uint64_t work = 1;
    for (int i = 0; i < 4; ++i) work += segmentWork(p[i], p[(i + 1) % 4]);
    if (!charge(work)) return;
    for (int i = 0; i < 4; ++i) raster_.addLine(p[i].x, p[i].y, p[(i + 1) % 4].x, p[(i + 1) % 4].y);
    SolidPaint paint(color);
    fillPath(FillRule::NonZero, paint);
}

void Renderer::beginMask() {
    if (masks_.size() >= kMaxMasks) {
        // Masks nested deeper than this hide what they hold instead of costing a surface each.
        masks_.emplace_back();
        maskDrawing_ = true;
        return;
    }
    Mask m;
    if (!spare_.empty()) {
        m = std::move(spare_.back());
        spare_.pop_back();
    }
    // A mask the budget has no room for hides what it holds, as one nested too deep does.
    if (charge(uint64_t(target_.width) * uint64_t(target_.height) / 16)) m.alpha.assign(size_t(target_.width) * target_.height, 0);
    else m.alpha.clear();
    masks_.push_back(std::move(m));
    maskDrawing_ = true;
}

void Renderer::endMask() {
    maskDrawing_ = false;
    if (masks_.size() >= 2 && masks_.size() - 2 >= maskBase() && !masks_.back().alpha.empty() && !masks_[masks_.size() - 2].alpha.empty()) {
        auto& top = masks_.back().alpha;
        const auto& under = masks_[masks_.size() - 2].alpha;
        for (size_t i = 0; i < top.size(); ++i) top[i] = static_cast<uint8_t>((top[i] * under[i] + 127) / 255);
    }
}

void Renderer::popMask() {
    if (masks_.empty()) return;
    if (!masks_.back().alpha.empty() && spare_.size() < 4) spare_.push_back(std::move(masks_.back()));
    masks_.pop_back();
    maskDrawing_ = false;
}

}  // namespace swf

namespace swf {

bool Renderer::pushLayer(const ClipBox& wanted, int reachX, int reachY) {
    // What lies up to the filters' reach beyond the drawing area still draws into the layer
    // (within the surface's columns), as it shows through a shadow or a blur.
    ClipBox box;
    box.x0 = std::max({wanted.x0, clip_.x0 - reachX, 0});
    box.y0 = std::max(wanted.y0, clip_.y0 - reachY);
    box.x1 = std::min({wanted.x1, clip_.x1 + reachX, target_.width});
    box.y1 = std::min(wanted.y1, clip_.y1 + reachY);
    if (box.x1 <= box.x0 || box.y1 <= box.y0 || maskDrawing_ || layers_.size() >= kMaxLayers) return false;
    // A layer keeps the surface's row length (its spans index rows by device x), its own rows only.
    const size_t pixels = size_t(target_.width) * size_t(box.y1 - box.y0);
    size_t open = pixels;
    for (const Layer& l : layers_) open += l.used;
    if (pixels > kMaxLayerPixels || open > kMaxOpenLayerPixels) return false;
    // Clearing it and blending it back: its box, twice.
    if (!charge(2 * uint64_t(box.x1 - box.x0) * uint64_t(box.y1 - box.y0))) return false;
    Layer l;
    if (!sparePixels_.empty()) {
        l.pixels = std::move(sparePixels_.back());
        sparePixels_.pop_back();
    }
    if (l.pixels.size() < pixels) l.pixels.resize(pixels);
    l.used = pixels;
    for (int y = box.y0; y < box.y1; ++y) {
        uint32_t* row = l.pixels.data() + size_t(y - box.y0) * target_.width;
        std::fill(row + box.x0, row + box.x1, 0u);
    }
    l.under = target_;
    l.underClip = clip_;
    l.maskBase = masks_.size();
    layers_.push_back(std::move(l));
    target_ = RenderTarget{layers_.back().pixels.data(), target_.width, target_.height, target_.width, box.y0};
    clip_ = box;
    raster_.reset(clip_, antialias_);
    return true;
}

void Renderer::popLayer(uint8_t blendMode, const std::vector<Filter>* filters) {
    if (layers_.empty()) return;
    Layer l = std::move(layers_.back());
    layers_.pop_back();
    const ClipBox box = clip_;
    const RenderTarget image = target_;
    target_ = l.under;
    clip_ = l.underClip;
    raster_.reset(clip_, antialias_);
    if (filters) {
        const int w = box.x1 - box.x0, h = box.y1 - box.y0;
        for (const Filter& f : *filters) {
            // Past the frame's budget filters are left out (the object is drawn without them).
            const uint64_t work = swf::filterWork(f, w, h, stageScale_);
            if (work > kMaxFilterWorkPerFrame - filterWork_) break;
            filterWork_ += work;
            if (interrupted()) break;
            applyFilter(f, image.row(box.y0) + box.x0, w, h, image.stride, stageScale_, filterScratch_, interrupt_);
        }
    }
    // Asked to stop: the layer (half filtered, maybe) is not shown.
    if (interrupted()) {
        cutShort_ = true;
        if (sparePixels_.size() < 4) sparePixels_.push_back(std::move(l.pixels));
        return;
    }
    // Alpha and erase act on the alpha of the layer they are drawn into; the stage's alpha
    // shows nowhere, so with no layer under them they leave no mark.
    const uint8_t mode = drawnBlendMode(blendMode);
    const bool shows = !((mode == kBlendAlpha || mode == kBlendErase) && layers_.empty());
    const bool masked = masks_.size() > maskBase() && masks_.size() == l.maskBase;
    const int x0 = std::max(box.x0, clip_.x0), x1 = std::min(box.x1, clip_.x1);
    const int y0 = std::max(box.y0, clip_.y0), y1 = std::min(box.y1, clip_.y1);
    for (int y = y0; y < y1 && x0 < x1 && shows; ++y) {
        const uint8_t* m = masked && !masks_.back().alpha.empty() ? masks_.back().alpha.data() + size_t(y) * target_.width + x0 : nullptr;
        if (masked && !m) break;  // beyond the nesting bound: hidden
        blendRow(target_.row(y) + x0, image.row(y) + x0, x1 - x0, mode, m);
    }
    if (sparePixels_.size() < 4) sparePixels_.push_back(std::move(l.pixels));
}

}  // namespace swf
