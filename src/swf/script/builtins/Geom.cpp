// flash.geom: Point, Rectangle and Matrix (the player writes these in ActionScript, so their
// methods are enumerable, have prototypes and work on any object with the right members), and
// ColorTransform (native state behind accessors on the prototype). Also the packages under
// _global.flash, which exist for SWF 8 movies only (a movie of 6 or 7 can uncover them with
// ASSetPropFlags; SWF 5 movies never see them). Transform needs a clip and is made elsewhere.
#include <cmath>

#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"
#include "script/builtins/Geom.h"

namespace swf::script::builtins {

// Finds or creates `_global.flash` and then the named package inside it, so repeated calls share
// one object per name. A second call with "geom" returns the package the first call made, as long
// as the stored value is still an object.
Object* flashPackage(Machine& m, const std::string& name) {
    Object* g = m.global();
    Property* root = g->findOwn("flash");
    // A `flash` member that holds no object counts as absent, and a new package object takes its
    // place.
    Object* flash = root ? root->value.object() : nullptr;
    if (!flash) {
        flash = m.newObject();
        // The root is hidden from enumeration and flagged for SWF 8 and later. Each package under
        // it gets the SWF 6 flag instead.
        g->define("flash", Value(flash), kDontEnum | kOnlySwf8Up);
    }
    Property* p = flash->findOwn(name);
    // Anything other than an object under that name is replaced by a fresh package rather than
    // reused.
    if (p && p->value.isObject()) return p->value.object();
    Object* package = m.newObject();
    flash->define(name, Value(package), kDontEnum | kOnlySwf6Up);
    return package;
}

namespace {

// --- Arithmetic as the player's ActionScript does it

// a + b as the language adds (Point.add, offset ... join strings as scripts do).
Value plus(Machine& m, const Value& a, const Value& b) {
    // `m.add` reports failure by returning false. In that case the caller gets a default Value
    // instead of a half-built sum.
    Value sum;
    return m.add(a, b, sum) ? sum : Value();
}

// Text and members joined one + at a time, as the player's own script builds a toString (each
// member asked for its valueOf first, as Add2 asks).
Value joinByAdding(Machine& m, std::initializer_list<Value> parts) {
    // Starting from an empty string makes the first Add a string join, so `{"(x=", 3}` becomes
    // "(x=3". Each later part is appended the same way. If any Add fails, the whole result is a
    // default Value.
    Value text("");
    for (const Value& part : parts)
        if (!m.add(text, part, text)) return Value();
    return text;
}

// A null object yields NaN rather than a lookup. This is why a missing point or rectangle argument
// turns later arithmetic into NaN.
double num(Machine& m, Object* o, const char* name) { return o ? m.toNumber(m.getMember(o, name)) : NAN; }
// Unlike `num`, this returns the member as stored, with no conversion to number. Callers can then
// pass it on untouched or add it the language's way.
Value member(Machine& m, const Value& o, const char* name) { return m.getMember(o, name); }

// new flash.geom.<className>(args): the class as the package holds it now, whatever the
// movie's version shows of it.
Value construct(Machine& m, const char* className, std::vector<Value> args) {
    // The class is looked up on every call. A script that overwrites `flash.geom.Point` changes
    // what `clone`, `add` and the static methods build, and a deleted class makes them return a
    // default Value.
    Property* p = flashPackage(m, "geom")->findOwn(className);
    return p ? m.construct(p->value, std::move(args)) : Value();
}

// Builds a Point from two plain numbers through the same live class lookup as `construct`.
Value newPoint(Machine& m, double x, double y) { return construct(m, "Point", {Value(x), Value(y)}); }

// --- Point

void installPoint(Machine& m, Object* geom) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            // Without a `this` object nothing is stored, but the call is still recorded first.
            Object* self = c.thisObject();
            noteConstructed(m, c);
            if (!self) return Value();
            // With no arguments, both members are defined directly as 0. With any argument, x and
            // y are assigned through `setMember`, one after the other.
            if (c.count() == 0) {
                self->define("x", Value(0));
                self->define("y", Value(0));
            } else {
                m.setMember(self, "x", c.arg(0));
                m.setMember(self, "y", c.arg(1));
            }
            return Value();
        },
        proto);
    definePackageClass(geom, "Point", ctor, proto);

    const Member kProtoMembers[] = {
        accessor("length", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.thisObject();
            // Reads x and y as numbers on each access, so a changed member shows up at once. No
            // setter is passed to `accessor`.
            double x = num(m, o, "x"), y = num(m, o, "y");
            return Value(std::sqrt(x * x + y * y));
        }, nullptr),
        scriptedMethod("add", [](Machine& m, NativeCall& c) -> Value {
            // Uses the language's + on the raw members. Numbers add, but a string x joins: x "1"
            // plus 2 gives "12".
            Value self = c.thisValue;
            return construct(m, "Point", {plus(m, member(m, self, "x"), member(m, c.arg(0), "x")),
                                          plus(m, member(m, self, "y"), member(m, c.arg(0), "y"))});
        }),
        scriptedMethod("subtract", [](Machine& m, NativeCall& c) -> Value {
            Object* a = c.thisObject();
            Object* b = c.arg(0).object();
            // Unlike `add`, the members are converted to numbers first. A missing or non-object
            // argument therefore gives NaN coordinates.
            return newPoint(m, num(m, a, "x") - num(m, b, "x"), num(m, a, "y") - num(m, b, "y"));
        }),
        scriptedMethod("clone", [](Machine& m, NativeCall& c) -> Value {
            // Passes the members to the constructor as they are, so a clone keeps strings or other
            // non-numbers unchanged.
            return construct(m, "Point", {member(m, c.thisValue, "x"), member(m, c.thisValue, "y")});
        }),
        scriptedMethod("equals", [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            Object* other = c.arg(0).object();
            // A non-object on either side is never equal. The same object is equal without reading
            // its members.
            if (!self || !other) return Value(false);
            if (self == other) return Value(true);
            // Members are compared with loose equality, so x 1 and x "1" count as the same.
            return Value(m.looseEquals(m.getMember(self, "x"), m.getMember(other, "x")) &&
                         m.looseEquals(m.getMember(self, "y"), m.getMember(other, "y")));
        }),
        scriptedMethod("normalize", [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            if (!self) return Value();
            double x = num(m, self, "x"), y = num(m, self, "y");
            // Rescales to the requested length. For example (3, 4) normalized to 10 has length 5
            // and scale 2, giving (6, 8).
            double length = std::sqrt(x * x + y * y);
            // A zero-length or NaN-length point is left as it is rather than divided by zero.
            if (length > 0) {
                double scale = m.toNumber(c.arg(0)) / length;
                m.setMember(self, "x", Value(x * scale));
                m.setMember(self, "y", Value(y * scale));
            }
            return Value();
        }),
        scriptedMethod("offset", [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            if (!self) return Value();
            // Each coordinate is added with the language's +, the same way `add` does it.
            m.setMember(self, "x", plus(m, m.getMember(self, "x"), c.arg(0)));
            m.setMember(self, "y", plus(m, m.getMember(self, "y"), c.arg(1)));
            return Value();
        }),
        scriptedMethod("toString", [](Machine& m, NativeCall& c) -> Value {
            // The parts are added one at a time. For x 1 and y 2 this gives "(x=1, y=2)".
            return joinByAdding(m, {Value("(x="), member(m, c.thisValue, "x"), Value(", y="),
                                    member(m, c.thisValue, "y"), Value(")")});
        }),
    };
    defineMembers(m, proto, kProtoMembers);

    const Member kCtorMembers[] = {
        scriptedMethod("distance", [](Machine& m, NativeCall& c) -> Value {
            Object* a = c.arg(0).object();
            Object* b = c.arg(1).object();
            // For example, (0, 0) and (3, 4) are at distance 5. A missing argument gives NaN.
            double dx = num(m, a, "x") - num(m, b, "x"), dy = num(m, a, "y") - num(m, b, "y");
            return Value(std::sqrt(dx * dx + dy * dy));
        }),
        // The point at f of the way from b to a (f = 1 gives a).
        scriptedMethod("interpolate", [](Machine& m, NativeCall& c) -> Value {
            Object* a = c.arg(0).object();
            Object* b = c.arg(1).object();
            double f = m.toNumber(c.arg(2));
            double ax = num(m, a, "x"), ay = num(m, a, "y"), bx = num(m, b, "x"), by = num(m, b, "y");
            // With a = (10, 0), b = (0, 0) and f = 0.5 the result is (5, 0). With f = 0 it is b.
            return newPoint(m, bx + f * (ax - bx), by + f * (ay - by));
        }),
        scriptedMethod("polar", [](Machine& m, NativeCall& c) -> Value {
            double length = m.toNumber(c.arg(0)), angle = m.toNumber(c.arg(1));
            // The angle is in radians, so `polar(2, 0)` gives (2, 0).
            return newPoint(m, length * std::cos(angle), length * std::sin(angle));
        }),
    };
    defineMembers(m, ctor, kCtorMembers);
}

