// The scripted test movie: a digital clock and five balls, all driven by scripts, under a caption
// in a device font. The clock is a
// dynamic text field bound to the timeline variable "time", which an onEnterFrame handler of the
// root sets from a Date every frame; the balls are attached from an exported symbol and bob up and
// down under their own onEnterFrame handlers. Nothing on the timeline moves: only scripts change
// the picture.
#include "Clock.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "SwfWriter.h"

using namespace swftest;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kPi = 3.14159265358979323846;
constexpr int kEm = 1024;
constexpr int kCell = 128;  // glyphs are five by seven cells of an em of 1024 units

// Opcodes the movie's scripts use.
enum : uint8_t {
    kAdd2 = 0x47, kLess2 = 0x48, kReturn = 0x3E, kNewObject = 0x40, kCallMethod = 0x52, kCallFunction = 0x3D,
    kGetMember = 0x4E, kSetMember = 0x4F, kDefineLocal = 0x3C, kGetTime = 0x34, kDivide = 0x0D,
    kMultiply = 0x0C, kPop = 0x17, kStop = 0x07
};

struct Digit {
    char c;
    const char* rows[7];
};
const Digit kDigits[] = {
    {'0', {"01110", "10001", "10011", "10101", "11001", "10001", "01110"}},
    {'1', {"00100", "01100", "00100", "00100", "00100", "00100", "01110"}},
    {'2', {"01110", "10001", "00001", "00010", "00100", "01000", "11111"}},
    {'3', {"11110", "00001", "00001", "01110", "00001", "00001", "11110"}},
    {'4', {"00010", "00110", "01010", "10010", "11111", "00010", "00010"}},
    {'5', {"11111", "10000", "11110", "00001", "00001", "10001", "01110"}},
    {'6', {"00110", "01000", "10000", "11110", "10001", "10001", "01110"}},
    {'7', {"11111", "00001", "00010", "00100", "01000", "01000", "01000"}},
    {'8', {"01110", "10001", "10001", "01110", "10001", "10001", "01110"}},
    {'9', {"01110", "10001", "10001", "01111", "00001", "00010", "01100"}},
    {':', {"00000", "00100", "00100", "00000", "00100", "00100", "00000"}},
};

Bytes glyph(const Digit& d) {
    ShapeBuilder s;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5;) {
            if (d.rows[row][col] != '1') {
                ++col;
                continue;
            }
            int end = col;
            while (end < 5 && d.rows[row][end] == '1') ++end;
            s.rect(col * kCell, (row - 7) * kCell, end * kCell, (row - 6) * kCell, 1);
            col = end;
        }
    return s.glyph();
}

// DefineFont2 with wide codes and a layout: ascent one em less a cell, no descent, six cells an
// advance.
Bytes digitFont(uint16_t id) {
    std::vector<Bytes> shapes;
    for (const Digit& d : kDigits) shapes.push_back(glyph(d));
    const size_t n = shapes.size();
    BitWriter w;
    w.u16(id);
    w.u8(0x80 | 0x04);  // layout, wide codes
    w.u8(0);            // language
    const std::string name = "Clock Digits";
    w.u8(static_cast<uint8_t>(name.size()));
    for (char c : name) w.u8(static_cast<uint8_t>(c));
    w.u16(static_cast<uint16_t>(n));
    uint32_t offset = static_cast<uint32_t>((n + 1) * 2);
    for (const Bytes& s : shapes) {
        w.u16(static_cast<uint16_t>(offset));
        offset += static_cast<uint32_t>(s.size());
    }
    w.u16(static_cast<uint16_t>(offset));  // the code table
    for (const Bytes& s : shapes) w.bytes(s);
    for (const Digit& d : kDigits) w.u16(static_cast<uint16_t>(d.c));
    w.u16(7 * kCell);  // ascent
    w.u16(0);          // descent
    w.u16(0);          // leading
    for (size_t i = 0; i < n; ++i) w.u16(6 * kCell);
    for (size_t i = 0; i < n; ++i) w.rect(0, 5 * kCell, -7 * kCell, 0);
    w.u16(0);  // no kerning
    return tag(48, w.data());
}

// A read-only, unselectable, centred field: bound to a variable (none when empty), drawn with the
// font's outlines or, without them, with the system's face of the font's name.
Bytes field(uint16_t id, uint16_t fontId, const std::string& variable, const std::string& text, bool outlines,
            int width, int height, int size, RGBA colour) {
    BitWriter w;
    w.u16(id);
    w.rect(0, width * 20, 0, height * 20);
    w.u8(0x80 | 0x08 | 0x04 | 0x01);              // text, read-only, colour, font
    w.u8(0x20 | 0x10 | (outlines ? 0x01 : 0x00));  // layout, no selection, outlines
    w.u16(fontId);
    w.u16(static_cast<uint16_t>(size * 20));
    w.rgba(colour);
    w.u8(2);  // centred
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.str(variable);
    w.str(text);
    return tag(37, w.data());
}

// A font with no glyphs: text in it is drawn with the system's face of that name.
Bytes deviceFont(uint16_t id, const std::string& name) {
    BitWriter w;
    w.u16(id);
    w.u8(0);  // no layout, no wide codes
    w.u8(0);
    w.u8(static_cast<uint8_t>(name.size()));
    for (char c : name) w.u8(static_cast<uint8_t>(c));
    w.u16(0);  // no glyphs
    w.u16(0);  // the code table's offset
    return tag(48, w.data());
}

