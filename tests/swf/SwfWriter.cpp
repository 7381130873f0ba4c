/*
 * Builds SWF movie bytes for tests. BitWriter packs fields most significant bit first and pads to
 * a byte boundary before any whole-byte field. tag() wraps each body in a short or long record
 * header, and the builders for shapes, placements, sounds, sprites, bitmaps and actions each
 * return finished tag or action bytes. ShapeBuilder gathers styles, edges and bounds first and
 * picks counts and bit widths only in define(). movie() joins the tags after a header and stores
 * that body plain, zlib-compressed or LZMA-compressed according to the signature.
 */
#include "SwfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <lzma.h>
#include <zlib.h>

namespace swftest {

// Shifts the low n bits of v into cur_ one at a time and emits a byte whenever eight have
// gathered; n of 0 writes nothing. Example: ub(5, 3) then ub(1, 5) gives bits 101 00001, one byte
// 0xA1.
void BitWriter::ub(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        cur_ = (cur_ << 1) | ((v >> i) & 1);
        if (++n_ == 8) {
            out_.push_back(static_cast<uint8_t>(cur_));
            cur_ = 0;
            n_ = 0;
        }
    }
}

// Masking to n bits stores a negative value in two's complement, e.g. sb(-2, 3) writes 0xFFFFFFFE
// & 7 = 110; the n >= 32 branch avoids the undefined shift 1u << 32.
void BitWriter::sb(int32_t v, int n) { ub(static_cast<uint32_t>(v) & (n >= 32 ? ~0u : ((1u << n) - 1)), n); }

// Fills the partial byte with zero bits; when already aligned it writes nothing.
void BitWriter::flush() {
    if (n_ > 0) ub(0, 8 - n_);
}

// Every byte-level writer goes through here, so a whole-byte field after bit fields always starts
// on a fresh byte.
void BitWriter::u8(uint8_t v) {
    flush();
    out_.push_back(v);
}
// Little-endian: the low byte comes first, and u32 below likewise writes its low half first.
void BitWriter::u16(uint16_t v) {
    u8(v & 0xff);
    u8(v >> 8);
}
void BitWriter::u32(uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
}
// Writes the characters followed by a terminating zero byte.
void BitWriter::str(const std::string& s) {
    for (char c : s) u8(static_cast<uint8_t>(c));
    u8(0);
}
void BitWriter::bytes(const Bytes& b) {
    for (uint8_t c : b) u8(c);
}
void BitWriter::rgb(RGBA c) {
    u8(c.r);
    u8(c.g);
    u8(c.b);
}
void BitWriter::rgba(RGBA c) {
    rgb(c);
    u8(c.a);
}

// Smallest two's complement width that holds v, at least 1: 0 needs 1 bit, 255 needs 9 (range
// -256..255), and -256 also needs 9.
int bitsSigned(int32_t v) {
    int n = 1;
    while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1)))) ++n;
    return n;
}

// Bits needed for v as unsigned: 0 gives 0, 3 gives 2, 4 gives 3.
int bitsUnsigned(uint32_t v) {
    int n = 0;
    while (n < 32 && (v >> n) != 0) ++n;
    return n;
}

// One 5-bit width shared by all four values, sized for the widest; a 10-pixel movie's 0..200 twips
// gives n = 9.
void BitWriter::rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
    flush();
    int n = std::max({bitsSigned(xMin), bitsSigned(xMax), bitsSigned(yMin), bitsSigned(yMax)});
    ub(n, 5);
    sb(xMin, n);
    sb(xMax, n);
    sb(yMin, n);
    sb(yMax, n);
    flush();
}

// Scale and rotate terms go out as 16.16 fixed point and each pair is left out when it is the
// identity; translation is cut to whole twips and always has its 5-bit width field.
void BitWriter::matrix(const Matrix& m) {
    flush();
    auto fx = [](float v) { return static_cast<int32_t>(std::lround(v * 65536.0)); };
    bool scale = m.a != 1 || m.d != 1;
    ub(scale, 1);
    if (scale) {
        int n = std::max(bitsSigned(fx(m.a)), bitsSigned(fx(m.d)));
        ub(n, 5);
        sb(fx(m.a), n);
        sb(fx(m.d), n);
    }
    bool rot = m.b != 0 || m.c != 0;
    ub(rot, 1);
    if (rot) {
        int n = std::max(bitsSigned(fx(m.b)), bitsSigned(fx(m.c)));
        ub(n, 5);
        sb(fx(m.b), n);
        sb(fx(m.c), n);
    }
    int32_t tx = static_cast<int32_t>(m.tx), ty = static_cast<int32_t>(m.ty);
    // With both translations zero the width is 0, and the two sb calls then write no bits.
    int n = (tx == 0 && ty == 0) ? 0 : std::max(bitsSigned(tx), bitsSigned(ty));
    ub(n, 5);
    sb(tx, n);
    sb(ty, n);
    flush();
}

