// Bitmap characters: JPEG in its four tag forms, lossless in every format, as fills.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "TestUtil.h"

using namespace swftest;

namespace {

// A baseline JPEG of one flat colour.
Bytes encodeJpeg(int w, int h, RGBA c) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[3 * x] = c.r;
        row[3 * x + 1] = c.g;
        row[3 * x + 2] = c.b;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes b(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&cinfo);
    return b;
}

Bytes zlib(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes z(size);
    compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(size);
    return z;
}

// A movie whose stage is covered by bitmap 5 at one stage pixel per bitmap pixel.
Image showBitmap(const std::vector<Bytes>& bitmapTags, int w = 16, int h = 16, RGBA stage = kWhiteC) {
    ShapeBuilder s;
    s.rect(0, 0, twips(w), twips(h), s.bitmapFill(0x43, 5, Matrix{20, 0, 0, 20, 0, 0}));
    std::vector<Bytes> tags{background(stage)};
    tags.insert(tags.end(), bitmapTags.begin(), bitmapTags.end());
    tags.push_back(s.define(1, 3));
    tags.push_back(placeObject2(Place{1, 1}));
    tags.push_back(showFrame());
    MovieSpec header;
    header.width = w;
    header.height = h;
    auto p = load(movie(header, tags));
    EXPECT_TRUE(p);
    if (!p) return Image{};
    return render(*p, w, h);
}

void expectColour(uint32_t v, int r, int g, int b, int tol, const char* what) {
    EXPECT_NEAR(int((v >> 16) & 0xff), r, tol) << what;
    EXPECT_NEAR(int((v >> 8) & 0xff), g, tol) << what;
    EXPECT_NEAR(int(v & 0xff), b, tol) << what;
}

// DefineBitsJPEG3: the JPEG, then its alpha plane (one byte a pixel, zlib-compressed).
Bytes jpeg3Tag(uint16_t id, const Bytes& jpeg, const Bytes& alpha) {
    BitWriter w;
    w.u16(id);
    w.u32(static_cast<uint32_t>(jpeg.size()));
    w.bytes(jpeg);
    w.bytes(zlib(alpha));
    return tag(35, w.data());
}

TEST(Bitmap, JpegInEveryTagForm) {
    const RGBA colour{40, 120, 200, 255};
    const Bytes jpeg = encodeJpeg(16, 16, colour);

    // DefineBitsJPEG2, with the stray end/start marker pair some tools put in front.
    BitWriter j2;
    j2.u16(5);
    j2.bytes({0xff, 0xd9, 0xff, 0xd8});
    j2.bytes(jpeg);
    Image a = showBitmap({tag(21, j2.data())});
    ASSERT_FALSE(a.pixels.empty());
    expectColour(a.at(8, 8), 40, 120, 200, 6, "JPEG2");

    // DefineBitsJPEG2 holding three whole JPEGs one after the other (as some tools leave them):
    // the first is the bitmap.
    BitWriter several;
    several.u16(5);
    several.bytes(jpeg);
    several.bytes(encodeJpeg(32, 8, RGBA{250, 10, 10, 255}));
    several.bytes(encodeJpeg(8, 8, RGBA{10, 250, 10, 255}));
    Image many = showBitmap({tag(21, several.data())});
    ASSERT_FALSE(many.pixels.empty());
    expectColour(many.at(8, 8), 40, 120, 200, 6, "the first of several");

    // DefineBits with JPEGTables: the tables stream and the image stream are joined.
    BitWriter tables;
    tables.bytes({0xff, 0xd8, 0xff, 0xd9});
    BitWriter j1;
    j1.u16(5);
    j1.bytes(jpeg);
    Image b = showBitmap({tag(8, tables.data()), tag(6, j1.data())});
    expectColour(b.at(8, 8), 40, 120, 200, 6, "DefineBits");

    // DefineBitsJPEG3: a zlib alpha plane of 50 %, the JPEG's colour stored multiplied by it
    // (20, 60, 100 for 40, 120, 200). Over white: 20 + 255 * 127 / 255 = 147, 187, 227.
    Image c = showBitmap({jpeg3Tag(5, encodeJpeg(16, 16, RGBA{20, 60, 100, 255}), Bytes(16 * 16, 128))});
    expectColour(c.at(8, 8), 147, 187, 227, 6, "JPEG3 alpha");

    // DefineBitsJPEG4: as 3, with a deblocking value before the image.
    BitWriter j4;
    j4.u16(5);
    j4.u32(static_cast<uint32_t>(jpeg.size()));
    j4.u16(0);
    j4.bytes(jpeg);
    j4.bytes(zlib(Bytes(16 * 16, 255)));
    Image d = showBitmap({tag(90, j4.data())});
    expectColour(d.at(8, 8), 40, 120, 200, 6, "JPEG4");
}

