// Error: message and name on the prototype ("Error"), the constructor's argument as the
// instance's message, toString giving the message.
#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

void installError(Machine& m) {
    Object* proto = m.newObject();
    // Kept in the machine so that the constructor, when called without new, can give its fresh
    // object whatever object is stored here at that time.
    m.protos.error = proto;
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            // Without new, or with no this object, a new object with the stored prototype is
            // built. Otherwise the argument lands on the instance being constructed.
            Object* self = c.constructing ? c.thisObject() : nullptr;
            if (!self) {
                self = m.newObject();
                self->setProto(m.protos.error);
            }
            // An undefined or missing argument leaves message unset, so reads fall through to the
            // prototype's "Error".
            if (c.count() > 0 && !c.arg(0).isUndefined()) self->define("message", c.arg(0));
            return Value(self);
        },
        proto);
    defineClass(m, "Error", ctor, proto);
    const Member kProtoMembers[] = {
        constant("message", Value("Error"), kHidden),
        constant("name", Value("Error"), kHidden),
        method("toString", [](Machine& m, NativeCall& c) -> Value {
            // A call on no object gives undefined.
            if (!c.thisObject()) return Value();
            return Value(m.toString(m.getMember(c.thisObject(), "message")));
        }),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace swf::script::builtins