// Multipliers become 8.8 fixed point (1.0 is 256) and offsets are rounded; each half is left out
// when all its terms are identity, and one width of at least 1 covers every term written.
void BitWriter::cxform(const ColorTransform& c, bool withAlpha) {
    flush();
    int count = withAlpha ? 4 : 3;
    int32_t mult[4], add[4];
    bool hasMult = false, hasAdd = false;
    int n = 1;
    for (int i = 0; i < count; ++i) {
        mult[i] = static_cast<int32_t>(std::lround(c.mult[i] * 256));
        add[i] = static_cast<int32_t>(std::lround(c.add[i]));
        hasMult |= mult[i] != 256;
        hasAdd |= add[i] != 0;
    }
    for (int i = 0; i < count; ++i) {
        if (hasMult) n = std::max(n, bitsSigned(mult[i]));
        if (hasAdd) n = std::max(n, bitsSigned(add[i]));
    }
    ub(hasAdd, 1);
    ub(hasMult, 1);
    ub(n, 4);
    if (hasMult)
        for (int i = 0; i < count; ++i) sb(mult[i], n);
    if (hasAdd)
        for (int i = 0; i < count; ++i) sb(add[i], n);
    flush();
}

// Bodies under 63 bytes keep their length in the low 6 bits; 0x3f marks the long form with a
// 32-bit length, so a 63-byte body also takes the long form. showFrame() (code 1, empty) thus
// becomes bytes 40 00.
Bytes tag(uint16_t code, const Bytes& body) {
    BitWriter w;
    if (body.size() < 0x3f) {
        w.u16(static_cast<uint16_t>((code << 6) | body.size()));
    } else {
        w.u16(static_cast<uint16_t>((code << 6) | 0x3f));
        w.u32(static_cast<uint32_t>(body.size()));
    }
    w.bytes(body);
    return w.data();
}

// Fills are kept as raw bytes and the returned index is 1-based, since index 0 in the records
// means no fill; alpha is always stored here and trimmed in define() where needed.
int ShapeBuilder::solidFill(RGBA c) {
    BitWriter w;
    w.u8(0);
    w.rgba(c);  // the RGB form is written in define() for versions 1 and 2
    fills_.push_back(w.data());
    return static_cast<int>(fills_.size());
}

// Gradient body: type, matrix, 2-bit spread, 2-bit interpolation of 0, 4-bit stop count, then
// ratio and RGBA for each stop; the 8.8 focal point follows only for type 0x13.
int ShapeBuilder::gradientFill(uint8_t type, const Matrix& m, const std::vector<std::pair<uint8_t, RGBA>>& stops,
                               int spread, float focal) {
    BitWriter w;
    w.u8(type);
    w.matrix(m);
    w.ub(spread, 2);
    w.ub(0, 2);
    w.ub(static_cast<uint32_t>(stops.size()), 4);
    for (auto& s : stops) {
        w.u8(s.first);
        w.rgba(s.second);
    }
    if (type == 0x13) w.u16(static_cast<uint16_t>(static_cast<int16_t>(focal * 256)));
    fills_.push_back(w.data());
    return static_cast<int>(fills_.size());
}

int ShapeBuilder::bitmapFill(uint8_t type, uint16_t bitmapId, const Matrix& m) {
    BitWriter w;
    w.u8(type);
    w.u16(bitmapId);
    w.matrix(m);
    fills_.push_back(w.data());
    return static_cast<int>(fills_.size());
}

// Keeps two forms of each line style, the plain width and RGBA for versions up to 3 and the
// extended form for version 4 with caps, join and flags all zero, so one 1-based index names the
// same style in both lists.
int ShapeBuilder::line(uint16_t width, RGBA c) {
    BitWriter w;
    w.u16(width);
    w.rgba(c);
    lines_.push_back(w.data());
    BitWriter w2;
    w2.u16(width);
    w2.ub(0, 2);
    w2.ub(0, 2);
    w2.ub(0, 4);
    w2.ub(0, 8);
    w2.rgba(c);
    lines2_.push_back(w2.data());
    return static_cast<int>(lines_.size());
}