// --- Rectangle

struct Box {
    // Holds a rectangle's members already converted to numbers; `right` and `bottom` are derived
    // from them.
    double x, y, w, h;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    // Written with negations so that a NaN width or height also counts as empty.
    bool empty() const { return !(w > 0) || !(h > 0); }
};

Box boxOf(Machine& m, Object* o) {
    // A null object reads as all NaN, and that box counts as empty.
    return {num(m, o, "x"), num(m, o, "y"), num(m, o, "width"), num(m, o, "height")};
}

Value newRectangle(Machine& m, const Box& b) {
    return construct(m, "Rectangle", {Value(b.x), Value(b.y), Value(b.w), Value(b.h)});
}

void setBox(Machine& m, Object* o, const Box& b) {
    // Writes all four members through `setMember`, in the order x, y, width, height.
    if (!o) return;
    m.setMember(o, "x", Value(b.x));
    m.setMember(o, "y", Value(b.y));
    m.setMember(o, "width", Value(b.w));
    m.setMember(o, "height", Value(b.h));
}

// The overlap of two boxes; an empty box (all zero) when they do not overlap.
Box intersect(const Box& a, const Box& b) {
    // Empty boxes overlap nothing.
    if (a.empty() || b.empty()) return {0, 0, 0, 0};
    double l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    double r = std::min(a.right(), b.right()), bo = std::min(a.bottom(), b.bottom());
    // Boxes that only touch share no area. For example, {0,0,10,10} and {10,0,5,5} give r = l =
    // 10, which is not >, so the result is empty. For {0,0,10,10} and {5,5,10,10} the result is
    // {5,5,5,5}.
    if (!(r > l) || !(bo > t)) return {0, 0, 0, 0};
    return {l, t, r - l, bo - t};
}

