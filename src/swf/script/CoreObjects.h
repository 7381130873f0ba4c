// Object and Function: their constructors, their prototypes' methods, ASSetPropFlags.
#pragma once

namespace swf::script {

class Machine;

// Defines Object, Function and ASSetPropFlags on the global object; protos.object and
// protos.function exist already.
void installCoreObjects(Machine& m);

}  // namespace swf::script
