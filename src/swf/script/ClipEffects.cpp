// MovieClip.blendMode and MovieClip.filters (SWF 8). blendMode reads as the mode's name and
// takes a name or a number; filters reads as an array of new filter objects (copies: changing
// one changes nothing until the array is set again) and takes an array of filters, whose other
// elements are passed over.
#include <cmath>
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

const char* const kBlendNames[] = {"normal", "normal", "layer", "multiply", "screen", "lighten", "darken",
                                   "difference", "add", "subtract", "invert", "alpha", "erase", "overlay",
                                   "hardlight"};
constexpr int kBlendNameCount = sizeof(kBlendNames) / sizeof(kBlendNames[0]);

ClipObject* thisClip(NativeCall& c) {
    Object* o = c.thisObject();
    return o && o->isClip() ? static_cast<ClipObject*>(o)->live() : nullptr;
}

constexpr double kDegrees = 3.14159265358979323846 / 180;

RGBA rgba(uint32_t rgb, double alpha) {
    const double a = std::isfinite(alpha) ? std::fmin(std::fmax(alpha, 0), 1) : 0;
    return RGBA{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::lround(a * 255))};
}

// A script's filter as drawing takes it; false for kinds that are not drawn.
bool toFilter(FilterKind kind, const FilterValues& v, Filter& f) {
    f.blurX = float(v.blurX);
    f.blurY = float(v.blurY);
    f.passes = v.quality;
    f.strength = float(v.strength);
    f.angle = float(v.angle * kDegrees);
    f.distance = float(v.distance);
    f.knockout = v.knockout;
    f.inner = v.inner;
    f.compositeSource = !v.hideObject;
    f.color = rgba(v.color, v.alpha);
    switch (kind) {
    case FilterKind::DropShadow: f.kind = Filter::DropShadow; break;
    case FilterKind::Blur: f.kind = Filter::Blur; break;
    case FilterKind::Glow: f.kind = Filter::Glow; break;
    case FilterKind::Bevel:
        f.kind = Filter::Bevel;
        f.color = rgba(v.shadowColor, v.shadowAlpha);
        f.highlight = rgba(v.highlightColor, v.highlightAlpha);
        f.inner = v.type == "inner";
        f.onTop = v.type == "full";
        break;
    case FilterKind::ColorMatrix:
        f.kind = Filter::ColorMatrix;
        f.matrix.assign(v.matrix.begin(), v.matrix.end());
        f.matrix.resize(20, 0.0f);
        break;
    case FilterKind::Convolution:
        f.kind = Filter::Convolution;
        f.matrixX = v.matrixX;
        f.matrixY = v.matrixY;
        f.matrix.assign(v.matrix.begin(), v.matrix.end());
        f.matrix.resize(size_t(v.matrixX) * size_t(v.matrixY), 0.0f);
        f.divisor = float(v.divisor);
        f.bias = float(v.bias);
        f.preserveAlpha = v.preserveAlpha;
        f.clamp = v.clamp;
        break;
    default:
        return false;
    }
    return true;
}

// The filter object a drawn filter reads back as.
Value fromFilter(Machine& m, const Filter& f) {
    const char* name = nullptr;
    switch (f.kind) {
    case Filter::DropShadow: name = "DropShadowFilter"; break;
    case Filter::Blur: name = "BlurFilter"; break;
    case Filter::Glow: name = "GlowFilter"; break;
    case Filter::Bevel: name = "BevelFilter"; break;
    case Filter::ColorMatrix: name = "ColorMatrixFilter"; break;
    case Filter::Convolution: name = "ConvolutionFilter"; break;
    default: return Value();
    }
    Value ctor = m.getMember(Value(builtins::flashPackage(m, "filters")), name);
    Value made = m.construct(ctor, {});
    auto* o = dynamic_cast<FilterObject*>(made.object());
    if (!o) return made;
    FilterValues& v = o->values;
    auto rgb = [](const RGBA& c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; };
    v.blurX = f.blurX;
    v.blurY = f.blurY;
    v.quality = f.passes;
    v.strength = f.strength;
    v.angle = f.angle / kDegrees;
    v.distance = f.distance;
    v.knockout = f.knockout;
    v.inner = f.inner;
    v.hideObject = !f.compositeSource;
    v.color = rgb(f.color);
    v.alpha = f.color.a / 255.0;
    if (f.kind == Filter::Bevel) {
        v.shadowColor = rgb(f.color);
        v.shadowAlpha = f.color.a / 255.0;
        v.highlightColor = rgb(f.highlight);
        v.highlightAlpha = f.highlight.a / 255.0;
        v.type = f.onTop ? "full" : f.inner ? "inner" : "outer";
    }
    if (f.kind == Filter::ColorMatrix || f.kind == Filter::Convolution) v.matrix.assign(f.matrix.begin(), f.matrix.end());
    if (f.kind == Filter::Convolution) {
        v.matrixX = f.matrixX;
        v.matrixY = f.matrixY;
        v.divisor = f.divisor;
        v.bias = f.bias;
        v.preserveAlpha = f.preserveAlpha;
        v.clamp = f.clamp;
    }
    return made;
}

}  // namespace

void installClipEffects(Machine& m, Object* proto) {
    const Member kEffectMembers[] = {
        accessor("blendMode", [](Machine&, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d) return Value();
            const int mode = d->blendMode(clip);
            return Value(kBlendNames[mode >= 0 && mode < kBlendNameCount ? mode : 0]);
        }, [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 1) return Value();
            const Value& v = c.arg(0);
            if (v.isString()) {
                const std::string name = m.toString(v);
                for (int i = 1; i < kBlendNameCount; ++i)
                    if (name == kBlendNames[i]) d->setBlendMode(clip, i);
            } else if (v.isNumber()) {
                const double n = m.toNumber(v);
                if (n >= 1 && n < kBlendNameCount) d->setBlendMode(clip, static_cast<int>(n));
            }
            return Value();
        }, kHidden | kOnlySwf8Up),
        accessor("filters", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            std::vector<Filter> filters;
            if (!d || !d->filters(clip, filters)) return Value();
            ArrayObject* a = m.newArray();
            for (const Filter& f : filters) {
                Value v = fromFilter(m, f);
                if (m.hasException()) return Value();
                if (v.isObject()) a->push(v);
            }
            return Value(a);
        }, [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 1) return Value();
            std::vector<Filter> filters;
            if (Object* list = c.arg(0).object()) {
                const double n = m.toNumber(m.getMember(list, "length"));
                const size_t count = n > 0 ? size_t(std::fmin(n, double(kMaxFiltersDrawn))) : 0;
                for (size_t i = 0; i < count && !m.hasException(); ++i) {
                    const auto* o = builtins::asFilter(m.getMember(list, std::to_string(i)).object());
                    Filter f;
                    if (o && toFilter(o->kind, o->values, f)) filters.push_back(std::move(f));
                }
            }
            if (!m.hasException()) d->setFilters(clip, filters);
            return Value();
        }, kHidden | kOnlySwf8Up),
    };
    defineMembers(m, proto, kEffectMembers);
}

}  // namespace swf::script
