// What a movie asks about the user: Key, Mouse, Selection, Accessibility, ContextMenu,
// ContextMenuItem and System.IME. A screen saver ends at the first key or mouse move, so the movie never sees
// input: no key is down, the pointer shows and hides only in the movie's own books, no text
// field takes keys, no screen reader is active and no menu opens. The objects and their state
// are all there for the movie to read and change.
#include "script/Clip.h"
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

constexpr uint32_t kConstant = kDontEnum | kDontDelete | kReadOnly;

// A global object the player makes as `new Object()` would (with its own constructor).
Object* newSingleton(Machine& m, const char* name) {
    Object* o = m.newObject();
    o->define("constructor", m.getMember(m.global(), "Object"));
    m.global()->define(name, Value(o), kDontEnum);
    return o;
}

void addBroadcaster(Machine& m, Object* o) { initializePlayerBroadcaster(m, o); }

// --- Key

void installKey(Machine& m) {
    Object* key = newSingleton(m, "Key");
    const std::pair<const char*, int> codes[] = {
        {"ALT", 18},   {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
        {"DOWN", 40},  {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},
        {"INSERT", 45}, {"LEFT", 37},    {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},
        {"SHIFT", 16}, {"SPACE", 32},    {"TAB", 9},       {"UP", 38},
    };
    for (const auto& [name, code] : codes) key->define(name, Value(code));
    const Member kKeyMembers[] = {
        method("getAscii", [](Machine&, NativeCall&) -> Value { return Value(0); }),
        method("getCode", [](Machine&, NativeCall&) -> Value { return Value(0); }),
        method("isAccessible", [](Machine&, NativeCall&) -> Value { return Value(false); }),
        method("isDown", [](Machine&, NativeCall&) -> Value { return Value(false); }),
        method("isToggled", [](Machine&, NativeCall&) -> Value { return Value(false); }),
    };
    defineMembers(m, key, kKeyMembers);
    addBroadcaster(m, key);
    key->changeFlags("", kConstant, 0);
}

// --- Mouse

class MouseObject : public Object {
public:
    using Object::Object;
    bool visible = true;
};

void installMouse(Machine& m) {
    auto* mouse = m.make<MouseObject>(m.protos.object);
    mouse->define("constructor", m.getMember(m.global(), "Object"));
    m.global()->define("Mouse", Value(mouse), kDontEnum);
    // hide and show answer 1 when the pointer was showing before, else 0.
    const Member kMouseMembers[] = {
        method("hide", [mouse](Machine&, NativeCall&) -> Value {
            bool was = mouse->visible;
            mouse->visible = false;
            return Value(was ? 1 : 0);
        }),
        method("show", [mouse](Machine&, NativeCall&) -> Value {
            bool was = mouse->visible;
            mouse->visible = true;
            return Value(was ? 1 : 0);
        }),
    };
    defineMembers(m, mouse, kMouseMembers);
    addBroadcaster(m, mouse);
    mouse->changeFlags("", kConstant, 0);
    m.addRoot([mouse](Tracer& t) { t.mark(mouse); });
}

// --- Selection

// The focus is a clip that asked for it (focusEnabled) and is not a level's root.
class SelectionObject : public Object {
public:
    using Object::Object;
    Value focus;
    void trace(Tracer& t) const override {
        Object::trace(t);
        t.mark(focus);
    }
    ClipObject* focused() const {
        auto* clip = dynamic_cast<ClipObject*>(focus.object());
        return clip && clip->host() ? clip : nullptr;
    }
};

void installSelection(Machine& m) {
    auto* sel = m.make<SelectionObject>(m.protos.object);
    sel->define("constructor", m.getMember(m.global(), "Object"));
    m.global()->define("Selection", Value(sel), kDontEnum);
    m.addRoot([sel](Tracer& t) { t.mark(sel); });
    const Member kSelectionMembers[] = {
        method("getFocus", [sel](Machine&, NativeCall&) -> Value {
            ClipObject* clip = sel->focused();
            return clip ? Value(clip->targetPath()) : Value::null();
        }),
        // true when the focus was cleared (null or undefined); false for a clip, even one that took
        // the focus, and for anything else.
        method("setFocus", [sel](Machine& m, NativeCall& c) -> Value {
            if (c.count() == 0) return Value(false);
            if (c.arg(0).isNullish()) {
                sel->focus = Value();
                return Value(true);
            }
            auto* clip = dynamic_cast<ClipObject*>(c.arg(0).object());
            if (!clip || !clip->host()) return Value(false);
            bool enabled = m.toBoolean(m.getMember(clip, "focusEnabled"));
            if (enabled && clip->host()->parentOf(clip)) sel->focus = Value(clip);
            return Value(false);
        }),
    };
    defineMembers(m, sel, kSelectionMembers);
    // No text field has the keyboard: every index is -1, and a selection cannot be made.
    for (const char* name : {"getBeginIndex", "getEndIndex", "getCaretIndex"})
        sel->defineNative(m, name, [](Machine&, NativeCall&) -> Value { return Value(-1); });
    sel->defineNative(m, "setSelection", nothingNative);
    addBroadcaster(m, sel);
    sel->changeFlags("", kConstant, 0);
}

// --- Accessibility

void installAccessibility(Machine& m) {
    Object* acc = newSingleton(m, "Accessibility");
    const uint32_t flags = kDontDelete | kReadOnly | kOnlySwf6Up;
    const Member kAccessibilityMembers[] = {
        method("isActive", [](Machine&, NativeCall&) -> Value { return Value(false); }, flags),
        method("sendEvent", nothingNative, flags),
        method("updateProperties", nothingNative, flags),
    };
    defineMembers(m, acc, kAccessibilityMembers);
    acc->changeFlags("constructor", kConstant, 0);
    acc->changeFlags("__proto__", kConstant, 0);
}

// --- ContextMenu, ContextMenuItem

// In the order the player makes them (for..in lists them newest first).
const char* const kBuiltInItems[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

void installContextMenu(Machine& m) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            noteConstructed(m, c);
            Object* self = c.thisObject();
            if (!self) return Value();
            m.setMember(self, "onSelect", c.arg(0));
            Object* items = m.newObject();
            for (const char* name : kBuiltInItems) items->define(name, Value(true));
            m.setMember(self, "builtInItems", Value(items));
            m.setMember(self, "customItems", Value(m.newArray()));
            return Value();
        },
        proto);
    defineClass(m, "ContextMenu", ctor, proto);
    // A copy has its own list of custom items but shares the built-in items' switches.
    const Member kContextMenuMembers[] = {
        method("copy", [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            if (!self) return Value();
            Value made = m.construct(m.getMember(m.global(), "ContextMenu"), {m.getMember(self, "onSelect")});
            Object* copy = made.object();
            if (!copy) return Value();
            ArrayObject* items = m.newArray();
            if (Object* list = m.getMember(self, "customItems").object()) {
                double n = m.toNumber(m.getMember(list, "length"));
                // Each item copied costs an action, so a list with a huge length stops the scripts.
                for (uint32_t i = 0; n > 0 && i < std::min<double>(n, kMaxArrayWork) && !m.hasException(); ++i) {
                    if (!m.spendAction()) break;
                    items->push(m.getMember(list, std::to_string(i)));
                }
            }
            m.setMember(copy, "customItems", Value(items));
            m.setMember(copy, "builtInItems", m.getMember(self, "builtInItems"));
            return made;
        }, kHidden | kOnlySwf7Up),
        method("hideBuiltInItems", [](Machine& m, NativeCall& c) -> Value {
            Object* items = c.thisObject() ? m.getMember(c.thisObject(), "builtInItems").object() : nullptr;
            if (items)
                for (const char* name : kBuiltInItems) m.setMember(items, name, Value(false));
            return Value();
        }, kHidden | kOnlySwf7Up),
    };
    defineMembers(m, proto, kContextMenuMembers);

    Object* itemProto = m.newObject();
    NativeFunction* itemCtor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            noteConstructed(m, c);
            Object* self = c.thisObject();
            if (!self) return Value();
            m.setMember(self, "caption", c.arg(0));
            m.setMember(self, "onSelect", c.arg(1));
            m.setMember(self, "separatorBefore", c.arg(2).isUndefined() ? Value(false) : c.arg(2));
            m.setMember(self, "enabled", c.arg(3).isUndefined() ? Value(true) : c.arg(3));
            m.setMember(self, "visible", c.arg(4).isUndefined() ? Value(true) : c.arg(4));
            return Value();
        },
        itemProto);
    defineClass(m, "ContextMenuItem", itemCtor, itemProto);
    itemProto->defineNative(m, "copy", [](Machine& m, NativeCall& c) -> Value {
        Object* self = c.thisObject();
        if (!self) return Value();
        std::vector<Value> args;
        for (const char* name : {"caption", "onSelect", "separatorBefore", "enabled", "visible"})
            args.push_back(m.getMember(self, name));
        return m.construct(m.getMember(m.global(), "ContextMenuItem"), std::move(args));
    }, kHidden | kOnlySwf7Up);
}

