/*
 * Draws an object into a renderer layer of its own when its blend mode or filters need one.
 * beginEffects maps the object's local bounds to the device, pads them by four pixels, widens the
 * box by each drawn filter's reach, and pushes a layer of that size. endEffects pops the layer
 * with the blend mode and at most kMaxFiltersDrawn filters. endEffects pops, so it belongs only
 * after a beginEffects that returned true.
 */
#include "player/Effects.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "player/HitTest.h"
#include "player/Timeline.h"
#include "render/Blend.h"
#include "render/FilterDrawing.h"
#include "render/Renderer.h"

namespace swf {

namespace {

bool hasFilters(const DisplayObject& obj) { return obj.filters && !obj.filters->empty(); }

}  // namespace

bool beginEffects(Renderer& renderer, const DisplayObject& obj, const Matrix& m) {
    if (!blendNeedsLayer(obj.blendMode) && !hasFilters(obj)) return false;
    // While a mask is being drawn no layer opens, and the object draws straight into the mask.
    if (renderer.drawingMask()) return false;
    // When the object has no local bounds, the layer covers the whole drawing area.
    ClipBox box = renderer.drawingArea();
    Rect local;
    if (objectLocalBounds(obj, local)) {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const float xs[2] = {float(local.xMin), float(local.xMax)}, ys[2] = {float(local.yMin), float(local.yMax)};
        bool first = true;
        // All four corners are mapped, because under rotation or skew any of them can be the
        // extreme.
        for (float x : xs)
            for (float y : ys) {
                const float px = m.a * x + m.c * y + m.tx, py = m.b * x + m.d * y + m.ty;
                x0 = first ? px : std::min(x0, px);
                x1 = first ? px : std::max(x1, px);
                y0 = first ? py : std::min(y0, py);
                y1 = first ? py : std::max(y1, py);
                first = false;
            }
        // Strokes reach past the fills' box: a few pixels of room.
        auto toInt = [](float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); };
        // Corners that are not finite leave the box at the drawing area.
        if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) {
            box = ClipBox{toInt(std::floor(x0)) - 4, toInt(std::floor(y0)) - 4, toInt(std::ceil(x1)) + 4,
                          toInt(std::ceil(y1)) + 4};
        }
    }
    int reachX = 0, reachY = 0;
    if (hasFilters(obj)) {
        const size_t n = std::min(obj.filters->size(), kMaxFiltersDrawn);
        for (size_t i = 0; i < n; ++i) {
            const FilterReach r = filterReach((*obj.filters)[i], renderer.stageScale());
            // Works in int64 and clamps to ±2^28, so growing the box by a filter's reach cannot
            // overflow int.
            box.x0 = static_cast<int>(std::max<int64_t>(int64_t(box.x0) - r.left, -(1 << 28)));
            box.y0 = static_cast<int>(std::max<int64_t>(int64_t(box.y0) - r.top, -(1 << 28)));
            box.x1 = static_cast<int>(std::min<int64_t>(int64_t(box.x1) + r.right, 1 << 28));
            box.y1 = static_cast<int>(std::min<int64_t>(int64_t(box.y1) + r.bottom, 1 << 28));
            // Per axis, each filter adds the larger of its two sides, up to 65536: filters
            // reaching 4 and 6 pixels on x give reachX 10.
            reachX = std::min(reachX + std::max(r.left, r.right), 1 << 16);
            reachY = std::min(reachY + std::max(r.top, r.bottom), 1 << 16);
        }
    }
    return renderer.pushLayer(box, reachX, reachY);
}

void endEffects(Renderer& renderer, const DisplayObject& obj) {
    if (!hasFilters(obj)) {
        renderer.popLayer(obj.blendMode, nullptr);
        return;
    }
    // Filters past kMaxFiltersDrawn are left out here just as in beginEffects, so the layer's box
    // matches the filters applied.
    if (obj.filters->size() <= kMaxFiltersDrawn) {
        renderer.popLayer(obj.blendMode, obj.filters.get());
        return;
    }
    const std::vector<Filter> drawn(obj.filters->begin(), obj.filters->begin() + kMaxFiltersDrawn);
    renderer.popLayer(obj.blendMode, &drawn);
}

}  // namespace swf
