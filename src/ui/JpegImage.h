#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fs {

// A decoded picture: rows top to bottom, 4 bytes a pixel in the order blue, green, red, 0 (the
// layout of a 32-bit top-down device-independent bitmap).
struct BgraImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

constexpr size_t kJpegMaxPixels = 16u * 1024 * 1024;

// Decodes a baseline or progressive JPEG with one (grey) or three colour components. False, with
// `image` empty, for anything that is not such a picture, is cut short, or has more than
// `maxPixels` pixels.
bool DecodeJpeg(std::string_view bytes, BgraImage& image, size_t maxPixels = kJpegMaxPixels);

}  // namespace fs