// The colour of a JPEG with an alpha plane is stored already multiplied by that alpha: the pixel
// is drawn as it stands, premultiplied, over the stage (result = colour + stage * (255 - alpha) / 255).
// A colour above its alpha is held at the alpha. JPEG loss gives a few levels of tolerance.
TEST(Bitmap, JpegAlphaPlaneHoldsTheColourPremultiplied) {
    struct Case {
        const char* name;
        RGBA jpeg;
        uint8_t alpha;
        RGBA stage;
        int r, g, b;  // expected on the stage
    } cases[] = {
        // 186 as it stands over black; multiplying by the alpha again would give 186 * 188 / 255 = 137.
        {"colour as stored over black", RGBA{186, 0, 0, 255}, 188, kBlackC, 186, 0, 0},
        // 100 + 255 * 155 / 255 = 255 in red, 0 + 155 in green and blue. Taken as a straight
        // colour (200 * 100 / 255 = 78) red would be 78 + 155 = 233.
        {"colour above its alpha is held at the alpha", RGBA{200, 0, 0, 255}, 100, kWhiteC, 255, 155, 155},
        {"zero alpha leaves the stage", RGBA{0, 0, 0, 255}, 0, kWhiteC, 255, 255, 255},
        {"full alpha is the colour", RGBA{40, 120, 200, 255}, 255, kWhiteC, 40, 120, 200},
    };
    for (const Case& c : cases) {
        Image img = showBitmap({jpeg3Tag(5, encodeJpeg(16, 16, c.jpeg), Bytes(16 * 16, c.alpha))}, 16, 16, c.stage);
        ASSERT_FALSE(img.pixels.empty()) << c.name;
        expectColour(img.at(8, 8), c.r, c.g, c.b, 3, c.name);
    }
}

Bytes encodePng(int w, int h, const std::vector<uint8_t>& pixels, uint32_t format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

TEST(Bitmap, PngInsideAJpegTag) {
    // A 16x16 image of smooth ramps (so the encoder uses its row filters), every pixel checked.
    const int n = 16;
    struct Case {
        const char* name;
        uint32_t format;
        int channels;
    } cases[] = {{"RGBA", PNG_FORMAT_RGBA, 4}, {"RGB", PNG_FORMAT_RGB, 3}, {"grey", PNG_FORMAT_GRAY, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (int k = 0; k < c.channels; ++k) px.push_back(static_cast<uint8_t>(k == 3 ? 255 : x * 16 + y * (k + 1)));
        BitWriter w;
        w.u16(5);
        w.bytes(encodePng(n, n, px, c.format));
        Image img = showBitmap({tag(21, w.data())}, n, n);
        ASSERT_EQ(img.pixels.size(), size_t(n * n)) << c.name;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const uint8_t* e = &px[(y * n + x) * c.channels];
                uint32_t want = c.channels == 1 ? 0xff000000u | (e[0] << 16) | (e[0] << 8) | e[0]
                                                : 0xff000000u | (e[0] << 16) | (e[1] << 8) | e[2];
                ASSERT_EQ(img.at(x, y), want) << c.name << " " << x << "," << y;
            }
    }
}

// A PNG written here with a chosen row filter per row, so that every filter is decoded.
Bytes pngWithFilters(int w, int h, const std::vector<uint8_t>& rgb, const std::vector<int>& filters) {
    auto chunk = [](Bytes& out, const char* type, const Bytes& body) {
        uint32_t len = static_cast<uint32_t>(body.size());
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(len >> (8 * i)));
        Bytes tb(type, type + 4);
        tb.insert(tb.end(), body.begin(), body.end());
        out.insert(out.end(), tb.begin(), tb.end());
        uint32_t crc = static_cast<uint32_t>(crc32(0, tb.data(), static_cast<uInt>(tb.size())));
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    };
    const size_t stride = size_t(w) * 3;
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        int f = filters[y % filters.size()];
        raw.push_back(static_cast<uint8_t>(f));
        for (size_t i = 0; i < stride; ++i) {
            int x = rgb[y * stride + i];
            int a = i >= 3 ? rgb[y * stride + i - 3] : 0;
            int b = y > 0 ? rgb[(y - 1) * stride + i] : 0;
            int c = (i >= 3 && y > 0) ? rgb[(y - 1) * stride + i - 3] : 0;
            int pred = 0;
            if (f == 1) pred = a;
            if (f == 2) pred = b;
            if (f == 3) pred = (a + b) / 2;
            if (f == 4) {
                int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                pred = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
            }
            raw.push_back(static_cast<uint8_t>(x - pred));
        }
    }
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    for (uint32_t v : {uint32_t(w), uint32_t(h)})
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", zlib(raw));
    chunk(out, "IEND", {});
    return out;
}