// The miter limit follows, as 8.8 fixed point, only when join is 2; noScale bit 1 sets the first
// scale flag and bit 2 the second.
int ShapeBuilder::line2(uint16_t width, RGBA c, int startCap, int endCap, int join, float miter, int noScale) {
    BitWriter w;
    w.u16(width);
    w.rgba(c);
    lines_.push_back(w.data());
    BitWriter w2;
    w2.u16(width);
    w2.ub(startCap, 2);
    w2.ub(join, 2);
    w2.ub(0, 1);  // fill
    w2.ub((noScale & 1) ? 1 : 0, 1);
    w2.ub((noScale & 2) ? 1 : 0, 1);
    w2.ub(0, 1);  // pixel hinting
    w2.ub(0, 5);
    w2.ub(0, 1);  // no close
    w2.ub(endCap, 2);
    if (join == 2) w2.u16(static_cast<uint16_t>(miter * 256));
    w2.rgba(c);
    lines2_.push_back(w2.data());
    return static_cast<int>(lines_.size());
}

// The first point seeds all four bounds so they don't start from zero.
void ShapeBuilder::extend(int32_t x, int32_t y) {
    if (!any_) {
        minX_ = maxX_ = x;
        minY_ = maxY_ = y;
        any_ = true;
    }
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
}

// Moves keep absolute coordinates while edges keep deltas, so the pen is tracked to turn later
// points into deltas.
void ShapeBuilder::moveTo(int32_t x, int32_t y) {
    Rec r;
    r.kind = 0;
    r.move = true;
    r.x = x;
    r.y = y;
    recs_.push_back(r);
    penX_ = x;
    penY_ = y;
    extend(x, y);
}

// A negative index leaves that style unchanged (its flag bit stays off), while 0 sets it to no
// style.
void ShapeBuilder::styles(int fill0, int fill1, int line) {
    Rec r;
    r.kind = 0;
    r.fill0 = fill0;
    r.fill1 = fill1;
    r.line = line;
    recs_.push_back(r);
}

// Stored as a delta from the pen: pen (10,10) and lineTo(30,10) give (20,0).
void ShapeBuilder::lineTo(int32_t x, int32_t y) {
    Rec r;
    r.kind = 1;
    r.x = x - penX_;
    r.y = y - penY_;
    recs_.push_back(r);
    penX_ = x;
    penY_ = y;
    extend(x, y);
}

// The control point is a delta from the pen and the anchor a delta from the control point: pen
// (0,0) and curveTo(10,0,10,10) store (10,0) and (0,10). The control point also widens the bounds.
void ShapeBuilder::curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    Rec r;
    r.kind = 2;
    r.cx = cx - penX_;
    r.cy = cy - penY_;
    r.x = x - cx;
    r.y = y - cy;
    recs_.push_back(r);
    penX_ = x;
    penY_ = y;
    extend(cx, cy);
    extend(x, y);
}

// Clears fill0 to 0 and puts the fill on fill1; the move and the style change become one record
// when written.
void ShapeBuilder::rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int fill, int line) {
    moveTo(x0, y0);
    styles(0, fill, line);
    lineTo(x1, y0);
    lineTo(x1, y1);
    lineTo(x0, y1);
    lineTo(x0, y0);
}

