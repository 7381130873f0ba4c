#include "render/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace swf {

ShapeGeometry buildGeometry(const std::vector<FillStyle>& fillStyles, const std::vector<LineStyle2>& lineStyles,
                            const std::vector<ShapeRecord>& records) {
    ShapeGeometry g;
    g.layers.emplace_back();
    auto startLayer = [&](const std::vector<FillStyle>& fills, const std::vector<LineStyle2>& lines) {
        ShapeLayer& l = g.layers.back();
        l.fills.resize(fills.size());
        for (size_t i = 0; i < fills.size(); ++i) l.fills[i].style = fills[i];
        l.lines.resize(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) l.lines[i].style = lines[i];
    };
    startLayer(fillStyles, lineStyles);
    float x = 0, y = 0;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    std::vector<Edge>* run = nullptr;
    for (const ShapeRecord& rec : records) {
        if (rec.kind == ShapeRecord::StyleChange) {
            if (rec.stateNewStyles) {
                g.layers.emplace_back();
                startLayer(rec.newFillStyles, rec.newLineStyles);
                fill0 = fill1 = line = 0;
            }
            if (rec.stateMoveTo) {
                x = static_cast<float>(rec.moveDeltaX);
                y = static_cast<float>(rec.moveDeltaY);
            }
            if (rec.stateFillStyle0) fill0 = rec.fillStyle0;
            if (rec.stateFillStyle1) fill1 = rec.fillStyle1;
            if (rec.stateLineStyle) line = rec.lineStyle;
            run = nullptr;
            continue;
        }
        Edge e;
        e.x0 = x;
        e.y0 = y;
        if (rec.kind == ShapeRecord::StraightEdge) {
            e.curve = false;
            e.x1 = x + rec.deltaX;
            e.y1 = y + rec.deltaY;
            e.cx = (e.x0 + e.x1) * 0.5f;
            e.cy = (e.y0 + e.y1) * 0.5f;
        } else {
            e.curve = true;
            e.cx = x + rec.controlDeltaX;
            e.cy = y + rec.controlDeltaY;
            e.x1 = e.cx + rec.deltaX;
            e.y1 = e.cy + rec.deltaY;
        }
        x = e.x1;
        y = e.y1;
        ShapeLayer& layer = g.layers.back();
        if (fill1 > 0 && fill1 <= layer.fills.size()) layer.fills[fill1 - 1].edges.push_back(e);
        if (fill0 > 0 && fill0 <= layer.fills.size()) {
            Edge r{e.x1, e.y1, e.cx, e.cy, e.x0, e.y0, e.curve};
            layer.fills[fill0 - 1].edges.push_back(r);
        }
        if (line > 0 && line <= layer.lines.size()) {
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

uint8_t lerp8(uint8_t a, uint8_t b, float t) {
    float v = a + (b - a) * t;
    return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

RGBA lerpColor(RGBA a, RGBA b, float t) { return RGBA{lerp8(a.r, b.r, t), lerp8(a.g, b.g, t), lerp8(a.b, b.b, t), lerp8(a.a, b.a, t)}; }

Matrix lerpMatrix(const Matrix& a, const Matrix& b, float t) {
    return Matrix{lerp(a.a, b.a, t), lerp(a.b, b.b, t), lerp(a.c, b.c, t), lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
}

FillStyle lerpFill(const FillStyle& a, const FillStyle& b, float t) {
    FillStyle f = a;
    f.color = lerpColor(a.color, b.color, t);
    f.matrix = lerpMatrix(a.matrix, b.matrix, t);
    for (size_t i = 0; i < f.gradient.records.size() && i < b.gradient.records.size(); ++i) {
        f.gradient.records[i].ratio = lerp8(a.gradient.records[i].ratio, b.gradient.records[i].ratio, t);
        f.gradient.records[i].color = lerpColor(a.gradient.records[i].color, b.gradient.records[i].color, t);
    }
    f.gradient.focalPoint = lerp(a.gradient.focalPoint, b.gradient.focalPoint, t);
    return f;
}

}  // namespace

ShapeGeometry buildMorphGeometry(const DefineMorphShape& m, unsigned ratio) {
    const float t = std::min(ratio, 65535u) / 65535.0f;
    std::vector<FillStyle> fills(m.startFillStyles.size());
    for (size_t i = 0; i < fills.size(); ++i)
        fills[i] = i < m.endFillStyles.size() ? lerpFill(m.startFillStyles[i], m.endFillStyles[i], t) : m.startFillStyles[i];
    std::vector<LineStyle2> lines(m.startLineStyles.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i] = m.startLineStyles[i];
        if (i < m.endLineStyles.size()) {
            const LineStyle2& e = m.endLineStyles[i];
            lines[i].width = static_cast<uint16_t>(lerp(lines[i].width, e.width, t) + 0.5f);
            lines[i].color = lerpColor(lines[i].color, e.color, t);
            if (lines[i].hasFillFlag) lines[i].fillType = lerpFill(lines[i].fillType, e.fillType, t);
        }
    }
    // Walk both record lists in step: every edge of the start shape has its partner in the end
    // shape; a move-to in the start takes the end's next move-to when there is one.
    std::vector<ShapeRecord> out;
    out.reserve(m.startEdges.records.size());
    const auto& end = m.endEdges.records;
    size_t j = 0;
    float sx = 0, sy = 0, ex = 0, ey = 0;  // absolute pens
    int32_t penX = 0, penY = 0;             // the interpolated pen
    for (const ShapeRecord& s : m.startEdges.records) {
        ShapeRecord r = s;
        if (s.kind == ShapeRecord::StyleChange) {
            if (s.stateMoveTo) {
                sx = float(s.moveDeltaX);
                sy = float(s.moveDeltaY);
                while (j < end.size() && end[j].kind == ShapeRecord::StyleChange) {
                    bool mv = end[j].stateMoveTo;
                    if (mv) {
                        ex = float(end[j].moveDeltaX);
                        ey = float(end[j].moveDeltaY);
                    }
                    ++j;
                    if (mv) break;
                }
                r.moveDeltaX = penX = static_cast<int32_t>(std::lround(lerp(sx, ex, t)));
                r.moveDeltaY = penY = static_cast<int32_t>(std::lround(lerp(sy, ey, t)));
            }
            r.stateNewStyles = false;
            out.push_back(std::move(r));
            continue;
        }
        while (j < end.size() && end[j].kind == ShapeRecord::StyleChange) {
            if (end[j].stateMoveTo) {
                ex = float(end[j].moveDeltaX);
                ey = float(end[j].moveDeltaY);
            }
            ++j;
        }
        if (j >= end.size()) break;
        const ShapeRecord& e = end[j++];
        // Control and anchor deltas of both, a straight edge taken as a curve with its control
        // at the middle.
        auto parts = [](const ShapeRecord& q, float& cdx, float& cdy, float& adx, float& ady) {
            if (q.kind == ShapeRecord::CurvedEdge) {
                cdx = float(q.controlDeltaX);
                cdy = float(q.controlDeltaY);
                adx = float(q.deltaX);
                ady = float(q.deltaY);
            } else {
                cdx = q.deltaX * 0.5f;
                cdy = q.deltaY * 0.5f;
                adx = q.deltaX * 0.5f;
                ady = q.deltaY * 0.5f;
            }
        };
        float scx, scy, sax, say, ecx, ecy, eax, eay;
        parts(s, scx, scy, sax, say);
        parts(e, ecx, ecy, eax, eay);
        // Interpolate absolute points and write deltas between rounded points, so the
        // interpolated outline closes exactly where both ends do.
        int32_t cx = static_cast<int32_t>(std::lround(lerp(sx + scx, ex + ecx, t)));
        int32_t cy = static_cast<int32_t>(std::lround(lerp(sy + scy, ey + ecy, t)));
        sx += scx + sax;
        sy += scy + say;
        ex += ecx + eax;
        ey += ecy + eay;
        int32_t ax = static_cast<int32_t>(std::lround(lerp(sx, ex, t)));
        int32_t ay = static_cast<int32_t>(std::lround(lerp(sy, ey, t)));
        if (s.kind == ShapeRecord::StraightEdge && e.kind == ShapeRecord::StraightEdge) {
            r.kind = ShapeRecord::StraightEdge;
            r.deltaX = ax - penX;
            r.deltaY = ay - penY;
        } else {
            r.kind = ShapeRecord::CurvedEdge;
            r.controlDeltaX = cx - penX;
            r.controlDeltaY = cy - penY;
            r.deltaX = ax - cx;
            r.deltaY = ay - cy;
        }
        penX = ax;
        penY = ay;
        out.push_back(std::move(r));
    }
    return buildGeometry(fills, lines, out);
}

}  // namespace swf
