// Questions about a shape's geometry that scripts ask (hitTest with the shape flag, getRect):
// answered from the outlines themselves, in the shape's own twips.
#pragma once
#include "format/Records.h"
#include "render/ShapeGeometry.h"

namespace swf {

// Whether the point falls inside one of the shape's fills (by the shape's fill rule) or within
// half a line's width of one of its lines (at least minHalfWidth: hairlines can be hit too).
bool shapeContains(const ShapeGeometry& shape, float x, float y, float minHalfWidth);

// The box of the shape's edges (curves to their true extent, lines' widths left out); false when
// it has none.
bool shapeEdgeBounds(const ShapeGeometry& shape, Rect& out);

}  // namespace swf
