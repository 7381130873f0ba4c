// Math: the constants and functions; random() draws from the machine's seeded generator so a
// movie runs the same way for a seed.
#include <cmath>
#include <limits>

#include "script/builtins/BuiltinUtil.h"

namespace swf::script::builtins {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every Math function converts its first two arguments (valueOf runs for both, as in the
// player, whatever the function uses); absent ones are NaN.
struct Args {
    double x, y;
    size_t count;
};
Args args(Machine& m, const NativeCall& c) {
    Args a{kNaN, kNaN, c.count()};
    if (c.count() > 0) a.x = m.toNumber(c.arg(0));
    if (c.count() > 1 && !m.hasException()) a.y = m.toNumber(c.arg(1));
    return a;
}

template <double (*F)(double)>
Value unary(Machine& m, NativeCall& c) {
    Args a = args(m, c);
    if (a.count == 0) return Value(kNaN);
    return Value(F(a.x));
}

double roundHalfUp(double x) { return std::floor(x + 0.5); }
double absolute(double x) { return std::fabs(x); }

}  // namespace

void installMath(Machine& m) {
    Object* math = m.newObject();
    m.global()->define("Math", Value(math), kDontEnum);
    const uint32_t kConst = kHidden | kReadOnly;
    math->define("E", Value(2.718281828459045), kConst);
    math->define("LN10", Value(2.302585092994046), kConst);
    math->define("LN2", Value(0.6931471805599453), kConst);
    math->define("LOG10E", Value(0.4342944819032518), kConst);
    math->define("LOG2E", Value(1.4426950408889634), kConst);
    math->define("PI", Value(3.141592653589793), kConst);
    math->define("SQRT1_2", Value(0.7071067811865476), kConst);
    math->define("SQRT2", Value(1.4142135623730951), kConst);

    math->defineNative(m, "abs", unary<absolute>);
    math->defineNative(m, "acos", unary<std::acos>);
    math->defineNative(m, "asin", unary<std::asin>);
    math->defineNative(m, "atan", unary<std::atan>);
    math->defineNative(m, "ceil", unary<std::ceil>);
    math->defineNative(m, "cos", unary<std::cos>);
    math->defineNative(m, "exp", unary<std::exp>);
    math->defineNative(m, "floor", unary<std::floor>);
    math->defineNative(m, "log", unary<std::log>);
    math->defineNative(m, "round", unary<roundHalfUp>);
    math->defineNative(m, "sin", unary<std::sin>);
    math->defineNative(m, "sqrt", unary<std::sqrt>);
    math->defineNative(m, "tan", unary<std::tan>);
    math->defineNative(m, "atan2", [](Machine& m, NativeCall& c) -> Value {
        Args a = args(m, c);
        if (a.count < 2) return Value(kNaN);
        return Value(std::atan2(a.x, a.y));
    });
    math->defineNative(m, "pow", [](Machine& m, NativeCall& c) -> Value {
        Args a = args(m, c);
        if (a.count < 2 || std::isnan(a.y)) return Value(kNaN);
        if ((a.x == 1 || a.x == -1) && std::isinf(a.y)) return Value(kNaN);
        return Value(std::pow(a.x, a.y));
    });
    // max and min of two numbers (the player reads no more); NaN when either is NaN.
    math->defineNative(m, "max", [](Machine& m, NativeCall& c) -> Value {
        Args a = args(m, c);
        if (a.count == 0) return Value(-std::numeric_limits<double>::infinity());
        if (std::isnan(a.x) || std::isnan(a.y)) return Value(kNaN);
        return Value(a.x > a.y ? a.x : a.y);
    });
    math->defineNative(m, "min", [](Machine& m, NativeCall& c) -> Value {
        Args a = args(m, c);
        if (a.count == 0) return Value(std::numeric_limits<double>::infinity());
        if (std::isnan(a.x) || std::isnan(a.y)) return Value(kNaN);
        return Value(a.x < a.y ? a.x : a.y);
    });
    math->defineNative(m, "random", [](Machine& m, NativeCall& c) -> Value {
        args(m, c);
        return Value(m.random());
    });
}

}  // namespace swf::script::builtins