TEST(Bitmap, PngRowFiltersAllDecode) {
    const int w = 5, h = 10;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb.push_back(static_cast<uint8_t>(x * 50 + y * 7));
            rgb.push_back(static_cast<uint8_t>(250 - x * 30 - y * 11));
            rgb.push_back(static_cast<uint8_t>((x * y * 37) & 255));
        }
    BitWriter j;
    j.u16(5);
    j.bytes(pngWithFilters(w, h, rgb, {0, 1, 2, 3, 4}));
    Image img = showBitmap({tag(21, j.data())}, w, h);
    ASSERT_EQ(img.pixels.size(), size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* e = &rgb[(y * w + x) * 3];
            ASSERT_EQ(img.at(x, y), 0xff000000u | (e[0] << 16) | (e[1] << 8) | e[2]) << x << "," << y;
        }
}

TEST(Bitmap, BrokenJpegIsSkippedNotFatal) {
    BitWriter j;
    j.u16(5);
    j.bytes({0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43, 0x00, 1, 2, 3});
    Image img = showBitmap({tag(21, j.data())});
    EXPECT_EQ(img.count(kWhite), 16 * 16);
}

TEST(Bitmap, LosslessFormats) {
    // Colour-mapped 8-bit, 3 pixels wide so rows are padded to 4 bytes.
    {
        Bytes raw = {255, 0, 0, 0, 0, 255};  // palette: red, blue (RGB)
        Bytes rows = {0, 1, 0, 9, 1, 1, 0, 9};  // two rows of three, padding 9
        raw.insert(raw.end(), rows.begin(), rows.end());
        BitWriter w;
        w.u16(5);
        w.u8(3);
        w.u16(3);
        w.u16(2);
        w.u8(1);  // colours - 1
        w.bytes(zlib(raw));
        Image img = showBitmap({tag(20, w.data())}, 3, 2);
        EXPECT_EQ(img.at(0, 0), kRed);
        EXPECT_EQ(img.at(1, 0), kBlue);
        EXPECT_EQ(img.at(2, 0), kRed);
        EXPECT_EQ(img.at(0, 1), kBlue);
        EXPECT_EQ(img.at(2, 1), kRed);
    }
    // 15-bit: 0 RRRRR GGGGG BBBBB, big-endian, rows padded to 4 bytes.
    {
        Bytes raw = {0x7c, 0x00, 0x03, 0xe0, 0x00, 0x1f, 0, 0};  // red, green, blue, pad
        BitWriter w;
        w.u16(5);
        w.u8(4);
        w.u16(3);
        w.u16(1);
        w.bytes(zlib(raw));
        Image img = showBitmap({tag(20, w.data())}, 3, 1);
        EXPECT_EQ(img.at(0, 0), kRed);
        EXPECT_EQ(img.at(1, 0), kGreen);
        EXPECT_EQ(img.at(2, 0), kBlue);
    }
    // Colour-mapped with alpha (DefineBitsLossless2): a transparent entry shows the background.
    {
        Bytes raw = {0, 0, 0, 0, 0, 255, 0, 255};  // transparent, green
        Bytes rows = {0, 1, 9, 9};
        raw.insert(raw.end(), rows.begin(), rows.end());
        BitWriter w;
        w.u16(5);
        w.u8(3);
        w.u16(2);
        w.u16(1);
        w.u8(1);
        w.bytes(zlib(raw));
        Image img = showBitmap({tag(36, w.data())}, 2, 1);
        EXPECT_EQ(img.at(0, 0), kWhite);
        EXPECT_EQ(img.at(1, 0), kGreen);
    }
}

