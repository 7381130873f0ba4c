/*
 * Gives scripts their view of movie clips. ClipObject answers special names such as _parent,
 * _levelN and the clip properties, and builds target and slash paths. After removal it keeps its
 * path, so live() can hand reads and writes on to whatever clip stands there now. The MovieClip
 * prototype, the Color class and flash.geom.Transform resolve their clip again on each call
 * through thisClip or targetClip, and forward to DisplayHost. They return undefined when there is
 * no live clip or host. installClipClass must run first because installTransformClass reads the
 * MovieClip prototype it stores.
 */
#include "script/Clip.h"

#include <algorithm>
#include <cmath>

#include "format/Ascii.h"
#include "script/Machine.h"
#include "script/TargetPath.h"
#include "script/TextFieldObject.h"
#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"
#include "script/builtins/Geom.h"

namespace swf::script {

using builtins::defineMembers;
using builtins::Member;
using builtins::method;

namespace {

// The position of each name is the property index that getProperty and setProperty on the
// DisplayHost take.
const char* const kPropertyNames[kPropCount] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

bool nameIs(const std::string& name, const char* s, bool caseSensitive) {
    return caseSensitive ? name == s : equalsIgnoringAsciiCase(name, s);
}

// The live clip a method was called on (a removed clip's path resolved again), or null.
ClipObject* thisClip(NativeCall& c) {
    Object* o = c.thisObject();
    return o && o->isClip() ? static_cast<ClipObject*>(o)->live() : nullptr;
}

// gotoAndPlay / gotoAndStop: a frame number or a label. The number is a 32-bit integer, and
// the frame index (number - 1) wraps as one: frame 0 and the numbers that wrap below it go
// nowhere, as an unknown label does, while -2147483648 wraps up past the last frame (which is
// where a number past the end goes). An object is read as its text.
void gotoFrom(Machine& m, ClipObject* clip, const Value& frame, bool play) {
    DisplayHost* d = clip ? clip->host() : nullptr;
    if (!d) return;
    double number = 0;
    // An object goes by its text: one whose toString gives a label goes to that label.
    if (frame.isString() || frame.isObject()) {
        const std::string s = frame.isString() ? frame.string() : m.toString(frame);
        // Only all-digit text is a number: "007" goes to frame 7, while "-1", "1.5" and "3a" are
        // looked up as labels.
        if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) {
            d->gotoLabel(clip, s, play);
            return;
        }
        number = stringToNumber(s, m.version());
    } else {
        number = m.toNumber(frame);
    }
    // Number 1 gives index 0 and 3.7 gives index 2. Number 0 wraps to -1 and goes nowhere, while
    // -2147483648 wraps to 2147483647.
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(toInt32(number)) - 1u);
    if (index >= 0) d->gotoFrame(clip, index, play);
}


// attachMovie's and duplicateMovieClip's init object: its enumerable properties (its own, most
// recent last as the player copies them) become the new clip's.
void copyInitObject(Machine& m, ClipObject* clip, const Value& init) {
    // A non-object init value copies nothing.
    Object* o = init.object();
    if (!o) return;
    std::vector<std::string> names;
    o->ownNames(names);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const Property* p = o->findOwn(*it);
        // Hidden properties, and those not visible at the movie's version, are not copied.
        if (!p || (p->flags & kDontEnum) || !visibleInVersion(p->flags, m.version())) continue;
        m.setMember(clip, *it, m.getMember(o, *it));
        // Stops at the first exception, leaving the properties copied so far in place.
        if (m.hasException()) return;
    }
}

// A clip given as an argument: a clip, or a target path ("_level0.a", or "../a" and "b/c" from
// the clip the method was called on).
ClipObject* clipFrom(Machine& m, ClipObject* self, const Value& v) {
    // An object that is not a clip names no clip; it is not read as a path.
    if (v.isObject()) return v.object()->isClip() ? static_cast<ClipObject*>(v.object())->live() : nullptr;
    if (!v.isString() || !self || !self->host()) return nullptr;
    const std::string path = m.toString(v);
    DisplayHost* d = self->host();
    // The host's absolute lookup is tried first; otherwise the steps are walked from the calling
    // clip.
    if (ClipObject* c = d->clipAtPath(path)) return c;
    ClipObject* at = self;
    for (const PathStep& step : targetPathSteps(path)) {
        // An invalid step, or one past a missing clip, ends the walk with no clip.
        if (!at || step.kind == PathStep::Invalid) return nullptr;
        if (step.kind == PathStep::Root) at = d->rootOf(at);
        else if (step.kind == PathStep::Parent || lowerAscii(step.name) == "_parent") at = d->parentOf(at);
        else at = d->childNamed(at, step.name);
    }
    // A path that leads back to the calling clip counts as naming no clip.
    return at == self ? nullptr : at;
}