// A move directly followed by a style change is written as one style-change record carrying both.
// Edge widths are at least 2 because the 4-bit field holds n - 2.
void ShapeBuilder::writeRecords(BitWriter& w, int, int fillBits, int lineBits) const {
    for (size_t i = 0; i < recs_.size(); ++i) {
        const Rec& r = recs_[i];
        if (r.kind == 0) {
            // Merge a move with the style change that follows it.
            Rec merged = r;
            if (r.move && i + 1 < recs_.size() && recs_[i + 1].kind == 0 && !recs_[i + 1].move) {
                merged.fill0 = recs_[i + 1].fill0;
                merged.fill1 = recs_[i + 1].fill1;
                merged.line = recs_[i + 1].line;
                ++i;
            }
            w.ub(0, 1);
            w.ub(0, 1);  // no new styles
            w.ub(merged.line >= 0, 1);
            w.ub(merged.fill1 >= 0, 1);
            w.ub(merged.fill0 >= 0, 1);
            w.ub(merged.move, 1);
            if (!merged.move && merged.line < 0 && merged.fill1 < 0 && merged.fill0 < 0) {
                // Would read as the end record: write an explicit move instead.
            }
            if (merged.move) {
                int n = std::max(bitsSigned(merged.x), bitsSigned(merged.y));
                w.ub(n, 5);
                w.sb(merged.x, n);
                w.sb(merged.y, n);
            }
            if (merged.fill0 >= 0) w.ub(merged.fill0, fillBits);
            if (merged.fill1 >= 0) w.ub(merged.fill1, fillBits);
            if (merged.line >= 0) w.ub(merged.line, lineBits);
        } else if (r.kind == 1) {
            // Straight edge: edge flag 1, straight flag 1, width, then the general-line flag so
            // both deltas are always written.
            int n = std::max({bitsSigned(r.x), bitsSigned(r.y), 2});
            w.ub(1, 1);
            w.ub(1, 1);
            w.ub(n - 2, 4);
            w.ub(1, 1);  // general line
            w.sb(r.x, n);
            w.sb(r.y, n);
        } else {
            // Curve: edge flag 1, straight flag 0, then control and anchor deltas at one shared
            // width.
            int n = std::max({bitsSigned(r.cx), bitsSigned(r.cy), bitsSigned(r.x), bitsSigned(r.y), 2});
            w.ub(1, 1);
            w.ub(0, 1);
            w.ub(n - 2, 4);
            w.sb(r.cx, n);
            w.sb(r.cy, n);
            w.sb(r.x, n);
            w.sb(r.y, n);
        }
    }
    // Six zero bits, a non-edge record with no flags, mark the end of the shape.
    w.ub(0, 6);  // end
    w.flush();
}

// The outer bounds are padded by 400 twips on each side; version 4 adds the exact edge bounds and
// a flags byte holding 0x04 for the winding rule.
Bytes ShapeBuilder::define(uint16_t id, int version, bool windingRule) const {
    BitWriter w;
    w.u16(id);
    w.rect(minX_ - 400, maxX_ + 400, minY_ - 400, maxY_ + 400);
    if (version >= 4) {
        w.rect(minX_, maxX_, minY_, maxY_);
        w.u8(windingRule ? 0x04 : 0);
    }
    auto count = [&](size_t n) {
        // A count of 255 or more is escaped with 0xff and a 16-bit count, only from version 2 on.
        if (n >= 0xff && version >= 2) {
            w.u8(0xff);
            w.u16(static_cast<uint16_t>(n));
        } else {
            w.u8(static_cast<uint8_t>(n));
        }
    };
    count(fills_.size());
    for (const Bytes& f : fills_) {
        // f[0] is the fill type, 0 for solid; only solid fills lose their last byte, the alpha,
        // below version 3.
        if (version >= 3 || f[0] != 0) {
            // Gradients of versions 1-2 would need RGB stops; tests use version 3+ for them.
            w.bytes(f);
        } else {
            w.bytes(Bytes(f.begin(), f.end() - 1));  // solid: drop alpha
        }
    }
    count(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Version 4 takes the extended line styles; below version 3 the trailing alpha byte is
        // dropped.
        const Bytes& l = version >= 4 ? lines2_[i] : lines_[i];
        if (version >= 3) w.bytes(l);
        else w.bytes(Bytes(l.begin(), l.end() - 1));
    }
    // Index widths come from the counts: three fills give 2 bits, enough for index 3.
    int fillBits = bitsUnsigned(static_cast<uint32_t>(fills_.size()));
    int lineBits = bitsUnsigned(static_cast<uint32_t>(lines_.size()));
    w.ub(fillBits, 4);
    w.ub(lineBits, 4);
    writeRecords(w, version, fillBits, lineBits);
    // Maps the shape version to its tag code: 1 to 2, 2 to 22, 3 to 32, 4 to 83.
    const int codes[] = {0, 2, 22, 32, 83};
    return tag(static_cast<uint16_t>(codes[version]), w.data());
}

// A font glyph has no style arrays: 1 fill bit, 0 line bits, then the records alone.
Bytes ShapeBuilder::glyph() const {
    BitWriter w;
    w.ub(1, 4);
    w.ub(0, 4);
    writeRecords(w, 1, 1, 0);
    return w.data();
}

