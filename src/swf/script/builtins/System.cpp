// The player's own objects scripts read: System (capabilities, useCodepage, security), Stage
// (size from the host, scaleMode, align, showMenu, displayState, listeners) and ASnative, which hands out
// the player's built-in functions by number.
#include <cctype>
#include <map>
#include <memory>

#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

class StageObject : public Object {
public:
    using Object::Object;
    std::string scaleMode = "showAll";
    std::string align;
    bool showMenu = true;
    bool fullScreen = false;
};

// The screen a full-screen Stage without scaling measures: the host knows only the movie's
// stage, so a common screen stands in.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The Stage measures the screen when it is full screen and unscaled, else the movie.
int stageWidth(StageObject* s, Machine& m) {
    return s && s->fullScreen && s->scaleMode == "noScale" ? kScreenWidth : m.host().stageWidth();
}
int stageHeight(StageObject* s, Machine& m) {
    return s && s->fullScreen && s->scaleMode == "noScale" ? kScreenHeight : m.host().stageHeight();
}

// The Stage's natives receive their object from the binding, not from this (ASnative hands
// them out to be called on anything).
using StageFn = Value (*)(StageObject*, Machine&, NativeCall&);
NativeFn bind(StageObject* s, StageFn f) {
    return [s, f](Machine& m, NativeCall& c) { return f(s, m, c); };
}

Value scaleModeGet(StageObject* s, Machine&, NativeCall&) {
    return s ? Value(s->scaleMode) : Value();
}
Value scaleModeSet(StageObject* s, Machine& m, NativeCall& c) {
    if (!s || c.count() == 0) return Value();
    std::string v = m.toString(c.arg(0));
    const std::string lower = lowerAscii(v);
    int w = stageWidth(s, m), h = stageHeight(s, m);
    if (lower == "noborder") s->scaleMode = "noBorder";
    else if (lower == "exactfit") s->scaleMode = "exactFit";
    else if (lower == "noscale") s->scaleMode = "noScale";
    else s->scaleMode = "showAll";
    if (w != stageWidth(s, m) || h != stageHeight(s, m))
        m.callMethod(Value(s), "broadcastMessage", {Value("onResize")});
    return Value();
}
Value alignGet(StageObject* s, Machine&, NativeCall&) {
    return s ? Value(s->align) : Value();
}
Value alignSet(StageObject* s, Machine& m, NativeCall& c) {
    if (!s || c.count() == 0) return Value();
    std::string v = m.toString(c.arg(0));
    bool t = false, b = false, l = false, r = false;
    for (char ch : v) {
        switch (std::toupper(static_cast<unsigned char>(ch))) {
        case 'T': t = true; break;
        case 'B': b = true; break;
        case 'L': l = true; break;
        case 'R': r = true; break;
        default: break;
        }
    }
    std::string out;
    if (t) out += 'T';
    else if (b) out += 'B';
    if (l) out += 'L';
    else if (r) out += 'R';
    s->align = out;
    return Value();
}
Value widthGet(StageObject* s, Machine& m, NativeCall&) { return Value(stageWidth(s, m)); }
Value heightGet(StageObject* s, Machine& m, NativeCall&) { return Value(stageHeight(s, m)); }
Value displayStateGet(StageObject* s, Machine&, NativeCall&) {
    return Value(s && s->fullScreen ? "fullScreen" : "normal");
}
// displayState = "fullScreen" / "normal" (any case): listeners hear onResize when the size
// changes, then onFullScreen(state).
Value displayStateSet(StageObject* s, Machine& m, NativeCall& c) {
    if (!s || c.count() == 0) return Value();
    const std::string lower = lowerAscii(m.toString(c.arg(0)));
    bool want;
    if (lower == "fullscreen") want = true;
    else if (lower == "normal") want = false;
    else return Value();
    if (want == s->fullScreen) return Value();
    int w = stageWidth(s, m), h = stageHeight(s, m);
    s->fullScreen = want;
    if (w != stageWidth(s, m) || h != stageHeight(s, m)) m.callMethod(Value(s), "broadcastMessage", {Value("onResize")});
    m.callMethod(Value(s), "broadcastMessage", {Value("onFullScreen"), Value(want)});
    return Value();
}
Value showMenuGet(StageObject* s, Machine&, NativeCall&) {
    return s ? Value(s->showMenu) : Value();
}
Value showMenuSet(StageObject* s, Machine& m, NativeCall& c) {
    if (s && c.count() > 0) s->showMenu = m.toBoolean(c.arg(0));
    return Value();
}
Value nothing(Machine&, NativeCall&) { return Value(); }

