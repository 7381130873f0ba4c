// 2-D points and affine transforms in float.
#pragma once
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

inline bool invert(const Matrix& m, Matrix& out) {
    double det = double(m.a) * m.d - double(m.b) * m.c;
    if (std::fabs(det) < 1e-12) return false;
    double id = 1.0 / det;
    out.a = float(m.d * id);
    out.b = float(-m.b * id);
    out.c = float(-m.c * id);
    out.d = float(m.a * id);
    out.tx = float((double(m.c) * m.ty - double(m.d) * m.tx) * id);
    out.ty = float((double(m.b) * m.tx - double(m.a) * m.ty) * id);
    return true;
}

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
