// A small SWF writer for building test movies in code: bit-level records, tags, shapes,
// display-list tags, sprites and the container (FWS, or CWS through zlib).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "swf/format/Records.h"

namespace swftest {

using Bytes = std::vector<uint8_t>;
using swf::ColorTransform;
using swf::Matrix;
using swf::RGBA;

class BitWriter {
public:
    void ub(uint32_t v, int n);
    void sb(int32_t v, int n);
    void flush();
    void u8(uint8_t v);
    void u16(uint16_t v);
    void u32(uint32_t v);
    void str(const std::string& s);
    void bytes(const Bytes& b);
    void rgb(RGBA c);
    void rgba(RGBA c);
    void rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax);
    void matrix(const Matrix& m);
    void cxform(const ColorTransform& c, bool withAlpha);
    const Bytes& data() {
        flush();
        return out_;
    }

private:
    Bytes out_;
    uint32_t cur_ = 0;
    int n_ = 0;
};

int bitsSigned(int32_t v);
int bitsUnsigned(uint32_t v);

Bytes tag(uint16_t code, const Bytes& body);

// Shapes in twips. Styles are 1-based as in the format; 0 means none.
class ShapeBuilder {
public:
    int solidFill(RGBA c);
    int gradientFill(uint8_t type, const Matrix& m, const std::vector<std::pair<uint8_t, RGBA>>& stops,
                     int spread = 0, float focal = 0);
    int bitmapFill(uint8_t type, uint16_t bitmapId, const Matrix& m);
    int line(uint16_t width, RGBA c);
    // noScale: 1 no horizontal scaling, 2 no vertical scaling (LineStyle2's flags).
    int line2(uint16_t width, RGBA c, int startCap, int endCap, int join, float miter = 3, int noScale = 0);

    void moveTo(int32_t x, int32_t y);
    void styles(int fill0, int fill1, int line);  // -1 leaves a style as it is
    void lineTo(int32_t x, int32_t y);
    void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
    // A closed rectangle traversed clockwise on screen, filled with fill on its inside (FillStyle1).
    void rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int fill, int line = 0);

    // DefineShape (version 1..4); bounds are taken from the points.
    Bytes define(uint16_t id, int version, bool windingRule = false) const;
    // The records alone (for glyphs): fill bits 1, line bits 0.
    Bytes glyph() const;

private:
    struct Style {
        Bytes bytes;
    };
    struct Rec {
        int kind;  // 0 style change, 1 line, 2 curve
        bool move = false;
        int fill0 = -1, fill1 = -1, line = -1;
        int32_t x = 0, y = 0, cx = 0, cy = 0;  // deltas
    };
    void writeRecords(BitWriter& w, int version, int fillBits, int lineBits) const;
    void extend(int32_t x, int32_t y);
    std::vector<Bytes> fills_, lines_;
    std::vector<Bytes> lines2_;
    std::vector<Rec> recs_;
    int32_t penX_ = 0, penY_ = 0;
    int32_t minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
    bool any_ = false;
};

struct Place {
    Place() = default;
    Place(uint16_t depthAt, uint16_t character) : depth(depthAt), characterId(character) {}
    uint16_t depth = 1;
    uint16_t characterId = 0;  // 0: none (a move)
    bool move = false;
    const Matrix* matrix = nullptr;
    const ColorTransform* cxform = nullptr;
    int ratio = -1;
    std::string name;
    uint16_t clipDepth = 0;
};
Bytes placeObject2(const Place& p);
// PlaceObject (the first form): character, depth, matrix, and a colour transform when given.
Bytes placeObject(uint16_t characterId, uint16_t depth, const Matrix& m, const ColorTransform* cx = nullptr);
// PlaceObject3 with the fields of p (no PlaceObject3 extras).
Bytes placeObject3(const Place& p);
// PlaceObject2 of a character with a name (none when empty) and onClipEvent handlers (event
// mask, actions), in the 32-bit event masks of SWF 6 and later.
Bytes placeWithClipEvents(uint16_t id, uint16_t depth, const std::string& name,
                          const std::vector<std::pair<uint32_t, Bytes>>& handlers);
Bytes removeObject2(uint16_t depth);
Bytes showFrame();
Bytes background(RGBA c);
Bytes frameLabel(const std::string& label);
Bytes doAction(const Bytes& actions);  // actions without the trailing 0
Bytes defineSprite(uint16_t id, uint16_t frames, const std::vector<Bytes>& tags);
// DefineButton2 `id` without actions whose up state shows character `upCharacter` at depth 1.
Bytes defineButtonShowing(uint16_t id, uint16_t upCharacter);
Bytes losslessBitmap(uint16_t id, int width, int height, const std::vector<uint32_t>& argb, bool alpha);

// Sound tags. `format` is the format's sound byte: coding << 4 | rate code << 2 | 16-bit << 1 | stereo
// (soundFormatByte builds it).
uint8_t soundFormatByte(int coding, int rateCode, bool is16Bit, bool stereo);
Bytes defineSound(uint16_t id, uint8_t format, uint32_t sampleCount, const Bytes& data);
struct SoundInfoSpec {
    bool syncStop = false, noMultiple = false;
    int64_t inPoint = -1, outPoint = -1;  // -1: absent
    int loopCount = -1;
    struct Point {
        uint32_t pos44;
        uint16_t left, right;
    };
    std::vector<Point> envelope;
};
Bytes startSound(uint16_t id, const SoundInfoSpec& info = {});
Bytes soundStreamHead(uint8_t format, uint16_t samplesPerFrame, bool version2 = false, int16_t latencySeek = 0);
Bytes soundStreamBlock(const Bytes& data);

// Action records.
Bytes actStop();
Bytes actPlay();
Bytes actNextFrame();
Bytes actPrevFrame();
Bytes actGotoFrame(uint16_t frame);
Bytes actGotoLabel(const std::string& label);
Bytes actPushNumber(double v);
Bytes actPushString(const std::string& s);
Bytes actGotoFrame2(bool play);
Bytes actSetTarget(const std::string& target);

struct MovieSpec {
    int width = 100, height = 100;  // pixels
    float frameRate = 24;
    int frameCount = 1;
    int version = 10;
    char signature = 'F';
};
// 'F' writes the body as it is, 'C' compresses it with zlib, 'Z' with LZMA.
Bytes movie(const MovieSpec& header, const std::vector<Bytes>& tags);
// What follows the 8-byte header of an LZMA movie: compressed length, properties, stream.
Bytes lzmaBody(const Bytes& raw);

Bytes concat(const std::vector<Bytes>& parts);

}  // namespace swftest
