// 2-D points and affine transforms in float.
#pragma once
#include <algorithm>
#include <cmath>

#include "format/Records.h"

namespace swf {

struct Point {
    float x = 0, y = 0;
};

inline Point apply(const Matrix& m, float x, float y) {
    return Point{m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

// outer * inner: apply inner first.
inline Matrix concat(const Matrix& outer, const Matrix& inner) {
    Matrix r;
    r.a = outer.a * inner.a + outer.c * inner.b;
    r.b = outer.b * inner.a + outer.d * inner.b;
    r.c = outer.a * inner.c + outer.c * inner.d;
    r.d = outer.b * inner.c + outer.d * inner.d;
    r.tx = outer.a * inner.tx + outer.c * inner.ty + outer.tx;
    r.ty = outer.b * inner.tx + outer.d * inner.ty + outer.ty;
    return r;
}

constexpr double kPi = 3.14159265358979323846;

// The inverse of m in out; false (out as it was) when m has none: its determinant is not finite
// or no larger in size than minDeterminant (drawing takes a nearly flat matrix as flat).
inline bool invert(const Matrix& m, Matrix& out, double minDeterminant = 1e-12) {
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    if (!std::isfinite(det) || !(std::fabs(det) > minDeterminant)) return false;
    out.a = static_cast<float>(m.d / det);
    out.b = static_cast<float>(-m.b / det);
    out.c = static_cast<float>(-m.c / det);
    out.d = static_cast<float>(m.a / det);
    out.tx = static_cast<float>((double(m.c) * m.ty - double(m.d) * m.tx) / det);
    out.ty = static_cast<float>((double(m.b) * m.tx - double(m.a) * m.ty) / det);
    return true;
}

// The box around what is added to it, empty until the first point; in float or double.
template <class T>
struct Bounds {
    T x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    // A point, or the square of half-side pad around it.
    void add(T x, T y, T pad = 0) {
        if (!any) {
            x0 = x - pad;
            x1 = x + pad;
            y0 = y - pad;
            y1 = y + pad;
            any = true;
            return;
        }
        x0 = std::min(x0, x - pad);
        x1 = std::max(x1, x + pad);
        y0 = std::min(y0, y - pad);
        y1 = std::max(y1, y + pad);
    }
    // The corners of r under m.
    void addRect(const Rect& r, const Matrix& m) {
        const T xs[2] = {T(r.xMin), T(r.xMax)}, ys[2] = {T(r.yMin), T(r.yMax)};
        for (T x : xs)
            for (T y : ys) add(m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty);
    }
};

inline Matrix translation(float x, float y) {
    Matrix m;
    m.tx = x;
    m.ty = y;
    return m;
}

inline Matrix scaling(float sx, float sy) {
    Matrix m;
    m.a = sx;
    m.d = sy;
    return m;
}

}  // namespace swf