TEST(Bitmap, RepeatingFillTilesAndClippedFillExtendsTheEdge) {
    std::vector<uint32_t> px = {0xffff0000u, 0xff0000ffu};  // 2x1: red, blue
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t at25;  // pixel 25 of a fill 10 px per texel
    } cases[] = {{"repeating tiles", 0x42, kRed}, {"clipped repeats the edge texel", 0x43, kBlue}};
    for (const Case& c : cases) {
        ShapeBuilder s;
        s.rect(0, 0, twips(40), twips(10), s.bitmapFill(c.type, 5, Matrix{200, 0, 0, 200, 0, 0}));
        auto p = load(movie(MovieSpec{}, {losslessBitmap(5, 2, 1, px, false), s.define(1, 3), placeObject2(Place{1, 1}),
                                          showFrame()}));
        Image img = render(*p, 100, 100);
        EXPECT_EQ(img.at(5, 5), kRed) << c.name;
        EXPECT_EQ(img.at(15, 5), kBlue) << c.name;
        EXPECT_EQ(img.at(25, 5), c.at25) << c.name;
    }
}

TEST(Bitmap, RepeatingFillWrapsBothWaysAndAtAnyStep) {
    // A 2x1 bitmap, red then blue, 10 px per texel, shifted left by 15 px: the stage starts in
    // the second texel of a tile. Drawn at 0.5 px per texel, every pixel steps a whole tile, so
    // all pixels show the texel the first one does.
    std::vector<uint32_t> px = {0xffff0000u, 0xff0000ffu};
    struct Case {
        const char* name;
        Matrix m;
        uint32_t at[4];  // pixels 0, 5, 10, 25
    } cases[] = {{"negative offset", Matrix{200, 0, 0, 200, float(twips(-15)), 0}, {kBlue, kRed, kRed, kRed}},
                 {"steps of whole tiles", Matrix{10, 0, 0, 10, 5, 0}, {kRed, kRed, kRed, kRed}},
                 {"whole tiles from the second texel", Matrix{10, 0, 0, 10, -5, 0}, {kBlue, kBlue, kBlue, kBlue}}};
    for (const Case& c : cases) {
        ShapeBuilder s;
        s.rect(0, 0, twips(40), twips(10), s.bitmapFill(0x42, 5, c.m));
        auto p = load(movie(MovieSpec{}, {losslessBitmap(5, 2, 1, px, false), s.define(1, 3), placeObject2(Place{1, 1}),
                                          showFrame()}));
        Image img = render(*p, 100, 100);
        const int xs[4] = {0, 5, 10, 25};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(img.at(xs[i], 5), c.at[i]) << c.name << " x=" << xs[i];
    }
}

TEST(Bitmap, SmoothingBlendsNeighboursOnlyWhenAllowed) {
    std::vector<uint32_t> px = {0xff000000u, 0xffffffffu};
    struct Case {
        const char* name;
        uint8_t type;
        swf::Quality quality;
        bool blended;
    } cases[] = {{"smoothed at high quality", 0x41, swf::Quality::High, true},
                 {"not smoothed by its type", 0x43, swf::Quality::High, false},
                 {"not smoothed at low quality", 0x41, swf::Quality::Low, false}};
    for (const Case& c : cases) {
        ShapeBuilder s;
        s.rect(0, 0, twips(40), twips(20), s.bitmapFill(c.type, 5, Matrix{400, 0, 0, 400, 0, 0}));
        auto p = load(movie(MovieSpec{}, {losslessBitmap(5, 2, 1, px, false), s.define(1, 3), placeObject2(Place{1, 1}),
                                          showFrame()}));
        Image img = render(*p, 100, 100, c.quality);
        int v = img.at(19, 5) & 0xff;  // just left of the texel boundary
        if (c.blended) EXPECT_GT(v, 20) << c.name;
        else EXPECT_EQ(v, 0) << c.name;
    }
}

}  // namespace
