// Writes the bundled sample movie: moving shapes, gradients, a bitmap and text, looping every
// five seconds at 30 frames per second on a 640 x 480 stage.
//
//   makesample OUT.swf
//   makesample --solid RRGGBB OUT.swf   a one-frame movie filled with one colour (for tests)
//   makesample --sine-stream HZ OUT.swf a movie whose stream sound is a sine (for tests)
//   makesample --clock OUT.swf          a clock and moving balls driven only by scripts (for tests)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "Clock.h"
#include "SwfWriter.h"

using namespace swftest;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kFrames = 150;
constexpr float kTwips = 20;
constexpr double kPi = 3.14159265358979323846;

Matrix translate(float x, float y) {
  Matrix m;
  m.tx = x * kTwips;
  m.ty = y * kTwips;
  return m;
}

Matrix rotateScale(float angle, float scale, float x, float y) {
  Matrix m;
  m.a = std::cos(angle) * scale;
  m.b = std::sin(angle) * scale;
  m.c = -std::sin(angle) * scale;
  m.d = std::cos(angle) * scale;
  m.tx = x * kTwips;
  m.ty = y * kTwips;
  return m;
}

// A gradient's unit square (-16384..16384 twips) stretched over a box of the given size.
Matrix gradientBox(float width, float height, float angle, float cx, float cy) {
  Matrix m;
  float sx = width * kTwips / 32768, sy = height * kTwips / 32768;
  m.a = std::cos(angle) * sx;
  m.b = std::sin(angle) * sx;
  m.c = -std::sin(angle) * sy;
  m.d = std::cos(angle) * sy;
  m.tx = cx * kTwips;
  m.ty = cy * kTwips;
  return m;
}

// A circle of radius r (pixels) around the origin from eight quadratic curves.
void circle(ShapeBuilder& s, float r, int fill) {
  const int n = 8;
  const double step = 2 * kPi / n;
  const double control = r / std::cos(step / 2);
  auto tw = [](double v) { return static_cast<int32_t>(std::lround(v * kTwips)); };
  s.moveTo(tw(r), 0);
  s.styles(0, fill, 0);
  for (int i = 0; i < n; ++i) {
    double mid = (i + 0.5) * step, end = (i + 1) * step;
    s.curveTo(tw(control * std::cos(mid)), tw(control * std::sin(mid)), tw(r * std::cos(end)),
              tw(r * std::sin(end)));
  }
}

