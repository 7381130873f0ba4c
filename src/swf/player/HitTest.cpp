#include "player/HitTest.h"

#include <cmath>

#include "Limits.h"
#include "player/Drawing.h"
#include "player/Timeline.h"
#include "render/Geometry.h"
#include "render/ShapeQuery.h"

namespace swf {

namespace {

bool listHits(Timeline& t, const Matrix& m, float x, float y, int nesting) {
    for (auto& [depth, obj] : t.displayList())
        if (!obj->unloading && objectHits(*obj, m, x, y, nesting + 1)) return true;
    return false;
}

}  // namespace

bool objectHits(DisplayObject& obj, const Matrix& parent, float x, float y, int nesting) {
    if (nesting > kMaxNesting || obj.isMask) return false;
    const Matrix m = concat(parent, obj.matrix);
    Matrix inv;
    if (!invert(m, inv)) return false;
    const Point p = apply(inv, x, y);
    // Half a pixel of the target space, in the object's: hairlines are hit where they show.
    const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    const float minHalf = scale > 0 ? 10.0f / scale : 10.0f;
    if (obj.drawing && shapeContains(obj.drawing->geometry(), p.x, p.y, minHalf)) return true;
    const Character* ch = obj.character;
    if (!ch) return obj.timeline && listHits(*obj.timeline, m, x, y, nesting);
    switch (ch->kind) {
    case Character::Shape:
        return shapeContains(ch->shape, p.x, p.y, minHalf);
    case Character::MorphShape:
        if (!obj.morph || obj.morphRatio != obj.ratio) {
            obj.morph = std::make_shared<ShapeGeometry>(buildMorphGeometry(ch->morph, obj.ratio));
            obj.morphRatio = obj.ratio;
        }
        return shapeContains(*obj.morph, p.x, p.y, minHalf);
    case Character::Sprite:
    case Character::Button:
        return obj.timeline && listHits(*obj.timeline, m, x, y, nesting);
    default:
        if (!ch->hasBounds) return false;
        return p.x >= ch->bounds.xMin && p.x <= ch->bounds.xMax && p.y >= ch->bounds.yMin && p.y <= ch->bounds.yMax;
    }
}

}  // namespace swf
