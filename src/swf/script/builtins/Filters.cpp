// flash.filters: BitmapFilter and its nine kinds. A filter keeps its members natively, each
// clamped to the range the player accepts when it is set; scripts reach them through accessors
// on the class's prototype (enumerable, doing nothing on objects that are no filter). Arrays a
// filter hands out are copies. Drawing the filters is the renderer's.
#include <algorithm>
#include <cmath>
#include <limits>

#include "script/builtins/ClassHelpers.h"
#include "script/builtins/Filters.h"

namespace swf::script::builtins {

namespace {

// --- Conversions of members

double finite(double v) { return std::isnan(v) ? 0 : v; }
// NaN becomes 0 before clamping, since std::clamp would otherwise return NaN unchanged. For
// example, "abc" given for blurX reads 0, and 300 reads 255.
double clampNumber(Machine& m, const Value& v, double lo, double hi) {
    return std::clamp(finite(m.toNumber(v)), lo, hi);
}
// The conversion comes first and the clamp second, so quality 20 gives 15 and -3 gives 0.
int clampInt(Machine& m, const Value& v, int lo, int hi) {
    return std::clamp(m.toInt32(v), lo, hi);
}
// Keeps only the low 24 bits. For example, -1 becomes 0xffffffff as unsigned, and the mask leaves
// 0xffffff.
uint32_t colorOf(Machine& m, const Value& v) { return static_cast<uint32_t>(m.toInt32(v)) & 0xffffff; }

// The elements of an array-like value, at most cap of them; nothing for a non-object.
std::vector<Value> elements(Machine& m, const Value& v, size_t cap) {
    std::vector<Value> out;
    Object* o = v.object();
    if (!o) return out;
    // length is read once. Zero, negative or NaN lengths all fail !(n > 0) and give an empty list.
    double n = m.toNumber(m.getMember(o, "length"));
    if (!(n > 0)) return out;
    // The count is capped while still a double, so a huge or infinite length never reaches size_t.
    // For example, length 40 with cap 16 reads elements 0 to 15.
    size_t count = static_cast<size_t>(std::min<double>(n, static_cast<double>(cap)));
    // Elements are read by their decimal names. The loop stops at the first exception a getter
    // raises and returns what was read so far.
    for (size_t i = 0; i < count && !m.hasException(); ++i) out.push_back(m.getMember(o, std::to_string(i)));
    return out;
}

template <class T>
Value arrayOf(Machine& m, const std::vector<T>& values) {
    // A fresh array on each read, so scripts that change it do not touch the filter. Each value is
    // widened to double.
    ArrayObject* a = m.newArray();
    for (const T& v : values) a->push(Value(static_cast<double>(v)));
    return Value(a);
}

// The convolution's matrix always has matrixX * matrixY cells: missing ones are 0.
void fitConvolution(FilterValues& f) {
    // Growing pads with 0 and shrinking drops trailing cells. The product is taken in size_t so it
    // cannot overflow int.
    f.matrix.resize(static_cast<size_t>(f.matrixX) * static_cast<size_t>(f.matrixY), 0.0);
}

// --- The members, by name

using Getter = Value (*)(Machine&, const FilterValues&);
using Setter = void (*)(Machine&, FilterValues&, const Value&);
// One script-visible member: its name and plain function pointers that read and write one field of
// FilterValues. The macros' captureless lambdas convert to these pointers.
struct Member {
    const char* name;
    Getter get;
    Setter set;
};

// Each macro names the Member by the field's own spelling (#field), so the accessor's name and the
// FilterValues field always match.
#define NUMBER_MEMBER(field, lo, hi)                                                                   \
    Member {                                                                                           \
        #field, [](Machine&, const FilterValues& f) { return Value(static_cast<double>(f.field)); },  \
            [](Machine& m, FilterValues& f, const Value& v) { f.field = clampNumber(m, v, lo, hi); } \
    }
#define INT_MEMBER(field, lo, hi)                                                                      \
    Member {                                                                                           \
        #field, [](Machine&, const FilterValues& f) { return Value(static_cast<double>(f.field)); },  \
            [](Machine& m, FilterValues& f, const Value& v) { f.field = clampInt(m, v, lo, hi); }    \
    }
#define COLOR_MEMBER(field)                                                                            \
    Member {                                                                                           \
        #field, [](Machine&, const FilterValues& f) { return Value(static_cast<double>(f.field)); },  \
            [](Machine& m, FilterValues& f, const Value& v) { f.field = colorOf(m, v); }             \
    }
#define BOOL_MEMBER(field)                                                                             \
    Member {                                                                                           \
        #field, [](Machine&, const FilterValues& f) { return Value(f.field); },                       \
            [](Machine& m, FilterValues& f, const Value& v) { f.field = m.toBoolean(v); }            \
    }

// Upper bounds for blur and strength. The displacement scales use the same bound on both sides of
// 0.
constexpr double kMaxBlur = 255, kMaxStrength = 255, kMaxScale = 65535;
// Distances and angles take any number; NaN reads as 0.
constexpr double kAny = std::numeric_limits<double>::infinity();

// With infinite bounds the clamp only turns NaN into 0; infinities are kept.
const Member kDistance = NUMBER_MEMBER(distance, -kAny, kAny);
const Member kAngle = NUMBER_MEMBER(angle, -kAny, kAny);
const Member kBlurX = NUMBER_MEMBER(blurX, 0, kMaxBlur);
const Member kBlurY = NUMBER_MEMBER(blurY, 0, kMaxBlur);
const Member kStrength = NUMBER_MEMBER(strength, 0, kMaxStrength);
// quality and the displacement components are integers clamped to 0..15.
const Member kQuality = INT_MEMBER(quality, 0, 15);
const Member kColor = COLOR_MEMBER(color);
const Member kAlpha = NUMBER_MEMBER(alpha, 0, 1);
const Member kHighlightColor = COLOR_MEMBER(highlightColor);
const Member kHighlightAlpha = NUMBER_MEMBER(highlightAlpha, 0, 1);
const Member kShadowColor = COLOR_MEMBER(shadowColor);
const Member kShadowAlpha = NUMBER_MEMBER(shadowAlpha, 0, 1);
const Member kInner = BOOL_MEMBER(inner);
const Member kKnockout = BOOL_MEMBER(knockout);
const Member kHideObject = BOOL_MEMBER(hideObject);
const Member kDivisor = NUMBER_MEMBER(divisor, -kAny, kAny);
const Member kBias = NUMBER_MEMBER(bias, -kAny, kAny);
const Member kPreserveAlpha = BOOL_MEMBER(preserveAlpha);
const Member kClamp = BOOL_MEMBER(clamp);
const Member kComponentX = INT_MEMBER(componentX, 0, 15);
const Member kComponentY = INT_MEMBER(componentY, 0, 15);
const Member kScaleX = NUMBER_MEMBER(scaleX, -kMaxScale, kMaxScale);
const Member kScaleY = NUMBER_MEMBER(scaleY, -kMaxScale, kMaxScale);

// One of a few words; anything else leaves the member as it was.
const Member kType = {
    "type", [](Machine&, const FilterValues& f) { return Value(f.type); },
    [](Machine& m, FilterValues& f, const Value& v) {
        // Matching is exact, so "Inner" or any other word leaves the type as it was, silently.
        std::string s = m.toString(v);
        if (s == "inner" || s == "outer" || s == "full") f.type = s;
    }};
const Member kMode = {
    "mode", [](Machine&, const FilterValues& f) { return Value(f.mode); },
    [](Machine& m, FilterValues& f, const Value& v) {
        std::string s = m.toString(v);
        if (s == "wrap" || s == "clamp" || s == "ignore" || s == "color") f.mode = s;
    }};

// Gradient stops: at most 16 of each; colours to 24 bits, alphas 0..1, ratios 0..255.
const Member kColors = {
    "colors", [](Machine& m, const FilterValues& f) { return arrayOf(m, f.colors); },
    [](Machine& m, FilterValues& f, const Value& v) {
        // A non-object keeps the previous stops. An object replaces them all, with none at all
        // when its length is 0 or missing.
        if (!v.isObject()) return;
        f.colors.clear();
        // colors, alphas and ratios are each set on their own, so their counts can differ.
        for (const Value& e : elements(m, v, kMaxFilterGradientStops)) f.colors.push_back(colorOf(m, e));
    }};
const Member kAlphas = {
    "alphas", [](Machine& m, const FilterValues& f) { return arrayOf(m, f.alphas); },
    [](Machine& m, FilterValues& f, const Value& v) {
        if (!v.isObject()) return;
        f.alphas.clear();
        for (const Value& e : elements(m, v, kMaxFilterGradientStops)) f.alphas.push_back(clampNumber(m, e, 0, 1));
    }};
const Member kRatios = {
    "ratios", [](Machine& m, const FilterValues& f) { return arrayOf(m, f.ratios); },
    [](Machine& m, FilterValues& f, const Value& v) {
        if (!v.isObject()) return;
        f.ratios.clear();
        for (const Value& e : elements(m, v, kMaxFilterGradientStops)) f.ratios.push_back(clampInt(m, e, 0, 255));
    }};

// Convolution: the sides 0..15; the matrix keeps matrixX * matrixY cells.
const Member kMatrixX = {
    "matrixX", [](Machine&, const FilterValues& f) { return Value(f.matrixX); },
    [](Machine& m, FilterValues& f, const Value& v) {
        // The cells are resized at once in flat order, so rows regroup. For example, going from
        // 3x3 to 2x3 keeps cells 0 to 5, now read as three rows of two.
        f.matrixX = clampInt(m, v, 0, kMaxConvolutionSide);
        fitConvolution(f);
    }};
const Member kMatrixY = {
    "matrixY", [](Machine&, const FilterValues& f) { return Value(f.matrixY); },
    [](Machine& m, FilterValues& f, const Value& v) {
        f.matrixY = clampInt(m, v, 0, kMaxConvolutionSide);
        fitConvolution(f);
    }};
const Member kConvolutionMatrix = {
    "matrix", [](Machine& m, const FilterValues& f) { return arrayOf(m, f.matrix); },
    [](Machine& m, FilterValues& f, const Value& v) {
        if (!v.isObject()) return;
        // The array is cut to the current sides' product and padded with 0. For example, with
        // sides 3 and 3 and four elements given, cells 4 to 8 are 0. With a side of 0 nothing is
        // read.
        size_t cells = static_cast<size_t>(f.matrixX) * static_cast<size_t>(f.matrixY);
        f.matrix.clear();
        // NaN cells become 0; infinities are kept.
        for (const Value& e : elements(m, v, cells)) f.matrix.push_back(finite(m.toNumber(e)));
        fitConvolution(f);
    }};
// Colour matrix: 20 numbers, missing ones 0.
const Member kColorMatrix = {
    "matrix", [](Machine& m, const FilterValues& f) { return arrayOf(m, f.matrix); },
    [](Machine& m, FilterValues& f, const Value& v) {
        if (!v.isObject()) return;
        // Reset to kColorMatrixSize zeros first, so a shorter array fills only its leading cells
        // and a longer one is cut.
        f.matrix.assign(kColorMatrixSize, 0.0);
        std::vector<Value> given = elements(m, v, kColorMatrixSize);
        for (size_t i = 0; i < given.size(); ++i) f.matrix[i] = finite(m.toNumber(given[i]));
    }};

// Displacement: the map is any object (a BitmapData); the point is kept as its x and y.
const Member kMapBitmap = {
    "mapBitmap", [](Machine&, const FilterValues& f) { return f.mapBitmap; },
    [](Machine&, FilterValues& f, const Value& v) { f.mapBitmap = v.isObject() ? v : Value(); }};
const Member kMapPoint = {
    "mapPoint",
    [](Machine& m, const FilterValues& f) {
        // A new Point is built on each read from whatever flash.geom.Point holds at that time.
        // Without that class the read gives undefined.
        Property* p = flashPackage(m, "geom")->findOwn("Point");
        return p ? m.construct(p->value, {Value(f.mapPointX), Value(f.mapPointY)}) : Value();
    },
    [](Machine& m, FilterValues& f, const Value& v) {
        // A non-object keeps the point. Otherwise only x and y are copied, and NaN reads as 0.
        Object* p = v.object();
        if (!p) return;
        f.mapPointX = finite(m.toNumber(m.getMember(p, "x")));
        f.mapPointY = finite(m.toNumber(m.getMember(p, "y")));
    }};

// --- The kinds

struct Kind {
    const char* name;
    FilterKind kind;
    // The members in the constructor's argument order.
    std::vector<const Member*> members;
    // Applied to each new instance before its arguments, so any argument given overrides these
    // values.
    void (*defaults)(FilterValues&);
};

// Built once on first use and never changed afterwards. installKind and defineMember keep pointers
// to its rows and members, which stay valid because the table is static.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table = {
        {"DropShadowFilter", FilterKind::DropShadow,
         {&kDistance, &kAngle, &kColor, &kAlpha, &kBlurX, &kBlurY, &kStrength, &kQuality, &kInner, &kKnockout,
          &kHideObject},
         [](FilterValues&) {}},
        {"BlurFilter", FilterKind::Blur, {&kBlurX, &kBlurY, &kQuality}, [](FilterValues&) {}},
        {"GlowFilter", FilterKind::Glow,
         {&kColor, &kAlpha, &kBlurX, &kBlurY, &kStrength, &kQuality, &kInner, &kKnockout},
         [](FilterValues& f) {
             f.color = 0xff0000;
             f.blurX = f.blurY = 6;
             f.strength = 2;
         }},
        {"BevelFilter", FilterKind::Bevel,
         {&kDistance, &kAngle, &kHighlightColor, &kHighlightAlpha, &kShadowColor, &kShadowAlpha, &kBlurX, &kBlurY,
          &kStrength, &kQuality, &kType, &kKnockout},
         [](FilterValues&) {}},
        {"GradientGlowFilter", FilterKind::GradientGlow,
         {&kDistance, &kAngle, &kColors, &kAlphas, &kRatios, &kBlurX, &kBlurY, &kStrength, &kQuality, &kType,
          &kKnockout},
         [](FilterValues&) {}},
        {"ColorMatrixFilter", FilterKind::ColorMatrix, {&kColorMatrix},
         [](FilterValues& f) {
             f.matrix.assign(kColorMatrixSize, 0.0);
             // Indexes 0, 6, 12 and 18 put 1 on the diagonal of the 4-by-5 matrix; every other
             // cell stays 0.
             for (size_t i = 0; i < 4; ++i) f.matrix[i * 6] = 1;
         }},
        {"ConvolutionFilter", FilterKind::Convolution,
         {&kMatrixX, &kMatrixY, &kConvolutionMatrix, &kDivisor, &kBias, &kPreserveAlpha, &kClamp, &kColor, &kAlpha},
         [](FilterValues& f) { f.alpha = 0; }},
        {"GradientBevelFilter", FilterKind::GradientBevel,
         {&kDistance, &kAngle, &kColors, &kAlphas, &kRatios, &kBlurX, &kBlurY, &kStrength, &kQuality, &kType,
          &kKnockout},
         [](FilterValues&) {}},
        {"DisplacementMapFilter", FilterKind::DisplacementMap,
         {&kMapBitmap, &kMapPoint, &kComponentX, &kComponentY, &kScaleX, &kScaleY, &kMode, &kColor, &kAlpha},
         [](FilterValues& f) { f.alpha = 0; }},
    };
    return table;
}

