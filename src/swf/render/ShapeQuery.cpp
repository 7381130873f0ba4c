/*
 * Answers point-in-shape and edge-bounds questions from a ShapeGeometry in twips. Curves are cut
 * into straight pieces with flattenParameters at a one-twip tolerance. Fills are tested by the
 * winding of their edges under the shape's fill rule, and lines by distance to their pieces.
 * Bounds take every edge's endpoints plus any interior extreme of each curve.
 */
#include "render/ShapeQuery.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "render/Stroker.h"

namespace swf {

namespace {

// Twips a flattened curve may stray from its chord here: finer than any pixel the shape shows.
constexpr float kQueryTolerance = 1.0f;

// Calls f(x0, y0, x1, y1) for each straight piece of the edge.
template <class F>
void forEachSegment(const Edge& e, F&& f) {
    if (!e.curve) {
        f(e.x0, e.y0, e.x1, e.y1);
        return;
    }
    // maxCount is the array's size, so flattenParameters writes at most kMaxCurveSteps parameters.
    float ts[kMaxCurveSteps];
    const int n = flattenParameters(Point{e.x0, e.y0}, Point{e.cx, e.cy}, Point{e.x1, e.y1}, kQueryTolerance, ts,
                                    kMaxCurveSteps);
    float px = e.x0, py = e.y0;
    // n split parameters give n + 1 pieces, the last ending exactly at the edge's end point; with
    // n = 2 the pieces run p0 to B(t0), B(t0) to B(t1), and B(t1) to p2.
    for (int k = 0; k <= n; ++k) {
        float x = e.x1, y = e.y1;
        if (k < n) {
            const float t = ts[k], u = 1 - t;
            x = u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1;
            y = u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1;
        }
        f(px, py, x, y);
        px = x;
        py = y;
    }
}

// The winding number of the edges around the point (a ray to the right, each crossing counted
// by its direction; a piece's lower end counts, its upper one does not).
int winding(const std::vector<Edge>& edges, float x, float y) {
    int w = 0;
    for (const Edge& e : edges) {
        forEachSegment(e, [&](float x0, float y0, float x1, float y1) {
            // Skips pieces that do not cross the horizontal through y, horizontal ones included; a
            // vertex lying exactly on y counts for only one of its two pieces.
            if ((y0 <= y) == (y1 <= y)) return;
            // The divisor is nonzero because y0 and y1 lie on opposite sides of y.
            const float cx = x0 + (y - y0) / (y1 - y0) * (x1 - x0);
            if (cx > x) w += y1 > y0 ? 1 : -1;
        });
    }
    return w;
}

bool nearSegment(float px, float py, float x0, float y0, float x1, float y1, float r) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    // Projects the point onto the segment; a zero-length segment measures the distance to its
    // start.
    float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = x0 + t * dx - px, ey = y0 + t * dy - py;
    return ex * ex + ey * ey <= r * r;
}

}  // namespace

bool shapeContains(const ShapeGeometry& shape, float x, float y, float minHalfWidth) {
    // A NaN or infinite point hits nothing.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    for (const ShapeLayer& layer : shape.layers) {
        for (const FillPath& f : layer.fills) {
            if (f.edges.empty()) continue;
            const int w = winding(f.edges, x, y);
            // Each fill style is tested on its own winding, so the first fill that contains the
            // point answers true.
            if (shape.nonZero ? w != 0 : (w & 1) != 0) return true;
        }
        for (const LinePath& l : layer.lines) {
            // A zero-width line gets minHalfWidth as its radius.
            const float r = std::max(float(l.style.width) * 0.5f, minHalfWidth);
            for (const auto& run : l.runs)
                for (const Edge& e : run) {
                    bool hit = false;
                    forEachSegment(e, [&](float x0, float y0, float x1, float y1) {
                        // forEachSegment cannot stop early, so the flag makes the remaining pieces
                        // of this edge no-ops.
                        if (!hit && nearSegment(x, y, x0, y0, x1, y1, r)) hit = true;
                    });
                    if (hit) return true;
                }
        }
    }
    return false;
}

bool shapeEdgeBounds(const ShapeGeometry& shape, Rect& out) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    auto add = [&](float x, float y) {
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
            return;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    auto addEdge = [&](const Edge& e) {
        add(e.x0, e.y0);
        add(e.x1, e.y1);
        if (!e.curve) return;
        for (int axis = 0; axis < 2; ++axis) {
            const float p0 = axis ? e.y0 : e.x0, c = axis ? e.cy : e.cx, p2 = axis ? e.y1 : e.x1;
            // Where the derivative along this axis is zero: p0 = 0, c = 10, p2 = 0 gives t = 0.5
            // and an extreme of 5. A zero denominator means this coordinate is linear, with its
            // extremes at the ends.
            const float den = p0 - 2 * c + p2;
            if (den == 0) continue;
            const float t = (p0 - c) / den;
            // Only an extreme strictly inside the curve adds a point; the ends are already in.
            if (!(t > 0 && t < 1)) continue;
            const float u = 1 - t;
            add(u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1, u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1);
        }
    };
    for (const ShapeLayer& layer : shape.layers) {
        for (const FillPath& f : layer.fills)
            for (const Edge& e : f.edges) addEdge(e);
        for (const LinePath& l : layer.lines)
            for (const auto& run : l.runs)
                for (const Edge& e : run) addEdge(e);
    }
    if (!any) return false;
    auto twips = [](float v) {
        // Rounds to the nearest twip and clamps in double, so huge or infinite floats saturate at
        // the int32 limits.
        return static_cast<int32_t>(std::clamp(double(std::round(v)), -2147483648.0, 2147483647.0));
    };
    out = Rect{twips(x0), twips(x1), twips(y0), twips(y1)};
    return true;
}

}  // namespace swf
