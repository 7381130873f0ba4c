#include "format/Bitmaps.h"
#include "Limits.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace swf {

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    JpegError* e = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(e->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}
void jpegNoOutput(j_common_ptr) {}

// The loops over every pixel, apart from the decisions around them: they are the decoders' whole
// cost on a large image, and the fuzzing build leaves them out of its coverage
// (tests/fuzz/coverage-ignore.txt), where they would only slow every input down.

// One row of RGB samples as opaque pixels.
void rgbRowPixels(const uint8_t* row, size_t w, uint32_t* dst) {
    for (size_t x = 0; x < w; ++x)
        dst[x] = 0xff000000u | (uint32_t(row[3 * x]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x + 2];
}

// Rows of palette indices (rows `stride` bytes apart) through a palette.
void palettePixels(const uint8_t* idx, size_t stride, size_t w, size_t h, const uint32_t* palette, uint32_t* dst) {
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) dst[y * w + x] = palette[idx[y * stride + x]];
}

// Rows of 15-bit RGB (big-endian, rows `stride` bytes apart) as opaque pixels.
void rgb15Pixels(const uint8_t* raw, size_t stride, size_t w, size_t h, uint32_t* dst) {
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            unsigned v = (raw[y * stride + 2 * x] << 8) | raw[y * stride + 2 * x + 1];
            uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            r = (r << 3) | (r >> 2);
            g = (g << 3) | (g >> 2);
            b = (b << 3) | (b >> 2);
            dst[y * w + x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
}

// ARGB quads (the alpha ignored unless `alpha`; colour stored premultiplied, held at the alpha).
void argbPixels(const uint8_t* raw, size_t n, bool alpha, uint32_t* dst) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = raw + 4 * i;
        uint32_t a = alpha ? p[0] : 255;
        uint32_t r = p[1] > a ? a : p[1], g = p[2] > a ? a : p[2], b = p[3] > a ? a : p[3];
        dst[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

// Pixels given an alpha plane: each channel held at its alpha.
void alphaPlanePixels(const uint8_t* alpha, size_t n, uint32_t* pixels) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = pixels[i];
        uint32_t a = alpha[i];
        uint32_t r = std::min((p >> 16) & 0xff, a), g = std::min((p >> 8) & 0xff, a), b = std::min(p & 0xff, a);
        pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

// Decodes one JPEG stream into out (sized by the caller's cap). Kept free of objects with
// destructors between setjmp and the decoder's calls.
bool decodeJpegStream(const uint8_t* data, size_t size, Bitmap& out, size_t maxPixels) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegQuiet;
    err.mgr.output_message = jpegNoOutput;
    unsigned char* row = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(row);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Refused before decoding: images larger than the caller takes, and images that claim far
    // more pixels than their data could hold (libjpeg would make up the rest).
    const size_t declared = size_t(cinfo.image_width) * cinfo.image_height;
    if (declared > std::min(maxPixels, kMaxBitmapPixels) || declared > size * 1024 + 65536) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    size_t w = cinfo.output_width, h = cinfo.output_height;
    if (w == 0 || h == 0 || w * h > kMaxBitmapPixels || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.assign(w * h, 0xff000000u);
    row = static_cast<unsigned char*>(std::malloc(w * 3));
    if (!row) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        size_t y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&cinfo, rows, 1);
        rgbRowPixels(row, w, out.pixels.data() + y * w);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(row);
    return true;
}

// Movies carry JPEG data with stray end/start marker pairs (FF D9 FF D8) in between
// (and at the start); drop them so the stream is one well-formed image.
void appendJpeg(std::vector<uint8_t>& out, const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        if (i + 4 <= n && p[i] == 0xff && p[i + 1] == 0xd9 && p[i + 2] == 0xff && p[i + 3] == 0xd8) {
            i += 4;
            continue;
        }
        out.push_back(p[i++]);
    }
}