// A filter's accessor: reads and writes the member on filter objects of the kind, nothing else.
void defineMember(Machine& m, Object* proto, FilterKind kind, const Member* member) {
    // Reading gives undefined and writing is ignored on anything that is not a filter of this
    // kind. One example is a GlowFilter reached through BlurFilter's blurX accessor.
    defineNativeAccessor(
        m, proto, member->name,
        [kind, member](Machine& m, NativeCall& c) -> Value {
            auto* f = thisAs<FilterObject>(c);
            return f && f->kind == kind ? member->get(m, f->values) : Value();
        },
        [kind, member](Machine& m, NativeCall& c) -> Value {
            auto* f = thisAs<FilterObject>(c);
            // The setter always answers undefined. Reading back afterwards shows the clamped
            // value.
            if (f && f->kind == kind) member->set(m, f->values, c.arg(0));
            return Value();
        });
}

void installKind(Machine& m, Object* package, Object* baseCtor, Object* baseProto, const Kind& k) {
    // The prototype is an instance of BitmapFilter (and has no constructor of its own).
    Object* proto = m.newObject();
    // The prototype's __constructor__ is BitmapFilter, while each instance gets its own kind's
    // constructor below.
    proto->setProto(baseProto);
    proto->define("__constructor__", Value(baseCtor), kDontEnum);
    // The captured pointer stays valid only because k is a row of the static table in kinds().
    const Kind* kp = &k;
    NativeFunction* ctor = m.newNative([kp](Machine& m, NativeCall& c) -> Value {
        noteConstructed(m, c);
        // Called without new, it builds nothing and returns undefined.
        if (!c.constructing) return Value();
        auto* f = adoptNew(c, m.make<FilterObject>(m.protos.object, kp->kind));
        f->define("__constructor__", Value(c.callee));
        // Defaults come first. Then each defined argument, in the members' order, goes through the
        // same setter scripts use, so it is clamped the same way. For example, new BlurFilter(300,
        // undefined, 2) gives blurX 255, the default blurY and quality 2. Extra arguments are
        // ignored, and an exception stops the loop.
        kp->defaults(f->values);
        for (size_t i = 0; i < kp->members.size() && i < c.count() && !m.hasException(); ++i)
            if (!c.arg(i).isUndefined()) kp->members[i]->set(m, f->values, c.arg(i));
        return Value(f);
    });
    ctor->define("prototype", Value(proto), kDontEnum | kDontDelete);
    package->define(k.name, Value(ctor), kDontEnum);
    // One accessor per member. The two "matrix" members share a name but sit on different
    // prototypes.
    for (const Member* member : k.members) defineMember(m, proto, k.kind, member);
}

}  // namespace

void installFilters(Machine& m) {
    Object* filters = flashPackage(m, "filters");
    Object* proto = m.newObject();
    // Its body creates no FilterObject.
    NativeFunction* base = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            noteConstructed(m, c);
            return Value();
        },
        proto);
    definePackageClass(filters, "BitmapFilter", base, proto);
    // clone: the same kind, the same members, the same prototype.
    proto->defineNative(m, "clone", [](Machine& m, NativeCall& c) -> Value {
        auto* f = thisAs<FilterObject>(c);
        if (!f) return Value();
        // The copy takes the original's current prototype and kind, all its values, and its own
        // __constructor__ with the same flags.
        auto* copy = m.make<FilterObject>(f->proto(), f->kind);
        copy->values = f->values;
        if (Property* p = f->findOwn("__constructor__")) copy->define("__constructor__", p->value, p->flags);
        return Value(copy);
    }, kOnlySwf8Up);
    // Every kind's prototype inherits from BitmapFilter's, so clone is reached by every filter.
    for (const Kind& k : kinds()) installKind(m, filters, base, proto, k);
}

}  // namespace swf::script::builtins
