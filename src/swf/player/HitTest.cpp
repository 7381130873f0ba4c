/*
 * Answers shape-flag hit tests and computes an object's local box by walking the object and, for
 * sprites and buttons, its display list. Recursion stops past kMaxNesting. objectHits maps the
 * point back into each object's space through the inverse of the combined matrix, and asks
 * shapeContains about the scripted drawing and the shapes. objectLocalBounds joins the boxes of
 * the drawing and of the character's bounds, or of the children mapped through their matrices.
 */
#include "player/HitTest.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "player/Drawing.h"
#include "player/Timeline.h"
#include "render/Geometry.h"
#include "render/ShapeQuery.h"

namespace swf {

namespace {

bool listHits(Timeline& t, const Matrix& m, float x, float y, int nesting) {
    // Children get the combined matrix as their parent, and the point is passed on unchanged.
    // Unloading children are skipped.
    for (auto& [depth, obj] : t.displayList())
        if (!obj->unloading && objectHits(*obj, m, x, y, nesting + 1)) return true;
    return false;
}

}  // namespace

bool objectHits(DisplayObject& obj, const Matrix& parent, float x, float y, int nesting) {
    if (nesting > kMaxNesting || obj.isMask) return false;
    const Matrix m = concat(parent, obj.matrix);
    Matrix inv;
    // A singular matrix, such as a zero scale, hits nothing.
    if (!invert(m, inv)) return false;
    const Point p = apply(inv, x, y);
    // Half a pixel of the target space, in the object's: hairlines are hit where they show.
    const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    const float minHalf = scale > 0 ? 10.0f / scale : 10.0f;
    // A hit on the drawing is enough, whatever the character.
    if (obj.drawing && shapeContains(obj.drawing->geometry(), p.x, p.y, minHalf)) return true;
    const Character* ch = obj.character;
    Timeline* t = obj.timeline();
    // A clip with no character, such as a script's empty clip, is hit only through its children.
    if (!ch) return t && listHits(*t, m, x, y, nesting);
    if (const auto* shape = ch->as<ShapeGeometry>()) return shapeContains(*shape, p.x, p.y, minHalf);
    if (const auto* morph = ch->as<DefineMorphShape>()) {
        auto* graphic = obj.as<display::Graphic>();
        // A morph shape is tested at the object's ratio, through its Graphic.
        return graphic && shapeContains(graphic->morphAt(*morph, obj.ratio), p.x, p.y, minHalf);
    }
    if (ch->is<TimelineDef>() || ch->is<DefineButton>()) return t && listHits(*t, m, x, y, nesting);
    // Anything else is hit inside its bounds.
    if (!ch->bounds) return false;
    const Rect& b = *ch->bounds;
    // Bounds are inclusive on every side.
    return p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax;
}

bool objectLocalBounds(const DisplayObject& obj, Rect& out, int nesting) {
    if (nesting > kMaxNesting) return false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    auto add = [&](const Rect& r, const Matrix& m) {
        const float xs[2] = {float(r.xMin), float(r.xMax)}, ys[2] = {float(r.yMin), float(r.yMax)};
        for (float x : xs)
            for (float y : ys) {
                const Point p = apply(m, x, y);
                if (!any) {
                    x0 = x1 = p.x;
                    y0 = y1 = p.y;
                    any = true;
                }
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
    };
    Rect r;
    // The drawing's box includes its lines' widths.
    if (obj.drawing && obj.drawing->bounds(true, r)) add(r, Matrix{});
    // A character's own bounds stand in for its children, whose boxes are then not walked.
    if (obj.character && obj.character->bounds) add(*obj.character->bounds, Matrix{});
    else if (const Timeline* t = obj.timeline())
        for (auto& [depth, child] : t->displayList())
            if (!child->unloading && !child->isMask && objectLocalBounds(*child, r, nesting + 1)) add(r, child->matrix);
    if (!any) return false;
    auto twips = [](float v) { return static_cast<int32_t>(std::clamp(double(v), -2147483648.0, 2147483647.0)); };
    // Rounds outward so the whole box covers the float one.
    out = Rect{twips(std::floor(x0)), twips(std::ceil(x1)), twips(std::floor(y0)), twips(std::ceil(y1))};
    return true;
}

}  // namespace swf
