// Sound: the volume and the channel transform of a clip's sounds (or of all sounds, without a
// target), as scripts set and read them. The state belongs to the target clip, so every Sound
// object made for the same clip sees the same values; a Sound that loaded a sound of its own
// (loadSound) has its own state from then on. Nothing plays yet: attachSound, start, stop and
// loadSound keep the state the player reports, and a load answers through the host's loader.
#include <algorithm>
#include <memory>

#include "script/Clip.h"
#include "script/builtins/BuiltinUtil.h"

namespace swf::script::builtins {

namespace {

struct SoundState {
    double volume = 100;
    // The channel transform: left to left, left to right, right to left, right to right.
    double ll = 100, lr = 0, rl = 0, rr = 100;
};

// The state of each target clip (null: all sounds). The clips are kept alive while they
// have state; entries of clips that left the display go when room is needed.
struct SoundStates {
    std::vector<std::pair<Object*, SoundState>> entries;
    SoundState* find(Object* target, bool make) {
        for (auto& e : entries)
            if (e.first == target) return &e.second;
        if (!make) return nullptr;
        if (entries.size() >= kMaxSoundTargets) {
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [](const auto& e) {
                                             auto* clip = static_cast<ClipObject*>(e.first);
                                             return e.first && !clip->display();
                                         }),
                          entries.end());
            if (entries.size() >= kMaxSoundTargets) return nullptr;
        }
        entries.emplace_back(target, SoundState{});
        return &entries.back().second;
    }
};

class SoundObject : public Object {
public:
    using Object::Object;
    const char* className() const override { return "Sound"; }
    Object* target = nullptr;          // a clip, or null for all sounds
    bool valid = true;                 // false when the target named no clip
    std::unique_ptr<SoundState> own;   // after loadSound
    std::string linkage;               // attachSound's sound, "" when none
    double position = 0;
    bool playing = false;
    void trace(Tracer& t) const override {
        Object::trace(t);
        t.mark(target);
    }
};

SoundObject* thisSound(const NativeCall& c) {
    auto* s = dynamic_cast<SoundObject*>(c.thisObject());
    return s && s->valid ? s : nullptr;
}

// The state a Sound reads (defaults when none was ever set) and the one it writes.
SoundState readState(SoundStates& states, SoundObject* s) {
    if (s->own) return *s->own;
    SoundState* st = states.find(s->target, false);
    return st ? *st : SoundState{};
}
SoundState* writeState(SoundStates& states, SoundObject* s) {
    if (s->own) return s->own.get();
    return states.find(s->target, true);
}

// The pan the player reports for a transform: the weaker side's loss, to the left negative.
double panOf(const SoundState& st) { return st.ll != 100 ? 100 - st.ll : st.rr - 100; }

}  // namespace