// The built-in functions ASnative(a, b) reaches, where movies are known to call them.
using Table = std::map<std::pair<int, int>, NativeFn>;

Table nativeTable(Machine& m, StageObject* stage) {
    Table t;
    auto global = [&](const char* name) -> NativeFn {
        std::string n = name;
        return [n](Machine& m, NativeCall& c) -> Value {
            return m.call(m.getMember(m.global(), n), c.thisValue, c.args);
        };
    };
    // Object.prototype's natives, as they were made: a movie that stores the function ASnative
    // gave it under the same name (SWF 5 movies, which do not see these names, do so to call
    // them) must not reach itself through the name.
    auto objectMethod = [&](const char* name) -> NativeFn {
        const Property* p = m.protos.object ? m.protos.object->findOwn(name) : nullptr;
        Object* native = p && !p->getter ? p->value.object() : nullptr;
        if (!native) return nothing;
        m.addRoot([native](Tracer& t) { t.mark(native); });
        return [native](Machine& m, NativeCall& c) -> Value {
            return m.call(Value(native), c.thisValue, c.args);
        };
    };
    // ASnew: whether the script function running now was called by new.
    t[{2, 0}] = [](Machine& m, NativeCall&) -> Value {
        return Value(!m.callersConstructing.empty() && m.callersConstructing.back());
    };
    t[{100, 0}] = global("escape");
    t[{100, 1}] = global("unescape");
    t[{100, 2}] = global("parseInt");
    t[{100, 3}] = global("parseFloat");
    t[{101, 5}] = objectMethod("hasOwnProperty");
    t[{101, 6}] = objectMethod("valueOf");
    t[{101, 7}] = objectMethod("isPropertyEnumerable");
    t[{101, 8}] = objectMethod("isPrototypeOf");
    t[{666, 1}] = bind(stage, scaleModeGet);
    t[{666, 2}] = bind(stage, scaleModeSet);
    t[{666, 3}] = bind(stage, alignGet);
    t[{666, 4}] = bind(stage, alignSet);
    t[{666, 5}] = bind(stage, widthGet);
    t[{666, 6}] = nothing;
    t[{666, 7}] = bind(stage, heightGet);
    t[{666, 8}] = nothing;
    t[{666, 9}] = bind(stage, showMenuGet);
    t[{666, 10}] = bind(stage, showMenuSet);
    return t;
}

void defineGetSet(Machine& m, Object* o, const char* name, NativeFn get, NativeFn set, uint32_t flags) {
    NativeFunction* g = m.newNative(std::move(get));
    NativeFunction* s = set ? m.newNative(std::move(set)) : nullptr;
    o->defineAccessor(name, g, s, flags);
}

}  // namespace