// A flash.geom.Transform: the clip it was made for, kept out of the object's members.
class TransformObject : public Object {
public:
    using Object::Object;
    // Held as a C++ field rather than a property, so scripts cannot see or replace it; trace marks
    // it for the collector.
    Value target;
    void trace(Tracer& t) const override {
        Object::trace(t);
        t.mark(target);
    }
};

// The clip a Color or Transform object works on (kept as given, resolved at each use).
ClipObject* targetClip(Machine& m, Object* holder) {
    if (!holder) return nullptr;
    auto* transform = dynamic_cast<TransformObject*>(holder);
    // A Transform reads its field; any other holder, such as a Color, reads its own "target"
    // property.
    Property* p = transform ? nullptr : holder->findOwn("target");
    if (!p && !transform) return nullptr;
    const Value& v = transform ? transform->target : p->value;
    if (v.isObject() && v.object()->isClip()) return static_cast<ClipObject*>(v.object())->live();
    // Other objects, null and undefined name no clip.
    if (v.isObject() || v.isNullish()) return nullptr;
    // Text targets resolve from level 0: first as a full path, then as the name of a child of
    // level 0.
    Object* root = m.display() ? m.display()->level(0) : nullptr;
    if (!root) return nullptr;
    auto* r = static_cast<ClipObject*>(root);
    std::string path = m.toString(v);
    if (path.empty()) return nullptr;
    if (ClipObject* c = r->host() ? r->host()->clipAtPath(path) : nullptr) return c;
    return r->host() ? r->host()->childNamed(r, path) : nullptr;
}

// any is set only when the member exists, so callers can tell if anything was given.
double numberOf(Machine& m, Object* o, const char* name, double fallback, bool& any) {
    Value v = m.getMember(o, name);
    if (v.isUndefined()) return fallback;
    any = true;
    return m.toNumber(v);
}

void installColorClass(Machine& m) {
    NativeFunction* ctor = m.newConstructor([](Machine&, NativeCall& c) -> Value {
        if (Object* self = c.thisObject()) self->define("target", c.arg(0), kHidden);
        return Value();
    });
    Object* proto = m.getMember(ctor, "prototype").object();
    m.global()->define("Color", Value(ctor), kDontEnum);
    // Colour transform slots are the four multipliers, then the four offsets, in red, green, blue,
    // alpha order.
    static const char* const kNames[8] = {"ra", "ga", "ba", "aa", "rb", "gb", "bb", "ab"};
    const Member kColorMembers[] = {
        method("getRGB", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            if (!clip || !clip->host()) return Value();
            double cx[8];
            clip->host()->colorTransform(clip, cx);
            // Keeps the low byte of the truncated offset, so an offset of 300 reads as 44.
            auto part = [](double v) { return int(v) & 0xff; };
            // The colour comes from the red, green and blue offsets alone; multipliers do not
            // enter it.
            return Value(double((part(cx[4]) << 16) | (part(cx[5]) << 8) | part(cx[6])));
        }),
        method("setRGB", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            if (!clip || !clip->host() || c.count() < 1) return Value();
            const int32_t rgb = m.toInt32(c.arg(0));
            double cx[8];
            clip->host()->colorTransform(clip, cx);
            // Multipliers go to 0 and the offsets take the colour, so 0xFF8000 gives offsets 255,
            // 128, 0; the alpha slots keep their values.
            cx[0] = cx[1] = cx[2] = 0;
            cx[4] = (rgb >> 16) & 0xff;
            cx[5] = (rgb >> 8) & 0xff;
            cx[6] = rgb & 0xff;
            clip->host()->setColorTransform(clip, cx);
            return Value();
        }),
        method("getTransform", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            if (!clip || !clip->host()) return Value();
            double cx[8];
            clip->host()->colorTransform(clip, cx);
            Object* o = m.newObject();
            // Multipliers are shown in percent (1.0 reads as 100), each followed by its offset.
            for (int i : {0, 4, 1, 5, 2, 6, 3, 7}) o->define(kNames[i], Value(i < 4 ? cx[i] * 100.0 : cx[i]));
            return Value(o);
        }),
        method("setTransform", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            Object* t = c.arg(0).object();
            if (!clip || !clip->host() || !t) return Value();
            double cx[8];
            clip->host()->colorTransform(clip, cx);
            bool any = false;
            for (int i = 0; i < 8; ++i) {
                // A missing member keeps the current value; percent multipliers are divided back,
                // so 50 stores 0.5.
                const double v = numberOf(m, t, kNames[i], i < 4 ? cx[i] * 100.0 : cx[i], any);
                cx[i] = i < 4 ? v / 100.0 : v;
            }
            clip->host()->setColorTransform(clip, cx);
            return Value();
        }),
    };
    defineMembers(m, proto, kColorMembers);
}