void installSound(Machine& m) {
    auto states = std::make_shared<SoundStates>();
    m.addRoot([states](Tracer& t) {
        for (const auto& e : states->entries) t.mark(e.first);
    });

    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            if (!c.constructing) return Value();
            auto* s = adoptNew(c, m.make<SoundObject>(nullptr));
            // No target (or undefined) means all sounds; a target that names no clip makes a
            // Sound whose methods do nothing.
            if (c.count() > 0 && !c.arg(0).isUndefined()) {
                s->target = clipTarget(m, c.arg(0));
                s->valid = s->target != nullptr;
            }
            return Value(s);
        },
        proto);
    defineClass(m, "Sound", ctor, proto);

    using Fn = Value (*)(Machine&, NativeCall&, SoundStates&, SoundObject*);
    auto method = [&](const char* name, Fn fn, uint32_t flags = kHidden) {
        proto->defineNative(
            m, name,
            [states, fn](Machine& m, NativeCall& c) -> Value {
                SoundObject* s = thisSound(c);
                return s ? fn(m, c, *states, s) : Value();
            },
            flags);
    };
    method("getVolume", [](Machine&, NativeCall&, SoundStates& st, SoundObject* s) {
        return Value(readState(st, s).volume);
    });
    method("setVolume", [](Machine& m, NativeCall& c, SoundStates& st, SoundObject* s) {
        if (c.count() == 0) return Value();
        if (SoundState* w = writeState(st, s)) w->volume = m.toInt32(c.arg(0));
        return Value();
    });
    method("getPan", [](Machine&, NativeCall&, SoundStates& st, SoundObject* s) {
        return Value(panOf(readState(st, s)));
    });
    method("setPan", [](Machine& m, NativeCall& c, SoundStates& st, SoundObject* s) {
        if (c.count() == 0) return Value();
        SoundState* w = writeState(st, s);
        if (!w) return Value();
        double pan = m.toInt32(c.arg(0));
        w->lr = w->rl = 0;
        w->ll = pan > 0 ? 100 - pan : 100;
        w->rr = pan < 0 ? 100 + pan : 100;
        return Value();
    });
    method("getTransform", [](Machine& m, NativeCall&, SoundStates& st, SoundObject* s) {
        SoundState r = readState(st, s);
        Object* o = m.newObject();
        o->define("ll", Value(r.ll));
        o->define("lr", Value(r.lr));
        o->define("rl", Value(r.rl));
        o->define("rr", Value(r.rr));
        return Value(o);
    });
    // setTransform(o): the own properties ll, lr, rr, rl that o has (in that order), as
    // numbers. The player
    // reads the stored values without calling getters: a property made by addProperty
    // counts as 0.
    method("setTransform", [](Machine& m, NativeCall& c, SoundStates& st, SoundObject* s) {
        Object* o = c.arg(0).object();
        if (!o) return Value();
        SoundState* w = writeState(st, s);
        SoundState scratch;
        if (!w) w = &scratch;
        const std::pair<const char*, double*> fields[] = {{"ll", &w->ll}, {"lr", &w->lr}, {"rr", &w->rr}, {"rl", &w->rl}};
        for (const auto& [name, field] : fields) {
            if (m.hasException()) break;
            Property* p = o->findOwn(name);
            if (!p) continue;
            *field = p->isAccessor() ? 0 : toInt32(m.toNumber(p->value));
        }
        return Value();
    });
    method("attachSound", [](Machine& m, NativeCall& c, SoundStates&, SoundObject* s) {
        if (c.count() == 0) return Value();
        s->linkage = m.toString(c.arg(0));
        s->position = 0;
        return Value();
    });
    method("start", [](Machine&, NativeCall&, SoundStates&, SoundObject* s) {
        s->playing = !s->linkage.empty();
        return Value();
    });
    method("stop", [](Machine&, NativeCall&, SoundStates&, SoundObject* s) {
        s->playing = false;
        return Value();
    });
    method("getBytesLoaded", [](Machine&, NativeCall&, SoundStates&, SoundObject* s) {
        return s->own ? Value(0) : Value();
    });
    method("getBytesTotal", [](Machine&, NativeCall&, SoundStates&, SoundObject* s) {
        return s->own ? Value(0) : Value();
    });
    // loadSound(url, streaming): the Sound has a sound of its own from now on (full volume,
    // no pan); onLoad(success) follows on a later frame.
    method(
        "loadSound",
        [](Machine& m, NativeCall& c, SoundStates&, SoundObject* s) {
            if (c.count() == 0) return Value();
            s->own = std::make_unique<SoundState>();
            s->linkage.clear();
            s->position = 0;
            s->playing = false;
            loadLater(m, m.toString(c.arg(0)), Value(s),
                      [](Machine& m, const Value& subject, const Host::LoadAnswer&) {
                          // No sound is decoded yet: a load that found bytes fails like one
                          // that found none.
                          m.callMethod(subject, "onLoad", {Value(false)});
                      });
            return Value();
        },
        kHidden | kOnlySwf6Up);
    auto accessor = [&](const char* name, Fn fn, uint32_t flags) {
        NativeFunction* g = m.newNative([states, fn](Machine& m, NativeCall& c) -> Value {
            SoundObject* s = thisSound(c);
            return s ? fn(m, c, *states, s) : Value();
        });
        proto->defineAccessor(name, g, m.newNative([](Machine&, NativeCall&) { return Value(); }), flags);
    };
    accessor("duration", [](Machine&, NativeCall&, SoundStates&, SoundObject* s) {
        return s->linkage.empty() && !s->own ? Value() : Value(0);
    }, kHidden | kOnlySwf6Up);
    accessor("position", [](Machine&, NativeCall&, SoundStates&, SoundObject* s) {
        return s->linkage.empty() && !s->own ? Value() : Value(s->position);
    }, kHidden | kOnlySwf6Up);
}

}  // namespace swf::script::builtins
