#pragma once
#include <windows.h>
#include <ole2.h>

#include <memory>

#include "flash/FlashControl.h"

namespace fs {

// The class id of the installed Shockwave Flash ActiveX control.
extern const CLSID kShockwaveFlashClsid;

// Dispatch ids of the control's properties.
enum FlashDispId : DISPID {
  kDispMovie = 102,
  kDispQuality = 105,
  kDispFrameNum = 107,
  kDispScaleMode = 120,
  kDispAlignMode = 121,
  kDispBackgroundColor = 123,
  kDispTotalFrames = 124,
};

// Creates the installed ActiveX control in place inside `parent`, covering width x height at the
// top left. Null when the control is not installed or cannot be activated. COM must be
// initialised on the calling thread.
std::unique_ptr<FlashControl> CreateActiveXFlashControl(HWND parent, int width, int height);

}  // namespace fs
