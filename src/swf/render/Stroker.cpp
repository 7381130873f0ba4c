#include "render/Stroker.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

constexpr float kPiFloat = static_cast<float>(kPi);  // arcs are stepped in float

void emitPolygon(const Point* p, int n, Rasterizer& r) {
    float area = 0;
    for (int i = 0; i < n; ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    if (area == 0) return;
    for (int i = 0; i < n; ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % n];
        if (area > 0) r.addLine(a.x, a.y, b.x, b.y);
        else r.addLine(b.x, b.y, a.x, a.y);
    }
}

int circleSteps(float radius) {
    // Enough steps that a chord strays at most 0.01 from the circle; the step count is bounded
    // before it becomes an integer, so huge or non-finite radii cannot overflow it.
    if (!(radius > 0.01f)) return 8;
    const double step = std::acos(std::max(-1.0, 1.0 - 0.01 / radius));
    if (!(step > kPiFloat / 256)) return 256;
    return std::clamp(static_cast<int>(std::ceil(kPiFloat / step)), 8, 256);
}

void emitCircle(Point c, float radius, Rasterizer& r) {
    int n = circleSteps(radius);
    std::vector<Point> pts(n);
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPiFloat * i / n;
        pts[i] = Point{c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
    }
    emitPolygon(pts.data(), n, r);
}

}  // namespace

namespace {

float parabolaIntegral(float x) {
    const float d = 0.67f;
    return x / (1.0f - d + std::sqrt(std::sqrt(d * d * d * d + 0.25f * x * x)));
}

float parabolaInverseIntegral(float x) {
    const float b = 0.39f;
    return x * (1.0f - b + std::sqrt(b * b + 0.25f * x * x));
}

}  // namespace

int flattenParameters(Point p0, Point c, Point p2, float tolerance, float* t, int maxCount) {
    const float ddx = 2 * c.x - p0.x - p2.x, ddy = 2 * c.y - p0.y - p2.y;
    const float cross = (p2.x - p0.x) * ddy - (p2.y - p0.y) * ddx;
    if (cross == 0 || !std::isfinite(cross)) return 0;  // a straight line
    // A curve that strays from its chord by no more than the tolerance is its chord. The control
    // point lies |cross| / (2 chord) from the chord, and the curve half as far.
    const float chord = std::hypot(p2.x - p0.x, p2.y - p0.y);
    if (chord > 0 && std::fabs(cross) / (4.0f * chord) <= tolerance) return 0;
    const float invCross = 1.0f / cross;
    const float from = ((c.x - p0.x) * ddx + (c.y - p0.y) * ddy) * invCross;
    const float to = ((p2.x - c.x) * ddx + (p2.y - c.y) * ddy) * invCross;
    const float scale = std::fabs(cross) / (std::hypot(ddx, ddy) * std::fabs(to - from));
    const float integralFrom = parabolaIntegral(from), integralTo = parabolaIntegral(to);
    const float integralDiff = integralTo - integralFrom;
    const float invFrom = parabolaInverseIntegral(integralFrom), invTo = parabolaInverseIntegral(integralTo);
    const float divInvDiff = 1.0f / (invTo - invFrom);
    float count = std::ceil(0.5f * std::fabs(integralDiff) * std::sqrt(scale / tolerance));
    if (!std::isfinite(count) || count < 1) return 0;
    int n = static_cast<int>(std::min<float>(count, float(maxCount + 1)));
    const float step = integralDiff / n;
    int k = 0;
    for (int i = 1; i < n; ++i) {
        float u = parabolaInverseIntegral(integralFrom + step * i);
        float v = (u - invFrom) * divInvDiff;
        if (v > 0 && v < 1 && (k == 0 || v > t[k - 1])) t[k++] = v;
    }
    return k;
}