// flash.geom.Transform: the clip's matrix and colour transform as flash.geom objects, for SWF 8
// movies only (an older movie that uncovers the classes gets undefined from a Transform).
bool flashVisible(Machine& m) { return m.version() >= 8; }

// Before version 8 these getters give undefined, as they do when the object cannot be made.
Value matrixValue(Machine& m, const double* v) {
    if (!flashVisible(m)) return Value();
    Object* o = builtins::newMatrix(m, {v[0], v[1], v[2], v[3], v[4], v[5]});
    return o ? Value(o) : Value();
}

Value colorTransformValue(Machine& m, const double* v) {
    if (!flashVisible(m)) return Value();
    Object* o = builtins::newColorTransform(m, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    return o ? Value(o) : Value();
}

// The colour transform the clip is drawn with: its own, then each parent's, in the player's
// fixed point (multipliers in 256ths, offsets whole, each step rounded down).
void concatenatedColorTransform(DisplayHost& d, ClipObject* clip, double out[8]) {
    // Own multipliers become 256ths rounded down, so 0.5 becomes 128; offsets round down to whole
    // numbers.
    d.colorTransform(clip, out);
    for (int i = 0; i < 8; ++i) out[i] = i < 4 ? std::floor(out[i] * 256.0) : std::floor(out[i]);
    ClipObject* c = d.parentOf(clip);
    // Climbs at most 256 parents.
    for (int depth = 0; c && depth < 256; ++depth, c = d.parentOf(c)) {  // as pathNames climbs
        double p[8];
        d.colorTransform(c, p);
        for (int i = 0; i < 4; ++i) {
            const double mult = std::floor(p[i] * 256.0);
            // The offset is scaled by the parent's multiplier, then the parent's offset is added.
            // A child multiplier of 128 under a parent of 0.5 gives floor(128 * 128 / 256) = 64,
            // read back as 0.25.
            out[i + 4] = std::floor(out[i + 4] * mult / 256.0) + std::floor(p[i + 4]);
            out[i] = std::floor(out[i] * mult / 256.0);
        }
    }
    // Multipliers go back to fractions; offsets stay whole.
    for (int i = 0; i < 4; ++i) out[i] /= 256.0;
}

void installTransformClass(Machine& m) {
    NativeFunction* ctor = m.newConstructor([](Machine& m, NativeCall& c) -> Value {
        // Called without new, it makes nothing.
        if (!c.constructing) return Value();
        auto* self = builtins::adoptNew(c, m.make<TransformObject>(nullptr));
        const Value& a = c.arg(0);
        // A removed clip whose path names nothing makes a Transform of nothing, for good (a
        // clip made at that path later does not bring it back).
        if (a.isObject() && a.object()->isClip() && static_cast<ClipObject*>(a.object())->live())
            self->target = a;
        return Value(self);
    });
    Object* proto = m.getMember(ctor, "prototype").object();
    Object* geom = builtins::flashPackage(m, "geom");
    geom->define("Transform", Value(ctor), kDontEnum);
    // Hides prototype.constructor from enumeration.
    proto->changeFlags("constructor", kHidden, 0);
    auto matrixGetter = [](bool concatenated) {
        return [concatenated](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            if (!clip || !clip->host()) return Value();
            double v[6];
            // The flag asks the host for the clip's own matrix, or for the one concatenated with
            // its parents'.
            clip->host()->matrix(clip, concatenated, v);
            return matrixValue(m, v);
        };
    };
    static const char* const kParts[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                          "redOffset", "greenOffset", "blueOffset", "alphaOffset"};
    const builtins::Member kTransformMembers[] = {
        builtins::accessor("matrix", matrixGetter(false), [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            Object* o = c.arg(0).object();
            if (!clip || !clip->host() || !o) return Value();
            static const char* const kMatrixParts[6] = {"a", "b", "c", "d", "tx", "ty"};
            double v[6];
            // Each of the six members goes through toNumber, so a missing one passes NaN to the
            // host.
            for (int i = 0; i < 6; ++i) v[i] = m.toNumber(m.getMember(o, kMatrixParts[i]));
            clip->host()->setMatrix(clip, v);
            return Value();
        }),
        builtins::accessor("concatenatedMatrix", matrixGetter(true), nullptr),
        builtins::accessor("colorTransform", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            if (!clip || !clip->host()) return Value();
            double v[8];
            clip->host()->colorTransform(clip, v);
            return colorTransformValue(m, v);
        }, [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            Object* o = c.arg(0).object();
            if (!clip || !clip->host() || !o) return Value();
            double v[8];
            // These parts use the flash names and no percent scaling, unlike Color.setTransform.
            for (int i = 0; i < 8; ++i) v[i] = m.toNumber(m.getMember(o, kParts[i]));
            clip->host()->setColorTransform(clip, v);
            return Value();
        }),
        builtins::accessor("concatenatedColorTransform", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            if (!clip || !clip->host()) return Value();
            double v[8];
            concatenatedColorTransform(*clip->host(), clip, v);
            return colorTransformValue(m, v);
        }, nullptr),
        // The stage pixels the clip covers, as a flash.geom.Rectangle.
        builtins::accessor("pixelBounds", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = targetClip(m, c.thisObject());
            // Before version 8 this gives undefined.
            if (!flashVisible(m) || !clip || !clip->host()) return Value();
            DisplayHost* d = clip->host();
            double b[4];
            Value rect = m.getMember(Value(builtins::flashPackage(m, "geom")), "Rectangle");
            // A clip with nothing in it covers no pixels.
            if (!d->bounds(clip, d->rootOf(clip), true, b))
                return m.construct(rect, {Value(0), Value(0), Value(0), Value(0)});
            // The box is widened outward to whole pixels: bounds (10.2, 5.7, 20.1, 8) give
            // Rectangle(10, 5, 11, 3).
            return m.construct(rect, {Value(std::floor(b[0])), Value(std::floor(b[1])),
                                      Value(std::ceil(b[2]) - std::floor(b[0])), Value(std::ceil(b[3]) - std::floor(b[1]))});
        }, nullptr),
    };
    builtins::defineMembers(m, proto, kTransformMembers);

    // A clip's transform (SWF 8): a new Transform of the clip at each read; storing one gives
    // the clip that Transform's matrix and colour transform.
    Object* clipProto = m.protos.movieClip;
    // Without the MovieClip prototype the transform accessor is not installed.
    if (!clipProto) return;
    NativeFunction* make = ctor;
    builtins::defineNativeAccessor(m, clipProto, "transform", [make](Machine& m, NativeCall& c) -> Value {
        Object* self = c.thisObject();
        if (!self || !self->isClip()) return Value();
        // Each read constructs a new Transform, so two reads never give the same object.
        return m.construct(Value(make), {c.thisValue});
    }, [](Machine& m, NativeCall& c) -> Value {
        Object* self = c.thisObject();
        // The source is any holder targetClip accepts, a Transform or an object with a target, and
        // both its matrix and colour transform are copied; the first six slots of v carry the
        // matrix.
        ClipObject* from = targetClip(m, c.arg(0).object());
        if (!self || !self->isClip() || !from || !from->host()) return Value();
        auto* to = static_cast<ClipObject*>(self)->live();
        if (!to || !to->host()) return Value();
        double v[8];
        from->host()->matrix(from, false, v);
        to->host()->setMatrix(to, v);
        from->host()->colorTransform(from, v);
        to->host()->setColorTransform(to, v);
        return Value();
    }, kHidden | kOnlySwf8Up);
}

}  // namespace

