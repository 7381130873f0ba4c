// Math: the constants and functions; random() draws from the machine's seeded generator so a
// movie runs the same way for a seed.
#include <cmath>
#include <limits>

#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

// The NaN that every Math function returns for a missing argument and that args() uses as the
// starting value for x and y.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every Math function converts its first two arguments (valueOf runs for both, as in the
// player, whatever the function uses); absent ones are NaN.
struct Args {
    double x, y;
    size_t count;
};
// Converts x first and y only if converting x raised no exception, so a throwing valueOf on the
// first argument stops the second from running. The count is kept so that callers can tell an
// absent argument from one that converted to NaN.
Args args(Machine& m, const NativeCall& c) {
    Args a{kNaN, kNaN, c.count()};
    if (c.count() > 0) a.x = m.toNumber(c.arg(0));
    if (c.count() > 1 && !m.hasException()) a.y = m.toNumber(c.arg(1));
    return a;
}

// F must be a plain double(double) function, which is why fabs and the rounding rule get their own
// wrappers below.
template <double (*F)(double)>
Value unary(Machine& m, NativeCall& c) {
    Args a = args(m, c);
    // With no arguments F is never called; with extra arguments only x is used, although y was
    // still converted.
    if (a.count == 0) return Value(kNaN);
    return Value(F(a.x));
}

// Halves always round toward +infinity: 2.5 gives floor(3.0) = 3, and -2.5 gives floor(-2.0) = -2,
// not -3.
double roundHalfUp(double x) { return std::floor(x + 0.5); }
double absolute(double x) { return std::fabs(x); }

}  // namespace

void installMath(Machine& m) {
    Object* math = m.newObject();
    // Math is a plain object that is not enumerable on the global, and it has no constructor.
    m.global()->define("Math", Value(math), kDontEnum);
    const uint32_t kConst = kHidden | kReadOnly;
    const Member kMathMembers[] = {
        constant("E", Value(2.718281828459045), kConst),
        constant("LN10", Value(2.302585092994046), kConst),
        constant("LN2", Value(0.6931471805599453), kConst),
        constant("LOG10E", Value(0.4342944819032518), kConst),
        constant("LOG2E", Value(1.4426950408889634), kConst),
        constant("PI", Value(3.141592653589793), kConst),
        constant("SQRT1_2", Value(0.7071067811865476), kConst),
        constant("SQRT2", Value(1.4142135623730951), kConst),
        method("abs", unary<absolute>),
        method("acos", unary<std::acos>),
        method("asin", unary<std::asin>),
        method("atan", unary<std::atan>),
        method("ceil", unary<std::ceil>),
        method("cos", unary<std::cos>),
        method("exp", unary<std::exp>),
        method("floor", unary<std::floor>),
        method("log", unary<std::log>),
        method("round", unary<roundHalfUp>),
        method("sin", unary<std::sin>),
        method("sqrt", unary<std::sqrt>),
        method("tan", unary<std::tan>),
        method("atan2", [](Machine& m, NativeCall& c) -> Value {
            Args a = args(m, c);
            // One argument gives NaN here even when it is a number.
            if (a.count < 2) return Value(kNaN);
            return Value(std::atan2(a.x, a.y));
        }),
        method("pow", [](Machine& m, NativeCall& c) -> Value {
            Args a = args(m, c);
            // A NaN exponent gives NaN for every base, including 1, where std::pow(1, NaN) would
            // give 1.
            if (a.count < 2 || std::isnan(a.y)) return Value(kNaN);
            // std::pow gives 1 for (-1)^Infinity and 1^-Infinity; these cases give NaN instead.
            if ((a.x == 1 || a.x == -1) && std::isinf(a.y)) return Value(kNaN);
            return Value(std::pow(a.x, a.y));
        }),
        // max and min of two numbers (the player reads no more); NaN when either is NaN.
        method("max", [](Machine& m, NativeCall& c) -> Value {
            Args a = args(m, c);
            // With no arguments the result is -Infinity. With one argument y stays NaN, so max(3)
            // gives NaN.
            if (a.count == 0) return Value(-std::numeric_limits<double>::infinity());
            if (std::isnan(a.x) || std::isnan(a.y)) return Value(kNaN);
            return Value(a.x > a.y ? a.x : a.y);
        }),
        method("min", [](Machine& m, NativeCall& c) -> Value {
            Args a = args(m, c);
            // Mirrors max: no arguments gives +Infinity, and one argument gives NaN.
            if (a.count == 0) return Value(std::numeric_limits<double>::infinity());
            if (std::isnan(a.x) || std::isnan(a.y)) return Value(kNaN);
            return Value(a.x < a.y ? a.x : a.y);
        }),
        method("random", [](Machine& m, NativeCall& c) -> Value {
            // The arguments are converted only for their valueOf side effects; the result ignores
            // them.
            args(m, c);
            return Value(m.random());
        }),
    };
    defineMembers(m, math, kMathMembers);
}

}  // namespace swf::script::builtins
