// Turns a flattened polyline into filled polygons (segments, joins, caps) that a non-zero fill
// of the rasterizer unites into the stroke. Every polygon is emitted with the same orientation.
#pragma once
#include <vector>

#include "format/Records.h"
#include "render/Geometry.h"
#include "render/Rasterizer.h"

namespace swf {

struct StrokeStyle {
    float halfWidth = 0.5f;  // device pixels
    CapStyle startCap = CapStyle::Round, endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    float miterLimit = 3;
};

void strokePolyline(const std::vector<Point>& pts, bool closed, const StrokeStyle& style, Rasterizer& out);

// The curve parameters at which to split a quadratic Bézier so that no chord strays more than
// `tolerance` from it (in the curve's own units), spaced evenly by the integral of the parabola the
// curve is a piece of. Fills t (0 < t < 1, increasing) and returns their count.
int flattenParameters(Point p0, Point c, Point p2, float tolerance, float* t, int maxCount);

}  // namespace swf
