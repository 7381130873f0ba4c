#pragma once
#include <windows.h>

#include <memory>

#include "flash/FlashControl.h"

namespace fs {

// Creates the built-in engine's control: a child window of `parent` covering width x height at
// the top left, playing movies with the program's own SWF engine at their own frame rate. Local
// files load at once; http and https addresses load in the background; any other scheme does not
// load. Null only when the window cannot be made.
//
// Sound goes to the default wave-out device. `muted` (the saver's mute) keeps it silent: no device
// is opened and the engine decodes no sound. A wave-out volume of zero on device 0 (how the saver
// mutes the ActiveX control) silences it the same way while it lasts.
//
// Each movie plays on a thread of its own. A frame still unfinished `frameDeadlineMs` after it
// began is abandoned: the movie's scripts are stopped, the last finished frame stays shown and
// the movie plays no further, so that the saver's watchdog sees it stalled and moves on. Values
// outside 100 to 60,000 ms take the engine's default (swf::kDefaultFrameDeadlineMs).
std::unique_ptr<FlashControl> CreateEngineFlashControl(HWND parent, int width, int height, bool muted = false,
                                                       int frameDeadlineMs = 0);

}  // namespace fs
