// Objects drawn apart: a clip with a blend mode or filters is drawn into a layer of its own,
// which is then filtered and blended onto what is below. Plain objects draw straight.
#pragma once

#include "format/Records.h"

namespace swf {

class Renderer;
struct DisplayObject;

// Opens the object's layer (toDevice: its own space to the device); false when it needs none
// or none can be had, and it draws straight.
bool beginEffects(Renderer& renderer, const DisplayObject& obj, const Matrix& toDevice);
// Filters and blends the layer beginEffects opened.
void endEffects(Renderer& renderer, const DisplayObject& obj);

}  // namespace swf
