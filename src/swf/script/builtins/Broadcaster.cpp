// AsBroadcaster: initialize(o) gives o a _listeners array and the methods addListener,
// removeListener and broadcastMessage (those AsBroadcaster holds at that moment).
#include "script/builtins/BuiltinUtil.h"

namespace swf::script::builtins {

namespace {

ArrayObject* listenersOf(Machine& m, Object* o) {
    Object* l = o ? m.getMember(o, "_listeners").object() : nullptr;
    return l && l->isArray() ? static_cast<ArrayObject*>(l) : nullptr;
}

// Removes the first listener that is v; whether there was one.
bool removeFirst(Machine& m, ArrayObject* list, const Value& v) {
    uint32_t len = list->length();
    for (uint32_t i = 0; i < len && i < kMaxArrayWork; ++i) {
        if (list->at(i).strictEquals(v)) {
            for (uint32_t j = i; j + 1 < len; ++j) list->set(j, list->at(j + 1));
            list->setLength(len - 1);
            return true;
        }
    }
    (void)m;
    return false;
}

}  // namespace

// Makes o a broadcaster with the methods of AsBroadcaster.
void initializeBroadcaster(Machine& m, Object* o) {
    Object* b = m.getMember(m.global(), "AsBroadcaster").object();
    if (!o) return;
    for (const char* name : {"broadcastMessage", "addListener", "removeListener"})
        o->define(name, b ? m.getMember(b, name) : Value(), kDontEnum);
    o->define("_listeners", Value(static_cast<Object*>(m.newArray())), kDontEnum);
}

void installBroadcaster(Machine& m) {
    Object* b = m.newObject();
    m.global()->define("AsBroadcaster", Value(b), kDontEnum);
    b->defineNative(m, "initialize", [](Machine& m, NativeCall& c) -> Value {
        initializeBroadcaster(m, c.arg(0).object());
        return Value();
    });
    b->defineNative(m, "addListener", [](Machine& m, NativeCall& c) -> Value {
        ArrayObject* list = listenersOf(m, c.thisObject());
        if (!list) return Value(true);
        removeFirst(m, list, c.arg(0));
        list->push(c.arg(0));
        return Value(true);
    });
    b->defineNative(m, "removeListener", [](Machine& m, NativeCall& c) -> Value {
        ArrayObject* list = listenersOf(m, c.thisObject());
        if (!list) return Value(false);
        return Value(removeFirst(m, list, c.arg(0)));
    });
    b->defineNative(m, "broadcastMessage", [](Machine& m, NativeCall& c) -> Value {
        ArrayObject* list = listenersOf(m, c.thisObject());
        if (!list || c.count() == 0) return Value();
        std::string name = m.toString(c.arg(0));
        std::vector<Value> args(c.args.begin() + 1, c.args.end());
        // Listeners added or removed by a listener take effect at the next message.
        std::vector<Value> targets;
        for (uint32_t i = 0; i < list->length() && i < kMaxArrayWork; ++i) targets.push_back(list->at(i));
        for (const Value& t : targets) {
            if (m.hasException()) break;
            m.callMethod(t, name, args);
        }
        return Value(!targets.empty());
    });
}

}  // namespace swf::script::builtins
