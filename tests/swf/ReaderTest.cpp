// The bit reader: field widths and signs as the format defines them, and reads past the end.
#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "swf/format/Reader.h"

using namespace swftest;

namespace {

// Expected values are int64_t so that a full 32-bit unsigned field and a negative signed one fit
// the same column.
struct BitCase {
    const char* name;
    std::vector<uint8_t> bytes;
    unsigned bits;
    bool isSigned;
    int64_t expected;
};

// Bits are taken from the most significant end of each byte onwards. For {0x01, 0x80} and 9 bits
// the field is 00000001 then 1, which is 3; signed fields sign-extend from their top bit, so the
// top five bits of 0xf8, 11111, read as -1.
TEST(Reader, BitFields) {
    const BitCase cases[] = {
        {"unsigned 5 bits from the top of the byte", {0xf8}, 5, false, 31},
        {"signed 5 bits all ones is minus one", {0xf8}, 5, true, -1},
        {"signed positive keeps its value", {0x38}, 5, true, 7},
        {"crosses a byte boundary", {0x01, 0x80}, 9, false, 3},
        {"signed 16 bits minimum", {0x80, 0x00}, 16, true, -32768},
        {"zero bits read as zero", {0xff}, 0, true, 0},
        {"32 bits unsigned", {0xff, 0xff, 0xff, 0xff}, 32, false, 0xffffffffLL},
    };
    for (const BitCase& c : cases) {
        swf::Reader r(c.bytes.data(), c.bytes.size());
        int64_t v = c.isSigned ? int64_t(r.readSB(c.bits)) : int64_t(r.readUB(c.bits));
        EXPECT_EQ(v, c.expected) << c.name;
        EXPECT_TRUE(r.ok()) << c.name;
    }
}

// The values are written back to back in one bit stream, so the reads must come in the same order
// as the writes. 0x0180 as 8.8 fixed point is 1 + 128/256 = 1.5.
TEST(Reader, FixedPointAndRecordsRoundTrip) {
    BitWriter w;
    w.u16(0x0180);  // 8.8: 1.5
    w.rect(-20, 2000, 40, 1000);
    swf::Matrix m{2.0f, 0.5f, -0.25f, 1.5f, 300, -40};
    w.matrix(m);
    swf::ColorTransform c;
    c.mult[0] = 0.5f;
    c.add[2] = -20;
    c.mult[3] = 0.25f;
    w.cxform(c, true);
    const auto& b = w.data();
    swf::Reader r(b.data(), b.size());
    EXPECT_FLOAT_EQ(r.readFixed8(), 1.5f);
    swf::Rect rect = r.readRect();
    EXPECT_EQ(rect.xMin, -20);
    EXPECT_EQ(rect.xMax, 2000);
    EXPECT_EQ(rect.yMin, 40);
    EXPECT_EQ(rect.yMax, 1000);
    swf::Matrix got = r.readMatrix();
    EXPECT_FLOAT_EQ(got.a, 2.0f);
    EXPECT_FLOAT_EQ(got.b, 0.5f);
    EXPECT_FLOAT_EQ(got.c, -0.25f);
    EXPECT_FLOAT_EQ(got.d, 1.5f);
    EXPECT_FLOAT_EQ(got.tx, 300);
    EXPECT_FLOAT_EQ(got.ty, -40);
    swf::ColorTransform gc = r.readCxform(true);
    EXPECT_FLOAT_EQ(gc.mult[0], 0.5f);
    // Channel 1 was never set, so it reads back with a multiplier of 1.
    EXPECT_FLOAT_EQ(gc.mult[1], 1.0f);
    EXPECT_FLOAT_EQ(gc.add[2], -20);
    EXPECT_FLOAT_EQ(gc.mult[3], 0.25f);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

// Once a read runs past the end, ok() stays false and later reads return 0. The first two bytes
// are read little-endian, which gives 0x3412.
TEST(Reader, ReadingPastTheEndFailsAndStaysFailed) {
    const uint8_t b[] = {0x12, 0x34, 0x56};
    swf::Reader r(b, sizeof b);
    EXPECT_EQ(r.readU16(), 0x3412);
    EXPECT_EQ(r.readU32(), 0u);  // only one byte left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.readU8(), 0);
    EXPECT_FALSE(r.ok());

    swf::Reader s(b, sizeof b);
    EXPECT_EQ(s.readString(), "");  // no terminator
    EXPECT_FALSE(s.ok());

    swf::Reader t(b, sizeof b);
    EXPECT_EQ(t.readUB(33), 0u);  // wider than any field
    EXPECT_FALSE(t.ok());

    swf::Reader u(b, sizeof b);
    // A sub-reader longer than what remains fails the outer reader and comes back empty.
    swf::Reader inner = u.sub(10);
    EXPECT_FALSE(u.ok());
    EXPECT_EQ(inner.size(), 0u);
}

}  // namespace