// Plain PlaceObject (code 4): id, depth, matrix, and an optional colour transform without alpha.
Bytes placeObject(uint16_t characterId, uint16_t depth, const Matrix& m, const ColorTransform* cx) {
    BitWriter w;
    w.u16(characterId);
    w.u16(depth);
    w.matrix(m);
    if (cx) w.cxform(*cx, false);
    return tag(4, w.data());
}

namespace {

// The flag bits say which optional fields follow, and the fields are written in a fixed order;
// ratio below 0 and zero clipDepth or characterId count as absent. The third form adds a second
// flags byte of 0.
Bytes placeObjectBody(const Place& p, bool third) {
    BitWriter w;
    uint8_t flags = 0;
    if (p.clipDepth) flags |= 0x40;
    if (!p.name.empty()) flags |= 0x20;
    if (p.ratio >= 0) flags |= 0x10;
    if (p.cxform) flags |= 0x08;
    if (p.matrix) flags |= 0x04;
    if (p.characterId) flags |= 0x02;
    if (p.move) flags |= 0x01;
    w.u8(flags);
    if (third) w.u8(0);
    w.u16(p.depth);
    if (p.characterId) w.u16(p.characterId);
    if (p.matrix) w.matrix(*p.matrix);
    if (p.cxform) w.cxform(*p.cxform, true);
    if (p.ratio >= 0) w.u16(static_cast<uint16_t>(p.ratio));
    if (!p.name.empty()) w.str(p.name);
    if (p.clipDepth) w.u16(p.clipDepth);
    return w.data();
}

}  // namespace

Bytes placeObject2(const Place& p) { return tag(26, placeObjectBody(p, false)); }
Bytes placeObject3(const Place& p) { return tag(70, placeObjectBody(p, true)); }

Bytes placeWithClipEvents(uint16_t id, uint16_t depth, const std::string& name,
                          const std::vector<std::pair<uint32_t, Bytes>>& handlers) {
    BitWriter w;
    // 0x80 marks clip actions, 0x20 a name and 0x02 a character; the move flag is never set.
    w.u8(0x80 | (name.empty() ? 0 : 0x20) | 0x02);  // clip actions, name, character
    w.u16(depth);
    w.u16(id);
    if (!name.empty()) w.str(name);
    // A zero 16-bit field, then the union of all handlers' event flags.
    w.u16(0);
    uint32_t all = 0;
    for (const auto& h : handlers) all |= h.first;
    w.u32(all);
    for (const auto& [events, actions] : handlers) {
        w.u32(events);
        // The size counts the actions plus the end-of-actions byte written after them, and a
        // 32-bit zero ends the handler list.
        w.u32(static_cast<uint32_t>(actions.size() + 1));
        w.bytes(actions);
        w.u8(0);
    }
    w.u32(0);
    return tag(26, w.data());
}

Bytes removeObject2(uint16_t depth) {
    BitWriter w;
    w.u16(depth);
    return tag(28, w.data());
}

Bytes showFrame() { return tag(1, {}); }

Bytes background(RGBA c) {
    BitWriter w;
    w.rgb(c);
    return tag(9, w.data());
}

Bytes frameLabel(const std::string& label) {
    BitWriter w;
    w.str(label);
    return tag(43, w.data());
}

// Appends the end-of-actions byte 0.
Bytes doAction(const Bytes& actions) {
    Bytes b = actions;
    b.push_back(0);
    return tag(12, b);
}

// Coding in the top four bits, then 2 rate bits, the sample-size bit and the stereo bit: (3, 3,
// true, false) gives 0x30 | 0x0C | 2 = 0x3E.
uint8_t soundFormatByte(int coding, int rateCode, bool is16Bit, bool stereo) {
    return static_cast<uint8_t>((coding << 4) | (rateCode << 2) | (is16Bit ? 2 : 0) | (stereo ? 1 : 0));
}

// The sample count is written as given and not checked against the data.
Bytes defineSound(uint16_t id, uint8_t format, uint32_t sampleCount, const Bytes& data) {
    BitWriter w;
    w.u16(id);
    w.u8(format);
    w.u32(sampleCount);
    w.bytes(data);
    return tag(14, w.data());
}

