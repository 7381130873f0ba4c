// MovieClipLoader: loads a movie into a clip or level and tells its listeners (the loader
// itself first) how it went: onLoadStart ... onLoadInit, or onLoadError(target, error, status).
// Loads ask the host through the machine's loader; a movie that arrives goes to the display,
// which replaces the target's content and tells the listeners onLoadStart, onLoadProgress,
// onLoadComplete and (after its first frame) onLoadInit. A failed load ends in onLoadError
// ("IllegalRequest" when the host refused the address, "URLNotFound" when nothing came,
// "LoadNeverCompleted" for bytes that are no movie).
#include "script/Clip.h"
#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

class LoaderObject : public Object {
public:
    using Object::Object;
};

LoaderObject* thisLoader(const NativeCall& c) { return dynamic_cast<LoaderObject*>(c.thisObject()); }

// A target as loadClip and getProgress take it: a clip, a level number, or a path.
ClipObject* targetClip(Machine& m, const Value& v) {
    if (v.isNumber()) {
        double n = v.number();
        if (!(n >= 0 && n < 1e6) || !m.display()) return nullptr;
        return clipTarget(m, Value(m.display()->level(static_cast<int>(n))));
    }
    return clipTarget(m, v);
}

}  // namespace

void installMovieClipLoader(Machine& m) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            if (!c.constructing) return Value();
            auto* l = adoptNew(c, m.make<LoaderObject>(nullptr));
            // The loader hears its own events first.
            ArrayObject* listeners = m.newArray();
            listeners->define("constructor", m.getMember(m.global(), "Array"), kHidden);
            listeners->push(Value(l));
            l->define("_listeners", Value(listeners), kHidden);
            return Value(l);
        },
        proto);
    defineClass(m, "MovieClipLoader", ctor, proto);

    // Movies before SWF 7 see the class but none of its members.
    const uint32_t flags = kHidden | kOnlySwf7Up;
    proto->changeFlags("__proto__", kOnlySwf7Up, 0);
    proto->changeFlags("constructor", kOnlySwf7Up, 0);
    Object* broadcaster = m.getMember(m.global(), "AsBroadcaster").object();
    for (const char* name : {"addListener", "removeListener"})
        proto->define(name, broadcaster ? m.getMember(broadcaster, name) : Value(), flags);
    // broadcastMessage is a function of the class's own that does what AsBroadcaster's does.
    if (Object* shared = broadcaster ? m.getMember(broadcaster, "broadcastMessage").object() : nullptr) {
        m.addRoot([shared](Tracer& t) { t.mark(shared); });
        proto->defineNative(m, "broadcastMessage", [shared](Machine& m, NativeCall& c) -> Value {
            return m.call(Value(shared), c.thisValue, c.args);
        }, flags);
    }
    ArrayObject* listeners = m.newArray();
    listeners->define("constructor", m.getMember(m.global(), "Array"), kHidden);
    const Member kProtoMembers[] = {
        constant("_listeners", Value(listeners), flags),
        // loadClip(url, target): true when asked; the listeners hear the outcome on a later frame.
        method("loadClip", [](Machine& m, NativeCall& c) -> Value {
            LoaderObject* l = thisLoader(c);
            if (!l || c.count() < 2 || c.arg(0).isUndefined()) return Value(false);
            // The target is found when the answer comes (it may be gone by then).
            const std::string url = m.toString(c.arg(0));
            ArrayObject* job = m.newArray({Value(l), c.arg(1), Value(url)});
            bool asked = loadLater(m, url, Value(job),
                                   [](Machine& m, const Value& subject, const Host::LoadAnswer& a) {
                                       auto* job = static_cast<ArrayObject*>(subject.object());
                                       ClipObject* clip = targetClip(m, job->at(1));
                                       Value target = clip ? Value(clip) : Value();
                                       if (a.status == Host::LoadStatus::Loaded && m.display()) {
                                           DisplayHost::LoadRequest r;
                                           r.url = m.toString(job->at(2));
                                           r.listener = job->at(0).object();
                                           r.data = &a.data;
                                           const Value& where = job->at(1);
                                           if (where.isNumber() && where.number() >= 0 && where.number() <= 65535)
                                               r.level = static_cast<int>(where.number());
                                           else r.clip = clip;
                                           if ((r.clip || r.level >= 0) && m.display()->requestLoad(r)) return;
                                       }
                                       const char* error =
                                           a.status == Host::LoadStatus::Refused ? "IllegalRequest" : "URLNotFound";
                                       m.callMethod(job->at(0), "broadcastMessage",
                                                    {Value("onLoadError"), target, Value(error), Value(0)});
                                   });
            return Value(asked);
        }, flags),
        // unloadClip(target): the clip's movie goes, as unloadMovie does it.
        method("unloadClip", [](Machine& m, NativeCall& c) -> Value {
            if (!thisLoader(c)) return Value();
            ClipObject* clip = targetClip(m, c.arg(0));
            if (!clip) return Value(false);
            m.callMethod(Value(clip), "unloadMovie", {});
            return Value(true);
        }, flags),
        // getProgress(target): {bytesLoaded, bytesTotal} of the clip's movie.
        method("getProgress", [](Machine& m, NativeCall& c) -> Value {
            if (!thisLoader(c)) return Value();
            ClipObject* clip = targetClip(m, c.arg(0));
            if (!clip) return Value();
            Value self(clip);
            // A bare object, as the player's (it has no toString of its own).
            Object* o = m.make<Object>(nullptr);
            o->define("bytesLoaded", m.callMethod(self, "getBytesLoaded", {}));
            o->define("bytesTotal", m.callMethod(self, "getBytesTotal", {}));
            return Value(o);
        }, flags),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace swf::script::builtins