// Names shorter than two characters, or not starting with '_', are rejected before the table is
// searched.
int clipPropertyIndex(const std::string& name, bool caseSensitive) {
    if (name.size() < 2 || name[0] != '_') return -1;
    for (int i = 0; i < kPropCount; ++i)
        if (nameIs(name, kPropertyNames[i], caseSensitive)) return i;
    return -1;
}

void ClipObject::detach() {
    // The path is recorded while the clip is still placed, so live() can find whatever stands
    // there later.
    if (display_ && host_) removedPath_ = targetPath();
    display_ = {};
}

ClipObject* ClipObject::live() {
    if (display_) return this;
    // resolving_ stops a path lookup that comes back to this clip from recursing.
    if (removedPath_.empty() || !host_ || resolving_) return nullptr;
    resolving_ = true;
    ClipObject* c = host_->clipAtPath(removedPath_);
    resolving_ = false;
    // Only a clip that is placed is returned.
    return c && c->display_ ? c : nullptr;
}

// The names from the root down to this clip (none for the root).
std::vector<std::string> ClipObject::pathNames() {
    std::vector<std::string> names;
    DisplayHost* d = host();
    ClipObject* c = live();
    // Climbs at most 256 steps; the top clip's own name is not included.
    for (int i = 0; d && c && i < 256; ++i) {
        ClipObject* parent = d->parentOf(c);
        if (!parent) break;
        names.push_back(d->name(c));
        c = parent;
    }
    std::reverse(names.begin(), names.end());
    return names;
}

