// setInterval, clearInterval, setTimeout, clearTimeout: timers on the movie's own clock.
#pragma once

namespace swf::script {

class Machine;

void installTimers(Machine& m);

}  // namespace swf::script
