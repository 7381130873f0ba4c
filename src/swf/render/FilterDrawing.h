// Drawing filters on a layer: blurs, shadows, glows, bevels, colour matrices and convolutions,
// each in place on a box of premultiplied 0xAARRGGBB pixels.
#pragma once
#include <cstdint>
#include <vector>

#include "Interrupt.h"
#include "format/Records.h"

namespace swf {

// How far the filter draws beyond what it is given, in device pixels (scale: device pixels
// per stage pixel).
struct FilterReach {
    int left = 0, top = 0, right = 0, bottom = 0;
};
FilterReach filterReach(const Filter& f, float scale);

// The work of drawing the filter on a box of w x h device pixels, as kMaxFilterWorkPerFrame
// counts it: each pixel the filter reads or writes once per step, a blur's box sums per pass and
// direction (constant per pixel) and the start of each line's box, a convolution's every tap
// (matrixX x matrixY per pixel), a colour matrix's twenty products as four.
uint64_t filterWork(const Filter& f, int w, int h, float scale);

// pixels: the box's top left; stride in pixels. scratch holds working space between calls.
// stop: once requested, the filter ends at the next row (the box is then left half drawn).
void applyFilter(const Filter& f, uint32_t* pixels, int w, int h, int stride, float scale,
                 std::vector<uint32_t> scratch[3], const Interrupt* stop = nullptr);

// Box blur of an image of `channels` bytes a pixel, boxes rx wide across and ry down, `passes`
// times; what lies outside the image counts as `outside`. scratch and work are working space.
void boxBlur(uint8_t* data, int w, int h, int strideBytes, int channels, int rx, int ry, int passes,
             uint8_t outside, std::vector<uint32_t>& scratch, std::vector<uint32_t>& work,
             const Interrupt* stop = nullptr);

}  // namespace swf
