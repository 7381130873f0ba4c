/*
 * Records drawing-API commands as a ShapeGeometry. Each command that takes effect first pays one
 * unit through spend(), against the clip's cap and the budget shared by the movie's drawings.
 * Edges then go through addEdge, which grows two bounding boxes and appends the edge to the open
 * fill and, while a line style is set, to the current line path through stroke. beginFill, endFill
 * and moveTo first close the open fill's outline back to start_. geometry() returns shape_, or a
 * cached copy closed as if endFill came now, and clear and the destructor give the commands back
 * to the budget.
 */
#include "player/Drawing.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"

namespace swf {

namespace {

// A straight edge keeps the quadratic form, with its control point at the midpoint and curve
// false: from (0,0) to (20,10) the control point is (10,5).
Edge straight(Point a, Point b) {
    return Edge{a.x, a.y, (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, b.x, b.y, false};
}

bool samePoint(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// The extreme point of one coordinate of a quadratic curve between its ends, if it has one.
bool curveExtreme(float p0, float c, float p2, float& t) {
    // A coordinate's derivative is zero at t = (p0 - c) / (p0 - 2c + p2). A zero denominator means
    // the coordinate moves at an even rate and has no extreme. Only t strictly between 0 and 1
    // lies between the ends: p0 = 0, c = 10, p2 = 0 gives t = 0.5.
    const float den = p0 - 2 * c + p2;
    if (den == 0) return false;
    t = (p0 - c) / den;
    return t > 0 && t < 1;
}

}  // namespace

Drawing::~Drawing() {
    // The min keeps the shared count from wrapping below zero.
    if (budget_) budget_->used -= std::min(budget_->used, commands_);
}

std::shared_ptr<Drawing> Drawing::copy() const {
    // The copy's commands are charged in full up front, so a copy that would pass the movie's cap
    // is refused. closed_ is not copied, and the copy builds it again on its first geometry()
    // call.
    if (budget_ && budget_->used + commands_ > kMaxDrawingCommandsPerMovie) return nullptr;
    auto d = std::make_shared<Drawing>(budget_);
    if (budget_) budget_->used += commands_;
    d->commands_ = commands_;
    d->shape_ = shape_;
    d->pen_ = pen_;
    d->start_ = start_;
    d->filling_ = filling_;
    d->line_ = line_;
    d->newLine_ = newLine_;
    d->edgeBox_ = edgeBox_;
    d->strokeBox_ = strokeBox_;
    return d;
}

bool Drawing::spend() {
    // The clip's cap is checked before the movie's budget, so a refused command charges neither.
    // Every accepted command, style changes included, marks the closed shape stale.
    if (commands_ >= kMaxDrawingCommandsPerClip) return false;
    if (budget_) {
        if (budget_->used >= kMaxDrawingCommandsPerMovie) return false;
        ++budget_->used;
    }
    ++commands_;
    closedValid_ = false;
    return true;
}

void Drawing::stroke(ShapeGeometry& shape, const Edge& e, bool extendsRun) {
    if (shape.layers.empty()) shape.layers.emplace_back();
    ShapeLayer& layer = shape.layers.back();
    // A new line path starts after a style change or a new fill (newLine_), or when the layer has
    // none. Its first edge always opens a new run.
    if (newLine_ || layer.lines.empty()) {
        layer.lines.emplace_back();
        layer.lines.back().style = *line_;
        newLine_ = false;
        extendsRun = false;
    }
    auto& runs = layer.lines.back().runs;
    // An edge joins the last run only when its start matches that run's end exactly, so a moveTo
    // that shifts the pen starts a new run.
    if (!extendsRun || runs.empty() || runs.back().empty() || runs.back().back().x1 != e.x0 ||
        runs.back().back().y1 != e.y0)
        runs.emplace_back();
    runs.back().push_back(e);
}

void Drawing::addEdge(const Edge& e, bool toFill, bool toLine) {
    // Only stroked edges widen the stroke box by the line's width.
    const float pad = toLine && line_ ? float(line_->width) : 0;
    auto addPoint = [&](float x, float y) {
        edgeBox_.add(x, y, 0);
        strokeBox_.add(x, y, pad);
    };
    addPoint(e.x0, e.y0);
    addPoint(e.x1, e.y1);
    // A curve can bulge past its ends, so its extreme point on each axis is added as well.
    if (e.curve) {
        float t;
        for (int axis = 0; axis < 2; ++axis) {
            const bool found = axis == 0 ? curveExtreme(e.x0, e.cx, e.x1, t) : curveExtreme(e.y0, e.cy, e.y1, t);
            if (!found) continue;
            const float u = 1 - t;
            // Evaluates the curve u²p0 + 2ut·c + t²p2 at the extreme t for both coordinates.
            addPoint(u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1, u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1);
        }
    }
    // beginFill always makes a layer with one fill before filling_ is set, so the edge goes to the
    // open fill.
    if (toFill && filling_ && !shape_.layers.empty() && !shape_.layers.back().fills.empty())
        shape_.layers.back().fills.back().edges.push_back(e);
    if (toLine && line_) stroke(shape_, e, true);
    // The pen follows every edge, closing edges included, so after endFill the pen is back at
    // start_.
    pen_ = Point{e.x1, e.y1};
}

bool Drawing::closingEdge(Edge& e) const {
    if (!filling_ || samePoint(pen_, start_)) return false;
    e = straight(pen_, start_);
    return true;
}

void Drawing::moveTo(float x, float y) {
    if (!spend()) return;
    // The fill's outline so far is closed (without a line) before a new one starts.
    Edge close;
    if (closingEdge(close)) addEdge(close, true, false);
    // The next outline closes at this point. For moveTo(0,0), lineTo(100,0), lineTo(100,100), a
    // later moveTo first adds the fill-only edge from (100,100) to (0,0).
    pen_ = start_ = Point{x, y};
}

void Drawing::lineTo(float x, float y) {
    if (!spend()) return;
    addEdge(straight(pen_, Point{x, y}), true, true);
}

void Drawing::curveTo(float cx, float cy, float x, float y) {
    if (!spend()) return;
    addEdge(Edge{pen_.x, pen_.y, cx, cy, x, y, true}, true, true);
}

void Drawing::endFill() {
    if (!spend()) return;
    // The outline is closed with the current line, and the pen ends where it began.
    Edge close;
    if (closingEdge(close)) addEdge(close, true, true);
    filling_ = false;
}

void Drawing::beginFill(const std::optional<FillStyle>& fill) {
    if (!spend()) return;
    Edge close;
    if (closingEdge(close)) addEdge(close, true, true);
    // Each fill gets a new layer so that later fills cover earlier ones. newLine_ makes the lines
    // drawn next a new path of that layer, drawn over its fill.
    filling_ = false;
    if (!fill) return;
    shape_.layers.emplace_back();
    shape_.layers.back().fills.emplace_back();
    shape_.layers.back().fills.back().style = *fill;
    filling_ = true;
    newLine_ = true;
    // The outline begins at the pen as it stands, not at a later moveTo.
    start_ = pen_;
}

void Drawing::lineStyle(const std::optional<LineStyle2>& line) {
    if (!spend()) return;
    line_ = line;
    newLine_ = true;
}

void Drawing::lineFill(const FillStyle& fill) {
    // The line is checked first, so no budget is spent while there is no line.
    if (!line_ || !spend()) return;
    line_->fill = fill;
    newLine_ = true;
}

void Drawing::clear() {
    // The styles go too, so nothing is filled or stroked until new styles are set.
    if (budget_) budget_->used -= std::min(budget_->used, commands_);
    commands_ = 0;
    shape_ = ShapeGeometry();
    closed_ = ShapeGeometry();
    closedValid_ = false;
    pen_ = start_ = Point{};
    filling_ = false;
    line_.reset();
    newLine_ = true;
    edgeBox_ = strokeBox_ = Box();
}

const ShapeGeometry& Drawing::geometry() {
    Edge close;
    if (!closingEdge(close)) return shape_;
    // closed_ is rebuilt only after a spent command has marked it stale.
    if (!closedValid_) {
        // Drawn as if endFill came now: the closing edge with the current line.
        closed_ = shape_;
        if (!closed_.layers.empty() && !closed_.layers.back().fills.empty())
            closed_.layers.back().fills.back().edges.push_back(close);
        if (line_) {
            // stroke may clear newLine_. The saved value is put back so that the real drawing's
            // next stroke still starts a new path when one was due.
            const bool saved = newLine_;
            stroke(closed_, close, true);
            newLine_ = saved;
        }
        closedValid_ = true;
    }
    return closed_;
}

bool Drawing::bounds(bool withStrokes, Rect& out) const {
    Box box = withStrokes ? strokeBox_ : edgeBox_;
    if (!box.any) return false;
    Edge close;
    // The stroked closing edge that geometry() draws widens only this box.
    if (withStrokes && line_ && closingEdge(close)) {
        box.add(close.x0, close.y0, line_->width);
        box.add(close.x1, close.y1, line_->width);
    }
    auto twips = [](float v) {
        // Rounds to whole twips and clamps into the int32 range, so huge coordinates do not
        // overflow the cast.
        return static_cast<int32_t>(std::clamp(double(std::round(v)), -2147483648.0, 2147483647.0));
    };
    out.xMin = twips(box.x0);
    out.yMin = twips(box.y0);
    out.xMax = twips(box.x1);
    out.yMax = twips(box.y1);
    return true;
}

}  // namespace swf
