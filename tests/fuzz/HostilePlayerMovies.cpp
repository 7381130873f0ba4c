// Writes the movies that once hung the player or took more memory than its caps allow (kept in
// tests/fuzz/regressions): a convolution of 255 x 255 from a tag, two million scripted strokes
// drawn every frame, nested sprites adding a child every frame, a movie loading itself into eight
// levels, and a movie asking for files under reserved device names.
//
//     swf_hostile_player_movies --out DIR
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "ActionAssembler.h"
#include "SwfWriter.h"

using namespace swftest;

namespace {

constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kWhite{255, 255, 255, 255};

int tw(int px) { return px * 20; }

Bytes square(uint16_t id, RGBA c, int x0, int y0, int x1, int y1) {
    ShapeBuilder s;
    s.rect(tw(x0), tw(y0), tw(x1), tw(y1), s.solidFill(c));
    return s.define(id, 3);
}

void floatBits(BitWriter& w, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    w.u32(bits);
}

// A stage-sized square placed by PlaceObject3 with one convolution of 255 x 255 cells: the
// scripts' ConvolutionFilter takes 15 x 15 at most, a tag up to 255 x 255.
Bytes convolutionFromATag() {
    BitWriter f;
    f.u8(1);  // one filter
    f.u8(5);  // convolution
    f.u8(255);
    f.u8(255);
    floatBits(f, 65025.0f);  // divisor
    floatBits(f, 0.0f);      // bias
    for (int i = 0; i < 255 * 255; ++i) floatBits(f, 1.0f);
    f.rgba(RGBA{0, 0, 0, 0});
    f.u8(0x02);  // clamp
    BitWriter p;
    p.u8(0x02);  // character
    p.u8(0x01);  // filter list
    p.u16(1);
    p.u16(1);
    p.bytes(f.data());
    MovieSpec header;
    header.width = 640;
    header.height = 480;
    header.frameCount = 2;
    header.signature = 'C';
    return movie(header, {background(kWhite), square(1, kRed, 0, 0, 640, 480), tag(70, p.data()), showFrame(),
                        showFrame()});
}

// Eight frames each make a clip and draw 262144 lines across the stage in it (a clip's cap;
// 2,097,152 commands in all, the movie's), then the movie stops and shows all of them each frame.
Bytes twoMillionStrokes() {
    std::vector<Bytes> tags{background(kWhite)};
    for (int n = 0; n < 8; ++n) {
        const std::string name = "c" + std::to_string(n);
        Asm a;
        // createEmptyMovieClip(name, n + 1); name.lineStyle(1, 0xff0000, 100); name.moveTo(0, 0)
        a.push({n + 1, name, 2, "_root"}).op(0x1c).push({"createEmptyMovieClip"}).op(0x52).op(0x17);
        a.push({100, 0xff0000, 1, 3, name}).op(0x1c).push({"lineStyle"}).op(0x52).op(0x17);
        a.push({0, 0, 2, name}).op(0x1c).push({"moveTo"}).op(0x52).op(0x17);
        a.push({0}).storeRegister(1).op(0x17);
        a.label("loop");
        // name.lineTo((i & 1) * 640, i % 480)
        a.push({PushItem::reg(1), 480}).op(0x3f);
        a.push({PushItem::reg(1), 1}).op(0x60).push({640}).op(0x0c);
        a.push({2, name}).op(0x1c).push({"lineTo"}).op(0x52).op(0x17);
        a.push({PushItem::reg(1)}).op(0x50).storeRegister(1);
        a.push({262144}).op(0x48).ifTrue("loop");
        if (n == 7) a.op(0x07);  // stop
        tags.push_back(doAction(a.bytes()));
        tags.push_back(showFrame());
    }
    MovieSpec header;
    header.width = 640;
    header.height = 480;
    header.frameCount = 8;
    header.version = 8;
    return movie(header, tags);
}

// No scripts: sprite 2 shows a small square and, on each of its 200 frames, places eight new
// copies of itself, which do the same: the clips multiply every frame.
Bytes nestedSpritesAddChildren() {
    std::vector<Bytes> frames;
    frames.push_back(placeObject2(Place(1, 1)));
    uint16_t depth = 2;
    for (int f = 0; f < 200; ++f) {
        for (int k = 0; k < 8; ++k) {
            Matrix m;
            m.tx = float(tw((depth * 7) % 300));
            m.ty = float(tw((depth * 13) % 200));
            Place p(depth++, 2);
            p.matrix = &m;
            frames.push_back(placeObject2(p));
        }
        frames.push_back(showFrame());
    }
    MovieSpec header;
    header.width = 320;
    header.height = 240;
    header.frameCount = 1;
    return movie(header, {background(kWhite), square(1, kRed, 0, 0, 4, 4), defineSprite(2, 200, frames),
                        placeObject2(Place(1, 2)), showFrame()});
}

Bytes getUrl(const std::string& url, const std::string& target) {
    Bytes payload(url.begin(), url.end());
    payload.push_back(0);
    payload.insert(payload.end(), target.begin(), target.end());
    payload.push_back(0);
    BitWriter w;
    w.u8(0x83);
    w.u16(uint16_t(payload.size()));
    w.bytes(payload);
    return w.data();
}

// A bitmap of 4096 x 4096 (16 megapixels, a bitmap's cap) from about 16 KB of zlib data, and a
// first frame that loads the movie itself into levels 1 to 8 (once: the copies see
// _level0.started set and load nothing).
// DefineBitsLossless of one colour in the colour-mapped format (a byte a pixel).
Bytes colourMappedBitmap(uint16_t id, int width, int height) {
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    Bytes raw{0x33, 0x66, 0x99};
    raw.resize(3 + stride * size_t(height), 0);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes z(size);
    compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    z.resize(size);
    BitWriter w;
    w.u16(id);
    w.u8(3);
    w.u16(uint16_t(width));
    w.u16(uint16_t(height));
    w.u8(0);  // one colour
    w.bytes(z);
    return tag(20, w.data());
}

Bytes loadsItselfIntoLevels(const std::string& self) {
    Asm a;
    a.push({"_level0.started"}).op(0x1c).ifTrue("done");
    a.push({"_level0.started", true}).op(0x1d);
    for (int level = 1; level <= 8; ++level) a.raw(getUrl(self, "_level" + std::to_string(level)));
    a.label("done").op(0x07);  // stop
    MovieSpec header;
    header.width = 320;
    header.height = 240;
    header.version = 8;
    header.frameCount = 1;
    return movie(header, {background(kWhite), colourMappedBitmap(1, 4096, 4096), doAction(a.bytes()),
                        showFrame()});
}

// loadMovieNum and loadVariables of files under reserved device names, in the forms a path
// may give them (code page 1252 and UTF-8 superscripts, extensions, trailing dots, folders).
Bytes loadsDeviceNames() {
    const char* const names[] = {"COM\xb9.swf",  "lpt\xc2\xb2.txt", "con\\x.swf", "nul.txt", "aux .txt",
                                 "com1.tar.gz", "CONIN$",          "lpt%B3",     "prn...",  "conout$/a.swf"};
    Bytes actions;
    int level = 1;
    for (const char* n : names) {
        const Bytes m = getUrl(n, "_level" + std::to_string(level++));
        actions.insert(actions.end(), m.begin(), m.end());
        // loadVariables into _root
        Asm v;
        v.push({n, "_root"}).raw(Bytes{0x9a, 1, 0, 0xc0});
        const Bytes vb = v.bytes();
        actions.insert(actions.end(), vb.begin(), vb.end());
    }
    actions.push_back(0x07);
    MovieSpec header;
    header.version = 8;
    return movie(header, {background(kWhite), doAction(actions), showFrame()});
}

bool write(const std::string& dir, const std::string& name, const Bytes& data) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) {
        std::fprintf(stderr, "could not write %s/%s\n", dir.c_str(), name.c_str());
        return false;
    }
    std::printf("%s: %zu bytes\n", name.c_str(), data.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--out") dir = argv[i + 1];
    if (dir.empty()) {
        std::fprintf(stderr, "usage: %s --out DIR\n", argv[0]);
        return 2;
    }
    const std::string self = "movie-loads-itself-into-eight-levels.swf";
    bool ok = write(dir, "convolution-255x255-from-a-tag.swf", convolutionFromATag());
    ok = write(dir, "two-million-strokes-every-frame.swf", twoMillionStrokes()) && ok;
    ok = write(dir, "nested-sprites-add-a-child-every-frame.swf", nestedSpritesAddChildren()) && ok;
    ok = write(dir, self, loadsItselfIntoLevels(self)) && ok;
    ok = write(dir, "movie-loads-files-under-device-names.swf", loadsDeviceNames()) && ok;
    return ok ? 0 : 1;
}