// A method over `this` as a box and the first argument as a box or point.
using BoxFn = Value (*)(Machine&, NativeCall&, Object* self, const Box& box);
// Wraps a `BoxFn` as a native function. It reads `this` once as a number box before calling the
// wrapped function, and returns a default Value when there is no `this` object. Setters built on
// it therefore compute from the box as it was at the start of the call.
NativeFn boxMethod(BoxFn f) {
    return [f](Machine& m, NativeCall& c) -> Value {
        Object* self = c.thisObject();
        if (!self) return Value();
        return f(m, c, self, boxOf(m, self));
    };
}

void installRectangle(Machine& m, Object* geom) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            // As with Point, the construction is recorded before the null check.
            Object* self = c.thisObject();
            noteConstructed(m, c);
            if (!self) return Value();
            // No arguments: the (overridable) setEmpty makes it empty.
            if (c.count() == 0) {
                // The call goes through `this`, so `setEmpty` runs as the script sees it,
                // including any replacement on the prototype.
                m.callMethod(c.thisValue, "setEmpty", {});
                return Value();
            }
            // Each argument is stored as given. With fewer than four, the missing ones are still
            // assigned from `c.arg`.
            m.setMember(self, "x", c.arg(0));
            m.setMember(self, "y", c.arg(1));
            m.setMember(self, "width", c.arg(2));
            m.setMember(self, "height", c.arg(3));
            return Value();
        },
        proto);
    definePackageClass(geom, "Rectangle", ctor, proto);

    const Member kProtoMembers[] = {
        scriptedMethod("toString", [](Machine& m, NativeCall& c) -> Value {
            const Value& s = c.thisValue;
            return joinByAdding(m, {Value("(x="), member(m, s, "x"), Value(", y="), member(m, s, "y"), Value(", w="),
                                    member(m, s, "width"), Value(", h="), member(m, s, "height"), Value(")")});
        }),
        scriptedMethod("clone", [](Machine& m, NativeCall& c) -> Value {
            const Value& s = c.thisValue;
            // The clone gets the members unconverted.
            return construct(m, "Rectangle", {member(m, s, "x"), member(m, s, "y"), member(m, s, "width"),
                                              member(m, s, "height")});
        }),
        scriptedMethod("setEmpty", boxMethod([](Machine& m, NativeCall&, Object* self, const Box&) {
            setBox(m, self, {0, 0, 0, 0});
            return Value();
        })),
        scriptedMethod("isEmpty", boxMethod([](Machine&, NativeCall&, Object*, const Box& b) {
            // NaN or non-positive width or height counts as empty.
            return Value(b.empty());
        })),
        scriptedMethod("contains", boxMethod([](Machine& m, NativeCall& c, Object*, const Box& b) {
            double x = m.toNumber(c.arg(0)), y = m.toNumber(c.arg(1));
            // The left and top edges are inside and the right and bottom edges are not. For
            // {0,0,10,10}, x = 0 is contained but x = 10 is not.
            return Value(x >= b.x && y >= b.y && x < b.right() && y < b.bottom());
        })),
        scriptedMethod("containsPoint", boxMethod([](Machine& m, NativeCall& c, Object*, const Box& b) {
            Object* p = c.arg(0).object();
            // A missing point reads as NaN and is never contained.
            double x = num(m, p, "x"), y = num(m, p, "y");
            return Value(x >= b.x && y >= b.y && x < b.right() && y < b.bottom());
        })),
        scriptedMethod("containsRectangle", boxMethod([](Machine& m, NativeCall& c, Object*, const Box& b) {
            Box o = boxOf(m, c.arg(0).object());
            // The edges may coincide, so a box contains itself. A missing argument reads as NaN
            // and gives false.
            return Value(o.x >= b.x && o.y >= b.y && o.right() <= b.right() && o.bottom() <= b.bottom());
        })),
        scriptedMethod("equals", boxMethod([](Machine& m, NativeCall& c, Object* self, const Box&) {
            Object* other = c.arg(0).object();
            if (!other) return Value(false);
            for (const char* name : {"x", "y", "width", "height"})
                if (!m.looseEquals(m.getMember(self, name), m.getMember(other, name))) return Value(false);
            return Value(true);
        })),
        scriptedMethod("inflate", boxMethod([](Machine& m, NativeCall& c, Object* self, const Box& b) {
            double dx = m.toNumber(c.arg(0)), dy = m.toNumber(c.arg(1));
            // Grows every side by the given amounts. For example, {0,0,10,10} inflated by (2, 3)
            // becomes {-2,-3,14,16}.
            setBox(m, self, {b.x - dx, b.y - dy, b.w + 2 * dx, b.h + 2 * dy});
            return Value();
        })),
        scriptedMethod("inflatePoint", boxMethod([](Machine& m, NativeCall& c, Object* self, const Box& b) {
            Object* p = c.arg(0).object();
            double dx = num(m, p, "x"), dy = num(m, p, "y");
            setBox(m, self, {b.x - dx, b.y - dy, b.w + 2 * dx, b.h + 2 * dy});
            return Value();
        })),
        scriptedMethod("offset", boxMethod([](Machine& m, NativeCall& c, Object* self, const Box&) {
            // Like Point's offset, the language's + is used, so string members are joined.
            m.setMember(self, "x", plus(m, m.getMember(self, "x"), c.arg(0)));
            m.setMember(self, "y", plus(m, m.getMember(self, "y"), c.arg(1)));
            return Value();
        })),
        scriptedMethod("offsetPoint", boxMethod([](Machine& m, NativeCall& c, Object* self, const Box&) {
            // The point's members are added as stored, without conversion to number.
            m.setMember(self, "x", plus(m, m.getMember(self, "x"), member(m, c.arg(0), "x")));
            m.setMember(self, "y", plus(m, m.getMember(self, "y"), member(m, c.arg(0), "y")));
            return Value();
        })),
        scriptedMethod("intersection", boxMethod([](Machine& m, NativeCall& c, Object*, const Box& b) {
            // Always returns a new Rectangle, which is all zero when the boxes do not overlap.
            return newRectangle(m, intersect(b, boxOf(m, c.arg(0).object())));
        })),
        scriptedMethod("intersects", boxMethod([](Machine& m, NativeCall& c, Object*, const Box& b) {
            // Edge contact alone does not count as intersecting.
            return Value(!intersect(b, boxOf(m, c.arg(0).object())).empty());
        })),
        // The smallest box holding both; an empty one adds nothing.
        scriptedMethod("union", boxMethod([](Machine& m, NativeCall& c, Object*, const Box& b) {
            Box o = boxOf(m, c.arg(0).object());
            if (b.empty()) return newRectangle(m, o);
            if (o.empty()) return newRectangle(m, b);
            // For example, {0,0,10,10} and {5,5,10,10} give l = 0, t = 0, r = 15, bo = 15, so the
            // union is {0,0,15,15}.
            double l = std::min(b.x, o.x), t = std::min(b.y, o.y);
            double r = std::max(b.right(), o.right()), bo = std::max(b.bottom(), o.bottom());
            return newRectangle(m, {l, t, r - l, bo - t});
        })),
    };
    defineMembers(m, proto, kProtoMembers);

    // Edges and corners: moving the left or top edge keeps the opposite edge where it is.
    auto edge = [&](const char* name, BoxFn get, BoxFn set) {
        // Both getter and setter go through `boxMethod`, so each one sees the box read at the
        // start of the access.
        defineNativeAccessor(m, proto, name, boxMethod(get), boxMethod(set));
    };
    edge("left", [](Machine&, NativeCall&, Object*, const Box& b) { return Value(b.x); },
         [](Machine& m, NativeCall& c, Object* self, const Box& b) {
             double v = m.toNumber(c.arg(0));
             // The right edge stays fixed. For x 10 and width 20 (right 30), setting left to 5
             // gives x 5 and width 25.
             setBox(m, self, {v, b.y, b.right() - v, b.h});
             return Value();
         });
    edge("top", [](Machine&, NativeCall&, Object*, const Box& b) { return Value(b.y); },
         [](Machine& m, NativeCall& c, Object* self, const Box& b) {
             double v = m.toNumber(c.arg(0));
             // The bottom edge stays fixed while top moves, like left.
             setBox(m, self, {b.x, v, b.w, b.bottom() - v});
             return Value();
         });
    edge("right", [](Machine&, NativeCall&, Object*, const Box& b) { return Value(b.right()); },
         [](Machine& m, NativeCall& c, Object* self, const Box& b) {
             // The x value stays and the width absorbs the change. For x 10, setting right to 40
             // gives width 30.
             setBox(m, self, {b.x, b.y, m.toNumber(c.arg(0)) - b.x, b.h});
             return Value();
         });
    edge("bottom", [](Machine&, NativeCall&, Object*, const Box& b) { return Value(b.bottom()); },
         [](Machine& m, NativeCall& c, Object* self, const Box& b) {
             setBox(m, self, {b.x, b.y, b.w, m.toNumber(c.arg(0)) - b.y});
             return Value();
         });
    edge("topLeft", [](Machine& m, NativeCall&, Object*, const Box& b) { return newPoint(m, b.x, b.y); },
         [](Machine& m, NativeCall& c, Object* self, const Box& b) {
             Object* p = c.arg(0).object();
             double x = num(m, p, "x"), y = num(m, p, "y");
             // The bottom-right corner stays fixed while the top-left moves to the point.
             setBox(m, self, {x, y, b.right() - x, b.bottom() - y});
             return Value();
         });
    edge("bottomRight", [](Machine& m, NativeCall&, Object*, const Box& b) { return newPoint(m, b.right(), b.bottom()); },
         [](Machine& m, NativeCall& c, Object* self, const Box& b) {
             Object* p = c.arg(0).object();
             // The top-left corner stays and the size is recomputed from the point.
             setBox(m, self, {b.x, b.y, num(m, p, "x") - b.x, num(m, p, "y") - b.y});
             return Value();
         });
    edge("size", [](Machine& m, NativeCall&, Object*, const Box& b) { return newPoint(m, b.w, b.h); },
         [](Machine& m, NativeCall& c, Object* self, const Box& b) {
             Object* p = c.arg(0).object();
             // Only the width and height change, taken from the point's x and y.
             setBox(m, self, {b.x, b.y, num(m, p, "x"), num(m, p, "y")});
             return Value();
         });
}

