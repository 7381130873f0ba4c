// The drawing API of clips (moveTo, lineTo, curveTo, beginFill, beginGradientFill, lineStyle,
// lineGradientStyle, endFill, clear): the methods read their arguments by the player's rules
// and hand the display one DrawCommand per call.
#pragma once
#include <cstdint>
#include <optional>

#include "format/Records.h"

namespace swf::script {

class Machine;
class Object;

struct DrawCommand {
    enum Kind : uint8_t { MoveTo, LineTo, CurveTo, BeginFill, EndFill, LineStyle, LineFill, Clear };
    Kind kind = MoveTo;
    // Pixels of the clip's own space: the point, and a curve's control point.
    double x = 0, y = 0, controlX = 0, controlY = 0;
    std::optional<FillStyle> fill;   // BeginFill (nothing: no fill), LineFill
    std::optional<LineStyle2> line;  // LineStyle (nothing: no line)
};

// Defines the drawing methods on the MovieClip prototype.
void installDrawingMethods(Machine& m, Object* movieClipProto);

}  // namespace swf::script
