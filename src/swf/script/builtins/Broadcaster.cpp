// AsBroadcaster: initialize(o) gives o a _listeners array and the methods addListener,
// removeListener and broadcastMessage (those AsBroadcaster holds at that moment).
#include <algorithm>

#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

// The listeners: any object with a length and elements (a movie may put its own there).
Object* listenersOf(Machine& m, Object* o) { return o ? m.getMember(o, "_listeners").object() : nullptr; }

uint32_t countOf(Machine& m, Object* list) {
    double n = m.toNumber(m.getMember(list, "length"));
    if (!(n > 0)) return 0;
    return static_cast<uint32_t>(std::min<double>(n, kMaxArrayWork));
}

// Removes the first listener that is v; whether there was one.
bool removeFirst(Machine& m, Object* list, const Value& v) {
    uint32_t len = countOf(m, list);
    for (uint32_t i = 0; i < len && !m.hasException(); ++i) {
        if (m.getMember(list, std::to_string(i)).strictEquals(v)) {
            for (uint32_t j = i; j + 1 < len; ++j)
                m.setMember(list, std::to_string(j), m.getMember(list, std::to_string(j + 1)));
            m.deleteMember(list, std::to_string(len - 1));
            m.setMember(list, "length", Value(static_cast<double>(len - 1)));
            return true;
        }
    }
    return false;
}

}  // namespace

// Makes o a broadcaster with the methods of AsBroadcaster.
void initializeBroadcaster(Machine& m, Object* o) {
    Object* b = m.getMember(m.global(), "AsBroadcaster").object();
    if (!o) return;
    // The members are no names SWF 5 movies see.
    for (const char* name : {"broadcastMessage", "addListener", "removeListener"})
        o->define(name, b ? m.getMember(b, name) : Value(), kDontEnum | kOnlySwf6Up);
    // A new array as a literal makes it: its constructor is its own (hidden, undeletable).
    ArrayObject* listeners = m.newArray();
    listeners->define("constructor", m.getMember(m.global(), "Array"), kHidden);
    o->define("_listeners", Value(listeners), kDontEnum | kOnlySwf6Up);
}

void installBroadcaster(Machine& m) {
    // The player writes AsBroadcaster as a script: an empty function holding the methods.
    Object* b = defineScriptedMethod(m, m.global(), "AsBroadcaster", [](Machine&, NativeCall&) { return Value(); },
                                     kDontEnum);
    // A SWF 5 movie sees the function but not its prototype (as with TextField).
    if (b) b->changeFlags("prototype", kOnlySwf6Up, 0);
    const Member kBroadcasterMembers[] = {
        method("initialize", [](Machine& m, NativeCall& c) -> Value {
            initializeBroadcaster(m, c.arg(0).object());
            return Value();
        }),
        method("addListener", [](Machine& m, NativeCall& c) -> Value {
            Object* list = listenersOf(m, c.thisObject());
            if (!list) return Value(true);
            removeFirst(m, list, c.arg(0));
            uint32_t len = countOf(m, list);
            m.setMember(list, std::to_string(len), c.arg(0));
            if (!list->isArray()) m.setMember(list, "length", Value(static_cast<double>(len) + 1));
            return Value(true);
        }),
        method("removeListener", [](Machine& m, NativeCall& c) -> Value {
            Object* list = listenersOf(m, c.thisObject());
            if (!list) return Value(false);
            return Value(removeFirst(m, list, c.arg(0)));
        }),
        method("broadcastMessage", [](Machine& m, NativeCall& c) -> Value {
            Object* list = listenersOf(m, c.thisObject());
            if (!list || c.count() == 0) return Value();
            std::string name = m.toString(c.arg(0));
            std::vector<Value> args(c.args.begin() + 1, c.args.end());
            // Listeners added or removed by a listener take effect at the next message.
            std::vector<Value> targets;
            uint32_t len = countOf(m, list);
            for (uint32_t i = 0; i < len && !m.hasException(); ++i) targets.push_back(m.getMember(list, std::to_string(i)));
            for (const Value& t : targets) {
                if (m.hasException()) break;
                m.callMethod(t, name, args);
            }
            return Value(!targets.empty());
        }),
    };
    defineMembers(m, b, kBroadcasterMembers);
}

}  // namespace swf::script::builtins
