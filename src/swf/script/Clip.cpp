#include "script/Clip.h"

#include <algorithm>
#include <cmath>

#include "script/Machine.h"

namespace swf::script {

namespace {

const char* const kPropertyNames[kPropCount] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

bool equalsIgnoreCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == 0;
}

bool nameIs(const std::string& name, const char* s, bool caseSensitive) {
    return caseSensitive ? name == s : equalsIgnoreCase(name, s);
}

ClipObject* thisClip(NativeCall& c) {
    Object* o = c.thisObject();
    return o && o->isClip() ? static_cast<ClipObject*>(o) : nullptr;
}

// gotoAndPlay / gotoAndStop: a frame number (1-based) or a label.
void gotoFrom(Machine& m, ClipObject* clip, const Value& frame, bool play) {
    DisplayHost* d = clip ? clip->host() : nullptr;
    if (!d) return;
    if (frame.isString()) {
        const std::string& s = frame.string();
        if (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos) {
            d->gotoFrame(clip, frameIndex(stringToNumber(s, m.version())), play);
            return;
        }
        if (!d->gotoLabel(clip, s, play)) return;
        return;
    }
    d->gotoFrame(clip, frameIndex(m.toNumber(frame)), play);
}

}  // namespace

int clipPropertyIndex(const std::string& name, bool caseSensitive) {
    if (name.size() < 2 || name[0] != '_') return -1;
    for (int i = 0; i < kPropCount; ++i)
        if (nameIs(name, kPropertyNames[i], caseSensitive)) return i;
    return -1;
}

// The names from the root down to this clip (none for the root).
std::vector<std::string> ClipObject::pathNames() {
    std::vector<std::string> names;
    DisplayHost* d = host();
    ClipObject* c = this;
    for (int i = 0; d && c && i < 256; ++i) {
        ClipObject* parent = d->parentOf(c);
        if (!parent) break;
        names.push_back(d->name(c));
        c = parent;
    }
    std::reverse(names.begin(), names.end());
    return names;
}

std::string ClipObject::targetPath() {
    if (!host()) return std::string();
    std::string out = "_level0";
    for (const std::string& n : pathNames()) out += "." + n;
    return out;
}

std::string ClipObject::slashPath() {
    if (!host()) return std::string();
    std::string out;
    for (const std::string& n : pathNames()) out += "/" + n;
    return out.empty() ? "/" : out;
}

bool ClipObject::getSpecial(Machine& m, const std::string& name, Value& out) {
    DisplayHost* d = host();
    if (!d || name.empty()) return false;
    const bool cs = m.caseSensitive();
    if (name[0] == '_') {
        if (nameIs(name, "_parent", cs)) {
            ClipObject* p = d->parentOf(this);
            out = p ? Value(static_cast<Object*>(p)) : Value();
            return true;
        }
        if (nameIs(name, "_root", cs)) {
            out = Value(static_cast<Object*>(d->rootOf(this)));
            return true;
        }
        if (m.version() >= 6 && nameIs(name, "_global", cs)) {
            out = Value(m.global());
            return true;
        }
        int level = -1;
        if (name.size() > 6 && equalsIgnoreCase(name.substr(0, 6), "_level")) {
            level = 0;
            for (size_t i = 6; i < name.size() && level >= 0; ++i)
                level = name[i] >= '0' && name[i] <= '9' && level < 100000 ? level * 10 + (name[i] - '0') : -1;
            if (level >= 0) {
                ClipObject* l = d->level(level);
                out = l ? Value(static_cast<Object*>(l)) : Value();
                return true;
            }
        }
        int p = clipPropertyIndex(name, cs);
        if (p >= 0) {
            out = d->getProperty(this, p);
            return true;
        }
    }
    // Own variables come before children of the same name.
    if (findOwn(name)) return false;
    if (ClipObject* child = d->childNamed(this, name)) {
        out = Value(static_cast<Object*>(child));
        return true;
    }
    return false;
}

bool ClipObject::setSpecial(Machine& m, const std::string& name, const Value& v) {
    DisplayHost* d = host();
    if (!d || name.size() < 2 || name[0] != '_') return false;
    int p = clipPropertyIndex(name, m.caseSensitive());
    if (p < 0) return false;
    d->setProperty(this, p, v);
    return true;
}

void installClipClass(Machine& m) {
    NativeFunction* ctor = m.newConstructor([](Machine&, NativeCall& c) { return c.thisValue; });
    Object* proto = m.getMember(ctor, "prototype").object();
    m.protos.movieClip = proto;
    m.global()->define("MovieClip", Value(static_cast<Object*>(ctor)), kDontEnum);
    proto->defineNative(m, "play", [](Machine&, NativeCall& c) -> Value {
        if (ClipObject* clip = thisClip(c); clip && clip->host()) clip->host()->setPlaying(clip, true);
        return Value();
    });
    proto->defineNative(m, "stop", [](Machine&, NativeCall& c) -> Value {
        if (ClipObject* clip = thisClip(c); clip && clip->host()) clip->host()->setPlaying(clip, false);
        return Value();
    });
    proto->defineNative(m, "gotoAndPlay", [](Machine& m, NativeCall& c) -> Value {
        gotoFrom(m, thisClip(c), c.arg(0), true);
        return Value();
    });
    proto->defineNative(m, "gotoAndStop", [](Machine& m, NativeCall& c) -> Value {
        gotoFrom(m, thisClip(c), c.arg(0), false);
        return Value();
    });
    auto step = [](int delta) {
        return [delta](Machine&, NativeCall& c) -> Value {
            ClipObject* clip = thisClip(c);
            DisplayHost* d = clip ? clip->host() : nullptr;
            if (d) d->gotoFrame(clip, d->currentFrame(clip) + delta, false);
            return Value();
        };
    };
    proto->defineNative(m, "nextFrame", step(1));
    proto->defineNative(m, "prevFrame", step(-1));
    proto->defineNative(m, "createEmptyMovieClip", [](Machine& m, NativeCall& c) -> Value {
        ClipObject* clip = thisClip(c);
        DisplayHost* d = clip ? clip->host() : nullptr;
        if (!d || c.count() < 2) return Value();
        double depth = m.toNumber(c.arg(1));
        ClipObject* made = d->createEmptyClip(clip, m.toString(c.arg(0)), toInt32(depth));
        return made ? Value(static_cast<Object*>(made)) : Value();
    }, kHidden | kOnlySwf6Up);
    proto->defineNative(m, "getBytesLoaded", [](Machine&, NativeCall&) -> Value { return Value(1.0); });
    proto->defineNative(m, "getBytesTotal", [](Machine&, NativeCall&) -> Value { return Value(1.0); });
}

}  // namespace swf::script
