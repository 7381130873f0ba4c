// MovieClip.blendMode and MovieClip.filters (SWF 8). blendMode reads as the mode's name and
// takes a name or a number; filters reads as an array of new filter objects (copies: changing
// one changes nothing until the array is set again) and takes an array of filters, whose other
// elements are passed over.
#include <cmath>
#include <optional>
#include <string>

#include "format/Records.h"
#include "script/Clip.h"
#include "script/Machine.h"
#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"
#include "script/builtins/Filters.h"

namespace swf::script {

namespace {

using builtins::accessor;
using builtins::defineMembers;
using builtins::FilterKind;
using builtins::FilterObject;
using builtins::FilterValues;
using builtins::Member;

// The index is the mode number. Both 0 and 1 read as "normal", so a mode of 0 reads back as
// "normal", and setting "normal" by name stores 1.
const char* const kBlendNames[] = {"normal", "normal", "layer", "multiply", "screen", "lighten", "darken",
                                   "difference", "add", "subtract", "invert", "alpha", "erase", "overlay",
                                   "hardlight"};
// The count comes from the table (15 names), so the setter takes numbers 1 to 14.
constexpr int kBlendNameCount = sizeof(kBlendNames) / sizeof(kBlendNames[0]);

// Null when this is not a clip or when live() gives null; callers then also need a host before
// doing anything.
ClipObject* thisClip(NativeCall& c) {
    Object* o = c.thisObject();
    return o && o->isClip() ? static_cast<ClipObject*>(o)->live() : nullptr;
}

// Radians per degree: offsets keep their angle in radians and scripts see degrees, so 45 degrees
// is stored as about 0.7854.
constexpr double kDegrees = 3.14159265358979323846 / 180;

// Alpha is a fraction clamped to 0..1, and NaN or infinity counts as 0. For example, rgb 0xFF8000
// with alpha 0.5 gives r 255, g 128, b 0, a lround(127.5) = 128; bits above the low 24 are cut off
// by the byte casts.
RGBA rgba(uint32_t rgb, double alpha) {
    const double a = std::isfinite(alpha) ? std::fmin(std::fmax(alpha, 0), 1) : 0;
    return RGBA{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::lround(a * 255))};
}

// Drops alpha; callers read alpha separately as a/255, so a stored 128 reads back as about 0.502,
// not 0.5.
uint32_t rgbOf(const RGBA& c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// --- A script's filter values and a drawn filter's fields, part by part (the parts several kinds
// share) and kind by kind. Each kind reads and writes the values its class has members for, and
// those its fields keep without one (hideObject for a glow's compositeSource): a filter read back
// and set again draws as it did.

void blurToValues(const filter::BlurBox& f, FilterValues& v) {
    v.blurX = f.blurX;
    v.blurY = f.blurY;
    // A script's quality is the drawn filter's pass count.
    v.quality = f.passes;
}
void blurFromValues(const FilterValues& v, filter::BlurBox& f) {
    f.blurX = float(v.blurX);
    f.blurY = float(v.blurY);
    f.passes = v.quality;
}

// Shared by drop shadows, glows and bevels: the blur part first, then their own flags. hideObject
// is the inverse of compositeSource, so it survives a read and a set even though glows have no
// member for it.
void alphaToValues(const filter::BlurredAlpha& f, FilterValues& v) {
    blurToValues(f, v);
    v.strength = f.strength;
    v.inner = f.inner;
    v.knockout = f.knockout;
    v.hideObject = !f.compositeSource;
}
void alphaFromValues(const FilterValues& v, filter::BlurredAlpha& f) {
    blurFromValues(v, f);
    f.strength = float(v.strength);
    f.inner = v.inner;
    f.knockout = v.knockout;
    f.compositeSource = !v.hideObject;
}

void offsetToValues(const filter::Offset& f, FilterValues& v) {
    // Radians to degrees for scripts; offsetFromValues does the reverse.
    v.angle = f.angle / kDegrees;
    v.distance = f.distance;
}
void offsetFromValues(const FilterValues& v, filter::Offset& f) {
    f.angle = float(v.angle * kDegrees);
    f.distance = float(v.distance);
}

// classOf names the flash.filters class that fromFilter constructs for this kind.
const char* classOf(const filter::DropShadow&) { return "DropShadowFilter"; }
void toValues(const filter::DropShadow& f, FilterValues& v) {
    alphaToValues(f, v);
    offsetToValues(f, v);
    v.color = rgbOf(f.color);
    v.alpha = f.color.a / 255.0;
}
void fromValues(const FilterValues& v, filter::DropShadow& f) {
    alphaFromValues(v, f);
    offsetFromValues(v, f);
    // The script's colour and fractional alpha merge into one RGBA, with alpha clamped by rgba().
    f.color = rgba(v.color, v.alpha);
}

const char* classOf(const filter::Blur&) { return "BlurFilter"; }
void toValues(const filter::Blur& f, FilterValues& v) { blurToValues(f, v); }
void fromValues(const FilterValues& v, filter::Blur& f) { blurFromValues(v, f); }

const char* classOf(const filter::Glow&) { return "GlowFilter"; }
void toValues(const filter::Glow& f, FilterValues& v) {
    alphaToValues(f, v);
    v.color = rgbOf(f.color);
    v.alpha = f.color.a / 255.0;
}
void fromValues(const FilterValues& v, filter::Glow& f) {
    alphaFromValues(v, f);
    f.color = rgba(v.color, v.alpha);
}

const char* classOf(const filter::Bevel&) { return "BevelFilter"; }
void toValues(const filter::Bevel& f, FilterValues& v) {
    alphaToValues(f, v);
    offsetToValues(f, v);
    v.shadowColor = rgbOf(f.shadow);
    v.shadowAlpha = f.shadow.a / 255.0;
    v.highlightColor = rgbOf(f.highlight);
    v.highlightAlpha = f.highlight.a / 255.0;
    // onTop wins over inner: onTop reads as "full", inner alone as "inner", neither as "outer".
    v.type = f.onTop ? "full" : f.inner ? "inner" : "outer";
}
void fromValues(const FilterValues& v, filter::Bevel& f) {
    alphaFromValues(v, f);
    offsetFromValues(v, f);
    f.shadow = rgba(v.shadowColor, v.shadowAlpha);
    f.highlight = rgba(v.highlightColor, v.highlightAlpha);
    // These overwrite the inner flag alphaFromValues just set, so type decides; any type other
    // than "inner" or "full" gives an outer bevel.
    f.inner = v.type == "inner";
    f.onTop = v.type == "full";
}

const char* classOf(const filter::ColorMatrix&) { return "ColorMatrixFilter"; }
// Cells are handed out as doubles in their stored order.
void toValues(const filter::ColorMatrix& f, FilterValues& v) { v.matrix.assign(f.matrix.begin(), f.matrix.end()); }
// Copies only as many cells as both sides have; script cells beyond f.matrix's size are dropped.
void fromValues(const FilterValues& v, filter::ColorMatrix& f) {
    // Missing cells are 0.
    for (size_t i = 0; i < f.matrix.size() && i < v.matrix.size(); ++i) f.matrix[i] = float(v.matrix[i]);
}

const char* classOf(const filter::Convolution&) { return "ConvolutionFilter"; }
void toValues(const filter::Convolution& f, FilterValues& v) {
    v.matrixX = f.matrixX;
    v.matrixY = f.matrixY;
    v.matrix.assign(f.matrix.begin(), f.matrix.end());
    v.divisor = f.divisor;
    v.bias = f.bias;
    v.preserveAlpha = f.preserveAlpha;
    v.clamp = f.clamp;
    v.color = rgbOf(f.color);
    v.alpha = f.color.a / 255.0;
}
void fromValues(const FilterValues& v, filter::Convolution& f) {
    f.matrixX = v.matrixX;
    f.matrixY = v.matrixY;
    f.matrix.assign(v.matrix.begin(), v.matrix.end());
    // The cell list is fitted to matrixX*matrixY: a 3 by 3 matrix given 4 cells gets 5 zeros, and
    // one given 12 loses the last 3.
    f.matrix.resize(size_t(v.matrixX) * size_t(v.matrixY), 0.0f);
    f.divisor = float(v.divisor);
    f.bias = float(v.bias);
    f.preserveAlpha = v.preserveAlpha;
    f.clamp = v.clamp;
    f.color = rgba(v.color, v.alpha);
}

// A script's filter as drawing takes it; nothing for kinds that are not drawn.
template <class Kind>
Filter toFilter(const FilterValues& v) {
    // Kind starts default-constructed, so any field fromValues does not set keeps its default.
    Kind f;
    fromValues(v, f);
    return f;
}
// Only these six kinds are drawn; the filters setter drops any other kind through nullopt.
std::optional<Filter> toFilter(FilterKind kind, const FilterValues& v) {
    switch (kind) {
    case FilterKind::DropShadow: return toFilter<filter::DropShadow>(v);
    case FilterKind::Blur: return toFilter<filter::Blur>(v);
    case FilterKind::Glow: return toFilter<filter::Glow>(v);
    case FilterKind::Bevel: return toFilter<filter::Bevel>(v);
    case FilterKind::ColorMatrix: return toFilter<filter::ColorMatrix>(v);
    case FilterKind::Convolution: return toFilter<filter::Convolution>(v);
    default: return std::nullopt;
    }
}

// Gradient glows and bevels, which scripts cannot set, read back as nothing.
const char* classOf(const filter::GradientEffect&) { return nullptr; }
// Does nothing, but std::visit in fromFilter needs a toValues for every alternative, as it does a
// classOf.
void toValues(const filter::GradientEffect&, FilterValues&) {}

// The filter object a drawn filter reads back as.
Value fromFilter(Machine& m, const Filter& f) {
    // The overload of classOf is chosen by the alternative the variant holds.
    const char* name = std::visit([](const auto& kind) { return classOf(kind); }, f);
    if (!name) return Value();
    // The class is looked up by name on flash.filters and constructed with no arguments, so it
    // starts with its class defaults.
    Value ctor = m.getMember(Value(builtins::flashPackage(m, "filters")), name);
    Value made = m.construct(ctor, {});
    auto* o = dynamic_cast<FilterObject*>(made.object());
    // A constructor that does not make a FilterObject gives its result back untouched.
    if (!o) return made;
    // Overwrites the defaults with the drawn filter's values.
    std::visit([o](const auto& kind) { toValues(kind, o->values); }, f);
    return made;
}

}  // namespace

// Adds blendMode and filters to proto as hidden accessors that exist only from SWF 8.
void installClipEffects(Machine& m, Object* proto) {
    const Member kEffectMembers[] = {
        accessor("blendMode", [](Machine&, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d) return Value();
            const int mode = d->blendMode(clip);
            // A mode outside the table reads as "normal".
            return Value(kBlendNames[mode >= 0 && mode < kBlendNameCount ? mode : 0]);
        }, [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 1) return Value();
            const Value& v = c.arg(0);
            if (v.isString()) {
                const std::string name = m.toString(v);
                // Starting at 1 means the second "normal" never matches, so at most one name sets
                // the mode; unknown names change nothing.
                for (int i = 1; i < kBlendNameCount; ++i)
                    if (name == kBlendNames[i]) d->setBlendMode(clip, i);
            } else if (v.isNumber()) {
                const double n = m.toNumber(v);
                // Fractions truncate (3.7 sets 3, "multiply"); 0, negatives, 15 and up and NaN are
                // ignored.
                if (n >= 1 && n < kBlendNameCount) d->setBlendMode(clip, static_cast<int>(n));
            }
            return Value();
        }, kHidden | kOnlySwf8Up),
        accessor("filters", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            std::vector<Filter> filters;
            // With no host, or when the host reports no filters, the getter returns undefined
            // rather than an empty array.
            if (!d || !d->filters(clip, filters)) return Value();
            ArrayObject* a = m.newArray();
            for (const Filter& f : filters) {
                Value v = fromFilter(m, f);
                // A throwing constructor abandons the whole array.
                if (m.hasException()) return Value();
                // Kinds that read as undefined (the gradient ones) are left out, so the array can
                // be shorter than the drawn list.
                if (v.isObject()) a->push(v);
            }
            return Value(a);
        }, [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 1) return Value();
            std::vector<Filter> filters;
            // A non-object argument leaves the list empty, which clears the clip's filters.
            if (Object* list = c.arg(0).object()) {
                const double n = m.toNumber(m.getMember(list, "length"));
                // NaN, zero or negative lengths read nothing; others are capped at
                // kMaxFiltersDrawn and truncated (3.5 reads 3 elements).
                const size_t count = n > 0 ? size_t(std::fmin(n, double(kMaxFiltersDrawn))) : 0;
                for (size_t i = 0; i < count && !m.hasException(); ++i) {
                    // Elements are read by index name; anything that is not a filter object is
                    // passed over.
                    const auto* o = builtins::asFilter(m.getMember(list, std::to_string(i)).object());
                    if (!o) continue;
                    if (std::optional<Filter> f = toFilter(o->kind, o->values)) filters.push_back(std::move(*f));
                }
            }
            // An exception from a length or element getter leaves the clip's filters unchanged.
            if (!m.hasException()) d->setFilters(clip, filters);
            return Value();
        }, kHidden | kOnlySwf8Up),
    };
    defineMembers(m, proto, kEffectMembers);
}

}  // namespace swf::script
