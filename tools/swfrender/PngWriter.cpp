/*
 * Turns a premultiplied 0xAARRGGBB buffer into an 8-bit RGBA PNG through libpng. Each row is
 * un-premultiplied into one reused buffer and written in turn. Any libpng error jumps back to the
 * setjmp check, which frees libpng's structures, closes the file and reports failure.
 */
#include "PngWriter.h"

#include <cstdio>
#include <vector>

#include <png.h>

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng longjmps back here on any later error, so this one branch cleans up both a failed
    // setup and a failed write.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "PNG could not be written to " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Division restores straight colour with rounding, e.g. a=128, r=64 gives
            // (16320+64)/128 = 128; alpha 0 would divide by zero and 255 needs no change.
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            png_byte* o = &row[size_t(x) * 4];
            // A channel larger than its alpha would come out above 255, so it is clamped.
            o[0] = static_cast<png_byte>(r > 255 ? 255 : r);
            o[1] = static_cast<png_byte>(g > 255 ? 255 : g);
            o[2] = static_cast<png_byte>(b > 255 ? 255 : b);
            o[3] = static_cast<png_byte>(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes reach the file at fclose, so its result decides success.
    bool ok = std::fclose(f) == 0;
    if (!ok) error = "cannot write " + path;
    return ok;
}
