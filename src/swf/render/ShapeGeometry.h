// A shape resolved from its records into drawable paths: per fill style, the edges that bound it
// (each edge added forward for the style on its right, FillStyle1, and reversed for the style on
// its left, FillStyle0); per line style, its connected runs of edges. Styles introduced by
// StateNewStyles start a new layer drawn above the earlier ones.
#pragma once
#include <vector>

#include "format/Records.h"

namespace swf {

struct Edge {
    float x0, y0, cx, cy, x1, y1;  // twips; for straight edges the control is unused
    bool curve;
};

struct FillPath {
    FillStyle style;
    std::vector<Edge> edges;
};

struct LinePath {
    LineStyle2 style;
    std::vector<std::vector<Edge>> runs;
};

struct ShapeLayer {
    std::vector<FillPath> fills;
    std::vector<LinePath> lines;
};

struct ShapeGeometry {
    std::vector<ShapeLayer> layers;
    bool nonZero = false;  // DefineShape4's UsesFillWindingRule
};

ShapeGeometry buildGeometry(const std::vector<FillStyle>& fillStyles, const std::vector<LineStyle2>& lineStyles,
                            const std::vector<ShapeRecord>& records);

// The shape of a DefineMorphShape at ratio 0..65535.
ShapeGeometry buildMorphGeometry(const DefineMorphShape& morph, unsigned ratio);

}  // namespace swf
