// Button: the class of the buttons the timelines place. Each placed button has a script object
// (a ButtonObject, made by the player) whose prototype is Button.prototype; its display
// properties (_x, _alpha, _name ...) are those of a clip. `new Button()` makes a plain object
// of the class, standing for no button.
//
// Button.prototype as the player lists it: enabled and useHandCursor are plain values, getDepth
// a method, and blendMode, cacheAsBitmap, filters, scale9Grid and tabIndex accessors that read
// as undefined on anything but a button and take no values the scripts could read back.
#include "script/Clip.h"
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

ClipObject* buttonOf(Machine&, NativeCall& c) {
    auto* b = dynamic_cast<ButtonObject*>(c.thisObject());
    return b ? b->live() : nullptr;
}

}  // namespace

void installButton(Machine& m) {
    Object* proto = m.newObject();
    m.protos.button = proto;
    NativeFunction* ctor = m.newConstructor([](Machine& m, NativeCall& c) -> Value {
        noteConstructed(m, c);
        return Value();
    }, proto);
    defineClass(m, "Button", ctor, proto);
    proto->changeFlags("constructor", kHidden, 0);

    const Member kProtoMembers[] = {
        constant("enabled", Value(true)),
        constant("useHandCursor", Value(true)),
        method("getDepth", [](Machine& m, NativeCall& c) -> Value {
            ClipObject* b = buttonOf(m, c);
            int depth = 0;
            if (!b || !b->host() || !b->host()->depth(b, depth)) return Value();
            return Value(depth);
        }, 0),
        // What a button draws with: the defaults here, until buttons take these effects.
        accessor("blendMode", [](Machine& m, NativeCall& c) -> Value {
            return buttonOf(m, c) ? Value("normal") : Value();
        }, nothingNative),
        accessor("cacheAsBitmap", [](Machine& m, NativeCall& c) -> Value {
            return buttonOf(m, c) ? Value(false) : Value();
        }, nothingNative),
        accessor("filters", [](Machine& m, NativeCall& c) -> Value {
            return buttonOf(m, c) ? Value(m.newArray()) : Value();
        }, nothingNative),
        accessor("scale9Grid", nothingNative, nothingNative),
        accessor("tabIndex", nothingNative, nothingNative),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace swf::script::builtins
