// Blend modes: how a drawn layer meets the pixels below it, on premultiplied 0xAARRGGBB.
#pragma once
#include <cstdint>

namespace swf {

// A blend mode number as PlaceObject3 gives it (0 and 1: normal) to the one drawing uses;
// unknown numbers draw as normal.
uint8_t drawnBlendMode(uint8_t mode);
// Does the mode need the object drawn apart first?
inline bool blendNeedsLayer(uint8_t mode) { return drawnBlendMode(mode) > 1; }

// dst[i] = src[i] blended onto dst[i] by the mode, the source first scaled by mask[i] when a
// mask is given.
void blendRow(uint32_t* dst, const uint32_t* src, int n, uint8_t mode, const uint8_t* mask);

}  // namespace swf