Bytes exportAssets(uint16_t id, const std::string& name) {
    BitWriter w;
    w.u16(1);
    w.u16(id);
    w.str(name);
    return tag(56, w.data());
}

// A ball: a radial gradient from white to the colour, radius r pixels.
Bytes ball(uint16_t id, float r, RGBA colour) {
    ShapeBuilder s;
    Matrix m;
    m.a = m.d = r * 20 / 16384;  // the gradient square's half side is 16384
    int fill = s.gradientFill(0x12, m, {{0, RGBA{255, 255, 255, 255}}, {200, colour}, {255, colour}});
    const int n = 8;
    const double step = 2 * kPi / n, control = r / std::cos(step / 2);
    auto tw = [](double v) { return static_cast<int32_t>(std::lround(v * 20)); };
    s.moveTo(tw(r), 0);
    s.styles(0, fill, 0);
    for (int i = 0; i < n; ++i) {
        double mid = (i + 0.5) * step, end = (i + 1) * step;
        s.curveTo(tw(control * std::cos(mid)), tw(control * std::sin(mid)), tw(r * std::cos(end)), tw(r * std::sin(end)));
    }
    return s.define(id, 3);
}

// two(n): n as two digits.
Asm twoDigits() {
    Asm body;
    body.getVar("n").push({10}).op(kLess2).ifTrue("small");
    body.push({""}).getVar("n").op(kAdd2).op(kReturn);
    body.label("small").push({"0"}).getVar("n").op(kAdd2).op(kReturn);
    return body;
}

// _root.time = two(d.getHours()) + ":" + two(d.getMinutes()) + ":" + two(d.getSeconds()).
Asm clockTick() {
    Asm body;
    body.push({"d", 0, "Date"}).op(kNewObject).op(kDefineLocal);
    body.getVar("_root").push({"time"});
    const char* parts[] = {"getHours", "getMinutes", "getSeconds"};
    for (int i = 0; i < 3; ++i) {
        body.push({0}).getVar("d").push({parts[i]}).op(kCallMethod);
        body.push({1, "two"}).op(kCallFunction);
        if (i > 0) body.op(kAdd2);
        if (i < 2) body.push({":"}).op(kAdd2);
    }
    body.op(kSetMember);
    return body;
}

// this._y = 330 + 90 * Math.sin(getTimer() / 400 + this.phase); this._rotation += 6.
Asm bob() {
    Asm body;
    body.getVar("this").push({"_y", 330, 90});
    body.op(kGetTime).push({400}).op(kDivide).getVar("this").push({"phase"}).op(kGetMember).op(kAdd2);
    body.push({1}).getVar("Math").push({"sin"}).op(kCallMethod);
    body.op(kMultiply).op(kAdd2).op(kSetMember);
    body.getVar("this").push({"_rotation"}).getVar("this").push({"_rotation"}).op(kGetMember).push({6}).op(kAdd2);
    body.op(kSetMember);
    return body;
}

Asm frameScript() {
    Asm a;
    a.function("two", {"n"}, twoDigits());
    a.function("bob", {}, bob());
    a.getVar("_root").push({"onEnterFrame"}).function("", {}, clockTick()).op(kSetMember);
    for (int i = 0; i < 5; ++i) {
        a.push({i + 1, "b" + std::to_string(i), "ball", 3}).getVar("_root").push({"attachMovie"}).op(kCallMethod);
        a.storeRegister(1).op(kPop);
        a.push({PushItem::reg(1), "_x", 80 + 120 * i}).op(kSetMember);
        a.push({PushItem::reg(1), "_y", 330}).op(kSetMember);
        a.push({PushItem::reg(1), "phase", i * 1.2}).op(kSetMember);
        a.push({PushItem::reg(1), "onEnterFrame"}).getVar("bob").op(kSetMember);
    }
    a.push({0}).getVar("_root").push({"onEnterFrame"}).op(kCallMethod).op(kPop);  // the time at once
    a.op(kStop);
    return a;
}

}  // namespace

Bytes clockMovie() {
    MovieSpec header;
    header.width = kWidth;
    header.height = kHeight;
    header.frameRate = 30;
    header.frameCount = 1;
    header.version = 7;
    std::vector<Bytes> tags;
    tags.push_back(background(RGBA{16, 24, 48, 255}));
    tags.push_back(digitFont(1));
    tags.push_back(field(2, 1, "time", "--:--:--", true, 560, 100, 80, RGBA{255, 220, 80, 255}));
    tags.push_back(ball(3, 36, RGBA{40, 200, 120, 255}));
    tags.push_back(defineSprite(4, 1, {placeObject2(Place{1, 3}), showFrame()}));
    tags.push_back(exportAssets(4, "ball"));
    Matrix at;
    at.tx = 40 * 20;
    at.ty = 60 * 20;
    Place clockAt{1, 2};
    clockAt.matrix = &at;
    tags.push_back(placeObject2(clockAt));
    // Above the clock, a caption in the system's sans-serif face.
    tags.push_back(deviceFont(5, "_sans"));
    tags.push_back(field(6, 5, "", "Scripted Clock", false, 560, 40, 28, RGBA{255, 255, 255, 255}));
    Matrix top;
    top.tx = 40 * 20;
    top.ty = 12 * 20;
    Place captionAt{2, 6};
    captionAt.matrix = &top;
    tags.push_back(placeObject2(captionAt));
    tags.push_back(doAction(frameScript().bytes()));
    tags.push_back(showFrame());
    return movie(header, tags);
}
