#include "script/builtins/Builtins.h"

#include "script/Machine.h"

namespace swf::script {

// A first set: enough for arrays and wrapped primitives to have their prototypes.
void installBuiltins(Machine& m) {
    Object* g = m.global();
    auto makeClass = [&](const char* name, Object*& proto) {
        NativeFunction* ctor = m.newConstructor([](Machine&, NativeCall& c) { return c.thisValue; });
        proto = m.getMember(ctor, "prototype").object();
        g->define(name, ctor, kDontEnum);
    };
    makeClass("Array", m.protos.array);
    makeClass("String", m.protos.string);
    makeClass("Number", m.protos.number);
    makeClass("Boolean", m.protos.boolean);
    makeClass("Error", m.protos.error);
}

}  // namespace swf::script
