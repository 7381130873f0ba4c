// flash.geom's values for the rest of the player (a clip's Transform reads and makes matrices and
// colour transforms through these).
#pragma once
#include <optional>

#include "script/Machine.h"

namespace swf::script::builtins {

struct MatrixValues {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct ColorTransformValues {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
};

// A new flash.geom.Matrix with these members; null when a script removed the class.
Object* newMatrix(Machine& m, const MatrixValues& v);
// a, b, c, d, tx, ty of any object, as numbers (NaN where one is missing or o is null).
MatrixValues readMatrix(Machine& m, Object* o);

// A new flash.geom.ColorTransform; null when a script removed the class.
Object* newColorTransform(Machine& m, const ColorTransformValues& v);
// The values of a ColorTransform instance; nothing for any other object.
std::optional<ColorTransformValues> readColorTransform(Machine& m, Object* o);
// Stores v in a ColorTransform instance (nothing for any other object).
void setColorTransform(Object* o, const ColorTransformValues& v);
// t.concat(u): u applied first, then t.
ColorTransformValues concatColorTransforms(const ColorTransformValues& t, const ColorTransformValues& u);

}  // namespace swf::script::builtins
