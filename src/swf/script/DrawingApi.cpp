/*
 * Turns the clip drawing methods' script arguments into draw commands (pen moves, fills, line
 * styles, clear) and hands each to the clip's display host. Without a live clip that has a host, a
 * command goes nowhere. Helpers convert colours, alpha percentages, gradient arrays and matrices,
 * and line style arguments into record types, scaling pixel amounts by 20 into twips. A call that
 * raised an exception while its arguments were read sends nothing. opaqueBackground is an accessor
 * that asks the host directly.
 */
#include "script/DrawingApi.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "script/Clip.h"
#include "script/Machine.h"
#include "script/builtins/ClassTable.h"

namespace swf::script {

using builtins::defineMembers;
using builtins::Member;
using builtins::method;
using builtins::accessor;

namespace {

// Gradients hold at most this many colours; the rest of longer arrays is left out.
constexpr size_t kMaxGradientColors = 15;

ClipObject* thisClip(NativeCall& c) {
    Object* o = c.thisObject();
    return o && o->isClip() ? static_cast<ClipObject*>(o)->live() : nullptr;
}

// Commands go nowhere when the clip is not live or has no host.
void send(NativeCall& c, const DrawCommand& command) {
    ClipObject* clip = thisClip(c);
    if (DisplayHost* d = clip ? clip->host() : nullptr) d->draw(clip, command);
}

// Only the low 24 bits count, so 0x12FF0000 is red. Alpha starts opaque and callers overwrite it.
RGBA colorOf(Machine& m, const Value& v) {
    const uint32_t rgb = static_cast<uint32_t>(m.toInt32(v));
    return RGBA{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

// Alpha as a percentage: 0 to 100 (outside taken as the nearer end), 100 when not given.
uint8_t alphaOf(Machine& m, const Value& v) {
    // Undefined is fully opaque and NaN fully clear. Others scale and truncate: 50 gives 127, 150
    // gives 255, -5 gives 0.
    if (v.isUndefined()) return 255;
    const double a = m.toNumber(v);
    if (std::isnan(a)) return 0;
    return static_cast<uint8_t>(std::clamp(a, 0.0, 100.0) * 255.0 / 100.0);
}

double numberOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// The gradient's square (-16384 to 16384 twips each way) to the clip's twips, from the matrix
// argument: a box {matrixType: "box", x, y, w, h, r}, a flash.geom.Matrix {a, b, c, d, tx, ty}
// (pixels), or the 3 by 3 form {a, b, d, e, g, h} whose unit square is the gradient's.
Matrix gradientMatrix(Machine& m, Object* o) {
    // Missing or non-numeric members count as 0.
    auto num = [&](const char* name) { return numberOr(m.toNumber(m.getMember(o, name)), 0); };
    Matrix out;
    if (m.toString(m.getMember(o, "matrixType")) == "box") {
        const double x = num("x"), y = num("y"), w = num("w"), h = num("h"), r = num("r");
        // 1638.4 is 32768 twips over 20, so w pixels scale the gradient square to w: w 100 gives
        // sx about 0.061. The box's centre becomes the translation in twips: x 10, w 100 gives
        // 1200.
        const double sx = w / 1638.4, sy = h / 1638.4, cr = std::cos(r), sr = std::sin(r);
        out = Matrix{float(sx * cr), float(sx * sr), float(-sy * sr), float(sy * cr), float((x + w / 2) * 20),
                     float((y + h / 2) * 20)};
    } else if (!m.getMember(o, "tx").isUndefined() || !m.getMember(o, "ty").isUndefined()) {
        // Chosen when tx or ty is defined: the scale terms are taken as they are, and only the
        // translation goes from pixels to twips.
        out = Matrix{float(num("a")), float(num("b")), float(num("c")), float(num("d")), float(num("tx") * 20),
                     float(num("ty") * 20)};
    } else {
        // Only the scale terms are divided by 1638.4; g and h are the translation, multiplied by
        // 20.
        out = Matrix{float(num("a") / 1638.4), float(num("b") / 1638.4), float(num("d") / 1638.4),
                     float(num("e") / 1638.4), float(num("g") * 20), float(num("h") * 20)};
    }
    return out;
}

uint32_t lengthOf(Machine& m, Object* o) {
    const double n = m.toNumber(m.getMember(o, "length"));
    // NaN, infinite, zero or negative lengths are 0, and anything larger is capped at 1e9.
    return std::isfinite(n) && n > 0 ? static_cast<uint32_t>(std::min(n, 1e9)) : 0;
}

// beginGradientFill's and lineGradientStyle's arguments: type, colors, alphas, ratios, matrix,
// spreadMethod, interpolationMethod, focalPointRatio. Nothing when they make no gradient:
// another type, a missing array or matrix, arrays of different lengths, or empty ones.
std::optional<fill::Gradient> gradientFrom(Machine& m, NativeCall& c) {
    if (c.count() < 5) return std::nullopt;
    const std::string type = m.toString(c.arg(0));
    if (type != "linear" && type != "radial") return std::nullopt;
    Object* colors = c.arg(1).object();
    Object* alphas = c.arg(2).object();
    Object* ratios = c.arg(3).object();
    Object* matrix = c.arg(4).object();
    if (!colors || !alphas || !ratios || !matrix) return std::nullopt;
    const uint32_t n = lengthOf(m, colors);
    // Only the lengths are compared; each element is read on its own below.
    if (n == 0 || lengthOf(m, alphas) != n || lengthOf(m, ratios) != n) return std::nullopt;
    fill::Gradient f;
    f.shape = type == "linear" ? fill::Gradient::Shape::Linear : fill::Gradient::Shape::Radial;
    // Extra entries are ignored: 20 colours give 15 records.
    for (uint32_t i = 0; i < n && i < kMaxGradientColors; ++i) {
        const std::string key = std::to_string(i);
        GradRecord r;
        r.color = colorOf(m, m.getMember(colors, key));
        r.color.a = alphaOf(m, m.getMember(alphas, key));
        const double ratio = m.toNumber(m.getMember(ratios, key));
        // Ratios clamp to 0..255 and truncate (127.9 gives 127); NaN is 0.
        r.ratio = static_cast<uint8_t>(std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 255.0));
        f.gradient.records.push_back(r);
        // A throwing getter or conversion abandons the gradient.
        if (m.hasException()) return std::nullopt;
    }
    f.matrix = gradientMatrix(m, matrix);
    if (c.count() > 5) {
        const std::string spread = m.toString(c.arg(5));
        // Any spread other than "reflect" or "repeat" is pad.
        f.gradient.spreadMode = spread == "reflect" ? SpreadMode::Reflect
                                : spread == "repeat" ? SpreadMode::Repeat
                                                     : SpreadMode::Pad;
    }
    if (c.count() > 6 && m.toString(c.arg(6)) == "linearRGB")
        f.gradient.interpolationMode = InterpolationMode::Linear;
    // A focal point applies only to radial gradients; 0 or a non-finite value keeps a plain
    // radial.
    if (c.count() > 7 && f.shape == fill::Gradient::Shape::Radial) {
        const double focal = m.toNumber(c.arg(7));
        if (std::isfinite(focal) && focal != 0) {
            f.shape = fill::Gradient::Shape::FocalRadial;
            // Kept as a shape record keeps it: in 1/256 steps.
            f.gradient.focalPoint = static_cast<float>(std::trunc(std::clamp(focal, -1.0, 1.0) * 256.0) / 256.0);
        }
    }
    return f;
}

// lineStyle(thickness, rgb, alpha, pixelHinting, noScale, capsStyle, jointStyle, miterLimit).
// Without a thickness there is no line; thickness runs from 0 (a hairline) to 255 points.
std::optional<LineStyle2> lineFrom(Machine& m, NativeCall& c) {
    // The nullopt goes into draw::LineStyle, so lineStyle() or lineStyle(undefined) still sends a
    // command.
    if (c.count() < 1 || c.arg(0).isUndefined()) return std::nullopt;
    LineStyle2 ls;
    const double t = m.toNumber(c.arg(0));
    // Points to twips: 2.5 gives 50, values above 255 give 5100, and NaN gives 0.
    ls.width = static_cast<uint16_t>(std::isnan(t) ? 0 : std::clamp(t, 0.0, 255.0) * 20);
    // With no colour argument the line is black.
    ls.color = c.count() > 1 ? colorOf(m, c.arg(1)) : RGBA{0, 0, 0, 255};
    ls.color.a = alphaOf(m, c.arg(2));
    ls.pixelHintingFlag = c.count() > 3 && m.toBoolean(c.arg(3));
    if (c.count() > 4) {
        const std::string scale = m.toString(c.arg(4));
        // "normal" or any other value leaves both scale flags off.
        ls.noHScaleFlag = scale == "none" || scale == "horizontal";
        ls.noVScaleFlag = scale == "none" || scale == "vertical";
    }
    if (c.count() > 5) {
        const std::string caps = m.toString(c.arg(5));
        // Both ends get the same cap; any value other than "none" or "square" is round.
        ls.startCapStyle = ls.endCapStyle = caps == "none" ? CapStyle::None
                                            : caps == "square" ? CapStyle::Square
                                                               : CapStyle::Round;
    }
    if (c.count() > 6) {
        const std::string joint = m.toString(c.arg(6));
        // Any value other than "miter" or "bevel" is round.
        ls.joinStyle = joint == "miter" ? JoinStyle::Miter : joint == "bevel" ? JoinStyle::Bevel : JoinStyle::Round;
    }
    if (c.count() > 7) {
        const double limit = m.toNumber(c.arg(7));
        // NaN gives 3 and other values clamp to 1..255; without the argument the field keeps
        // LineStyle2's default.
        ls.miterLimitFactor = std::isnan(limit) ? 3.0f : static_cast<float>(std::clamp(limit, 1.0, 255.0));
    }
    return ls;
}

// The numbers of a pen move; false when one is missing or not a number (the call does nothing).
bool pointsFrom(Machine& m, NativeCall& c, size_t count, double* out) {
    // Every argument is converted even after a bad one, so each conversion still runs.
    if (c.count() < count) return false;
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        out[i] = m.toNumber(c.arg(i));
        if (!std::isfinite(out[i])) ok = false;
    }
    return ok;
}

}  // namespace

void installDrawingMethods(Machine& m, Object* proto) {
    const uint32_t flags = kHidden | kOnlySwf6Up;
    const Member kDrawingMembers[] = {
        method("moveTo", [](Machine& m, NativeCall& c) -> Value {
            double p[2];
            // Coordinates are passed as given, with no conversion to twips here.
            if (pointsFrom(m, c, 2, p)) send(c, draw::MoveTo{p[0], p[1]});
            return Value();
        }, flags),
        method("lineTo", [](Machine& m, NativeCall& c) -> Value {
            double p[2];
            if (pointsFrom(m, c, 2, p)) send(c, draw::LineTo{p[0], p[1]});
            return Value();
        }, flags),
        method("curveTo", [](Machine& m, NativeCall& c) -> Value {
            double p[4];
            if (pointsFrom(m, c, 4, p)) send(c, draw::CurveTo{p[0], p[1], p[2], p[3]});
            return Value();
        }, flags),
        method("beginFill", [](Machine& m, NativeCall& c) -> Value {
            draw::BeginFill d;
            // With no colour, or an undefined one, BeginFill goes out with its default fill.
            if (c.count() > 0 && !c.arg(0).isUndefined()) {
                RGBA color = colorOf(m, c.arg(0));
                color.a = alphaOf(m, c.arg(1));
                d.fill = fill::Solid{color};
            }
            if (!m.hasException()) send(c, d);
            return Value();
        }, flags),
        method("beginGradientFill", [](Machine& m, NativeCall& c) -> Value {
            draw::BeginFill d;
            // Bad gradient arguments still send BeginFill with its default fill, whereas
            // lineGradientStyle sends nothing.
            if (auto gradient = gradientFrom(m, c)) d.fill = std::move(*gradient);
            if (!m.hasException()) send(c, d);
            return Value();
        }, flags),
        method("endFill", [](Machine&, NativeCall& c) -> Value {
            send(c, draw::EndFill{});
            return Value();
        }, flags),
        method("lineStyle", [](Machine& m, NativeCall& c) -> Value {
            draw::LineStyle d{lineFrom(m, c)};
            if (!m.hasException()) send(c, d);
            return Value();
        }, flags),
        method("lineGradientStyle", [](Machine& m, NativeCall& c) -> Value {
            std::optional<fill::Gradient> gradient = gradientFrom(m, c);
            // Only a valid gradient is sent.
            if (gradient && !m.hasException()) send(c, draw::LineFill{std::move(*gradient)});
            return Value();
        }, kHidden | kOnlySwf8Up),
        // The colour of the box beneath the clip: a number, or undefined (none).
        accessor("opaqueBackground", [](Machine&, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            const int32_t rgb = d ? d->opaqueBackground(clip) : -1;
            // The host gives a negative value for no background, which reads as undefined.
            return rgb < 0 ? Value() : Value(double(rgb));
        }, [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 1) return Value();
            const Value& v = c.arg(0);
            // Null or undefined is -1 (no background); other values keep their low 24 bits, so
            // 0x1FF0000 becomes 0xFF0000.
            const int32_t rgb = v.isNullish() ? -1 : int32_t(uint32_t(m.toInt32(v)) & 0xffffffu);
            if (!m.hasException()) d->setOpaqueBackground(clip, rgb);
            return Value();
        }, kHidden | kOnlySwf8Up),
        method("clear", [](Machine&, NativeCall& c) -> Value {
            send(c, draw::Clear{});
            return Value();
        }, flags),
    };
    defineMembers(m, proto, kDrawingMembers);
}

}  // namespace swf::script