void installSystem(Machine& m) {
    Object* g = m.global();

    // System and System.capabilities: a Windows player of version 8.
    Object* system = m.newObject();
    g->define("System", Value(system), kDontEnum);
    Object* caps = m.newObject();
    const Member kSystemMembers[] = {
        constant("capabilities", Value(caps), kHidden),
        constant("useCodepage", Value(false), kHidden),
        method("setClipboard", nothing),
        method("showSettings", nothing),
    };
    defineMembers(m, system, kSystemMembers);
    Object* security = m.newObject();
    system->define("security", Value(security), kHidden);
    const Member kSecurityMembers[] = {
        method("allowDomain", nothing),
        method("allowInsecureDomain", nothing),
        method("loadPolicyFile", nothing),
    };
    defineMembers(m, security, kSecurityMembers);
    // A movie played from a file that may read files beside it and nothing on the network.
    security->define("sandboxType", Value("localWithFile"), kDontDelete | kReadOnly);
    // The screen's size; without one, the stage's, and without that the commonest screen of
    // the player's years.
    Host& host = m.host();
    int screenW = host.screenWidth() > 0 ? host.screenWidth() : host.stageWidth() > 0 ? host.stageWidth() : 1024;
    int screenH = host.screenHeight() > 0 ? host.screenHeight() : host.stageHeight() > 0 ? host.stageHeight() : 768;
    const std::pair<const char*, Value> values[] = {
        {"avHardwareDisable", Value(false)},
        {"hasAccessibility", Value(true)},
        {"hasAudio", Value(true)},
        {"hasAudioEncoder", Value(true)},
        {"hasEmbeddedVideo", Value(true)},
        {"hasIME", Value(true)},
        {"hasMP3", Value(true)},
        {"hasPrinting", Value(true)},
        {"hasScreenBroadcast", Value(false)},
        {"hasScreenPlayback", Value(false)},
        {"hasStreamingAudio", Value(true)},
        {"hasStreamingVideo", Value(true)},
        {"hasVideoEncoder", Value(true)},
        {"isDebugger", Value(false)},
        {"language", Value("en")},
        {"localFileReadDisable", Value(false)},
        {"os", Value("Windows XP")},
        {"pixelAspectRatio", Value(1)},
        {"playerType", Value("ActiveX")},
        {"screenColor", Value("color")},
        {"screenDPI", Value(72)},
        {"screenResolutionX", Value(screenW)},
        {"screenResolutionY", Value(screenH)},
        {"version", Value("WIN 8,0,22,0")},
        {"windowlessDisable", Value(false)},
    };
    std::string server;
    for (const auto& [name, v] : values) {
        caps->define(name, v, kDontDelete | kReadOnly);
    }
    // serverString: the same facts, URL-encoded, as the player reports them to servers.
    auto flag = [&](const char* key, const char* name) {
        if (!server.empty()) server += '&';
        server += key;
        server += '=';
        Value v = caps->findOwn(name)->value;
        server += v.isBoolean() ? (v.boolean() ? "t" : "f") : escapeString(m.toString(v));
    };
    flag("A", "hasAudio");
    flag("SA", "hasStreamingAudio");
    flag("SV", "hasStreamingVideo");
    flag("EV", "hasEmbeddedVideo");
    flag("MP3", "hasMP3");
    flag("AE", "hasAudioEncoder");
    flag("VE", "hasVideoEncoder");
    flag("ACC", "hasAccessibility");
    flag("PR", "hasPrinting");
    flag("SP", "hasScreenPlayback");
    flag("SB", "hasScreenBroadcast");
    flag("DEB", "isDebugger");
    flag("V", "version");
    flag("M", "playerType");
    flag("R", "screenResolutionX");
    server += "x" + std::to_string(screenH);
    flag("DP", "screenDPI");
    flag("COL", "screenColor");
    flag("AR", "pixelAspectRatio");
    flag("OS", "os");
    flag("L", "language");
    flag("IME", "hasIME");
    flag("AVD", "avHardwareDisable");
    flag("LFD", "localFileReadDisable");
    flag("WD", "windowlessDisable");
    caps->define("serverString", Value(server), kDontDelete | kReadOnly);

    // Stage: a root of the machine, so the natives bound to it stay valid even after a movie
    // deletes _global.Stage.
    auto* stage = m.make<StageObject>(m.protos.object);
    g->define("Stage", Value(stage), kDontEnum);
    m.addRoot([stage](Tracer& t) { t.mark(stage); });
    defineGetSet(m, stage, "scaleMode", bind(stage, scaleModeGet), bind(stage, scaleModeSet), kHidden);
    defineGetSet(m, stage, "align", bind(stage, alignGet), bind(stage, alignSet), kHidden);
    defineGetSet(m, stage, "width", bind(stage, widthGet), nullptr, kHidden);
    defineGetSet(m, stage, "height", bind(stage, heightGet), nullptr, kHidden);
    defineGetSet(m, stage, "showMenu", bind(stage, showMenuGet), bind(stage, showMenuSet), kHidden);
    defineGetSet(m, stage, "displayState", bind(stage, displayStateGet), bind(stage, displayStateSet),
                 kHidden | kOnlySwf7Up);
    initializeBroadcaster(m, stage);

    // ASnative(a, b): a new function object on each call; functions not known here do nothing.
    auto table = std::make_shared<Table>(nativeTable(m, stage));
    g->defineNative(m, "ASnative", [table](Machine& m, NativeCall& c) -> Value {
        if (c.count() < 2) return Value();
        int a = m.toInt32(c.arg(0)), b = m.toInt32(c.arg(1));
        auto it = table->find({a, b});
        NativeFn fn = it != table->end() ? it->second : NativeFn(nothing);
        return Value(m.newNative(fn));
    });
}

}  // namespace swf::script::builtins
