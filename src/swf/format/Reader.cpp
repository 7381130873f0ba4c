/*
 * Byte and bit reader over one buffer. Each byte-level read calls align() first, which drops any
 * bits left from a bit read, so bit fields (readUB, readSB, readFB and the records built on them)
 * can be followed by whole bytes with no explicit step. Every failure goes through fail(), which
 * also moves the position to the end, so later reads fail too and return zeros until the caller
 * checks ok().
 */
#include "format/Reader.h"

#include <cstring>

namespace swf {

// Moving by exactly remaining() is allowed and leaves the reader at its end.
bool Reader::skip(size_t n) {
    align();
    if (n > remaining()) {
        fail();
        return false;
    }
    pos_ += n;
    return true;
}

bool Reader::seek(size_t p) {
    align();
    if (p > size_) {
        fail();
        return false;
    }
    pos_ = p;
    return true;
}

// On failure the returned reader is empty and placed at this buffer's end, so reads from it fail
// at once.
Reader Reader::sub(size_t n) {
    align();
    if (n > remaining()) {
        fail();
        return Reader(data_ + size_, 0);
    }
    Reader r(data_ + pos_, n);
    pos_ += n;
    return r;
}

uint8_t Reader::readU8() {
    align();
    if (pos_ >= size_) {
        fail();
        return 0;
    }
    return data_[pos_++];
}

uint16_t Reader::readU16() {
    align();
    if (remaining() < 2) {
        fail();
        return 0;
    }
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t Reader::readU32() {
    align();
    if (remaining() < 4) {
        fail();
        return 0;
    }
    uint32_t v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) |
                 (uint32_t(data_[pos_ + 2]) << 16) | (uint32_t(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
}

// 8.8 fixed point: the raw value 0x0180 (384) gives 1.5.
float Reader::readFixed8() { return readS16() / 256.0f; }
float Reader::readFixed() { return readS32() / 65536.0f; }

float Reader::readFloat() {
    uint32_t bits = readU32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Seven bits a byte, lowest group first. A set high bit means another byte follows, up to five
// bytes. The bytes 0x96 0x01 give 0x16 | (1 << 7) = 150.
uint32_t Reader::readEncodedU32() {
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b = readU8();
        v |= uint32_t(b & 0x7f) << (7 * i);
        if (!(b & 0x80)) break;
    }
    return v;
}

std::string Reader::readString() {
    align();
    size_t start = pos_;
    while (pos_ < size_ && data_[pos_] != 0) ++pos_;
    // Without a terminator before the end, the read fails and returns an empty string.
    if (pos_ >= size_) {
        fail();
        return std::string();
    }
    std::string s(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    // Steps over the terminator, which is not part of the result.
    ++pos_;
    return s;
}

// Most significant bit first. This does not align, so consecutive calls read one continuous bit
// field.
uint32_t Reader::readUB(unsigned n) {
    if (n > 32) {
        fail();
        return 0;
    }
    uint32_t v = 0;
    while (n > 0) {
        if (bitCount_ == 0) {
            if (pos_ >= size_) {
                fail();
                return 0;
            }
            bitBuf_ = data_[pos_++];
            bitCount_ = 8;
        }
        unsigned take = n < bitCount_ ? n : bitCount_;
        uint32_t bits = (bitBuf_ >> (bitCount_ - take)) & ((1u << take) - 1);
        v = (take == 32 ? 0 : (v << take)) | bits;
        bitCount_ -= take;
        n -= take;
    }
    return v;
}

int32_t Reader::readSB(unsigned n) {
    if (n == 0) return 0;
    uint32_t v = readUB(n);
    // Sign-extends from bit n-1: for n = 3, the bits 101 (5) become -3.
    if (n < 32 && (v & (1u << (n - 1)))) v |= ~0u << n;
    return static_cast<int32_t>(v);
}

float Reader::readFB(unsigned n) { return readSB(n) / 65536.0f; }

// Five bits give the width of each of the four signed fields that follow. The final align() makes
// the next read start on a fresh byte.
Rect Reader::readRect() {
    align();
    unsigned n = readUB(5);
    Rect r;
    r.xMin = readSB(n);
    r.xMax = readSB(n);
    r.yMin = readSB(n);
    r.yMax = readSB(n);
    align();
    return r;
}

Matrix Reader::readMatrix() {
    align();
    Matrix m;
    // Scale and rotate are each present only when their flag bit is set. Otherwise they keep
    // Matrix's identity defaults, while the translation is always read.
    if (readUB(1)) {
        unsigned n = readUB(5);
        m.a = readFB(n);
        m.d = readFB(n);
    }
    if (readUB(1)) {
        unsigned n = readUB(5);
        m.b = readFB(n);
        m.c = readFB(n);
    }
    unsigned n = readUB(5);
    m.tx = static_cast<float>(readSB(n));
    m.ty = static_cast<float>(readSB(n));
    align();
    return m;
}

ColorTransform Reader::readCxform(bool withAlpha) {
    align();
    ColorTransform c;
    // The add flag comes before the mult flag in the bits, but the mult values are read first. n
    // is a 4-bit width shared by every field.
    bool hasAdd = readUB(1);
    bool hasMult = readUB(1);
    unsigned n = readUB(4);
    if (hasMult) {
        c.mult[0] = readSB(n) / 256.0f;
        c.mult[1] = readSB(n) / 256.0f;
        c.mult[2] = readSB(n) / 256.0f;
        if (withAlpha) c.mult[3] = readSB(n) / 256.0f;
    }
    if (hasAdd) {
        c.add[0] = static_cast<float>(readSB(n));
        c.add[1] = static_cast<float>(readSB(n));
        c.add[2] = static_cast<float>(readSB(n));
        if (withAlpha) c.add[3] = static_cast<float>(readSB(n));
    }
    align();
    return c;
}

RGBA Reader::readRGB() {
    RGBA c;
    c.r = readU8();
    c.g = readU8();
    c.b = readU8();
    c.a = 255;
    return c;
}

RGBA Reader::readRGBA() {
    RGBA c = readRGB();
    c.a = readU8();
    return c;
}

RGBA Reader::readARGB() {
    RGBA c;
    c.a = readU8();
    c.r = readU8();
    c.g = readU8();
    c.b = readU8();
    return c;
}

}  // namespace swf
