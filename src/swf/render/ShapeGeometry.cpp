/*
 * Turns SWF shape records into per-style edge lists, and morph shapes into such lists at one
 * ratio. buildGeometry walks the records with an absolute pen. Each edge goes forward to the fill
 * on its right and reversed to the fill on its left. Stroked edges go into the current connected
 * run of their line style, and each new-styles record opens a new layer. buildMorphGeometry
 * interpolates the start and end styles, then walks the start and end record lists in step to
 * write one list of integer deltas. It passes that list and the interpolated styles to
 * buildGeometry.
 */
#include "render/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace swf {

// Style selections are 1-based into the current layer's arrays; a selection of 0, or one past the
// array's end, leaves the edge out of that style.
ShapeGeometry buildGeometry(const std::vector<FillStyle>& fillStyles, const std::vector<LineStyle2>& lineStyles,
                            const std::vector<ShapeRecord>& records) {
    ShapeGeometry g;
    // A first layer exists before any record, so g.layers.back() is valid for records that come
    // before any style change.
    g.layers.emplace_back();
    // Fills whichever layer was emplaced last, so it must be called right after emplace_back;
    // style i lands at slot i, which selection i + 1 names.
    auto startLayer = [&](const std::vector<FillStyle>& fills, const std::vector<LineStyle2>& lines) {
        ShapeLayer& l = g.layers.back();
        l.fills.resize(fills.size());
        for (size_t i = 0; i < fills.size(); ++i) l.fills[i].style = fills[i];
        l.lines.resize(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) l.lines[i].style = lines[i];
    };
    startLayer(fillStyles, lineStyles);
    // The pen is absolute, in twips; every edge record's deltas are taken from it.
    float x = 0, y = 0;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    // Points at the run now being extended, and is cleared on every style change. A line's runs
    // only grow while it is null, so it stays on that vector's last element.
    std::vector<Edge>* run = nullptr;
    for (const ShapeRecord& rec : records) {
        if (const auto* change = std::get_if<shape::StyleChange>(&rec)) {
            // Selections restart at 0 because the old indices name styles of the previous layer's
            // arrays.
            if (change->newStyles) {
                g.layers.emplace_back();
                startLayer(change->newStyles->fills, change->newStyles->lines);
                fill0 = fill1 = line = 0;
            }
            if (change->moveTo) {
                x = static_cast<float>(change->moveTo->x);
                y = static_cast<float>(change->moveTo->y);
            }
            if (change->fillStyle0) fill0 = *change->fillStyle0;
            if (change->fillStyle1) fill1 = *change->fillStyle1;
            if (change->lineStyle) line = *change->lineStyle;
            // Any style change, even a bare move-to, ends the current line run, so the next
            // stroked edge starts a new one.
            run = nullptr;
            continue;
        }
        Edge e;
        e.x0 = x;
        e.y0 = y;
        if (const auto* straight = std::get_if<shape::StraightEdge>(&rec)) {
            e.curve = false;
            e.x1 = x + straight->deltaX;
            e.y1 = y + straight->deltaY;
            // A straight edge still gets a control point, at its midpoint, so treating it as a
            // curve draws the same line.
            e.cx = (e.x0 + e.x1) * 0.5f;
            e.cy = (e.y0 + e.y1) * 0.5f;
        } else {
            const auto& curve = std::get<shape::CurvedEdge>(rec);
            e.curve = true;
            // The control is relative to the pen and the anchor relative to the control: pen (0,0)
            // with control delta (10,0) and anchor delta (0,10) gives control (10,0) and end
            // (10,10).
            e.cx = x + curve.controlDeltaX;
            e.cy = y + curve.controlDeltaY;
            e.x1 = e.cx + curve.deltaX;
            e.y1 = e.cy + curve.deltaY;
        }
        x = e.x1;
        y = e.y1;
        ShapeLayer& layer = g.layers.back();
        // For example, fill1 = 2 adds the edge to fills[1].
        if (fill1 > 0 && fill1 <= layer.fills.size()) layer.fills[fill1 - 1].edges.push_back(e);
        if (fill0 > 0 && fill0 <= layer.fills.size()) {
            // Swaps the endpoints but keeps the control, so the left-side fill sees the same curve
            // traversed the other way.
            Edge r{e.x1, e.y1, e.cx, e.cy, e.x0, e.y0, e.curve};
            layer.fills[fill0 - 1].edges.push_back(r);
        }
        if (line > 0 && line <= layer.lines.size()) {
            // The first stroked edge after a style change opens a new run on the selected line
            // style.
            if (!run) {
                layer.lines[line - 1].runs.emplace_back();
                run = &layer.lines[line - 1].runs.back();
            }
            run->push_back(e);
        }
    }
    return g;
}

