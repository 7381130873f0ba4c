// Decoding of the bitmap characters into premultiplied pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "format/Records.h"

namespace swf {

// DefineBits (with the movie's JPEGTables), DefineBitsJPEG2/3/4 image data. tables may be null.
// maxPixels: the most pixels the caller will take; larger images are refused before decoding.
bool decodeJpeg(const uint8_t* tables, size_t tablesSize, const uint8_t* data, size_t size,
                Bitmap& out, std::string& error, size_t maxPixels = kMaxBitmapPixels);

// PNG data, which the JPEG bitmap tags may carry instead of JPEG.
bool decodePng(const uint8_t* data, size_t size, Bitmap& out, std::string& error,
               size_t maxPixels = kMaxBitmapPixels);

// Applies DefineBitsJPEG3/4's zlib-compressed alpha plane to a decoded image, whose colour is
// taken as already multiplied by that alpha.
bool applyAlphaPlane(const uint8_t* data, size_t size, Bitmap& bitmap);

// DefineBitsLossless (version 1) and DefineBitsLossless2 (version 2), body after the id.
bool decodeLossless(const uint8_t* body, size_t size, int version, Bitmap& out, std::string& error,
                    size_t maxPixels = kMaxBitmapPixels);

// zlib inflate of exactly `wanted` bytes at most; false when the stream gives fewer.
bool inflateExact(const uint8_t* data, size_t size, size_t wanted, std::vector<uint8_t>& out);

}  // namespace swf
