// The player's own classes called through the machine: flash.geom's arithmetic at its edges
// (NaN, infinities, empty boxes, singular matrices), flash.filters' clamping and copies, the
// input objects of a saver that never sees input, and the classes whose requests never leave the
// process.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ScriptEnv.h"
#include "script/Machine.h"
#include "script/builtins/Filters.h"
#include "script/builtins/Geom.h"

using namespace swf::script;

namespace {

// Host whose movie clock is a plain field, so a test can set the time the machine is told instead
// of depending on real time.
class ClockHost : public Host {
public:
    // Milliseconds returned by movieTime; starts at zero and changes only when a test assigns it.
    double movieMs = 0;
    double movieTime() override { return movieMs; }
};

using Env = swftest::ScriptEnv<ClockHost>;

// Shared edge values for the table cases; NaN and infinity are built once so every case compares
// against the same inputs.
const double kNaN = std::nan("");
const double kInf = INFINITY;

// --- flash.geom

TEST(ScriptGeom, PackagesAreForSwf8MoviesAndMatrixStaysHiddenWhenOnlyFlashIsUncovered) {
    // SWF 5 never sees flash.geom even after the call below, SWF 6 and 7 see Point once uncovered,
    // and only SWF 8 sees both classes from the start.
    for (int version : {5, 6, 7, 8}) {
        Env e(version);
        // Before any ASSetPropFlags call, the flash package is visible only to SWF 8 movies.
        EXPECT_EQ(e.global("flash").isObject(), version >= 8) << version;
        // ASSetPropFlags(_global, "flash", 0, 4096) uncovers Point for 6 and 7, not Matrix.
        e.call("ASSetPropFlags", {Value(e.machine.global()), Value("flash"), Value(0), Value(4096)});
        EXPECT_EQ(e.global("flash.geom.Point").isObject(), version >= 6) << version;
        EXPECT_EQ(e.global("flash.geom.Matrix").isObject(), version >= 8) << version;
    }
}

// Each case runs distance, the static interpolate, add and equals on a fresh machine, so no case
// leaks state into the next.
TEST(ScriptGeom, PointArithmeticAtTheEdges) {
    struct Case {
        const char* name;
        double ax, ay, bx, by, f;
        const char* distance;
        const char* interpolate;
        const char* add;
    };
    // interpolate(a, b, f) gives b + f*(a - b): for origin and (1,2) with f=0.68 that is (0.32,
    // 0.64); with b.y at -Infinity the y term becomes -Infinity + Infinity, which is NaN, while x
    // is 50*0.32 = 16.
    const Case cases[] = {
        {"same point", 1, 2, 1, 2, 0.5, "0", "(x=1, y=2)", "(x=2, y=4)"},
        {"origin and a point", 0, 0, 1, 2, 0.68, "2.23606797749979", "(x=0.32, y=0.64)", "(x=1, y=2)"},
        {"NaN spreads", 40, kNaN, 0, 0, 0.68, "NaN", "(x=27.2, y=NaN)", "(x=40, y=NaN)"},
        {"infinity minus infinity", 0, 0, 50, -kInf, 0.68, "Infinity", "(x=16, y=NaN)", "(x=50, y=-Infinity)"},
        {"two infinities", kInf, 0, kInf, 0, 0.5, "NaN", "(x=NaN, y=0)", "(x=Infinity, y=0)"},
    };
    for (const Case& c : cases) {
        Env e;
        Value a = e.make("flash.geom.Point", {Value(c.ax), Value(c.ay)});
        Value b = e.make("flash.geom.Point", {Value(c.bx), Value(c.by)});
        // Points and filter values are compared as strings so NaN and Infinity can be checked by
        // their printed form.
        EXPECT_EQ(e.str(e.call("flash.geom.Point.distance", {a, b})), c.distance) << c.name;
        EXPECT_EQ(e.str(e.call("flash.geom.Point.interpolate", {a, b, Value(c.f)})), c.interpolate) << c.name;
        EXPECT_EQ(e.str(e.method(a, "add", {b})), c.add) << c.name;
        // equals is checked on the point against itself, so the NaN cases show only that it
        // answers true for the same object.
        EXPECT_TRUE(e.method(a, "equals", {a}).boolean()) << c.name;
    }
}

TEST(ScriptGeom, PointConstructorKeepsWhatItIsGivenAndNormalizeLeavesZeroAlone) {
    Env e(7);
    e.call("ASSetPropFlags", {Value(e.machine.global()), Value("flash"), Value(0), Value(4096)});
    // With no arguments both coordinates are 0; with one string argument x keeps the string and y
    // stays undefined, with no conversion to numbers.
    EXPECT_EQ(e.str(e.make("flash.geom.Point")), "(x=0, y=0)");
    EXPECT_EQ(e.str(e.make("flash.geom.Point", {Value("a")})), "(x=a, y=undefined)");
    Value zero = e.make("flash.geom.Point");
    // normalize returns undefined and leaves a zero-length point as it is.
    EXPECT_TRUE(e.method(zero, "normalize", {Value(10)}).isUndefined());
    EXPECT_EQ(e.str(zero), "(x=0, y=0)");
    Value p = e.make("flash.geom.Point", {Value(3), Value(4)});
    e.method(p, "normalize", {Value(10)});
    // (3,4) has length 5, so normalize(10) scales by 2 to (6,8), and length then reads 10.
    EXPECT_EQ(e.str(p), "(x=6, y=8)");
    EXPECT_EQ(e.num(e.get(p, "length")), 10);
}

TEST(ScriptGeom, RectangleBoxes) {
    struct Case {
        const char* name;
        double a[4], b[4];
        bool aEmpty;
        const char* intersection;
        const char* unionOf;
    };
    // An empty box (zero, negative or NaN width) intersects to the all-zero box and adds nothing
    // to a union, which then equals the other box; boxes meeting only at x=10 also give the zero
    // box.
    const Case cases[] = {
        {"overlapping", {0, 0, 10, 10}, {5, 5, 10, 10}, false, "(x=5, y=5, w=5, h=5)", "(x=0, y=0, w=15, h=15)"},
        {"touching edges do not intersect", {0, 0, 10, 10}, {10, 0, 5, 5}, false, "(x=0, y=0, w=0, h=0)",
         "(x=0, y=0, w=15, h=10)"},
        {"zero width is empty and adds nothing", {3, 3, 0, 10}, {1, 1, 2, 2}, true, "(x=0, y=0, w=0, h=0)",
         "(x=1, y=1, w=2, h=2)"},
        {"NaN size is empty", {0, 0, kNaN, 5}, {1, 1, 2, 2}, true, "(x=0, y=0, w=0, h=0)", "(x=1, y=1, w=2, h=2)"},
        {"negative size is empty", {0, 0, -5, 5}, {1, 1, 2, 2}, true, "(x=0, y=0, w=0, h=0)", "(x=1, y=1, w=2, h=2)"},
    };
    for (const Case& c : cases) {
        Env e;
        Value a = e.make("flash.geom.Rectangle", {Value(c.a[0]), Value(c.a[1]), Value(c.a[2]), Value(c.a[3])});
        Value b = e.make("flash.geom.Rectangle", {Value(c.b[0]), Value(c.b[1]), Value(c.b[2]), Value(c.b[3])});
        EXPECT_EQ(e.method(a, "isEmpty").boolean(), c.aEmpty) << c.name;
        EXPECT_EQ(e.str(e.method(a, "intersection", {b})), c.intersection) << c.name;
        EXPECT_EQ(e.str(e.method(a, "union", {b})), c.unionOf) << c.name;
    }
}

// contains includes the left and top edges and excludes the right and bottom, and any NaN
// coordinate makes it false.
TEST(ScriptGeom, RectangleContainsIsHalfOpenAndEdgesMoveTheOppositeEdgeNot) {
    Env e;
    Value r = e.make("flash.geom.Rectangle", {Value(0), Value(0), Value(10), Value(10)});
    EXPECT_TRUE(e.method(r, "contains", {Value(0), Value(0)}).boolean());
    EXPECT_FALSE(e.method(r, "contains", {Value(10), Value(5)}).boolean());
    EXPECT_FALSE(e.method(r, "contains", {Value(kNaN), Value(5)}).boolean());
    // Setting left to 4 keeps the right edge at 10, so x becomes 4 and width 6; setting bottom to
    // 3 only changes the height.
    e.set(r, "left", Value(4));
    EXPECT_EQ(e.str(r), "(x=4, y=0, w=6, h=10)");
    e.set(r, "bottom", Value(3));
    EXPECT_EQ(e.str(r), "(x=4, y=0, w=6, h=3)");
    EXPECT_EQ(e.str(e.get(r, "bottomRight")), "(x=10, y=3)");
    // No arguments: the constructor empties the box through setEmpty, which a movie may replace.
    Value proto = e.global("flash.geom.Rectangle.prototype");
    // Replacing setEmpty with the Object function makes the constructor's call do nothing to the
    // box, so all four fields stay undefined.
    e.set(proto, "setEmpty", e.global("Object"));
    EXPECT_EQ(e.str(e.make("flash.geom.Rectangle")), "(x=undefined, y=undefined, w=undefined, h=undefined)");
}

TEST(ScriptGeom, MatrixOperations) {
    struct Case {
        const char* name;
        std::vector<Value> start;
        const char* method;
        std::vector<Value> args;
        const char* after;
    };
    // invert of (2,0,0,4,10,20) gives a=0.5 and d=0.25, and the translation becomes -(10*0.5) = -5
    // and -(20*0.25) = -5; a zero determinant gives NaN in every field.
    const Case cases[] = {
        {"identity by default", {}, "toString", {}, "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
        {"invert", {Value(2), Value(0), Value(0), Value(4), Value(10), Value(20)}, "invert", {},
         "(a=0.5, b=0, c=0, d=0.25, tx=-5, ty=-5)"},
        {"singular inverts to infinities", {Value(0), Value(0), Value(0), Value(0), Value(1), Value(1)}, "invert", {},
         "(a=NaN, b=NaN, c=NaN, d=NaN, tx=NaN, ty=NaN)"},
        {"scale scales the translation", {Value(1), Value(0), Value(0), Value(1), Value(3), Value(4)}, "scale",
         {Value(2), Value(3)}, "(a=2, b=0, c=0, d=3, tx=6, ty=12)"},
        {"gradient box", {}, "createGradientBox", {Value(1638.4), Value(819.2)},
         "(a=1, b=0, c=0, d=0.5, tx=819.2, ty=409.6)"},
        {"translate adds", {}, "translate", {Value(5), Value(-5)}, "(a=1, b=0, c=0, d=1, tx=5, ty=-5)"},
    };
    // Each case constructs from start, calls the named method with args, and compares the printed
    // matrix afterwards, ignoring what the method returns.
    for (const Case& c : cases) {
        Env e;
        Value m = e.make("flash.geom.Matrix", c.start);
        e.method(m, c.method, c.args);
        EXPECT_EQ(e.str(m), c.after) << c.name;
    }
    // createGradientBox above gives a = 1638.4/1638.4 = 1 and d = 819.2/1638.4 = 0.5, with the
    // translation at half the width and half the height.
    Env e;
    Value m = e.make("flash.geom.Matrix", {Value(2), Value(0), Value(0), Value(2), Value(1), Value(1)});
    Value p = e.make("flash.geom.Point", {Value(3), Value(4)});
    // transformPoint applies the translation, (2*3+1, 2*4+1) = (7,9); deltaTransformPoint drops
    // it, giving (6,8).
    EXPECT_EQ(e.str(e.method(m, "transformPoint", {p})), "(x=7, y=9)");
    EXPECT_EQ(e.str(e.method(m, "deltaTransformPoint", {p})), "(x=6, y=8)");
    Value n = e.make("flash.geom.Matrix", {Value(1), Value(0), Value(0), Value(1), Value(10), Value(0)});
    // Concatenating a pure translation by 10 leaves a and d at 2 and moves tx from 1 to 11.
    e.method(m, "concat", {n});
    EXPECT_EQ(e.str(m), "(a=2, b=0, c=0, d=2, tx=11, ty=1)");
}

TEST(ScriptGeom, ThePlayersHelpersMakeAndReadMatricesWhateverTheMovieSees) {
    Env e(7);  // Matrix is hidden from a SWF 7 movie's scripts, not from the player
    // newMatrix builds the object on the player's side, so it works even where the movie's scripts
    // cannot reach the class.
    Object* m = swf::script::builtins::newMatrix(e.machine, {2, 0, 0, 3, 4, 5});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(e.str(Value(m)), "(a=2, b=0, c=0, d=3, tx=4, ty=5)");
    swf::script::builtins::MatrixValues v = swf::script::builtins::readMatrix(e.machine, m);
    EXPECT_EQ(v.d, 3);
    EXPECT_EQ(v.ty, 5);
    // readMatrix on an object with no matrix fields yields NaN rather than failing.
    EXPECT_TRUE(std::isnan(swf::script::builtins::readMatrix(e.machine, e.machine.newObject()).a));
}

TEST(ScriptGeom, ColorTransformStoresNumbersFromSwf8AndValuesBefore) {
    for (int version : {7, 8}) {
        // The flash package is uncovered first so the SWF 7 run can construct ColorTransform at
        // all.
        Env e(version);
        e.call("ASSetPropFlags", {Value(e.machine.global()), Value("flash"), Value(0), Value(5248)});
        Value ct = e.make("flash.geom.ColorTransform");
        e.set(ct, "redOffset", Value(true));
        e.set(ct, "alphaMultiplier", Value("x"));
        // SWF 8 converts stored values to numbers (true to 1, "x" to NaN); SWF 7 keeps the values
        // as given.
        EXPECT_EQ(e.str(e.get(ct, "redOffset")), version >= 8 ? "1" : "true");
        EXPECT_EQ(e.str(e.get(ct, "alphaMultiplier")), version >= 8 ? "NaN" : "x");
        // The accessors do nothing on objects that are no ColorTransform.
        Value proto = e.global("flash.geom.ColorTransform.prototype");
        // The prototype carries no transform data, so the accessor's store is ignored and the read
        // stays undefined.
        e.set(proto, "redOffset", Value(5));
        EXPECT_TRUE(e.get(proto, "redOffset").isUndefined());
    }
}

TEST(ScriptGeom, ColorTransformRgbAndConcat) {
    Env e;
    Value ct = e.make("flash.geom.ColorTransform", {Value(0.5), Value(1), Value(1), Value(1), Value(10), Value(20),
                                                    Value(30), Value(0)});
    EXPECT_EQ(e.str(ct), "(redMultiplier=0.5, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, "
                         "redOffset=10, greenOffset=20, blueOffset=30, alphaOffset=0)");
    // rgb packs the three colour offsets into one number: 10, 20, 30 become 0x0a, 0x14, 0x1e.
    EXPECT_EQ(e.num(e.get(ct, "rgb")), 0x0a141e);
    Value second = e.make("flash.geom.ColorTransform", {Value(2), Value(1), Value(1), Value(1), Value(4), Value(0),
                                                        Value(0), Value(0)});
    e.method(ct, "concat", {second});
    // Offsets go through this transform's old multipliers.
    EXPECT_EQ(e.num(e.get(ct, "redMultiplier")), 1);
    // Multipliers multiply, 0.5*2 = 1, and the second transform's red offset 4 is scaled by the
    // old multiplier 0.5 before adding: 10 + 2 = 12.
    EXPECT_EQ(e.num(e.get(ct, "redOffset")), 12);
    // Setting rgb zeroes the three colour multipliers and splits the number into offsets 0x12,
    // 0x34, 0x56, that is 18, 52, 86; alpha is left alone.
    e.set(ct, "rgb", Value(0x123456));
    EXPECT_EQ(e.str(ct), "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=1, "
                         "redOffset=18, greenOffset=52, blueOffset=86, alphaOffset=0)");
    auto values = swf::script::builtins::readColorTransform(e.machine, ct.object());
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->blueOffset, 86);
    // readColorTransform returns no value for an object that carries no transform data.
    EXPECT_FALSE(swf::script::builtins::readColorTransform(e.machine, e.machine.newObject()).has_value());
}

// --- flash.filters

TEST(ScriptFilters, MembersAreClampedWhenSet) {
    struct Case {
        const char* filter;
        const char* member;
        Value given;
        const char* reads;
    };
    // Clamps seen here: blur 0 to 255 with NaN as 0, quality truncated then capped at 15, color
    // kept to its low 24 bits (0x345678 = 3430008, and -1 gives 0xffffff), unknown type strings
    // falling back to inner; a distance of -1e6 is kept as is.
    const Case cases[] = {
        {"BlurFilter", "blurX", Value(1000), "255"},
        {"BlurFilter", "blurY", Value(-3), "0"},
        {"BlurFilter", "blurX", Value(kNaN), "0"},
        {"BlurFilter", "quality", Value(99), "15"},
        {"BlurFilter", "quality", Value(2.7), "2"},
        {"GlowFilter", "alpha", Value(3), "1"},
        {"GlowFilter", "color", Value(0x12345678), "3430008"},
        {"GlowFilter", "color", Value(-1), "16777215"},
        {"GlowFilter", "strength", Value(kInf), "255"},
        {"GlowFilter", "inner", Value("yes"), "true"},
        {"DropShadowFilter", "distance", Value(-1e6), "-1000000"},
        {"BevelFilter", "type", Value("outer"), "outer"},
        {"BevelFilter", "type", Value("sideways"), "inner"},
        {"DisplacementMapFilter", "mode", Value("clamp"), "clamp"},
        {"DisplacementMapFilter", "scaleX", Value(1e9), "65535"},
        {"ConvolutionFilter", "matrixX", Value(100), "15"},
        {"GradientGlowFilter", "ratios", Value(), ""},
    };
    for (const Case& c : cases) {
        Env e;
        Value f = e.make(std::string("flash.filters.") + c.filter);
        // An undefined given value means no store, so the case reads the constructor's default,
        // here an empty ratios array.
        if (!c.given.isUndefined()) e.set(f, c.member, c.given);
        EXPECT_EQ(e.str(e.get(f, c.member)), c.reads) << c.filter << "." << c.member;
    }
}

TEST(ScriptFilters, ConstructorsTakeArgumentsInOrderWithDefaultsForTheRest) {
    Env e;
    Value glow = e.make("flash.filters.GlowFilter", {Value(0x00ff00), Value(0.5)});
    EXPECT_EQ(e.num(e.get(glow, "color")), 0x00ff00);
    EXPECT_EQ(e.num(e.get(glow, "alpha")), 0.5);
    // Unpassed constructor arguments fall back to defaults, 6 for blurX and 2 for strength.
    EXPECT_EQ(e.num(e.get(glow, "blurX")), 6);
    EXPECT_EQ(e.num(e.get(glow, "strength")), 2);
    Value cm = e.make("flash.filters.ColorMatrixFilter");
    EXPECT_EQ(e.str(e.get(cm, "matrix")), "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0");
    e.set(cm, "matrix", e.array({Value(2), Value(3)}));
    // The colour matrix always holds 20 entries: a shorter array is padded with zeros.
    EXPECT_EQ(e.str(e.get(cm, "matrix")), "2,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
}

TEST(ScriptFilters, ArraysAreCappedCopied) {
    Env e;
    Value f = e.make("flash.filters.GradientBevelFilter");
    // A hostile length: only the first 16 stops are read.
    Value big = e.array({Value(1), Value(2)});
    // The array claims 2e9 elements but holds two; only 16 stops are read, so the copy's length is
    // 16.
    e.set(big, "length", Value(2e9));
    e.set(f, "colors", big);
    EXPECT_EQ(e.num(e.get(e.get(f, "colors"), "length")), 16);
    // What a filter hands out is a copy.
    Value alphas = e.array({Value(0.5), Value(7)});
    e.set(f, "alphas", alphas);
    Value out = e.get(f, "alphas");
    // The stored alphas are copied and clamped, 7 becoming 1, so writing into the array handed out
    // leaves the filter unchanged.
    EXPECT_EQ(e.str(out), "0.5,1");
    e.set(out, "0", Value(0));
    EXPECT_EQ(e.str(e.get(f, "alphas")), "0.5,1");
    // The convolution's matrix follows its size.
    Value conv = e.make("flash.filters.ConvolutionFilter", {Value(2), Value(2), e.array({Value(1), Value(2), Value(3)})});
    // A 2x2 matrix needs 4 entries, so three given values are padded with one zero; shrinking
    // matrixX to 1 cuts it to 1*2 = 2 entries.
    EXPECT_EQ(e.str(e.get(conv, "matrix")), "1,2,3,0");
    e.set(conv, "matrixX", Value(1));
    EXPECT_EQ(e.str(e.get(conv, "matrix")), "1,2");
}

TEST(ScriptFilters, CloneIsIndependentAndOfTheSameKind) {
    Env e;
    Value f = e.make("flash.filters.BlurFilter", {Value(10), Value(20), Value(3)});
    // clone must give a separate filter: changing blurX on f afterwards leaves the clone at 10.
    Value g = e.method(f, "clone");
    ASSERT_TRUE(g.isObject());
    e.set(f, "blurX", Value(1));
    EXPECT_EQ(e.num(e.get(g, "blurX")), 10);
    EXPECT_TRUE(e.machine.instanceOf(g.object(), e.global("flash.filters.BlurFilter").object()));
    EXPECT_TRUE(e.machine.instanceOf(g.object(), e.global("flash.filters.BitmapFilter").object()));
    const auto* data = swf::script::builtins::asFilter(g.object());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->kind, swf::script::builtins::FilterKind::Blur);
    EXPECT_EQ(data->values.quality, 3);
    // A blur's accessors do nothing on a glow.
    Value glow = e.make("flash.filters.GlowFilter", {Value(0), Value(1), Value(9)});
    // The glow now inherits the blur's accessors, which check the filter's kind, so reads give
    // undefined and stores leave its own blurX of 9 untouched.
    glow.object()->setProto(e.global("flash.filters.BlurFilter.prototype").object());
    EXPECT_TRUE(e.get(glow, "blurX").isUndefined());
    e.set(glow, "blurX", Value(1));
    EXPECT_EQ(swf::script::builtins::asFilter(glow.object())->values.blurX, 9);
}

// --- Input

TEST(ScriptInput, NoKeyIsEverDownAndTheBroadcastersComeWithSwf6) {
    for (int version : {5, 6}) {
        Env e(version);
        // No input arrives in this environment, so isDown is always false and getCode 0, in both
        // versions.
        EXPECT_FALSE(e.call("Key.isDown", {Value(32)}).boolean());
        EXPECT_EQ(e.num(e.call("Key.getCode")), 0);
        EXPECT_EQ(e.num(e.global("Key.SPACE")), 32);
        EXPECT_EQ(e.global("Key.addListener").isObject(), version >= 6) << version;
        // Constants cannot be changed.
        e.set(e.global("Key"), "SPACE", Value(1));
        EXPECT_EQ(e.num(e.global("Key.SPACE")), 32);
    }
}

TEST(ScriptInput, MouseAnswersWhetherThePointerWasShowing) {
    Env e;
    // hide and show return 1 when the pointer was showing before the call and 0 when it was
    // hidden, so repeating a call returns 0 then 1 in the pattern shown.
    EXPECT_EQ(e.num(e.call("Mouse.hide")), 1);
    EXPECT_EQ(e.num(e.call("Mouse.hide")), 0);
    EXPECT_EQ(e.num(e.call("Mouse.show")), 0);
    EXPECT_EQ(e.num(e.call("Mouse.show")), 1);
}

TEST(ScriptInput, SelectionWithoutClips) {
    Env e;
    EXPECT_TRUE(e.call("Selection.getFocus").isNull());
    // setFocus with no argument fails, with null succeeds in clearing focus, and with a plain
    // object fails since no clip can take focus.
    EXPECT_FALSE(e.call("Selection.setFocus").boolean());
    EXPECT_TRUE(e.call("Selection.setFocus", {Value::null()}).boolean());
    EXPECT_FALSE(e.call("Selection.setFocus", {Value(e.machine.newObject())}).boolean());
    EXPECT_TRUE(e.call("Selection.getFocus").isNull());
    EXPECT_EQ(e.num(e.call("Selection.getCaretIndex")), -1);
    EXPECT_FALSE(e.call("System.IME.getEnabled").boolean());
    // setEnabled fails and the editor stays disabled.
    EXPECT_FALSE(e.call("System.IME.setEnabled", {Value(true)}).boolean());
    EXPECT_FALSE(e.call("System.IME.getEnabled").boolean());
}

TEST(ScriptInput, ContextMenuListsItsMembersAsThePlayerMakesThem) {
    Env e;
    Value cm = e.make("ContextMenu");
    auto listed = [&](const Value& v) {
        std::string names;
        for (const std::string& n : e.machine.enumerableNames(v.object())) names += n + " ";
        return names;
    };
    // Member names are joined with a trailing space each, so the expected strings also check the
    // order they are listed in.
    EXPECT_EQ(listed(cm), "customItems builtInItems onSelect ");
    EXPECT_EQ(listed(e.get(cm, "builtInItems")), "save zoom quality play loop rewind forward_back print ");
}

TEST(ScriptInput, ContextMenuCopySharesTheBuiltInSwitchesOnly) {
    Env e;
    Value cm = e.make("ContextMenu");
    Value copy = e.method(cm, "copy");
    // copy gives a fresh customItems array but shares the builtInItems object: the push is not
    // seen in the copy, the zoom switch is, and hiding through the copy also hides in the
    // original.
    e.method(e.get(cm, "customItems"), "push", {Value("item")});
    e.set(e.get(cm, "builtInItems"), "zoom", Value(false));
    EXPECT_EQ(e.num(e.get(e.get(copy, "customItems"), "length")), 0);
    EXPECT_FALSE(e.get(e.get(copy, "builtInItems"), "zoom").boolean());
    e.method(copy, "hideBuiltInItems");
    EXPECT_FALSE(e.get(e.get(cm, "builtInItems"), "play").boolean());
}

// --- Requests that never leave the process

TEST(ScriptConnections, EveryRequestAnswersAsWithNoOtherSide) {
    Env e;
    EXPECT_FALSE(e.global("flash.external.ExternalInterface.available").boolean());
    EXPECT_TRUE(e.call("flash.external.ExternalInterface.call", {Value("alert"), Value("x")}).isNull());
    // start on a fresh job fails, as if no printer answered.
    EXPECT_FALSE(e.method(e.make("PrintJob"), "start").boolean());
    // No dialog opens: browse says it did and the listeners hear onCancel at the next timers.
    for (const char* cls : {"flash.net.FileReference", "flash.net.FileReferenceList"}) {
        Value ref = e.make(cls);
        Object* listener = e.machine.newObject();
        int cancels = 0;
        Value target;
        // The listener captures cancels and target by reference, so the checks below see what the
        // callback recorded.
        listener->define("onCancel", Value(static_cast<Object*>(e.machine.newNative([&](Machine&, NativeCall& c) -> Value {
            ++cancels;
            target = c.arg(0);
            return Value();
        }))));
        e.method(ref, "addListener", {Value(listener)});
        EXPECT_TRUE(e.method(ref, "browse").boolean()) << cls;
        EXPECT_EQ(cancels, 0) << cls;  // not during the call
        // browse only queues the cancel; it reaches the listener when the timers run, with the
        // reference object as its first argument.
        e.machine.runTimers(0);
        EXPECT_EQ(cancels, 1) << cls;
        EXPECT_TRUE(target.strictEquals(ref)) << cls;
    }
    EXPECT_TRUE(e.call("Microphone.get").isNull());
    EXPECT_TRUE(e.call("Camera.get").isNull());
    // The page measures appear once a job is made: 0 on a job, undefined on the prototype.
    Value job = e.make("PrintJob");
    // Making a job adds orientation to the prototype as its own member, while paperWidth reads 0
    // on the job but undefined on the prototype.
    EXPECT_TRUE(e.global("PrintJob.prototype").object()->hasOwn("orientation"));
    EXPECT_EQ(e.str(e.get(job, "paperWidth")), "0");
    EXPECT_TRUE(e.global("PrintJob.prototype.paperWidth").isUndefined());
}

TEST(ScriptConnections, StreamStatusArrivesAtTheNextTimersAndTheQueueIsBounded) {
    Env e;
    Value nc = e.make("NetConnection");
    // connect(null) succeeds without reaching anything outside the process.
    EXPECT_TRUE(e.method(nc, "connect", {Value::null()}).boolean());
    Value ns = e.make("NetStream", {nc});
    Object* log = e.machine.newObject();
    e.machine.global()->define("log", Value(log));
    // onStatus records each code it hears.
    e.set(ns, "onStatus", Value(static_cast<Object*>(e.machine.newNative([log](Machine& m, NativeCall& c) -> Value {
        std::string code = m.toString(m.getMember(c.arg(0), "code"));
        Value prior = m.getMember(log, "codes");
        m.setMember(log, "codes", Value((prior.isUndefined() ? std::string() : m.toString(prior) + ",") + code));
        return Value();
    }))));
    // Playing a missing file queues a StreamNotFound report instead of calling onStatus during
    // play.
    e.method(ns, "play", {Value("missing.flv")});
    EXPECT_TRUE(e.get(Value(log), "codes").isUndefined());  // not during the call
    e.machine.runTimers(0);
    EXPECT_EQ(e.str(e.get(Value(log), "codes")), "NetStream.Play.StreamNotFound");
    // A movie calling play in a loop queues a bounded number of reports.
    for (int i = 0; i < 10000; ++i) e.method(ns, "play", {Value("x")});
    // 10000 plays without running the timers must not queue 10000 reports; the queue stays at 256
    // entries or fewer.
    EXPECT_LE(e.machine.timers.size(), 256u);
    // Script timers keep their own numbering.
    Value id = e.call("setInterval", {e.global("Object"), Value(10)});
    // The stream's queued reports take no interval ids, so the first setInterval still gets id 1.
    EXPECT_EQ(e.num(id), 1);
}

// --- Hostile movies

TEST(ScriptPlayerClassesHostile, GrowingStringsAndHugeListsStopTheScripts) {
    {
        // Third argument is the per-frame action budget, so these loops end by abort instead of
        // running unbounded.
        Env e(8, {}, 100000);
        // offset joins strings as the language does: doubling x each call hits the string cap
        // (or the frame's budget) instead of taking all memory.
        Value p = e.make("flash.geom.Point", {Value("ab"), Value(0)});
        // offset adds x to itself as strings, doubling the length each call; 40 calls would reach
        // about 2^41 characters, so the machine must abort first.
        for (int i = 0; i < 40 && !e.machine.aborted(); ++i) e.method(p, "offset", {e.get(p, "x"), Value(0)});
        EXPECT_TRUE(e.machine.aborted());
    }
    {
        Env e(8, {}, 100000);
        Value cm = e.make("ContextMenu");
        Object* items = e.machine.newObject();
        // A plain object claiming a billion items; copy walks its length, so repeated copies must
        // exhaust the budget and abort.
        e.set(Value(items), "length", Value(1e9));
        e.set(cm, "customItems", Value(items));
        for (int i = 0; i < 1000 && !e.machine.aborted(); ++i) e.method(cm, "copy");
        EXPECT_TRUE(e.machine.aborted());
    }
}

}  // namespace