void strokePolyline(const std::vector<Point>& in, bool closed, const StrokeStyle& style, Rasterizer& r) {
    // Drop repeated points.
    std::vector<Point> pts;
    pts.reserve(in.size());
    for (const Point& p : in)
        if (pts.empty() || std::fabs(p.x - pts.back().x) > 1e-4f || std::fabs(p.y - pts.back().y) > 1e-4f)
            pts.push_back(p);
    if (closed && pts.size() > 2 && std::fabs(pts.front().x - pts.back().x) < 1e-4f &&
        std::fabs(pts.front().y - pts.back().y) < 1e-4f)
        pts.pop_back();
    const float hw = style.halfWidth;
    if (pts.size() < 2) {
        // A dot: a round or square cap at both ends shows it.
        if (!pts.empty() && style.startCap == CapStyle::Round) emitCircle(pts[0], hw, r);
        else if (!pts.empty() && style.startCap == CapStyle::Square) {
            Point q[4] = {{pts[0].x - hw, pts[0].y - hw}, {pts[0].x + hw, pts[0].y - hw},
                          {pts[0].x + hw, pts[0].y + hw}, {pts[0].x - hw, pts[0].y + hw}};
            emitPolygon(q, 4, r);
        }
        return;
    }
    if (pts.size() < 3) closed = false;
    const size_t n = pts.size();
    const size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        Point a = pts[i], b = pts[(i + 1) % n];
        float dx = b.x - a.x, dy = b.y - a.y;
        float len = std::sqrt(dx * dx + dy * dy);
        dx /= len;
        dy /= len;
        if (!closed && i == 0 && style.startCap == CapStyle::Square) {
            a.x -= dx * hw;
            a.y -= dy * hw;
        }
        if (!closed && i == segs - 1 && style.endCap == CapStyle::Square) {
            b.x += dx * hw;
            b.y += dy * hw;
        }
        float nx = -dy * hw, ny = dx * hw;
        Point q[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
        emitPolygon(q, 4, r);
    }
    // Joins at inner vertices (and at every vertex of a closed path).
    size_t first = closed ? 0 : 1, last = closed ? n : n - 1;
    for (size_t i = first; i < last; ++i) {
        Point p = pts[i];
        Point prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n];
        float d0x = p.x - prev.x, d0y = p.y - prev.y, d1x = next.x - p.x, d1y = next.y - p.y;
        float l0 = std::sqrt(d0x * d0x + d0y * d0y), l1 = std::sqrt(d1x * d1x + d1y * d1y);
        d0x /= l0;
        d0y /= l0;
        d1x /= l1;
        d1y /= l1;
        float cross = d0x * d1y - d0y * d1x;
        float dot = d0x * d1x + d0y * d1y;
        if (std::fabs(cross) < 1e-6f && dot > 0) continue;  // straight on
        // Joins between the short pieces of a flattened curve turn so little that a bevel is
        // the round or miter join to within a hundredth of a pixel.
        const bool slight = dot > 0.999f;
        if (style.join == JoinStyle::Round && !slight) {
            emitCircle(p, hw, r);
            continue;
        }
        float s = cross > 0 ? -1.0f : 1.0f;  // side of the outer corner
        Point o0{p.x - d0y * hw * s, p.y + d0x * hw * s};
        Point o1{p.x - d1y * hw * s, p.y + d1x * hw * s};
        if (style.join == JoinStyle::Miter && !slight) {
            // The miter tip lies along the bisector at hw / cos(theta/2); the limit counts in
            // line widths (the reference draws a right angle's miter whole at a limit of 1). A
            // longer miter is cut off square to the bisector, at half the limit's length from
            // the corner as the reference's pictures show it (a bevel when that is no further
            // out than the bevel itself).
            float cosHalf = std::sqrt(std::max(0.0f, (1.0f + dot) * 0.5f));
            float bx = (o0.x + o1.x) * 0.5f - p.x, by = (o0.y + o1.y) * 0.5f - p.y;
            float bl = std::sqrt(bx * bx + by * by);
            if (cosHalf > 1e-4f && bl > 1e-6f) {
                float ml = hw / cosHalf;
                Point tip{p.x + bx / bl * ml, p.y + by / bl * ml};
                if (1.0f / cosHalf <= 2.0f * style.miterLimit) {
                    Point q[4] = {p, o0, tip, o1};
                    emitPolygon(q, 4, r);
                    continue;
                }
                const float cut = 0.5f * style.miterLimit * hw, bevel = hw * cosHalf;
                if (cut > bevel) {
                    const float f = (cut - bevel) / (ml - bevel);
                    Point c0{o0.x + (tip.x - o0.x) * f, o0.y + (tip.y - o0.y) * f};
                    Point c1{o1.x + (tip.x - o1.x) * f, o1.y + (tip.y - o1.y) * f};
                    Point q[5] = {p, o0, c0, c1, o1};
                    emitPolygon(q, 5, r);
                    continue;
                }
            }
        }
        Point t[3] = {p, o0, o1};
        emitPolygon(t, 3, r);
    }
    if (!closed) {
        if (style.startCap == CapStyle::Round) emitCircle(pts.front(), hw, r);
        if (style.endCap == CapStyle::Round) emitCircle(pts.back(), hw, r);
    }
}

}  // namespace swf
