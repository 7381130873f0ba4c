// The drawing API of clips (moveTo, lineTo, curveTo, beginFill, beginGradientFill, lineStyle,
// lineGradientStyle, endFill, clear): the methods read their arguments by the player's rules
// and hand the display one DrawCommand per call.
#pragma once
#include <cstdint>
#include <optional>
#include <variant>

#include "format/Records.h"

namespace swf::script {

class Machine;
class Object;

// One call of the drawing API. Points are pixels of the clip's own space.
namespace draw {
struct MoveTo {
    double x = 0, y = 0;
};
struct LineTo {
    double x = 0, y = 0;
};
struct CurveTo {
    double controlX = 0, controlY = 0, x = 0, y = 0;
};
struct BeginFill {
    std::optional<FillStyle> fill;  // nothing: the shapes that follow are not filled
};
struct EndFill {};
struct LineStyle {
    std::optional<LineStyle2> line;  // nothing: no line
};
struct LineFill {
    FillStyle fill;
};
struct Clear {};
}  // namespace draw

using DrawCommand = std::variant<draw::MoveTo, draw::LineTo, draw::CurveTo, draw::BeginFill, draw::EndFill,
                                 draw::LineStyle, draw::LineFill, draw::Clear>;

// Defines the drawing methods on the MovieClip prototype.
void installDrawingMethods(Machine& m, Object* movieClipProto);

}  // namespace swf::script
