// Paints: what fills the covered pixels of a span. Each composites source-over into a row of a
// premultiplied 0xAARRGGBB surface.
#pragma once
#include <cstdint>

#include "format/Records.h"
#include "render/Geometry.h"

namespace swf {

// Gradient colours are tabulated finer than the 256 ratios so steep ramps stay smooth.
constexpr int kGradientSteps = 4096;

class Paint {
public:
    virtual ~Paint() = default;
    // row points at pixel 0 of row y; cov[i] is the coverage of pixel x0 + i.
    virtual void fill(uint32_t* row, int y, int x0, int x1, const uint8_t* cov) const = 0;
    // The same with one coverage for every pixel of [x0, x1).
    virtual void fillRun(uint32_t* row, int y, int x0, int x1, uint8_t cov) const;
};

class SolidPaint : public Paint {
public:
    explicit SolidPaint(uint32_t premultiplied) : color_(premultiplied) {}
    void fill(uint32_t* row, int y, int x0, int x1, const uint8_t* cov) const override;
    void fillRun(uint32_t* row, int y, int x0, int x1, uint8_t cov) const override;

private:
    uint32_t color_;
};

class GradientPaint : public Paint {
public:
    // toGradient maps device pixels to the gradient square (-16384..16384 twips).
    GradientPaint(const fill::Gradient& style, const ColorTransform& cx, const Matrix& toGradient);
    void fill(uint32_t* row, int y, int x0, int x1, const uint8_t* cov) const override;
    void fillRun(uint32_t* row, int y, int x0, int x1, uint8_t cov) const override;

private:
    uint32_t lut_[kGradientSteps];
    Matrix inv_;
    fill::Gradient::Shape shape_;
    SpreadMode spread_;
    float focal_;
};

class BitmapPaint : public Paint {
public:
    // toBitmap maps device pixels to bitmap pixels.
    BitmapPaint(const Bitmap& bitmap, const Matrix& toBitmap, bool repeat, bool smooth,
                const ColorTransform& cx);
    void fill(uint32_t* row, int y, int x0, int x1, const uint8_t* cov) const override;

private:
    uint32_t sample(float u, float v) const;
    uint32_t texel(int x, int y) const;
    const Bitmap& bitmap_;
    Matrix inv_;
    bool repeat_, smooth_, identity_;
    ColorTransform cx_;
};

// The colour table of a gradient, colour transform applied, premultiplied.
void gradientColors(const Gradient& g, const ColorTransform& cx, uint32_t lut[kGradientSteps]);

}  // namespace swf