// Where the first image of JPEG data ends: just after the end marker of the first stream that
// holds a scan, read marker by marker (segments by their lengths, so that an embedded thumbnail
// in an EXIF segment is passed over). Streams before it without a scan (tables, a stray end and
// start pair) are kept with it; what follows it (more images some tools leave there) is not.
// The whole data when the markers cannot be followed.
size_t firstImageEnd(const uint8_t* p, size_t n) {
    size_t i = 0;
    bool sawScan = false, inScan = false;
    while (i + 1 < n) {
        if (p[i] != 0xff) {
            if (!inScan) return n;
            ++i;
            continue;
        }
        const uint8_t m = p[i + 1];
        if (inScan) {
            if (m == 0x00 || (m >= 0xd0 && m <= 0xd7)) {  // stuffed byte, restart marker
                i += 2;
                continue;
            }
            if (m != 0xff) inScan = false;
        }
        if (m == 0xff) {  // fill
            ++i;
            continue;
        }
        if (m == 0xd9) {
            i += 2;
            if (sawScan) return i;
            continue;
        }
        if (m == 0xd8 || m == 0x01 || (m >= 0xd0 && m <= 0xd7)) {
            i += 2;
            continue;
        }
        if (i + 4 > n) return n;
        const size_t length = (size_t(p[i + 2]) << 8) | p[i + 3];
        if (length < 2) return n;
        if (m == 0xda) sawScan = inScan = true;
        i += 2 + length;
    }
    return n;
}

}  // namespace

bool inflateExact(const uint8_t* data, size_t size, size_t wanted, std::vector<uint8_t>& out) {
    out.assign(wanted, 0);
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(wanted);
    inflate(&zs, Z_FINISH);
    bool full = zs.avail_out == 0;
    inflateEnd(&zs);
    return full;
}