// --- Matrix

const char* const kMatrixNames[6] = {"a", "b", "c", "d", "tx", "ty"};

MatrixValues matrixOf(Machine& m, Object* o) {
    // Converts the six members to numbers. A null object gives all NaN.
    return {num(m, o, "a"), num(m, o, "b"), num(m, o, "c"), num(m, o, "d"), num(m, o, "tx"), num(m, o, "ty")};
}

void setMatrix(Machine& m, Object* o, const MatrixValues& v) {
    if (!o) return;
    const double values[6] = {v.a, v.b, v.c, v.d, v.tx, v.ty};
    // Writes the members in the order a, b, c, d, tx, ty through `setMember`.
    for (int i = 0; i < 6; ++i) m.setMember(o, kMatrixNames[i], Value(values[i]));
}

// this then o: the product that applies this first.
MatrixValues concat(const MatrixValues& t, const MatrixValues& o) {
    // For example, scaling by 2 (a = d = 2) followed by a translation of 5 (o.tx = 5) gives a = d
    // = 2 and tx = 5. The point (1, 0) maps to (7, 0).
    return {t.a * o.a + t.b * o.c,          t.a * o.b + t.b * o.d,
            t.c * o.a + t.d * o.c,          t.c * o.b + t.d * o.d,
            t.tx * o.a + t.ty * o.c + o.tx, t.tx * o.b + t.ty * o.d + o.ty};
}

