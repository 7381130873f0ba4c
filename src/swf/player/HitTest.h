// hitTest with the shape flag: whether a point falls on what an object really draws (the fills
// and lines of its shapes and of its scripted drawing, and of everything inside it), not just
// inside its bounds.
#pragma once
#include "format/Records.h"

namespace swf {

struct DisplayObject;

// x, y: twips in the space `parent` maps the object's parent to (the stage's, for a hitTest).
// Masks are not hit; texts are hit inside their boxes.
bool objectHits(DisplayObject& obj, const Matrix& parent, float x, float y, int nesting = 0);

// The box of what the object draws (its lines included), in its own twips; false when it draws
// nothing. For what the renderer places by its bounds: a cached bitmap, an opaque background.
bool objectLocalBounds(const DisplayObject& obj, Rect& out, int nesting = 0);

}  // namespace swf
