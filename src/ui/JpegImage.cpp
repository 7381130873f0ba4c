/*
 * Decodes a JPEG held in memory with libjpeg into a BgraImage. Library errors do not return:
 * onError jumps back to the setjmp point in DecodeJpeg, which tears the decoder down and reports
 * false. The header is checked for size and component count before any pixels are allocated. Each
 * scanline is then read into one reused row buffer and spread into the 4-byte output pixels.
 */
#include "ui/JpegImage.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace fs {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void onError(j_common_ptr info) {
  // `base` is the first member, so the library's error-manager pointer also points at the whole
  // ErrorManager.
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr, int) {}  // warnings are not shown anywhere

}  // namespace

bool DecodeJpeg(std::string_view bytes, BgraImage& image, size_t maxPixels) {
  // Cleared first so that every false return leaves `image` empty.
  image = BgraImage{};
  if (bytes.empty()) return false;

  jpeg_decompress_struct info{};
  ErrorManager err{};
  std::vector<uint8_t> row;  // declared before the jump point, so the jump skips no object
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = onError;
  err.base.emit_message = onMessage;
  // Reached a second time, with a nonzero result, when onError jumps here from inside any later
  // library call.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    image = BgraImage{};
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      (info.num_components != 1 && info.num_components != 3) || info.image_width == 0 ||
      info.image_height == 0 ||
      static_cast<size_t>(info.image_width) * info.image_height > maxPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  const int components = info.output_components;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  row.resize(static_cast<size_t>(width) * components);
  while (info.output_scanline < info.output_height) {
    const size_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    uint8_t* out = &image.pixels[y * width * 4];
    for (int x = 0; x < width; ++x) {
      const uint8_t* in = &row[static_cast<size_t>(x) * components];
      // Source RGB becomes B, G, R, and grey is copied into all three. The fourth byte stays 0
      // from assign. For example, R=200 G=100 B=50 is stored as 50, 100, 200, 0.
      out[x * 4 + 0] = components == 1 ? in[0] : in[2];
      out[x * 4 + 1] = components == 1 ? in[0] : in[1];
      out[x * 4 + 2] = in[0];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace fs
