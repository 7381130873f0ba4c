// The built-in objects of the language and of the player (Array, String, Number, Boolean,
// Math, Date, Error, AsBroadcaster, the global functions, System.capabilities, Stage, and the
// loading objects XML, XMLNode, LoadVars, Sound and MovieClipLoader).
#pragma once

namespace swf::script {

class Machine;

// Called once by the machine when it starts, after Object and Function exist (protos.object,
// protos.function, the global object). Defines the built-ins on machine.global() and fills the
// prototypes the machine uses (protos.array, protos.string, protos.number, protos.boolean,
// protos.error).
void installBuiltins(Machine& machine);

}  // namespace swf::script