Bytes startSound(uint16_t id, const SoundInfoSpec& info) {
    BitWriter w;
    w.u16(id);
    // 0x20 sync stop, 0x10 no-multiple, 8 envelope, 4 loops, 2 out point, 1 in point; negative in,
    // out or loop values leave the field out.
    uint8_t flags = (info.syncStop ? 0x20 : 0) | (info.noMultiple ? 0x10 : 0) | (info.inPoint >= 0 ? 1 : 0) |
                    (info.outPoint >= 0 ? 2 : 0) | (info.loopCount >= 0 ? 4 : 0) | (info.envelope.empty() ? 0 : 8);
    w.u8(flags);
    if (info.inPoint >= 0) w.u32(static_cast<uint32_t>(info.inPoint));
    if (info.outPoint >= 0) w.u32(static_cast<uint32_t>(info.outPoint));
    if (info.loopCount >= 0) w.u16(static_cast<uint16_t>(info.loopCount));
    if (!info.envelope.empty()) {
        // The point count fits one byte; each point gives its position, then left and right
        // levels.
        w.u8(static_cast<uint8_t>(info.envelope.size()));
        for (const auto& p : info.envelope) {
            w.u32(p.pos44);
            w.u16(p.left);
            w.u16(p.right);
        }
    }
    return tag(15, w.data());
}

Bytes soundStreamHead(uint8_t format, uint16_t samplesPerFrame, bool version2, int16_t latencySeek) {
    BitWriter w;
    w.u8(format & 0x0f);  // the playback format: the stream's rate, size and channels
    w.u8(format);
    w.u16(samplesPerFrame);
    // Only coding 2 (MP3) carries the 16-bit latency seek.
    if ((format >> 4) == 2) w.u16(static_cast<uint16_t>(latencySeek));
    return tag(version2 ? 45 : 18, w.data());
}

Bytes soundStreamBlock(const Bytes& data) { return tag(19, data); }

// One up-state record at depth 1 with an identity matrix and colour transform; the zero action
// offset means no actions follow.
Bytes defineButtonShowing(uint16_t id, uint16_t upCharacter) {
    BitWriter b;
    b.u16(id);
    b.u8(0);   // flags
    b.u16(0);  // no actions
    b.u8(0x01);  // the up state
    b.u16(upCharacter);
    b.u16(1);  // depth
    b.matrix(Matrix{});
    b.cxform(ColorTransform{}, true);
    b.u8(0);  // end of the records
    return tag(34, b.data());
}

// Nested tags go inside the sprite body, closed by an End tag of two zero bytes.
Bytes defineSprite(uint16_t id, uint16_t frames, const std::vector<Bytes>& tags) {
    BitWriter w;
    w.u16(id);
    w.u16(frames);
    for (const Bytes& t : tags) w.bytes(t);
    w.u16(0);  // End
    return tag(39, w.data());
}