namespace {

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

uint8_t paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row's filter undone: cur from the filtered bytes src and the row above, prev.
void unfilterPngRow(const uint8_t* src, unsigned filter, size_t rowBytes, size_t bpp, const uint8_t* prev, uint8_t* cur) {
    for (size_t i = 0; i < rowBytes; ++i) {
        int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        uint8_t x = src[i];
        switch (filter) {
        case 1: x = static_cast<uint8_t>(x + a); break;
        case 2: x = static_cast<uint8_t>(x + b); break;
        case 3: x = static_cast<uint8_t>(x + (a + b) / 2); break;
        case 4: x = static_cast<uint8_t>(x + paeth(a, b, c)); break;
        default: break;
        }
        cur[i] = x;
    }
}

// How a PNG's samples make pixels.
struct PngLayout {
    unsigned depth = 8, type = 0;
    size_t channels = 1;
    int transparentGray = -1;
    const uint32_t* palette = nullptr;
    const uint8_t* paletteAlpha = nullptr;
};

// One unfiltered row as premultiplied pixels.
void pngRowPixels(const uint8_t* cur, size_t w, const PngLayout& png, uint32_t* dst) {
    const unsigned depth = png.depth;
    const size_t channels = png.channels;
    for (size_t x = 0; x < w; ++x) {
        auto sample = [&](size_t channel) -> unsigned {
            if (depth == 16) return cur[(x * channels + channel) * 2];
            if (depth == 8) return cur[x * channels + channel];
            size_t bit = (x * channels + channel) * depth;
            unsigned v = (cur[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            return png.type == 3 ? v : v * 255 / ((1u << depth) - 1);
        };
        uint32_t r, g, b, a = 255;
        switch (png.type) {
        case 0:
            r = g = b = sample(0);
            if (int(r) == png.transparentGray) a = 0;
            break;
        case 2: r = sample(0); g = sample(1); b = sample(2); break;
        case 3: {
            unsigned i = sample(0) & 255;
            uint32_t p = png.palette[i];
            r = (p >> 16) & 255;
            g = (p >> 8) & 255;
            b = p & 255;
            a = png.paletteAlpha[i];
            break;
        }
        case 4: r = g = b = sample(0); a = sample(1); break;
        default: r = sample(0); g = sample(1); b = sample(2); a = sample(3); break;
        }
        dst[x] = (a << 24) | ((r * a + 127) / 255 << 16) | ((g * a + 127) / 255 << 8) | ((b * a + 127) / 255);
    }
}

}  // namespace

// PNG as SWF 8 allows inside the JPEG bitmap tags: non-interlaced, every colour type, bit depths
// 1 to 8 (16 is taken by its high byte).
bool decodePng(const uint8_t* data, size_t size, Bitmap& out, std::string& error, size_t maxPixels) {
    size_t pos = 8;
    uint32_t w = 0, h = 0;
    unsigned depth = 0, type = 0, interlace = 0;
    std::vector<uint8_t> idat;
    uint32_t palette[256];
    for (uint32_t& p : palette) p = 0xff000000u;
    uint8_t paletteAlpha[256];
    std::memset(paletteAlpha, 255, sizeof paletteAlpha);
    int transparentGray = -1;
    bool sawHeader = false;
    while (pos + 8 <= size) {
        uint32_t len = be32(data + pos);
        const uint8_t* tag = data + pos + 4;
        const uint8_t* body = data + pos + 8;
        if (len > size - pos - 8) break;
        if (std::memcmp(tag, "IHDR", 4) == 0 && len >= 13) {
            w = be32(body);
            h = be32(body + 4);
            depth = body[8];
            type = body[9];
            interlace = body[12];
            sawHeader = true;
        } else if (std::memcmp(tag, "PLTE", 4) == 0) {
            for (uint32_t i = 0; i < len / 3 && i < 256; ++i)
                palette[i] = 0xff000000u | (uint32_t(body[3 * i]) << 16) | (uint32_t(body[3 * i + 1]) << 8) | body[3 * i + 2];
        } else if (std::memcmp(tag, "tRNS", 4) == 0) {
            if (type == 3)
                for (uint32_t i = 0; i < len && i < 256; ++i) paletteAlpha[i] = body[i];
            else if (type == 0 && len >= 2)
                transparentGray = body[1];
        } else if (std::memcmp(tag, "IDAT", 4) == 0) {
            if (idat.size() + len > (64u << 20)) break;
            idat.insert(idat.end(), body, body + len);
        } else if (std::memcmp(tag, "IEND", 4) == 0) {
            break;
        }
        pos += size_t(len) + 12;
    }
    static const unsigned channelsOf[7] = {1, 0, 3, 1, 2, 0, 4};
    if (!sawHeader || type > 6 || channelsOf[type] == 0 || (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)) {
        error = "PNG image header is missing or unsupported";
        return false;
    }
    if (interlace != 0) {
        error = "interlaced PNG images are not supported yet";
        return false;
    }
    if (w == 0 || h == 0 || size_t(w) * h > std::min(maxPixels, kMaxBitmapPixels)) {
        error = "PNG image size is out of range";
        return false;
    }
    const size_t channels = channelsOf[type];
    const size_t bitsPerPixel = channels * depth;
    const size_t rowBytes = (size_t(w) * bitsPerPixel + 7) / 8;
    const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
    if ((rowBytes + 1) * h > idat.size() * kMaxInflateRatio + 1024) {
        error = "PNG image data is too short for its size";
        return false;
    }
    std::vector<uint8_t> raw;
    inflateExact(idat.data(), idat.size(), (rowBytes + 1) * h, raw);
    std::vector<uint8_t> prev(rowBytes, 0), cur(rowBytes);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.assign(size_t(w) * h, 0);
    PngLayout png;
    png.depth = depth;
    png.type = type;
    png.channels = channels;
    png.transparentGray = transparentGray;
    png.palette = palette;
    png.paletteAlpha = paletteAlpha;
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* src = raw.data() + y * (rowBytes + 1);
        unfilterPngRow(src + 1, src[0], rowBytes, bpp, prev.data(), cur.data());
        pngRowPixels(cur.data(), w, png, out.pixels.data() + y * w);
        prev.swap(cur);
    }
    return true;
}

bool decodeJpeg(const uint8_t* tables, size_t tablesSize, const uint8_t* data, size_t size,
                Bitmap& out, std::string& error, size_t maxPixels) {
    if (size >= 8 && data[0] == 0x89 && data[1] == 'P') return decodePng(data, size, out, error, maxPixels);
    if (size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F') {
        error = "GIF image data in a JPEG bitmap is not supported yet";
        return false;
    }
    std::vector<uint8_t> stream;
    stream.reserve(tablesSize + size);
    if (tables && tablesSize > 4) {
        // Tables end with EOI and the image starts with SOI: join them into one stream.
        std::vector<uint8_t> t;
        appendJpeg(t, tables, tablesSize);
        if (t.size() >= 2 && t[t.size() - 2] == 0xff && t[t.size() - 1] == 0xd9) t.resize(t.size() - 2);
        std::vector<uint8_t> d;
        appendJpeg(d, data, firstImageEnd(data, size));
        size_t skip = (d.size() >= 2 && d[0] == 0xff && d[1] == 0xd8) ? 2 : 0;
        stream = t;
        stream.insert(stream.end(), d.begin() + skip, d.end());
    } else {
        appendJpeg(stream, data, firstImageEnd(data, size));
    }
    if (!decodeJpegStream(stream.data(), stream.size(), out, maxPixels)) {
        error = "JPEG data could not be decoded";
        return false;
    }
    return true;
}

bool applyAlphaPlane(const uint8_t* data, size_t size, Bitmap& bitmap) {
    if (size == 0) return true;
    std::vector<uint8_t> alpha;
    size_t n = bitmap.pixels.size();
    inflateExact(data, size, n, alpha);
    // The JPEG's colour is stored already multiplied by the plane's alpha, so the two together are
    // the premultiplied pixel as it stands. A channel above its alpha (where the JPEG's loss put it)
    // is held at the alpha, so that every pixel is a valid premultiplied value.
    alphaPlanePixels(alpha.data(), n, bitmap.pixels.data());
    return true;
}

bool decodeLossless(const uint8_t* body, size_t size, int version, Bitmap& out, std::string& error,
                    size_t maxPixels) {
    if (size < 5) {
        error = "lossless bitmap header is truncated";
        return false;
    }
    unsigned format = body[0];
    size_t w = body[1] | (body[2] << 8), h = body[3] | (body[4] << 8);
    if (w == 0 || h == 0 || w * h > std::min(maxPixels, kMaxBitmapPixels)) {
        error = "lossless bitmap size is out of range";
        return false;
    }
    // zlib packs at most about a thousand to one: data much shorter than the image can't be it.
    const size_t bytesPerPixel = format == 3 ? 1 : format == 4 ? 2 : 4;
    if (w * h * bytesPerPixel > size * kMaxInflateRatio + 1024) {
        error = "lossless bitmap data is too short for its size";
        return false;
    }
    const bool alpha = version == 2;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.assign(w * h, 0);
    std::vector<uint8_t> raw;
    if (format == 3) {
        if (size < 6) return false;
        size_t colors = size_t(body[5]) + 1;
        size_t entry = alpha ? 4 : 3;
        size_t stride = (w + 3) & ~size_t(3);
        inflateExact(body + 6, size - 6, colors * entry + stride * h, raw);
        uint32_t palette[256];
        for (size_t i = 0; i < 256; ++i) palette[i] = 0;
        for (size_t i = 0; i < colors; ++i) {
            const uint8_t* c = raw.data() + i * entry;
            uint32_t a = alpha ? c[3] : 255;
            uint32_t r = c[0], g = c[1], b = c[2];
            if (alpha) {  // stored premultiplied
                r = r > a ? a : r;
                g = g > a ? a : g;
                b = b > a ? a : b;
            }
            palette[i] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        palettePixels(raw.data() + colors * entry, stride, w, h, palette, out.pixels.data());
    } else if (format == 4) {
        size_t stride = (w * 2 + 3) & ~size_t(3);
        inflateExact(body + 5, size - 5, stride * h, raw);
        rgb15Pixels(raw.data(), stride, w, h, out.pixels.data());
    } else if (format == 5) {
        inflateExact(body + 5, size - 5, w * h * 4, raw);
        argbPixels(raw.data(), w * h, alpha, out.pixels.data());
    } else {
        error = "lossless bitmap format " + std::to_string(format) + " is unknown";
        return false;
    }
    return true;
}

}  // namespace swf