// Blocky capitals, five by seven cells.
struct Letter {
  char c;
  const char* rows[7];
};
const Letter kLetters[] = {
    {'F', {"11111", "10000", "10000", "11110", "10000", "10000", "10000"}},
    {'L', {"10000", "10000", "10000", "10000", "10000", "10000", "11111"}},
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'S', {"01111", "10000", "10000", "01110", "00001", "00001", "11110"}},
    {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
    {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
};
constexpr int kCell = 128;  // EM square of 1024 units: 8 cells

Bytes glyphShape(const Letter& letter) {
  ShapeBuilder s;
  for (int row = 0; row < 7; ++row) {
    const char* bits = letter.rows[row];
    for (int col = 0; col < 5;) {
      if (bits[col] != '1') {
        ++col;
        continue;
      }
      int end = col;
      while (end < 5 && bits[end] == '1') ++end;
      // Glyph space: y grows downward, the baseline at 0.
      s.rect(col * kCell, (row - 7) * kCell, end * kCell, (row - 6) * kCell, 1);
      col = end;
    }
  }
  return s.glyph();
}

int letterIndex(char c) {
  for (size_t i = 0; i < sizeof kLetters / sizeof kLetters[0]; ++i)
    if (kLetters[i].c == c) return static_cast<int>(i);
  return 0;
}

Bytes defineFont(uint16_t id) {
  std::vector<Bytes> shapes;
  for (const Letter& l : kLetters) shapes.push_back(glyphShape(l));
  BitWriter w;
  w.u16(id);
  uint16_t offset = static_cast<uint16_t>(shapes.size() * 2);
  for (const Bytes& s : shapes) {
    w.u16(offset);
    offset = static_cast<uint16_t>(offset + s.size());
  }
  for (const Bytes& s : shapes) w.bytes(s);
  return tag(10, w.data());
}

Bytes defineText(uint16_t id, uint16_t fontId, const std::string& text, int heightTwips, RGBA color) {
  const int advance = 6 * kCell * heightTwips / 1024;
  BitWriter w;
  w.u16(id);
  w.rect(0, static_cast<int32_t>(text.size()) * advance, -heightTwips, 0);
  w.matrix(Matrix{});
  const int glyphBits = 4, advanceBits = 12;
  w.u8(glyphBits);
  w.u8(advanceBits);
  w.u8(0x8F);  // text record: font, colour, x and y offsets
  w.u16(fontId);
  w.rgb(color);
  w.u16(0);
  w.u16(0);
  w.u16(static_cast<uint16_t>(heightTwips));
  w.u8(static_cast<uint8_t>(text.size()));
  for (char c : text) {
    w.ub(static_cast<uint32_t>(letterIndex(c)), glyphBits);
    w.sb(advance, advanceBits);
  }
  w.flush();
  w.u8(0);
  return tag(11, w.data());
}

Bytes move(uint16_t depth, const Matrix& m, const ColorTransform* cx = nullptr) {
  Place p;
  p.depth = depth;
  p.move = true;
  p.matrix = &m;
  p.cxform = cx;
  return placeObject2(p);
}

Bytes place(uint16_t depth, uint16_t id, const Matrix& m) {
  Place p;
  p.depth = depth;
  p.characterId = id;
  p.matrix = &m;
  return placeObject2(p);
}


bool writeFile(const char* path, const Bytes& bytes) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

// How a one-colour movie is stored: as it is, or LZMA-compressed, or LZMA-compressed with a header
// that declares more bytes than the stream holds (a movie the engine must refuse).
enum class Storage { Plain, Lzma, LzmaWrongLength, As3Only };

// A colour given as RRGGBB, opaque.
RGBA colourOf(const char* hex) {
  unsigned long rgb = std::strtoul(hex, nullptr, 16);
  return RGBA{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

// The small stage of the test movies: 160 x 120 at 12 frames a second.
MovieSpec testStage(int frames) {
  MovieSpec header;
  header.width = 160;
  header.height = 120;
  header.frameRate = 12;
  header.frameCount = frames;
  return header;
}

int writeSolid(const char* hex, const char* path, Storage storage) {
  const RGBA color = colourOf(hex);
  MovieSpec header = testStage(1);
  // The colour is both the stage's background and a rectangle over the whole stage, so that it
  // shows also where the player's own background colour replaces the movie's.
  ShapeBuilder s;
  int fill = s.solidFill(color);
  s.rect(0, 0, header.width * 20, header.height * 20, fill);
  if (storage == Storage::Lzma || storage == Storage::LzmaWrongLength) header.signature = 'Z';
  std::vector<Bytes> tags{background(color), s.define(1, 3), place(1, 1, Matrix{}), showFrame()};
  if (storage == Storage::As3Only) {
    // An ActionScript 3 movie whose frame places nothing: its file attributes say so, and its
    // code (a block of bytes no one runs here) would make all it shows.
    header.version = 9;
    tags = {tag(69, {0x08, 0, 0, 0}), background(color), tag(72, Bytes(64, 0x5a)), showFrame()};
  }
  Bytes bytes = movie(header, tags);
  if (storage == Storage::LzmaWrongLength) bytes[5] += 4;  // 1,024 bytes more than there are
  if (!writeFile(path, bytes)) {
    std::fprintf(stderr, "makesample: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

// Five seconds at 20 frames a second, looping: green for the first 50 frames, blue for the other 50
// (so that its pace shows); the stream is a sine of `hz` at half level, 44.1 kHz stereo
// uncompressed, 2,205 samples a frame (whole periods over the loop for whole hz).
int writeSineStream(const char* hzText, const char* path) {
  const double hz = std::strtod(hzText, nullptr);
  if (!(hz > 0 && hz < 20000)) {
    std::fprintf(stderr, "makesample: the sine needs a frequency in Hz\n");
    return 1;
  }
  MovieSpec header;
  header.width = 160;
  header.height = 120;
  header.frameRate = 20;
  header.frameCount = 100;
  const RGBA green{0, 255, 0, 255};
  ShapeBuilder s;
  s.rect(0, 0, header.width * 20, header.height * 20, s.solidFill(green));
  ShapeBuilder b;
  b.rect(0, 0, header.width * 20, header.height * 20, b.solidFill(RGBA{0, 0, 255, 255}));
  std::vector<Bytes> tags{background(green), s.define(1, 3), b.define(2, 3), place(1, 1, Matrix{}),
                          soundStreamHead(soundFormatByte(3, 3, true, true), 2205)};
  size_t n = 0;
  for (int f = 0; f < header.frameCount; ++f) {
    BitWriter block;
    for (int i = 0; i < 2205; ++i, ++n) {
      const int16_t v = static_cast<int16_t>(std::lround(16383 * std::sin(2 * kPi * hz * double(n) / 44100)));
      block.u16(static_cast<uint16_t>(v));
      block.u16(static_cast<uint16_t>(v));
    }
    tags.push_back(soundStreamBlock(block.data()));
    if (f == 50) {
      tags.push_back(removeObject2(1));
      tags.push_back(place(1, 2, Matrix{}));
    }
    tags.push_back(showFrame());
  }
  if (!writeFile(path, movie(header, tags))) {
    std::fprintf(stderr, "makesample: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

// Movies that keep the engine busy, for the end-to-end tests of a movie whose frames run long.
// Both are two frames at 12 a second, looping, each frame one colour over the whole stage.
//   stall: the second frame's script loops for ever, so that the second frame never finishes
//          (only the frame deadline or the action budget ends it); the first frame shows.
//   busy:  each frame's script counts to 1,000,000 (about 5 million actions, well under the
//          action budget), so that the engine is at work most of the time and every frame ends.
enum class Busy { Stall, Loop };

int writeBusy(const char* hex, const char* path, Busy kind) {
  constexpr uint8_t kIncrement = 0x50, kLess2 = 0x48, kNot = 0x12, kPop = 0x17;
  const RGBA color = colourOf(hex);
  MovieSpec header = testStage(2);
  header.version = 6;
  ShapeBuilder s;
  s.rect(0, 0, header.width * 20, header.height * 20, s.solidFill(color));
  Asm work;
  if (kind == Busy::Stall) {
    // for (;;) Math.sin(1); each round calls into the engine, so that the action budget takes
    // several times longer to run out than a frame deadline of a tenth of a second.
    constexpr uint8_t kCallMethod = 0x52;
    work.label("again").push({1, 1}).getVar("Math").push({"sin"}).op(kCallMethod).op(kPop);
    work.push({true}).ifTrue("again");
  } else {
    // i = 0; while (i < 1000000) i++;
    work.setVar("i", 0);
    work.label("test").getVar("i").push({1000000}).op(kLess2).op(kNot).ifTrue("done");
    work.push({"i"}).getVar("i").op(kIncrement).op(0x1d).jump("test");
    work.label("done").push({0}).op(kPop);
  }
  // The second frame covers the first with another colour (red for stall, blue for busy), so that
  // a screen shows which frame finished last.
  ShapeBuilder second;
  second.rect(0, 0, header.width * 20, header.height * 20,
              second.solidFill(kind == Busy::Stall ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 255, 255}));
  std::vector<Bytes> tags{background(color), s.define(1, 3), second.define(2, 3), place(1, 1, Matrix{})};
  if (kind == Busy::Loop) tags.push_back(doAction(work.bytes()));
  tags.push_back(showFrame());
  tags.push_back(place(2, 2, Matrix{}));
  tags.push_back(doAction(work.bytes()));
  tags.push_back(showFrame());
  if (!writeFile(path, movie(header, tags))) {
    std::fprintf(stderr, "makesample: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

// A 4:3 stage of 400 x 300 in red over artwork three times its size each way (green, centred on
// it), for the margins a wider screen leaves: the player draws the artwork there.
int writeOffStage(const char* path) {
  MovieSpec header;
  header.width = 400;
  header.height = 300;
  header.frameRate = 12;
  const RGBA blue{0, 0, 255, 255};
  ShapeBuilder beyond, stage;
  beyond.rect(-header.width * 20, -header.height * 20, 2 * header.width * 20, 2 * header.height * 20,
              beyond.solidFill(RGBA{0, 255, 0, 255}));
  stage.rect(0, 0, header.width * 20, header.height * 20, stage.solidFill(RGBA{255, 0, 0, 255}));
  const Bytes bytes = movie(header, {background(blue), beyond.define(1, 3), stage.define(2, 3), place(1, 1, Matrix{}),
                                     place(2, 2, Matrix{}), showFrame()});
  if (!writeFile(path, bytes)) {
    std::fprintf(stderr, "makesample: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--stall") return writeBusy(argv[2], argv[3], Busy::Stall);
  if (argc == 4 && std::string(argv[1]) == "--busy") return writeBusy(argv[2], argv[3], Busy::Loop);
  if (argc == 3 && std::string(argv[1]) == "--offstage") return writeOffStage(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--clock") return writeFile(argv[2], clockMovie()) ? 0 : 1;
  if (argc == 4 && std::string(argv[1]) == "--sine-stream") return writeSineStream(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--solid") return writeSolid(argv[2], argv[3], Storage::Plain);
  if (argc == 4 && std::string(argv[1]) == "--solid-lzma") return writeSolid(argv[2], argv[3], Storage::Lzma);
  if (argc == 4 && std::string(argv[1]) == "--solid-as3") return writeSolid(argv[2], argv[3], Storage::As3Only);
  if (argc == 4 && std::string(argv[1]) == "--solid-lzma-wrong-length")
    return writeSolid(argv[2], argv[3], Storage::LzmaWrongLength);
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: makesample OUT.swf | makesample --solid[-lzma|-lzma-wrong-length] RRGGBB OUT.swf\n");
    return 1;
  }
  std::vector<Bytes> tags;
  tags.push_back(background(RGBA{12, 16, 40, 255}));

  // 1: the backdrop, a vertical gradient from navy to violet.
  {
    ShapeBuilder s;
    int fill = s.gradientFill(0x10, gradientBox(kHeight, kHeight, static_cast<float>(kPi / 2), kWidth / 2.f, kHeight / 2.f),
                              {{0, RGBA{10, 20, 70, 255}}, {160, RGBA{60, 20, 110, 255}}, {255, RGBA{150, 40, 120, 255}}});
    s.rect(0, 0, kWidth * 20, kHeight * 20, fill);
    tags.push_back(s.define(1, 3));
  }
  // 2: a glowing ball, a radial gradient fading to transparent.
  {
    ShapeBuilder s;
    int fill = s.gradientFill(0x12, gradientBox(160, 160, 0, 0, 0),
                              {{0, RGBA{255, 255, 220, 255}}, {90, RGBA{255, 200, 40, 255}},
                               {200, RGBA{255, 90, 0, 200}}, {255, RGBA{255, 60, 0, 0}}});
    circle(s, 80, fill);
    tags.push_back(s.define(2, 3));
  }
  // 3: a red square with a white outline, turned around its centre.
  {
    ShapeBuilder s;
    int fill = s.solidFill(RGBA{230, 40, 60, 255});
    int line = s.line(80, RGBA{255, 255, 255, 255});
    s.rect(-50 * 20, -50 * 20, 50 * 20, 50 * 20, fill, line);
    tags.push_back(s.define(3, 3));
  }
  // 4, 5: a 64 x 64 picture and a 128 x 128 tile showing it doubled.
  {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        bool check = ((x / 8) + (y / 8)) % 2 == 0;
        uint32_t r = static_cast<uint32_t>(x * 4), g = static_cast<uint32_t>(y * 4), b = check ? 255u : 60u;
        pixels.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
      }
    tags.push_back(losslessBitmap(4, 64, 64, pixels, false));
    ShapeBuilder s;
    Matrix fillMatrix;
    fillMatrix.a = fillMatrix.d = 40;  // one picture pixel: two stage pixels
    fillMatrix.tx = fillMatrix.ty = -64 * 20;
    int fill = s.bitmapFill(0x41, 4, fillMatrix);
    s.rect(-64 * 20, -64 * 20, 64 * 20, 64 * 20, fill);
    tags.push_back(s.define(5, 3));
  }
  // 6, 7: the title.
  const std::string title = "FLASHSAVER";
  const int textHeight = 48 * 20;
  tags.push_back(defineFont(6));
  tags.push_back(defineText(7, 6, title, textHeight, RGBA{255, 255, 255, 255}));
  const float textX = (kWidth - static_cast<float>(title.size()) * 6 * 48 * 128 / 1024) / 2;

  for (int f = 0; f < kFrames; ++f) {
    const double t = static_cast<double>(f) / kFrames;
    Matrix ball = translate(static_cast<float>(320 + 220 * std::cos(2 * kPi * t)),
                            static_cast<float>(190 + 90 * std::sin(4 * kPi * t)));
    Matrix square = rotateScale(static_cast<float>(4 * kPi * t), static_cast<float>(1 + 0.25 * std::sin(2 * kPi * t)),
                                150, 300);
    Matrix tile = rotateScale(static_cast<float>(-2 * kPi * t), 1, static_cast<float>(470 + 60 * std::sin(2 * kPi * t)), 300);
    ColorTransform glow;
    glow.mult[3] = static_cast<float>(0.75 + 0.25 * std::cos(2 * kPi * t));
    if (f == 0) {
      tags.push_back(place(1, 1, Matrix{}));
      tags.push_back(place(2, 5, tile));
      tags.push_back(place(3, 3, square));
      tags.push_back(place(4, 2, ball));
      tags.push_back(place(5, 7, translate(textX, 440)));
    } else {
      tags.push_back(move(2, tile));
      tags.push_back(move(3, square));
      tags.push_back(move(4, ball, &glow));
    }
    tags.push_back(showFrame());
  }

  MovieSpec header;
  header.width = kWidth;
  header.height = kHeight;
  header.frameRate = 30;
  header.frameCount = kFrames;
  header.version = 8;
  header.signature = 'C';
  if (!writeFile(argv[1], movie(header, tags))) {
    std::fprintf(stderr, "makesample: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