MatrixValues boxMatrix(double sx, double sy, double rotation, double tx, double ty) {
    // Scale, then rotate (in radians), then translate. A rotation of 0 gives a = sx, d = sy and b
    // = c = 0.
    double cs = std::cos(rotation), sn = std::sin(rotation);
    return {cs * sx, sn * sy, -sn * sx, cs * sy, tx, ty};
}

using MatrixFn = Value (*)(Machine&, NativeCall&, Object* self, const MatrixValues& v);
NativeFn matrixMethod(MatrixFn f) {
    // The same shape as `boxMethod`: `this` is read as numbers once and handed to the wrapped
    // function.
    return [f](Machine& m, NativeCall& c) -> Value {
        Object* self = c.thisObject();
        if (!self) return Value();
        return f(m, c, self, matrixOf(m, self));
    };
}

void installMatrix(Machine& m, Object* geom) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            noteConstructed(m, c);
            if (!self) return Value();
            // With no arguments, the matrix takes the default `MatrixValues`, the same value
            // `identity` writes.
            if (c.count() == 0) {
                setMatrix(m, self, MatrixValues{});
                return Value();
            }
            // Each of the six arguments is stored as given, without conversion to number.
            for (int i = 0; i < 6; ++i) m.setMember(self, kMatrixNames[i], c.arg(static_cast<size_t>(i)));
            return Value();
        },
        proto);
    // Unlike Point, the class itself is for SWF 8 movies only.
    definePackageClass(geom, "Matrix", ctor, proto, kDontEnum | kOnlySwf8Up);

    const Member kProtoMembers[] = {
        scriptedMethod("clone", [](Machine& m, NativeCall& c) -> Value {
            std::vector<Value> args;
            // Collects the members in constructor order, so the clone lists them the same way.
            for (const char* name : kMatrixNames) args.push_back(member(m, c.thisValue, name));
            return construct(m, "Matrix", std::move(args));
        }),
        scriptedMethod("concat", matrixMethod([](Machine& m, NativeCall& c, Object* self,
                                                                 const MatrixValues& v) {
            // The existing matrix applies first and the argument second. A missing argument reads
            // as all NaN.
            setMatrix(m, self, concat(v, matrixOf(m, c.arg(0).object())));
            return Value();
        })),
        scriptedMethod("createBox", matrixMethod([](Machine& m, NativeCall& c, Object* self,
                                                                    const MatrixValues&) {
            // Missing arguments fall back to the values passed to `numberArg`: NaN for the two
            // scales and 0 for rotation and translation.
            setMatrix(m, self, boxMatrix(numberArg(m, c, 0, NAN), numberArg(m, c, 1, NAN), numberArg(m, c, 2, 0),
                                         numberArg(m, c, 3, 0), numberArg(m, c, 4, 0)));
            return Value();
        })),
        // A gradient's square is 1638.4 units across, centred on the origin.
        scriptedMethod("createGradientBox", matrixMethod([](Machine& m, NativeCall& c, Object* self,
                                                                            const MatrixValues&) {
            double w = numberArg(m, c, 0, NAN), h = numberArg(m, c, 1, NAN);
            // Dividing by the square's size maps it onto w by h. The translation is moved by half
            // the size so the square's centre lands on the box's middle. For w 100, h 50 and no
            // offset, a = 100 / 1638.4 and tx = 50.
            setMatrix(m, self, boxMatrix(w / 1638.4, h / 1638.4, numberArg(m, c, 2, 0),
                                         numberArg(m, c, 3, 0) + w / 2, numberArg(m, c, 4, 0) + h / 2));
            return Value();
        })),
        scriptedMethod("deltaTransformPoint", matrixMethod([](Machine& m, NativeCall& c, Object*,
                                                                              const MatrixValues& v) {
            Object* p = c.arg(0).object();
            double x = num(m, p, "x"), y = num(m, p, "y");
            // Translation is left out, so only scale, rotation and skew apply.
            return newPoint(m, v.a * x + v.c * y, v.b * x + v.d * y);
        })),
        scriptedMethod("identity", matrixMethod([](Machine& m, NativeCall&, Object* self,
                                                                   const MatrixValues&) {
            setMatrix(m, self, MatrixValues{});
            return Value();
        })),
        // A singular matrix inverts to infinities and NaNs, as the arithmetic gives them.
        scriptedMethod("invert", matrixMethod([](Machine& m, NativeCall&, Object* self,
                                                                 const MatrixValues& v) {
            // For example, a = 2, d = 4, b = c = 0, tx = 6, ty = 8 give det = 8, r.a = 0.5, r.d =
            // 0.25, r.tx = -3 and r.ty = -2.
            double det = v.a * v.d - v.b * v.c;
            MatrixValues r{v.d / det, -v.b / det, -v.c / det, v.a / det, 0, 0};
            r.tx = -(r.a * v.tx + r.c * v.ty);
            r.ty = -(r.b * v.tx + r.d * v.ty);
            setMatrix(m, self, r);
            return Value();
        })),
        scriptedMethod("rotate", matrixMethod([](Machine& m, NativeCall& c, Object* self,
                                                                 const MatrixValues& v) {
            // The rotation comes after the current transform, so the translation rotates too.
            setMatrix(m, self, concat(v, boxMatrix(1, 1, m.toNumber(c.arg(0)), 0, 0)));
            return Value();
        })),
        scriptedMethod("scale", matrixMethod([](Machine& m, NativeCall& c, Object* self,
                                                                const MatrixValues& v) {
            double sx = m.toNumber(c.arg(0)), sy = m.toNumber(c.arg(1));
            // The translation is scaled as well. A tx of 5 scaled by (2, 3) becomes tx 10.
            setMatrix(m, self, {v.a * sx, v.b * sy, v.c * sx, v.d * sy, v.tx * sx, v.ty * sy});
            return Value();
        })),
        scriptedMethod("translate", matrixMethod([](Machine& m, NativeCall& c, Object* self,
                                                                    const MatrixValues& v) {
            MatrixValues r = v;
            // The offsets are added after the current transform, so scale and rotation leave them
            // unchanged.
            r.tx += m.toNumber(c.arg(0));
            r.ty += m.toNumber(c.arg(1));
            setMatrix(m, self, r);
            return Value();
        })),
        scriptedMethod("transformPoint", matrixMethod([](Machine& m, NativeCall& c, Object*,
                                                                         const MatrixValues& v) {
            Object* p = c.arg(0).object();
            double x = num(m, p, "x"), y = num(m, p, "y");
            // For the identity with tx 10, the point (1, 2) maps to (11, 2).
            return newPoint(m, v.a * x + v.c * y + v.tx, v.b * x + v.d * y + v.ty);
        })),
        scriptedMethod("toString", [](Machine& m, NativeCall& c) -> Value {
            // Each member is converted to a string before joining, so unlike Point's toString no
            // Add is run between the parts.
            std::vector<std::string> pieces = {"("};
            for (int i = 0; i < 6; ++i) {
                pieces.push_back(std::string(i ? ", " : "") + kMatrixNames[i] + "=");
                pieces.push_back(m.toString(member(m, c.thisValue, kMatrixNames[i])));
            }
            pieces.push_back(")");
            return joinPieces(m, pieces);
        }),
    };
    defineMembers(m, proto, kProtoMembers);
}