// The level of the clip's top (its root without a parent).
static int levelOfTop(DisplayHost* d, ClipObject* c) {
    for (int i = 0; d && c && i < 256; ++i) {
        ClipObject* parent = d->parentOf(c);
        if (!parent) return d->levelNumber(c);
        c = parent;
    }
    // 0 when there is no host or clip, or after 256 steps.
    return 0;
}

std::string ClipObject::targetPath() {
    if (!host()) return std::string();
    // Level 0 with children a then b gives "_level0.a.b".
    std::string out = "_level" + std::to_string(levelOfTop(host(), live()));
    for (const std::string& n : pathNames()) out += "." + n;
    return out;
}

std::string ClipObject::slashPath() {
    if (!host()) return std::string();
    const int level = levelOfTop(host(), live());
    // Level 0 is left out: "/a/b", but "_level2/a/b" on level 2; the root of level 0 is "/".
    std::string out = level ? "_level" + std::to_string(level) : std::string();
    for (const std::string& n : pathNames()) out += "/" + n;
    return out.empty() ? "/" : out;
}

bool ClipObject::getSpecial(Machine& m, const std::string& name, Value& out) {
    if (!display_) {
        // A removed clip reads through to the clip its path names now, if any.
        ClipObject* l = live();
        if (!l) return false;
        out = m.getMember(l, name);
        return true;
    }
    DisplayHost* d = host();
    if (!d || name.empty()) return false;
    const bool cs = m.caseSensitive();
    if (name[0] == '_') {
        // The top clip's _parent reads as undefined.
        if (nameIs(name, "_parent", cs)) {
            ClipObject* p = d->parentOf(this);
            out = p ? Value(p) : Value();
            return true;
        }
        if (nameIs(name, "_root", cs)) {
            out = Value(d->rootOf(this));
            return true;
        }
        if (m.version() >= 6 && nameIs(name, "_global", cs)) {
            out = Value(m.global());
            return true;
        }
        int level = -1;
        // Only digits may follow, so "_level12" is 12 and "_level1x" falls through. Digits stop
        // being taken once the value reaches 100000, so it cannot overflow.
        if (name.size() > 6 && equalsIgnoringAsciiCase(std::string_view(name).substr(0, 6), "_level")) {
            level = 0;
            for (size_t i = 6; i < name.size() && level >= 0; ++i)
                level = name[i] >= '0' && name[i] <= '9' && level < 100000 ? level * 10 + (name[i] - '0') : -1;
            // A valid level number is always answered here, with undefined when no clip is at that
            // level.
            if (level >= 0) {
                ClipObject* l = d->level(level);
                out = l ? Value(l) : Value();
                return true;
            }
        }
    }
    // Matched case-sensitively.
    if (m.version() >= 7 && name == "_lockroot") {
        out = Value(lockRoot_);
        return true;
    }
    // Own variables come before children of the same name, children before the clip's
    // properties (a child named "_x" hides _x), and those before the prototypes' members.
    if (findOwn(name)) return false;
    if (ClipObject* child = d->childNamed(this, name)) {
        out = Value(child);
        return true;
    }
    // Property names match without regard to case here, whatever the movie's setting.
    if (name[0] == '_') {
        int p = clipPropertyIndex(name, false);
        if (p >= 0) {
            out = d->getProperty(this, p);
            return true;
        }
    }
    return false;
}

