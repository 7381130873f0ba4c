// Sound and picture from outside the movie: Microphone and Camera (the saver has neither: get()
// gives null), NetConnection and NetStream (nothing leaves the process: a local connection is
// made, every stream is not found, reported to onStatus at the next frame as the player reports
// a missing file), and Video (a video object's size and settings).
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"
#include "script/builtins/Media.h"

namespace swf::script::builtins {

namespace {

// A class whose prototype methods do nothing (a device the saver does not have).
NativeFunction* deviceClass(Machine& m, const char* name, std::initializer_list<const char*> methods) {
    // The prototype object is shared by the constructor and by each of the listed methods.
    Object* proto = m.newObject();
    NativeFunction* ctor = plainClass(m, proto);
    defineClass(m, name, ctor, proto);
    // Each listed method does nothing, and like them, only SWF 6 and later movies see it.
    for (const char* method : methods) proto->defineNative(m, method, nothingNative, kHidden | kOnlySwf6Up);
    // get(index): the device, or null when there is none.
    defineScriptedMethod(m, ctor, "get", [](Machine&, NativeCall&) -> Value { return Value::null(); });
    return ctor;
}

// Carries the bufferTime that the bufferTime accessor reads; that accessor and the other read-only
// stream properties give undefined on objects that are not of this type.
class NetStreamObject : public Object {
public:
    using Object::Object;
    // Reported until setBufferTime stores another number.
    double bufferTime = 0.1;
};

void installNet(Machine& m) {
    Object* ncProto = m.newObject();
    NativeFunction* nc = plainClass(m, ncProto);
    defineClass(m, "NetConnection", nc, ncProto);
    // connect(null) is the local connection progressive files play through; a server is never
    // reached.
    const Member kNcProtoMembers[] = {
        method("connect", [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            if (!self) return Value(false);
            // Only null counts as the local connection; undefined, a string or any other value
            // fails.
            bool local = c.arg(0).isNull();
            m.setMember(self, "isConnected", Value(local));
            m.setMember(self, "uri", local ? Value("null") : Value(m.toString(c.arg(0))));
            // The status goes out later through deferStatus, with the code and level chosen by the
            // same test.
            deferStatus(m, self, local ? "NetConnection.Connect.Success" : "NetConnection.Connect.Failed",
                        local ? "status" : "error");
            return Value(local);
        }),
        method("close", [](Machine& m, NativeCall& c) -> Value {
            // Only isConnected is cleared; uri keeps its last value.
            if (c.thisObject()) m.setMember(c.thisObject(), "isConnected", Value(false));
            return Value();
        }),
        method("call", nothingNative),
        method("addHeader", nothingNative),
    };
    defineMembers(m, ncProto, kNcProtoMembers);

    Object* nsProto = m.newObject();
    NativeFunction* ns = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            noteConstructed(m, c);
            // Called without new, it makes nothing; under new, a NetStreamObject with Object's
            // prototype is built so that the buffer accessors find one.
            if (!c.constructing) return Value();
            return Value(adoptNew(c, m.make<NetStreamObject>(m.protos.object)));
        },
        nsProto);
    defineClass(m, "NetStream", ns, nsProto);
    nsProto->defineNative(m, "play", [](Machine& m, NativeCall& c) -> Value {
        // Any stream name, or none, is reported as not found.
        deferStatus(m, c.thisObject(), "NetStream.Play.StreamNotFound", "error");
        return Value();
    });
    for (const char* name : {"pause", "close", "seek", "attachAudio", "attachVideo", "send", "publish",
                             "receiveAudio", "receiveVideo"})
        nsProto->defineNative(m, name, nothingNative);
    const Member kNsProtoMembers[] = {
        method("setBufferTime", [](Machine& m, NativeCall& c) -> Value {
            // The number is stored unchecked; a call on an object that is not a NetStream is
            // ignored.
            if (auto* s = thisAs<NetStreamObject>(c)) s->bufferTime = m.toNumber(c.arg(0));
            return Value();
        }),
        accessor("bufferTime", [](Machine&, NativeCall& c) -> Value {
            auto* s = thisAs<NetStreamObject>(c);
            return s ? Value(s->bufferTime) : Value();
        }, nullptr, kHidden),
    };
    defineMembers(m, nsProto, kNsProtoMembers);
    // Nothing ever plays: no time passes, nothing is loaded.
    for (const char* name : {"time", "bufferLength", "bytesLoaded", "bytesTotal", "currentFps", "liveDelay"})
        defineNativeAccessor(m, nsProto, name, [](Machine&, NativeCall& c) -> Value {
            // Every property reads 0 on a NetStream and undefined on any other object.
            return thisAs<NetStreamObject>(c) ? Value(0) : Value();
        }, nullptr, kHidden);
}

void installVideo(Machine& m) {
    Object* proto = m.newObject();
    NativeFunction* ctor = plainClass(m, proto);
    defineClass(m, "Video", ctor, proto);
    const Member kVideoMethods[] = {
        method("attachVideo", nothingNative),
        method("clear", nothingNative),
    };
    defineMembers(m, proto, kVideoMethods);
    // Returns null for objects that are not video objects on the stage, so each getter below gives
    // undefined and each setter does nothing.
    auto video = [](NativeCall& c) { return dynamic_cast<VideoState*>(c.thisObject()); };
    const Member kVideoAccessors[] = {
        accessor("deblocking", [video](Machine&, NativeCall& c) -> Value {
            VideoState* v = video(c);
            return v ? Value(v->deblocking) : Value();
        }, [video](Machine& m, NativeCall& c) -> Value {
            // Stored as a 32-bit integer, with no range check.
            if (VideoState* v = video(c)) v->deblocking = m.toInt32(c.arg(0));
            return Value();
        }),
        accessor("smoothing", [video](Machine&, NativeCall& c) -> Value {
            VideoState* v = video(c);
            return v ? Value(v->smoothing) : Value();
        }, [video](Machine& m, NativeCall& c) -> Value {
            // Any value is reduced to a boolean before it is stored.
            if (VideoState* v = video(c)) v->smoothing = m.toBoolean(c.arg(0));
            return Value();
        }),
        accessor("width", [video](Machine&, NativeCall& c) -> Value {
            VideoState* v = video(c);
            // width and height have no setter; they report the size from VideoState.
            return v ? Value(v->videoWidth()) : Value();
        }, nullptr),
        accessor("height", [video](Machine&, NativeCall& c) -> Value {
            VideoState* v = video(c);
            return v ? Value(v->videoHeight()) : Value();
        }, nullptr),
    };
    defineMembers(m, proto, kVideoAccessors);
}

}  // namespace

void installMedia(Machine& m) {
    // Each device class gets its listed setters as methods that do nothing, plus a get that
    // returns null.
    deviceClass(m, "Microphone", {"setGain", "setRate", "setSilenceLevel", "setUseEchoSuppression"});
    deviceClass(m, "Camera",
                {"setCursor", "setKeyFrameInterval", "setLoopback", "setMode", "setMotionLevel", "setQuality"});
    installNet(m);
    installVideo(m);
}

}  // namespace swf::script::builtins
