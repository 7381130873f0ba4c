// A clip's scripted drawing: what the drawing API (moveTo, lineTo, curveTo, beginFill, lineStyle
// ...) recorded, kept as the layers of a shape that the renderer draws beneath the clip's
// children. Each fill starts a layer of its own, so that what is drawn later covers what was
// drawn before; the lines drawn while a fill is open are drawn over it.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>

#include "format/Records.h"
#include "render/Geometry.h"
#include "render/ShapeGeometry.h"

namespace swf {

// The commands all the drawings of one movie hold together (kMaxDrawingCommandsPerMovie).
struct DrawingBudget {
    size_t used = 0;
};

class Drawing {
public:
    explicit Drawing(std::shared_ptr<DrawingBudget> budget = nullptr) : budget_(std::move(budget)) {}
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // Points are twips of the clip's own space. A command past the caps is ignored.
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void curveTo(float cx, float cy, float x, float y);
    // Closes the open fill (back to where its outline started) and starts a new one at the pen;
    // nothing: no fill from here on.
    void beginFill(const std::optional<FillStyle>& fill);
    void endFill();
    // The line of the edges drawn from now on; nothing: no line.
    void lineStyle(const std::optional<LineStyle2>& line);
    // The current line's paint (a gradient); ignored while there is no line.
    void lineFill(const FillStyle& fill);
    // Everything drawn goes, and the styles with it; the pen returns to 0,0.
    void clear();
    // A copy that goes on by itself (a duplicated clip's): what was drawn, the styles and the pen,
    // its commands counted in the same budget. Null when the budget has no room for them.
    std::shared_ptr<Drawing> copy() const;

    bool empty() const { return !edgeBox_.any; }
    size_t commands() const { return commands_; }
    float penX() const { return pen_.x; }
    float penY() const { return pen_.y; }

    // The shape to draw, with the open fill closed as the player closes it for drawing. Built
    // again only after a change.
    const ShapeGeometry& geometry();
    // What the edges cover, in twips, or (withStrokes) with each line's width around its edges.
    // False when nothing was drawn.
    bool bounds(bool withStrokes, Rect& out) const;

private:
    using Box = Bounds<float>;
    bool spend();
    void addEdge(const Edge& e, bool toFill, bool toLine);
    void stroke(ShapeGeometry& shape, const Edge& e, bool extendsRun);
    // The edge that closes the open fill's outline, when the pen is not where it started.
    bool closingEdge(Edge& e) const;

    std::shared_ptr<DrawingBudget> budget_;
    size_t commands_ = 0;
    ShapeGeometry shape_;
    Point pen_, start_;  // start_: where the open fill's current outline began
    bool filling_ = false;
    std::optional<LineStyle2> line_;
    bool newLine_ = true;  // the next stroked edge starts a new line path
    Box edgeBox_, strokeBox_;
    ShapeGeometry closed_;  // shape_ with the open fill closed
    bool closedValid_ = false;
};

}  // namespace swf