// --- ColorTransform

class ColorTransformObject : public Object {
public:
    using Object::Object;
    // redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier, then the four offsets.
    Value fields[8] = {Value(1), Value(1), Value(1), Value(1), Value(0), Value(0), Value(0), Value(0)};
    // The eight stored values must be marked here because they live outside the object's property
    // table.
    void trace(Tracer& t) const override {
        Object::trace(t);
        for (const Value& v : fields) t.mark(v);
    }
};

// Lists the names in the same order as `fields`. Accessor i reads and writes `fields[i]`.
const char* const kColorNames[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                    "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

// SWF 8 movies store numbers; older ones store what they were given.
Value colorField(Machine& m, const Value& v) { return m.version() >= 8 ? Value(m.toNumber(v)) : v; }

// Converts the stored values to numbers at read time, so values kept unconverted in older movies
// are converted here.
ColorTransformValues colorValuesOf(Machine& m, const ColorTransformObject* o) {
    double f[8];
    for (int i = 0; i < 8; ++i) f[i] = m.toNumber(o->fields[i]);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

void installColorTransform(Machine& m, Object* geom) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            noteConstructed(m, c);
            // When called as a function rather than with new, nothing is built.
            if (!c.constructing) return Value();
            // The object created here is a `ColorTransformObject` made with `m.protos.object`,
            // handed to `adoptNew` and returned in place of a plain `this`. This is why the
            // accessors, which require that type, work on it.
            auto* self = adoptNew(c, m.make<ColorTransformObject>(m.protos.object));
            if (c.count() > 0)
                for (size_t i = 0; i < 8; ++i) self->fields[i] = colorField(m, c.arg(i));
            return Value(self);
        },
        proto);
    definePackageClass(geom, "ColorTransform", ctor, proto);

    for (int i = 0; i < 8; ++i) {
        defineNativeAccessor(
            m, proto, kColorNames[i],
            [i](Machine&, NativeCall& c) -> Value {
                // Any `this` that is not a `ColorTransformObject` reads as a default Value.
                auto* o = thisAs<ColorTransformObject>(c);
                return o ? o->fields[i] : Value();
            },
            [i](Machine& m, NativeCall& c) -> Value {
                // Writes to other objects are ignored. In SWF 7 and earlier, a string "2" is
                // stored as given, while SWF 8 stores the number 2.
                if (auto* o = thisAs<ColorTransformObject>(c)) o->fields[i] = colorField(m, c.arg(0));
                return Value();
            });
    }
    // rgb: the three colour offsets as one number; setting it clears the colour multipliers.
    defineNativeAccessor(
        m, proto, "rgb",
        [](Machine& m, NativeCall& c) -> Value {
            auto* o = thisAs<ColorTransformObject>(c);
            if (!o) return Value();
            // Each offset is truncated to an int and masked to 8 bits. Offsets 255, 128 and 0 give
            // 0xff8000 (16744448), and an offset of 300 reads as 44.
            uint32_t r = static_cast<uint32_t>(m.toInt32(o->fields[4])) & 0xff;
            uint32_t g = static_cast<uint32_t>(m.toInt32(o->fields[5])) & 0xff;
            uint32_t b = static_cast<uint32_t>(m.toInt32(o->fields[6])) & 0xff;
            return Value((r << 16) | (g << 8) | b);
        },
        [](Machine& m, NativeCall& c) -> Value {
            auto* o = thisAs<ColorTransformObject>(c);
            if (!o) return Value();
            uint32_t rgb = static_cast<uint32_t>(m.toInt32(c.arg(0)));
            // Only the red, green and blue multipliers are zeroed. The alpha multiplier and alpha
            // offset keep their values.
            for (int i = 0; i < 3; ++i) o->fields[i] = Value(0);
            // For example, 0x336699 sets the offsets to 51, 102 and 153.
            o->fields[4] = Value((rgb >> 16) & 0xff);
            o->fields[5] = Value((rgb >> 8) & 0xff);
            o->fields[6] = Value(rgb & 0xff);
            return Value();
        });
    // concat(second): second applied first, then this.
    const Member kProtoMembers[] = {
        method("concat", [](Machine& m, NativeCall& c) -> Value {
            auto* o = thisAs<ColorTransformObject>(c);
            // Both `this` and the argument must be native colour transforms, or nothing changes.
            auto* s = dynamic_cast<ColorTransformObject*>(c.arg(0).object());
            if (!o || !s) return Value();
            ColorTransformValues t = colorValuesOf(m, o), u = colorValuesOf(m, s);
            ColorTransformValues r = concatColorTransforms(t, u);
            // Writes the result back as numbers, whatever the movie's version.
            setColorTransform(o, r);
            return Value();
        }, kOnlySwf8Up),
        scriptedMethod("toString", [](Machine& m, NativeCall& c) -> Value {
            std::vector<std::string> pieces = {"("};
            for (int i = 0; i < 8; ++i) {
                pieces.push_back(std::string(i ? ", " : "") + kColorNames[i] + "=");
                // Reads through `member`, so the accessors run and return the stored values.
                pieces.push_back(m.toString(member(m, c.thisValue, kColorNames[i])));
            }
            pieces.push_back(")");
            return joinPieces(m, pieces);
        }),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace

ColorTransformValues concatColorTransforms(const ColorTransformValues& t, const ColorTransformValues& u) {
    // The argument applies first and this one second. For red multipliers t 0.5 and u 2, and
    // offsets t 10 and u 20, the result is multiplier 1 and offset 10 + 0.5 * 20 = 20. This
    // matches the colour c going to 2c + 20 and then to (2c + 20) * 0.5 + 10 = c + 20.
    return {t.redMultiplier * u.redMultiplier,
            t.greenMultiplier * u.greenMultiplier,
            t.blueMultiplier * u.blueMultiplier,
            t.alphaMultiplier * u.alphaMultiplier,
            t.redOffset + t.redMultiplier * u.redOffset,
            t.greenOffset + t.greenMultiplier * u.greenOffset,
            t.blueOffset + t.blueMultiplier * u.blueOffset,
            t.alphaOffset + t.alphaMultiplier * u.alphaOffset};
}

Object* newColorTransform(Machine& m, const ColorTransformValues& v) {
    // Built through the live class lookup with no arguments, so the fields start at their defaults
    // before being overwritten.
    Value made = construct(m, "ColorTransform", {});
    auto* o = dynamic_cast<ColorTransformObject*>(made.object());
    // If a script has replaced the class with one that does not build native objects, its result
    // is returned without the values.
    if (o) setColorTransform(o, v);
    return made.object();
}

std::optional<ColorTransformValues> readColorTransform(Machine& m, Object* o) {
    auto* ct = dynamic_cast<ColorTransformObject*>(o);
    // Only native colour transforms are read. Any other object, or null, gives no value.
    if (!ct) return std::nullopt;
    return colorValuesOf(m, ct);
}

void setColorTransform(Object* o, const ColorTransformValues& v) {
    auto* ct = dynamic_cast<ColorTransformObject*>(o);
    if (!ct) return;
    const double f[8] = {v.redMultiplier, v.greenMultiplier, v.blueMultiplier, v.alphaMultiplier,
                         v.redOffset,     v.greenOffset,     v.blueOffset,     v.alphaOffset};
    // Every field is stored as a number, whatever the movie's version.
    for (int i = 0; i < 8; ++i) ct->fields[i] = Value(f[i]);
}

Object* newMatrix(Machine& m, const MatrixValues& v) {
    // Goes through the live `Matrix` class, so a replaced class builds the returned object. A
    // missing class gives whatever `object()` returns for a default Value.
    return construct(m, "Matrix", {Value(v.a), Value(v.b), Value(v.c), Value(v.d), Value(v.tx), Value(v.ty)})
        .object();
}

// Any object with the six members works. Missing members read as NaN.
MatrixValues readMatrix(Machine& m, Object* o) { return matrixOf(m, o); }

void installGeom(Machine& m) {
    // The geom package is fetched or created once, and all four classes are installed into that
    // same object.
    Object* geom = flashPackage(m, "geom");
    installPoint(m, geom);
    installRectangle(m, geom);
    installMatrix(m, geom);
    installColorTransform(m, geom);
}

}  // namespace swf::script::builtins