namespace {

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Rounds to nearest and clamps to a byte: a = 0, b = 255, t = 0.5 gives 127.5 + 0.5, stored as
// 128.
uint8_t lerp8(uint8_t a, uint8_t b, float t) {
    float v = a + (b - a) * t;
    return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

RGBA lerpColor(RGBA a, RGBA b, float t) { return RGBA{lerp8(a.r, b.r, t), lerp8(a.g, b.g, t), lerp8(a.b, b.b, t), lerp8(a.a, b.a, t)}; }

Matrix lerpMatrix(const Matrix& a, const Matrix& b, float t) {
    return Matrix{lerp(a.a, b.a, t), lerp(a.b, b.b, t), lerp(a.c, b.c, t), lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
}

// A morph's fill between its start and end styles (a morph reads both of one kind).
FillStyle lerpFill(const FillStyle& a, const FillStyle& b, float t) {
    // Styles of different kinds are not blended; the start style is kept unchanged.
    if (a.index() != b.index()) return a;
    FillStyle f = a;
    if (auto* solid = std::get_if<fill::Solid>(&f)) {
        solid->color = lerpColor(solid->color, std::get<fill::Solid>(b).color, t);
    } else if (auto* bitmap = std::get_if<fill::Bitmap>(&f)) {
        bitmap->matrix = lerpMatrix(bitmap->matrix, std::get<fill::Bitmap>(b).matrix, t);
    } else {
        fill::Gradient& g = std::get<fill::Gradient>(f);
        const fill::Gradient& end = std::get<fill::Gradient>(b);
        g.matrix = lerpMatrix(g.matrix, end.matrix, t);
        std::vector<GradRecord>& records = g.gradient.records;
        // Pairs gradient records only up to the shorter list; extra start records keep their own
        // ratio and colour.
        for (size_t i = 0; i < records.size() && i < end.gradient.records.size(); ++i) {
            records[i].ratio = lerp8(records[i].ratio, end.gradient.records[i].ratio, t);
            records[i].color = lerpColor(records[i].color, end.gradient.records[i].color, t);
        }
        g.gradient.focalPoint = lerp(g.gradient.focalPoint, end.gradient.focalPoint, t);
    }
    return f;
}

}  // namespace

ShapeGeometry buildMorphGeometry(const DefineMorphShape& m, unsigned ratio) {
    // Ratios above 65535 count as 65535; ratio 32768 gives t ≈ 0.500008.
    const float t = std::min(ratio, 65535u) / 65535.0f;
    std::vector<FillStyle> fills(m.startFillStyles.size());
    for (size_t i = 0; i < fills.size(); ++i)
        fills[i] = i < m.endFillStyles.size() ? lerpFill(m.startFillStyles[i], m.endFillStyles[i], t) : m.startFillStyles[i];
    std::vector<LineStyle2> lines(m.startLineStyles.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i] = m.startLineStyles[i];
        if (i < m.endLineStyles.size()) {
            const LineStyle2& e = m.endLineStyles[i];
            // Width is rounded to nearest: 20 and 41 at t = 0.5 give 30.5 + 0.5, stored as 31.
            lines[i].width = static_cast<uint16_t>(lerp(lines[i].width, e.width, t) + 0.5f);
            lines[i].color = lerpColor(lines[i].color, e.color, t);
            // The fill is blended only when both ends have one; otherwise the start's fill stays.
            if (lines[i].fill && e.fill) lines[i].fill = lerpFill(*lines[i].fill, *e.fill, t);
        }
    }
    // Walk both record lists in step: every edge of the start shape has its partner in the end
    // shape; a move-to in the start takes the end's next move-to when there is one.
    std::vector<ShapeRecord> out;
    out.reserve(m.startEdges.records.size());
    const auto& end = m.endEdges.records;
    // Index into the end records, shared by nextEndEdge and the move-to matching below, so both
    // advance one cursor.
    size_t j = 0;
    float sx = 0, sy = 0, ex = 0, ey = 0;  // absolute pens
    // The rounded position reached by what has been written to out, so the next deltas are taken
    // from it and rounding errors do not add up.
    int32_t penX = 0, penY = 0;             // the interpolated pen
    // The next record of the end shape that is an edge, taking its moves on the way.
    auto nextEndEdge = [&]() -> const ShapeRecord* {
        // Style changes of the end shape are skipped here, though their moves still update the end
        // pen; the edge found is consumed.
        for (; j < end.size(); ++j) {
            const auto* change = std::get_if<shape::StyleChange>(&end[j]);
            if (!change) return &end[j++];
            if (change->moveTo) {
                ex = float(change->moveTo->x);
                ey = float(change->moveTo->y);
            }
        }
        // Null once the end shape has no more edges.
        return nullptr;
    };
    // Control and anchor deltas of an edge, a straight edge taken as a curve with its control at
    // the middle.
    auto parts = [](const ShapeRecord& q, float& cdx, float& cdy, float& adx, float& ady) {
        if (const auto* curve = std::get_if<shape::CurvedEdge>(&q)) {
            cdx = float(curve->controlDeltaX);
            cdy = float(curve->controlDeltaY);
            adx = float(curve->deltaX);
            ady = float(curve->deltaY);
        } else {
            const auto& straight = std::get<shape::StraightEdge>(q);
            // For example, delta (10,4) becomes control delta (5,2) and anchor delta (5,2).
            cdx = adx = straight.deltaX * 0.5f;
            cdy = ady = straight.deltaY * 0.5f;
        }
    };
    for (const ShapeRecord& s : m.startEdges.records) {
        if (const auto* change = std::get_if<shape::StyleChange>(&s)) {
            // The copy keeps the start shape's style selections; only its move-to is replaced.
            shape::StyleChange r = *change;
            if (change->moveTo) {
                sx = float(change->moveTo->x);
                sy = float(change->moveTo->y);
                // Consumes end style changes up to and including the first one with a move-to, and
                // stops without consuming at an end edge.
                while (j < end.size()) {
                    const auto* endChange = std::get_if<shape::StyleChange>(&end[j]);
                    if (!endChange) break;
                    const bool moves = endChange->moveTo.has_value();
                    if (moves) {
                        ex = float(endChange->moveTo->x);
                        ey = float(endChange->moveTo->y);
                    }
                    ++j;
                    if (moves) break;
                }
                // r.moveTo is present here because the copied change had one; the pen takes the
                // same rounded point.
                r.moveTo->x = penX = static_cast<int32_t>(std::lround(lerp(sx, ex, t)));
                r.moveTo->y = penY = static_cast<int32_t>(std::lround(lerp(sy, ey, t)));
            }
            // New style arrays are dropped, so the morph builds as one layer over the interpolated
            // style lists passed at the end.
            r.newStyles.reset();
            out.emplace_back(std::move(r));
            continue;
        }
        const ShapeRecord* e = nextEndEdge();
        // Once the end shape runs out of edges, the remaining start records are not written.
        if (!e) break;
        float scx, scy, sax, say, ecx, ecy, eax, eay;
        parts(s, scx, scy, sax, say);
        parts(*e, ecx, ecy, eax, eay);
        // Interpolate absolute points and write deltas between rounded points, so the
        // interpolated outline closes exactly where both ends do.
        int32_t cx = static_cast<int32_t>(std::lround(lerp(sx + scx, ex + ecx, t)));
        int32_t cy = static_cast<int32_t>(std::lround(lerp(sy + scy, ey + ecy, t)));
        // Both absolute pens move on by control plus anchor delta, so a straight edge advances by
        // its whole delta.
        sx += scx + sax;
        sy += scy + say;
        ex += ecx + eax;
        ey += ecy + eay;
        int32_t ax = static_cast<int32_t>(std::lround(lerp(sx, ex, t)));
        int32_t ay = static_cast<int32_t>(std::lround(lerp(sy, ey, t)));
        // The output is straight only when both partners are straight. For example, pen (0,0),
        // control (5,2) and anchor (10,4) give CurvedEdge{5,2,5,2}.
        if (std::holds_alternative<shape::StraightEdge>(s) && std::holds_alternative<shape::StraightEdge>(*e)) {
            out.emplace_back(shape::StraightEdge{ax - penX, ay - penY});
        } else {
            out.emplace_back(shape::CurvedEdge{cx - penX, cy - penY, ax - cx, ay - cy});
        }
        penX = ax;
        penY = ay;
    }
    // The written records select from the interpolated styles in the same order as the start
    // lists.
    return buildGeometry(fills, lines, out);
}

}  // namespace swf
