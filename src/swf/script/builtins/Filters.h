// flash.filters' values for the rest of the player: what a filter object a script made holds,
// already clamped to the ranges the player accepts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/Object.h"

namespace swf::script::builtins {

// Stops of a gradient filter and cells of a convolution matrix the player keeps at most.
constexpr size_t kMaxFilterGradientStops = 16;
constexpr int kMaxConvolutionSide = 15;
constexpr size_t kColorMatrixSize = 20;

enum class FilterKind { DropShadow, Blur, Glow, Bevel, GradientGlow, ColorMatrix, Convolution, GradientBevel, DisplacementMap };

// Every member of every filter kind (each kind uses its own; the rest keep their defaults).
struct FilterValues {
    double distance = 4, angle = 45;
    double blurX = 4, blurY = 4, strength = 1;
    int quality = 1;
    uint32_t color = 0;
    double alpha = 1;
    uint32_t highlightColor = 0xffffff, shadowColor = 0;
    double highlightAlpha = 1, shadowAlpha = 1;
    bool inner = false, knockout = false, hideObject = false;
    std::string type = "inner";  // bevels and gradient filters: inner, outer or full
    std::vector<uint32_t> colors;
    std::vector<double> alphas;
    std::vector<int> ratios;
    int matrixX = 0, matrixY = 0;
    std::vector<double> matrix;  // the convolution's matrixX * matrixY cells, or the colour matrix's 20
    double divisor = 1, bias = 0;
    bool preserveAlpha = true, clamp = true;
    Value mapBitmap;
    double mapPointX = 0, mapPointY = 0;
    int componentX = 0, componentY = 0;
    double scaleX = 0, scaleY = 0;
    std::string mode = "wrap";  // displacement: wrap, clamp, ignore or color
};

class FilterObject : public Object {
public:
    FilterObject(Object* proto, FilterKind kind) : Object(proto), kind(kind) {}
    FilterKind kind;
    FilterValues values;
    void trace(Tracer& t) const override {
        Object::trace(t);
        t.mark(values.mapBitmap);
    }
};

// The filter a script object is, or null.
inline const FilterObject* asFilter(const Object* o) { return dynamic_cast<const FilterObject*>(o); }

}  // namespace swf::script::builtins