bool ClipObject::setSpecial(Machine& m, const std::string& name, const Value& v) {
    if (!display_) {
        ClipObject* l = live();
        if (!l) return false;
        m.setMember(l, name, v);
        return true;
    }
    DisplayHost* d = host();
    // Only underscore names can be special when writing; anything else returns false and is not
    // handled here.
    if (!d || name.size() < 2 || name[0] != '_') return false;
    if (m.version() >= 7 && name == "_lockroot") {
        lockRoot_ = m.toBoolean(v);
        return true;
    }
    int p = clipPropertyIndex(name, false);
    if (p < 0) return false;
    d->setProperty(this, p, v);
    return true;
}

void installClipClass(Machine& m) {
    NativeFunction* ctor = m.newConstructor([](Machine&, NativeCall& c) { return c.thisValue; });
    Object* proto = m.getMember(ctor, "prototype").object();
    // Stored before installTransformClass runs, which reads it.
    m.protos.movieClip = proto;
    m.global()->define("MovieClip", Value(ctor), kDontEnum);
    auto step = [](int delta) {
        return [delta](Machine&, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            // Moves from the current frame and stops there.
            if (d) d->gotoFrame(clip, d->currentFrame(clip) + delta, false);
            return Value();
        };
    };
    auto bytes = [](Machine&, NativeCall& c) -> Value {
        ClipObject* clip = thisClip(c);
        return clip && clip->host() ? Value(clip->host()->movieBytes(clip)) : Value();
    };
    auto boundsMethod = [](bool strokes) {
        return [strokes](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d) return Value();
            ClipObject* space = clip;
            // A space argument that names no clip gives undefined.
            if (c.count() > 0) {
                space = clipFrom(m, clip, c.arg(0));
                if (!space) return Value();
            }
            double b[4];
            // The player's empty box: 2^27 - 1 twips each way, 2^27 for movies from SWF 8 (the
            // player moves to that once it has loaded any SWF 8 movie; here the caller's version
            // decides).
            if (!d->bounds(clip, space, strokes, b)) b[0] = b[1] = b[2] = b[3] = m.version() >= 8 ? 6710886.4 : 6710886.35;
            // A bare object, without Object.prototype: it prints as "[type Object]".
            Object* o = m.make<Object>(nullptr);
            o->define("xMin", Value(b[0]));
            o->define("xMax", Value(b[2]));
            o->define("yMin", Value(b[1]));
            o->define("yMax", Value(b[3]));
            return Value(o);
        };
    };
    auto convert = [](bool toLocal) {
        return [toLocal](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            Object* pt = c.arg(0).object();
            if (!d || !pt) return Value();
            Value xv = m.getMember(pt, "x"), yv = m.getMember(pt, "y");
            // Non-numbers in x or y leave the point unchanged.
            if (!xv.isNumber() || !yv.isNumber()) return Value();
            double x = xv.number(), y = yv.number();
            d->convertPoint(clip, x, y, toLocal);
            m.setMember(pt, "x", Value(x));
            m.setMember(pt, "y", Value(y));
            return Value();
        };
    };
    auto noOp = [](Machine&, NativeCall&) -> Value { return Value(); };
    const Member kClipMembers[] = {
        method("play", [](Machine&, NativeCall& c) -> Value {
            if (ClipObject* clip = thisClip(c); clip && clip->host()) clip->host()->setPlaying(clip, true);
            return Value();
        }),
        method("stop", [](Machine&, NativeCall& c) -> Value {
            if (ClipObject* clip = thisClip(c); clip && clip->host()) clip->host()->setPlaying(clip, false);
            return Value();
        }),
        method("gotoAndPlay", [](Machine& m, NativeCall& c) -> Value {
            gotoFrom(m, thisClip(c), c.arg(0), true);
            return Value();
        }),
        method("gotoAndStop", [](Machine& m, NativeCall& c) -> Value {
            gotoFrom(m, thisClip(c), c.arg(0), false);
            return Value();
        }),
        method("nextFrame", step(1)),
        method("prevFrame", step(-1)),
        method("createEmptyMovieClip", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 2) return Value();
            double depth = m.toNumber(c.arg(1));
            // The depth is truncated as a 32-bit integer.
            ClipObject* made = d->createEmptyClip(clip, m.toString(c.arg(0)), toInt32(depth));
            return made ? Value(made) : Value();
        }, kHidden | kOnlySwf6Up),
        method("getBytesLoaded", bytes),
        method("getBytesTotal", bytes),
        method("getDepth", [](Machine&, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            int depth = 0;
            if (!clip || !clip->host() || !clip->host()->depth(clip, depth)) return Value();
            return Value(double(depth));
        }, kHidden | kOnlySwf6Up),
        method("swapDepths", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 1) return Value();
            int target = 0;
            const Value& a = c.arg(0);
            if (a.isUndefined()) return Value();
            // A clip, or a path to one (else a string is a number): only one of the same parent.
            ClipObject* other = a.isObject() || a.isString() ? clipFrom(m, clip, a) : nullptr;
            // An object that is a clip, but no longer resolves to one, swaps with nothing.
            if (other || (a.isObject() && a.object()->isClip())) {
                if (!other || d->parentOf(other) != d->parentOf(clip) || !d->depth(other, target)) return Value();
            } else {
                // Any other value is a 32-bit depth (NaN is 0) within the depths scripts use.
                const double n = toInt32(m.toNumber(a));
                // A numeric string that names no clip comes here, so "5" swaps with depth 5.
                if (n < kShallowestDepth || n > kDeepestDepth) return Value();
                target = static_cast<int>(n);
            }
            d->swapDepths(clip, target);
            return Value();
        }),
        method("getInstanceAtDepth", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 1) return Value();
            ClipObject* at = d->instanceAtDepth(clip, toInt32(m.toNumber(c.arg(0))));
            return at ? Value(at) : Value();
        }, kHidden | kOnlySwf7Up),
        method("getNextHighestDepth", [](Machine&, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            return d ? Value(double(d->nextHighestDepth(clip))) : Value();
        }, kHidden | kOnlySwf7Up),
        method("getSWFVersion", [](Machine&, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            // -1 when there is no live clip.
            return Value(double(d ? d->swfVersion(clip) : -1));
        }),
        method("getTextSnapshot", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            return clip ? builtins::makeTextSnapshot(m, Value(static_cast<Object*>(clip))) : Value();
        }, kHidden | kOnlySwf6Up),
        method("attachMovie", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 3) return Value();
            const double depth = m.toNumber(c.arg(2));
            // A NaN depth makes no clip.
            if (std::isnan(depth)) return Value();
            const Value init = c.arg(3);
            ClipObject* made = d->attachClip(clip, m.toString(c.arg(0)), m.toString(c.arg(1)), toInt32(depth),
                                             [&m, &init](ClipObject* made) { copyInitObject(m, made, init); });
            if (!made) return Value();
            return Value(made);
        }),
        method("duplicateMovieClip", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 2) return Value();
            // The name is read before the depth.
            const std::string name = m.toString(c.arg(0));
            const double depth = m.toNumber(c.arg(1));
            if (std::isnan(depth)) return Value();
            ClipObject* made = d->duplicateClip(clip, name, toInt32(depth));
            if (!made) return Value();
            // Unlike attachMovie, the init object is copied after the duplicate has been made.
            copyInitObject(m, made, c.arg(2));
            return Value(made);
        }),
        method("removeMovieClip", [](Machine&, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            if (clip && clip->host()) clip->host()->removeClip(clip);
            return Value();
        }),
        method("getBounds", boundsMethod(true)),
        method("getRect", boundsMethod(false), kHidden | kOnlySwf8Up),
        method("localToGlobal", convert(false)),
        method("globalToLocal", convert(true)),
        method("hitTest", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (!d || c.count() < 1) return Value();
            if (c.count() >= 2) {
                const double x = m.toNumber(c.arg(0)), y = m.toNumber(c.arg(1));
                // A NaN coordinate hits nothing.
                if (std::isnan(x) || std::isnan(y)) return Value(false);
                // The third argument asks for a test against the shapes rather than the bounds.
                return Value(d->hitTest(clip, x, y, c.count() > 2 && m.toBoolean(c.arg(2))));
            }
            ClipObject* other = clipFrom(m, clip, c.arg(0));
            // A target that names no clip hits nothing.
            if (!other) return Value(false);
            // Bounds against bounds, both on the stage.
            double a[4], b[4];
            ClipObject* root = d->rootOf(clip);
            if (!d->bounds(clip, root, true, a) || !d->bounds(other, root, true, b)) return Value(false);
            // Boxes that only touch at an edge count as overlapping.
            return Value(a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3]);
        }),
        method("startDrag", noOp),
        method("stopDrag", noOp),
        method("setMask", [](Machine&, NativeCall& c) -> Value {
            ClipObject* self = thisClip(c);
            DisplayHost* d = self ? self->host() : nullptr;
            if (!d) return Value(false);
            Object* mask = c.count() > 0 ? c.arg(0).object() : nullptr;
            // An argument that is not a clip passes null to the host.
            return Value(d->setMask(self, mask && mask->isClip() ? static_cast<ClipObject*>(mask) : nullptr));
        }, kHidden | kOnlySwf6Up),
        // Plain values every clip reads until it sets its own (a movie may set them here for all).
        builtins::constant("enabled", Value(true), kDontEnum),
        builtins::constant("useHandCursor", Value(true), kDontEnum),
    };
    defineMembers(m, proto, kClipMembers);
    Value objectClass = m.getMember(m.global(), "Object");
    if (Object* oc = objectClass.object()) {
        oc->defineNative(m, "registerClass", [](Machine& m, NativeCall& c) -> Value {
            // SWF 5 movies see the method, but their clips take no classes.
            DisplayHost* d = m.display();
            // Before version 6 registration is refused with false.
            if (!d || c.count() < 2 || m.version() < 6) return Value(false);
            Object* ctor = c.arg(1).object();
            // A non-function object is refused; a null or missing constructor is passed as null.
            if (ctor && !ctor->isFunction()) return Value(false);
            return Value(d->registerClass(m.toString(c.arg(0)), ctor));
        }, kHidden | kReadOnly);
    }
    installDrawingMethods(m, proto);
    installColorClass(m);
    installTransformClass(m);
    // scrollRect (SWF 8): a new Rectangle of the part shown, or undefined; any object with x, y,
    // width and height sets it, anything else takes it away.
    builtins::defineNativeAccessor(m, proto, "scrollRect", [](Machine& m, NativeCall& c) -> Value {
        ClipObject* clip = thisClip(c);
        double r[4];
        // Undefined when the host reports no scroll rectangle for the clip.
        if (!clip || !clip->host() || !clip->host()->scrollRect(clip, r)) return Value();
        Value rect = m.getMember(Value(builtins::flashPackage(m, "geom")), "Rectangle");
        return m.construct(rect, {Value(r[0]), Value(r[1]), Value(r[2]), Value(r[3])});
    }, [](Machine& m, NativeCall& c) -> Value {
        ClipObject* clip = thisClip(c);
        if (!clip || !clip->host()) return Value();
        Object* from = c.arg(0).object();
        if (!from) {
            clip->host()->setScrollRect(clip, nullptr);
            return Value();
        }
        double r[4];
        const char* names[4] = {"x", "y", "width", "height"};
        for (int i = 0; i < 4; ++i) {
            r[i] = m.toNumber(m.getMember(from, names[i]));
            // An exception while reading the members leaves the scroll rectangle as it was.
            if (m.hasException()) return Value();
        }
        clip->host()->setScrollRect(clip, r);
        return Value();
    }, kHidden | kOnlySwf8Up);
    installTextFieldMethods(m);
    installClipLoading(m, proto);
    installClipEffects(m, proto);
}

}  // namespace swf::script