// Format 5 stores each pixel as A, R, G, B; without alpha the A byte is 0. The pixels are
// zlib-compressed and the tag is 36 with alpha, otherwise 20.
Bytes losslessBitmap(uint16_t id, int width, int height, const std::vector<uint32_t>& argb, bool alpha) {
    Bytes raw;
    for (uint32_t p : argb) {
        raw.push_back(alpha ? static_cast<uint8_t>(p >> 24) : 0);
        raw.push_back(static_cast<uint8_t>(p >> 16));
        raw.push_back(static_cast<uint8_t>(p >> 8));
        raw.push_back(static_cast<uint8_t>(p));
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes z(size);
    compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(size);
    BitWriter w;
    w.u16(id);
    w.u8(5);
    w.u16(static_cast<uint16_t>(width));
    w.u16(static_cast<uint16_t>(height));
    w.bytes(z);
    return tag(alpha ? 36 : 20, w.data());
}

namespace {
// Codes 0x80 and up carry a 16-bit little-endian length and the payload; lower codes are the
// single code byte.
Bytes action(uint8_t code, const Bytes& payload = {}) {
    Bytes b{code};
    if (code >= 0x80) {
        b.push_back(static_cast<uint8_t>(payload.size() & 0xff));
        b.push_back(static_cast<uint8_t>(payload.size() >> 8));
        b.insert(b.end(), payload.begin(), payload.end());
    }
    return b;
}
Bytes cstr(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
}  // namespace

Bytes actStop() { return action(0x07); }
Bytes actPlay() { return action(0x06); }
Bytes actNextFrame() { return action(0x04); }
Bytes actPrevFrame() { return action(0x05); }
Bytes actGotoFrame(uint16_t frame) { return action(0x81, {static_cast<uint8_t>(frame & 0xff), static_cast<uint8_t>(frame >> 8)}); }
Bytes actGotoLabel(const std::string& label) { return action(0x8c, cstr(label)); }
Bytes actSetTarget(const std::string& target) { return action(0x8b, cstr(target)); }
// Push of type 0, a zero-terminated string.
Bytes actPushString(const std::string& s) {
    Bytes p{0};
    Bytes c = cstr(s);
    p.insert(p.end(), c.begin(), c.end());
    return action(0x96, p);
}
// Push of type 6, a double written as its high 32-bit word first, then the low word, each
// little-endian: 1.0 gives 00 00 F0 3F 00 00 00 00.
Bytes actPushNumber(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Bytes p{6};
    uint32_t hi = static_cast<uint32_t>(bits >> 32), lo = static_cast<uint32_t>(bits);
    for (uint32_t part : {hi, lo})
        for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(part >> (8 * i)));
    return action(0x96, p);
}
// The flag byte 1 makes the movie play after the jump.
Bytes actGotoFrame2(bool play) { return action(0x9f, {static_cast<uint8_t>(play ? 1 : 0)}); }

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Stage bounds are pixels times 20 twips; after the tags comes a two-byte End tag.
Bytes movie(const MovieSpec& header, const std::vector<Bytes>& tags) {
    BitWriter body;
    body.rect(0, header.width * 20, 0, header.height * 20);
    // 8.8 fixed point: 20 fps gives 0x1400.
    body.u16(static_cast<uint16_t>(header.frameRate * 256));
    body.u16(static_cast<uint16_t>(header.frameCount));
    for (const Bytes& t : tags) body.bytes(t);
    body.u16(0);
    Bytes b = body.data();
    // The length counts the uncompressed body plus the 8 header bytes, even when the body is then
    // compressed.
    uint32_t total = static_cast<uint32_t>(b.size() + 8);
    Bytes out{static_cast<uint8_t>(header.signature), 'W', 'S', static_cast<uint8_t>(header.version)};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(total >> (8 * i)));
    if (header.signature == 'C') {
        uLongf size = compressBound(static_cast<uLong>(b.size()));
        Bytes z(size);
        compress(z.data(), &size, b.data(), static_cast<uLong>(b.size()));
        z.resize(size);
        out.insert(out.end(), z.begin(), z.end());
    } else if (header.signature == 'Z') {
        Bytes z = lzmaBody(b);
        out.insert(out.end(), z.begin(), z.end());
    } else {
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// ZWS keeps, after the 8-byte header, the compressed length, the 5 LZMA property bytes and the
// raw stream; the classic .lzma header the encoder writes has an 8-byte length after the
// properties, which ZWS leaves out.
Bytes lzmaBody(const Bytes& raw) {
    // The alone encoder writes 5 property bytes and an 8-byte length before the stream, 13 bytes
    // in all.
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, 6);
    lzma_stream ls = LZMA_STREAM_INIT;
    // A fixed buffer: if the stream does not finish inside it, rc is not LZMA_STREAM_END and the
    // result is empty.
    Bytes out(raw.size() + raw.size() / 2 + 1024);
    if (lzma_alone_encoder(&ls, &opt) != LZMA_OK) return {};
    ls.next_in = raw.data();
    ls.avail_in = raw.size();
    ls.next_out = out.data();
    ls.avail_out = out.size();
    lzma_ret rc = lzma_code(&ls, LZMA_FINISH);
    out.resize(out.size() - ls.avail_out);
    lzma_end(&ls);
    if (rc != LZMA_STREAM_END || out.size() < 13) return {};
    // The stored length leaves out those 13 header bytes, which the following lines replace with 4
    // length bytes and the 5 properties.
    uint32_t compressed = static_cast<uint32_t>(out.size() - 13);
    Bytes zws;
    for (int i = 0; i < 4; ++i) zws.push_back(static_cast<uint8_t>(compressed >> (8 * i)));
    zws.insert(zws.end(), out.begin(), out.begin() + 5);
    zws.insert(zws.end(), out.begin() + 13, out.end());
    return zws;
}

}  // namespace swftest