// --- System.IME

// The input method editor: never enabled (no text is typed into a saver), every request refused.
void installIme(Machine& m) {
    Object* system = m.getMember(m.global(), "System").object();
    if (!system || system->hasOwn("IME")) return;
    Object* ime = m.newObject();
    system->define("IME", Value(ime), kHidden);
    for (const char* mode : {"ALPHANUMERIC_FULL", "ALPHANUMERIC_HALF", "CHINESE", "JAPANESE_HIRAGANA",
                             "JAPANESE_KATAKANA_FULL", "JAPANESE_KATAKANA_HALF", "KOREAN", "UNKNOWN"})
        ime->define(mode, Value(mode), kConstant);
    const Member kImeMembers[] = {
        method("getEnabled", [](Machine&, NativeCall&) -> Value { return Value(false); }),
        method("getConversionMode", [](Machine&, NativeCall&) -> Value { return Value("UNKNOWN"); }),
    };
    defineMembers(m, ime, kImeMembers);
    for (const char* name : {"setEnabled", "setConversionMode", "setCompositionString", "doConversion"})
        ime->defineNative(m, name, [](Machine&, NativeCall&) -> Value { return Value(false); });
    addBroadcaster(m, ime);
}

}  // namespace

void installInput(Machine& m) {
    installKey(m);
    installMouse(m);
    installSelection(m);
    installAccessibility(m);
    installContextMenu(m);
    installIme(m);
}

}  // namespace swf::script::builtins
