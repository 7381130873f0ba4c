// Bit and byte reader over a movie's bytes. Every read is checked: reading past the end sets a
// sticky failure flag and yields zeros, so the parsers read straight through and test ok() once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "format/Records.h"

namespace swf {

class Reader {
public:
    Reader() = default;
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; pos_ = size_; bitCount_ = 0; }
    size_t pos() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    const uint8_t* data() const { return data_; }
    const uint8_t* here() const { return data_ + pos_; }
    bool atEnd() const { return pos_ >= size_; }

    void align() { bitCount_ = 0; }
    bool skip(size_t n);
    bool seek(size_t p);
    Reader sub(size_t n);  // a reader over the next n bytes; this one moves past them

    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    int16_t readS16() { return static_cast<int16_t>(readU16()); }
    int32_t readS32() { return static_cast<int32_t>(readU32()); }
    float readFixed8();   // 8.8 signed fixed point
    float readFixed();    // 16.16 signed fixed point
    float readFloat();
    uint32_t readEncodedU32();
    std::string readString();  // zero-terminated

    uint32_t readUB(unsigned n);
    int32_t readSB(unsigned n);
    float readFB(unsigned n);  // signed 16.16 fixed point in n bits

    Rect readRect();
    Matrix readMatrix();
    ColorTransform readCxform(bool withAlpha);
    RGBA readRGB();
    RGBA readRGBA();
    RGBA readARGB();

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    uint8_t bitBuf_ = 0;
    unsigned bitCount_ = 0;
    bool ok_ = true;
};

}  // namespace swf
