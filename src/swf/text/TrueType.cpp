/*
 * Parses a TrueType font, or the first font of a collection, held in memory, and answers glyph
 * lookups from it. read checks the header and table directory and records each table's span. It
 * takes the metrics, style bits, best character map, a horizontal kern table and the family names,
 * and later calls read the kept bytes through those spans. glyphIndex maps a character to a glyph,
 * advance and kerning give spacing in font units, and outline turns a glyph's quadratic contours,
 * with composites resolved by collect, into one filled shape. buildSfnt packs named tables into a
 * font file.
 */
#include "text/TrueType.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"

namespace swf::text {

namespace {

// Big-endian reads that answer 0 past the end: callers check ranges first, these keep a
// mistake in a check from reading out of bounds.
struct Bytes {
    const uint8_t* data;
    size_t size;
    // The subtraction form cannot overflow: offset 10 with length 4 in 12 bytes fails because 4 >
    // 12 - 10.
    bool has(size_t offset, size_t length) const { return offset <= size && length <= size - offset; }
    uint8_t u8(size_t o) const { return o < size ? data[o] : 0; }
    uint16_t u16(size_t o) const { return has(o, 2) ? uint16_t((data[o] << 8) | data[o + 1]) : 0; }
    int16_t s16(size_t o) const { return int16_t(u16(o)); }
    uint32_t u32(size_t o) const {
        return has(o, 4) ? (uint32_t(data[o]) << 24) | (uint32_t(data[o + 1]) << 16) | (uint32_t(data[o + 2]) << 8) | data[o + 3]
                         : 0;
    }
};

uint32_t tagOf(const char* t) {
    // Packs four characters big-endian, as table tags and signatures are stored, so "head"
    // compares directly with a u32 read from a table record.
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) | uint8_t(t[3]);
}

// A name record's text: UTF-16BE for the Unicode and Windows platforms, single bytes otherwise
// (kept as Latin-1 in UTF-8).
std::string nameText(const Bytes& b, size_t offset, size_t length, bool utf16) {
    std::string out;
    // Encodes one code unit as UTF-8 in one to three bytes; a Latin-1 byte 0xE9 becomes 0xC3 0xA9.
    auto put = [&](uint32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    };
    if (utf16) {
        for (size_t i = 0; i + 1 < length; i += 2) put(b.u16(offset + i));
    } else {
        for (size_t i = 0; i < length; ++i) put(b.u8(offset + i));
    }
    return out;
}

}  // namespace

std::unique_ptr<TrueTypeFont> TrueTypeFont::read(std::vector<uint8_t> bytes, std::string* error) {
    // Every failure returns null and, when error is given, stores the reason there.
    auto fail = [&](const char* why) -> std::unique_ptr<TrueTypeFont> {
        if (error) *error = why;
        return nullptr;
    };
    if (bytes.size() > kMaxFontFileBytes) return fail("font too large");
    std::unique_ptr<TrueTypeFont> f(new TrueTypeFont());
    // The font owns its bytes; every later lookup reads them through the spans found here.
    f->bytes_ = std::move(bytes);
    const Bytes b{f->bytes_.data(), f->bytes_.size()};
    size_t dir = 0;
    if (!b.has(0, 12)) return fail("truncated font header");
    // A collection header gives the font count at byte 8 and the first font's offset at byte 12;
    // only that first font is read.
    if (b.u32(0) == tagOf("ttcf")) {
        if (!b.has(0, 16) || b.u32(8) == 0) return fail("empty font collection");
        dir = b.u32(12);
        if (!b.has(dir, 12)) return fail("collection's first font past the end");
    }
    const uint32_t version = b.u32(dir);
    if (version == tagOf("OTTO")) return fail("CFF outlines (no glyf table)");
    if (version != 0x00010000u && version != tagOf("true")) return fail("not a TrueType font");
    const size_t numTables = b.u16(dir + 4);
    if (numTables > kMaxFontTables) return fail("too many tables");
    // Each directory record is 16 bytes: tag, checksum, offset, length.
    if (!b.has(dir + 12, numTables * 16)) return fail("truncated table directory");
    std::map<uint32_t, Span> tables;
    for (size_t i = 0; i < numTables; ++i) {
        const size_t rec = dir + 12 + i * 16;
        const uint32_t tag = b.u32(rec), offset = b.u32(rec + 8), length = b.u32(rec + 12);
        if (!b.has(offset, length)) continue;  // a table past the end is as good as absent
        tables.emplace(tag, Span{offset, length});
    }
    auto table = [&](const char* name) -> Span {
        auto it = tables.find(tagOf(name));
        return it == tables.end() ? Span{} : it->second;
    };

    const Span head = table("head"), maxp = table("maxp"), hhea = table("hhea");
    // head must be at least 54 bytes; unitsPerEm is read at byte 18, macStyle at 44 and the loca
    // format at 50.
    if (head.length < 54) return fail("no head table");
    f->unitsPerEm_ = b.u16(head.offset + 18);
    if (f->unitsPerEm_ < 16 || f->unitsPerEm_ > 16384) return fail("bad units per em");
    const int16_t locaFormat = b.s16(head.offset + 50);
    // Format 0 stores glyph offsets as halved 16-bit values, format 1 as full 32-bit ones.
    if (locaFormat != 0 && locaFormat != 1) return fail("bad loca format");
    f->longLoca_ = locaFormat == 1;
    const uint16_t macStyle = b.u16(head.offset + 44);
    // macStyle bit 0 marks bold and bit 1 italic; the OS/2 flags below can only add to these.
    f->bold_ = macStyle & 1;
    f->italic_ = (macStyle & 2) != 0;
    if (maxp.length < 6) return fail("no maxp table");
    f->numGlyphs_ = b.u16(maxp.offset + 4);
    if (hhea.length < 36) return fail("no hhea table");
    f->ascent_ = b.s16(hhea.offset + 4);
    // hhea's descender is negative below the baseline and is kept as a positive distance.
    f->descent_ = -b.s16(hhea.offset + 6);
    f->lineGap_ = b.s16(hhea.offset + 8);
    f->numHMetrics_ = b.u16(hhea.offset + 34);

    const Span os2 = table("OS/2");
    if (os2.length >= 78) {
        // fsSelection bit 0 is italic and bit 5 bold.
        const uint16_t selection = b.u16(os2.offset + 62);
        f->italic_ = f->italic_ || (selection & 1);
        f->bold_ = f->bold_ || (selection & 0x20);
        const int winAscent = b.u16(os2.offset + 74), winDescent = b.u16(os2.offset + 76);
        // With hhea 1900 and 500 and a gap of 0 (a line of 2400) and Windows metrics of 1950 and
        // 550, the gap becomes max(0, 2400 - 2500) = 0.
        if (winAscent + winDescent > 0) {
            // The system lays text out by these; the line gap is what hhea's line exceeds them by.
            const int hheaLine = f->ascent_ + f->descent_ + f->lineGap_;
            f->ascent_ = winAscent;
            f->descent_ = winDescent;
            f->lineGap_ = std::max(0, hheaLine - winAscent - winDescent);
        }
    }

    f->hmtx_ = table("hmtx");
    // A metric count of zero, or one longer than hmtx, is cut to the four-byte records hmtx really
    // holds.
    if (f->numHMetrics_ == 0 || size_t(f->numHMetrics_) * 4 > f->hmtx_.length) f->numHMetrics_ = uint32_t(f->hmtx_.length / 4);
    f->glyf_ = table("glyf");
    f->loca_ = table("loca");
    if (f->glyf_.length == 0 || f->loca_.length == 0) return fail("no glyf outlines");
    // loca holds one entry more than there are glyphs; a short one bounds the glyphs drawn.
    const size_t entry = f->longLoca_ ? 4 : 2;
    // A short loca of 150 bytes gives 75 entries, so at most 74 glyphs are reachable whatever
    // count maxp claims.
    if (f->loca_.length / entry < size_t(f->numGlyphs_) + 1)
        f->numGlyphs_ = uint32_t(f->loca_.length / entry > 0 ? f->loca_.length / entry - 1 : 0);

    // cmap: a full-Unicode subtable first, then the BMP, then a symbol font's.
    const Span cmap = table("cmap");
    if (cmap.length >= 4) {
        const size_t n = b.u16(cmap.offset + 2);
        int best = 0;
        // Encoding records are 8 bytes: platform, encoding, and the subtable's offset from the
        // start of cmap.
        for (size_t i = 0; i < n && (4 + i * 8 + 8) <= cmap.length; ++i) {
            const size_t rec = cmap.offset + 4 + i * 8;
            const uint16_t platform = b.u16(rec), encoding = b.u16(rec + 2);
            const uint32_t sub = b.u32(rec + 4);
            if (sub >= cmap.length || cmap.length - sub < 4) continue;
            const size_t at = cmap.offset + sub;
            const uint16_t format = b.u16(at);
            int rank = 0;
            // Ranks are 4 for format 12 Unicode, 3 for format 4 Unicode BMP and 2 for format 4
            // symbol; the highest wins, and its span runs to the end of cmap.
            if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10))) rank = 4;
            else if (format == 4 && (platform == 0 || (platform == 3 && encoding == 1))) rank = 3;
            else if (format == 4 && platform == 3 && encoding == 0) rank = 2;
            if (rank > best) {
                best = rank;
                f->cmap_ = Span{at, cmap.offset + cmap.length - at};
                f->cmapFormat_ = format;
                // A symbol map makes glyphIndex shift codes below 0x100 into the 0xF000 page
                // before looking them up.
                f->symbol_ = rank == 2;
            }
        }
    }
    // Only formats 4 and 12 are taken, so a font with neither is refused.
    if (f->cmapFormat_ == 0) return fail("no Unicode character map");

    const Span kern = table("kern");
    // Version 0 with a first subtable of format 0 (horizontal pairs); others are not used.
    if (kern.length >= 18 && b.u16(kern.offset) == 0 && b.u16(kern.offset + 2) > 0) {
        const size_t sub = kern.offset + 4;
        const uint16_t coverage = b.u16(sub + 4);
        // The coverage's high byte is the subtable format; bit 0 marks horizontal data, and bit 2,
        // cross-stream data, must be clear.
        if ((coverage >> 8) == 0 && (coverage & 1) && !(coverage & 4)) {
            const size_t pairs = b.u16(sub + 6);
            // Pairs start after the 14-byte subtable header and are six bytes each: left glyph,
            // right glyph, value.
            const size_t first = sub + 14;
            if (b.has(first, pairs * 6) && first + pairs * 6 <= kern.offset + kern.length) f->kern_ = Span{first, pairs * 6};
        }
    }

    const Span name = table("name");
    if (name.length >= 6) {
        // The string storage offset is relative to the table; each 12-byte record gives platform,
        // encoding, language, name ID, length and an offset into that storage.
        const size_t count = b.u16(name.offset + 2), strings = name.offset + b.u16(name.offset + 4);
        int familyRank = 0, subRank = 0;
        for (size_t i = 0; i < count && 6 + i * 12 + 12 <= name.length; ++i) {
            const size_t rec = name.offset + 6 + i * 12;
            const uint16_t platform = b.u16(rec), language = b.u16(rec + 4), id = b.u16(rec + 6);
            const size_t length = b.u16(rec + 8), offset = strings + b.u16(rec + 10);
            // Only name IDs 1 (family) and 2 (subfamily) are read.
            if ((id != 1 && id != 2) || !b.has(offset, length) || offset + length > name.offset + name.length) continue;
            // Windows US English first, then any Windows or Unicode name, then Macintosh Roman.
            const int rank = platform == 3 ? (language == 0x409 ? 3 : 2) : platform == 0 ? 2 : platform == 1 ? 1 : 0;
            int& have = id == 1 ? familyRank : subRank;
            // A record replaces the kept text only when it ranks strictly higher, so among equal
            // ranks the first wins.
            if (rank <= have) continue;
            have = rank;
            (id == 1 ? f->family_ : f->subfamily_) = nameText(b, offset, length, platform != 1);
        }
    }
    return f;
}

uint32_t TrueTypeFont::glyphIndex(char32_t c) const {
    const Bytes b{bytes_.data(), bytes_.size()};
    const size_t at = cmap_.offset, end = cmap_.offset + cmap_.length;
    uint32_t g = 0;
    if (cmapFormat_ == 12) {
        if (cmap_.length < 16) return 0;
        // Format 12 holds 12-byte groups of start code, end code and start glyph after a 16-byte
        // header; the group count is capped at what the span holds.
        const size_t groups = std::min<size_t>(b.u32(at + 12), (cmap_.length - 16) / 12);
        size_t lo = 0, hi = groups;
        while (lo < hi) {  // the first group whose end is >= c
            const size_t mid = lo + (hi - lo) / 2;
            if (b.u32(at + 16 + mid * 12 + 4) < c) lo = mid + 1;
            else hi = mid;
        }
        if (lo < groups) {
            const size_t grp = at + 16 + lo * 12;
            const uint32_t start = b.u32(grp);
            // Inside a group glyphs run on from the start glyph: a group 0x41 to 0x5A starting at
            // glyph 36 maps 'C' (0x43) to 38.
            if (c >= start) g = b.u32(grp + 8) + (uint32_t(c) - start);
        }
    } else if (cmapFormat_ == 4) {
        uint32_t code = uint32_t(c);
        if (symbol_ && code < 0x100) code += 0xF000;
        if (code > 0xFFFF || cmap_.length < 14) return 0;
        const size_t segs = b.u16(at + 6) / 2;
        // Format 4 keeps four arrays of segs entries: end codes at byte 14, then after a 2-byte
        // pad the start codes, the deltas and the range offsets.
        const size_t ends = at + 14, starts = ends + segs * 2 + 2, deltas = starts + segs * 2, ranges = deltas + segs * 2;
        if (segs == 0 || ranges + segs * 2 > end) return 0;
        size_t lo = 0, hi = segs;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            // Finds the first segment whose end code is at least code.
            if (b.u16(ends + mid * 2) < code) lo = mid + 1;
            else hi = mid;
        }
        if (lo >= segs) return 0;
        const uint16_t start = b.u16(starts + lo * 2);
        if (code < start) return 0;
        const uint16_t delta = b.u16(deltas + lo * 2), range = b.u16(ranges + lo * 2);
        if (range == 0) {
            // With no range offset the glyph is code plus delta modulo 65536: code 0x41 with delta
            // 0xFFE3 gives 36.
            g = (code + delta) & 0xFFFF;
        } else {
            // A range offset counts bytes from its own entry in the array, so the glyph id sits
            // range bytes past that entry plus two bytes for each code past start.
            const size_t p = ranges + lo * 2 + range + (code - start) * 2;
            if (p + 2 > end) return 0;
            const uint16_t raw = b.u16(p);
            // A zero there means no glyph; the delta is added only to a nonzero id.
            g = raw ? (raw + delta) & 0xFFFF : 0;
        }
    }
    // Glyph 0 is the missing glyph, and an id past the glyph count is answered as missing too.
    return g < numGlyphs_ ? g : 0;
}

int TrueTypeFont::advance(uint32_t glyph) const {
    if (glyph >= numGlyphs_ || numHMetrics_ == 0) return 0;
    const Bytes b{bytes_.data(), bytes_.size()};
    // Glyphs past the last full metric record share that record's advance.
    const uint32_t i = std::min(glyph, numHMetrics_ - 1);
    return b.u16(hmtx_.offset + size_t(i) * 4);
}

int TrueTypeFont::kerning(uint32_t left, uint32_t right) const {
    if (kern_.length == 0) return 0;
    const Bytes b{bytes_.data(), bytes_.size()};
    // Pairs are looked up as ascending 32-bit keys of left and right glyph: left 3, right 7 gives
    // 0x00030007.
    const uint32_t key = (left << 16) | (right & 0xFFFF);
    size_t lo = 0, hi = kern_.length / 6;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const uint32_t k = b.u32(kern_.offset + mid * 6);
        if (k == key) return b.s16(kern_.offset + mid * 6 + 4);
        if (k < key) lo = mid + 1;
        else hi = mid;
    }
    return 0;
}

bool TrueTypeFont::glyphRange(uint32_t glyph, size_t& begin, size_t& end) const {
    if (glyph >= numGlyphs_) return false;
    const Bytes b{bytes_.data(), bytes_.size()};
    size_t a, z;
    if (longLoca_) {
        a = b.u32(loca_.offset + size_t(glyph) * 4);
        z = b.u32(loca_.offset + size_t(glyph) * 4 + 4);
    } else {
        // A stored 50 in a short entry is byte offset 100 in glyf.
        a = size_t(b.u16(loca_.offset + size_t(glyph) * 2)) * 2;
        z = size_t(b.u16(loca_.offset + size_t(glyph) * 2 + 2)) * 2;
    }
    // Offsets must not go backward or past glyf; equal offsets mean an empty glyph.
    if (a > z || z > glyf_.length) return false;
    begin = glyf_.offset + a;
    end = glyf_.offset + z;
    return true;
}

// The glyph's points in font units (y up) with the index past each contour's last point,
// components of composites transformed and appended.
bool TrueTypeFont::collect(uint32_t glyph, int depth, Budget& budget, std::vector<Point>& pts,
                           std::vector<size_t>& ends) const {
    size_t begin, end;
    if (!glyphRange(glyph, begin, end)) return false;
    if (begin == end) return true;  // no outline
    // Bounding the reader at the glyph's end makes every later has check fail rather than read
    // into the next glyph.
    const Bytes b{bytes_.data(), end};  // reads stop at the glyph's end
    if (!b.has(begin, 10)) return false;
    // A negative contour count marks a composite; the 10-byte header also holds a bounding box
    // that is not used.
    const int16_t contours = b.s16(begin);
    size_t p = begin + 10;
    if (contours >= 0) {
        const size_t n = size_t(contours);
        if (!b.has(p, n * 2 + 2)) return false;
        // Points are appended after any already in pts, so each contour end is offset by base when
        // a composite gathers several components.
        const size_t base = pts.size();
        size_t points = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t last = b.u16(p + i * 2);
            if (last + 1 < points) return false;  // contour ends must not go back
            points = last + 1;
            ends.push_back(base + points);
        }
        if (base + points > kMaxGlyphPoints) return false;
        p += n * 2;
        const size_t instructions = b.u16(p);
        p += 2;
        if (!b.has(p, instructions)) return false;
        p += instructions;
        std::vector<uint8_t> flags;
        flags.reserve(points);
        while (flags.size() < points) {
            if (!b.has(p, 1)) return false;
            const uint8_t fl = b.u8(p++);
            flags.push_back(fl);
            // Flag 8 means the next byte counts further copies of this flag; the copies stop at
            // the number of points.
            if (fl & 8) {
                if (!b.has(p, 1)) return false;
                const size_t repeat = b.u8(p++);
                for (size_t r = 0; r < repeat && flags.size() < points; ++r) flags.push_back(fl);
            }
        }
        pts.resize(base + points);
        // x then y: a short coordinate is one byte whose sign is the "same" bit; a long one
        // two bytes, or none when the "same" bit repeats the last value.
        for (int axis = 0; axis < 2; ++axis) {
            const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
            int32_t v = 0;
            for (size_t i = 0; i < points; ++i) {
                const uint8_t fl = flags[i];
                // Coordinates are deltas from the previous point: a short byte 5 with the same bit
                // clear moves the value by -5.
                if (fl & shortBit) {
                    if (!b.has(p, 1)) return false;
                    const int d = b.u8(p++);
                    v += (fl & sameBit) ? d : -d;
                } else if (!(fl & sameBit)) {
                    if (!b.has(p, 2)) return false;
                    v += b.s16(p);
                    p += 2;
                }
                Point& pt = pts[base + i];
                (axis == 0 ? pt.x : pt.y) = float(v);
                // Flag 1 marks an on-curve point.
                pt.on = fl & 1;
            }
        }
        return true;
    }
    // A composite: components drawn with their offsets and transforms.
    if (depth >= kMaxGlyphNesting) return false;
    // Both the nesting depth and the shared component budget bound the work one composite can
    // cause, including glyphs that refer to each other.
    for (;;) {
        if (++budget.components > kMaxGlyphComponents || !b.has(p, 4)) return false;
        const uint16_t flags = b.u16(p), component = b.u16(p + 2);
        p += 4;
        float dx = 0, dy = 0;
        // Flag 1 makes the offsets two signed 16-bit values, otherwise two signed bytes.
        if (flags & 1) {
            if (!b.has(p, 4)) return false;
            dx = b.s16(p), dy = b.s16(p + 2);
            p += 4;
        } else {
            if (!b.has(p, 2)) return false;
            dx = int8_t(b.u8(p)), dy = int8_t(b.u8(p + 1));
            p += 2;
        }
        if (!(flags & 2)) dx = dy = 0;  // matched points: not supported, the component is placed at 0,0
        float a = 1, bb = 0, c = 0, d = 1;
        // In 2.14 fixed point 0x4000 is 1.0 and 0x2000 is 0.5.
        auto f2dot14 = [&](size_t o) { return float(b.s16(o)) / 16384.0f; };
        // Flag 8 gives one scale, 0x40 separate x and y scales and 0x80 a full 2x2 matrix.
        if (flags & 8) {
            if (!b.has(p, 2)) return false;
            a = d = f2dot14(p);
            p += 2;
        } else if (flags & 0x40) {
            if (!b.has(p, 4)) return false;
            a = f2dot14(p), d = f2dot14(p + 2);
            p += 4;
        } else if (flags & 0x80) {
            if (!b.has(p, 8)) return false;
            a = f2dot14(p), bb = f2dot14(p + 2), c = f2dot14(p + 4), d = f2dot14(p + 6);
            p += 8;
        }
        const size_t first = pts.size();
        if (!collect(component, depth + 1, budget, pts, ends)) return false;
        // Only the points this component just added are transformed, in place: x' = a x + c y + dx
        // and y' = bb x + d y + dy.
        for (size_t i = first; i < pts.size(); ++i) {
            const float x = pts[i].x, y = pts[i].y;
            pts[i].x = a * x + c * y + dx;
            pts[i].y = bb * x + d * y + dy;
        }
        // Flag 0x20 says another component record follows.
        if (!(flags & 0x20)) return true;
    }
}

bool TrueTypeFont::outline(uint32_t glyph, ShapeGeometry& out) const {
    // out is emptied first, so after a failure it holds no shape.
    out = ShapeGeometry();
    std::vector<Point> pts;
    std::vector<size_t> ends;
    Budget budget;
    if (!collect(glyph, 0, budget, pts, ends)) return false;
    FillPath fill;
    // All contours go into one black fill drawn with the non-zero rule set below, so holes come
    // from contour direction.
    fill.style = fill::Solid{RGBA{0, 0, 0, 255}};
    // Contours of on-curve points and quadratic controls; two controls in a row imply the
    // on-curve point between them. y turns down.
    size_t start = 0;
    for (size_t end : ends) {
        // A contour end that does not move forward, or runs past the points, is skipped.
        if (end <= start || end > pts.size()) {
            start = std::max(start, end);
            continue;
        }
        const size_t n = end - start;
        // Indices wrap around the contour, so the walk can start at any point and come back to it.
        auto at = [&](size_t i) { return pts[start + (i % n)]; };
        auto mid = [](const Point& p, const Point& q) { return Point{(p.x + q.x) / 2, (p.y + q.y) / 2, true}; };
        // Start on an on-curve point (or the midpoint of two controls).
        size_t first = 0;
        while (first < n && !at(first).on) ++first;
        // When every point is a control the walk starts at the midpoint of the first two: controls
        // (0,0) and (10,0) give (5,0).
        Point origin = first < n ? at(first) : mid(at(0), at(1));
        if (first == n) first = 0;  // all controls: begin between the first two
        Point pen = origin;
        bool haveControl = false;
        Point control{};
        auto lineTo = [&](const Point& q) {
            // y is negated because font units go up and the shape's coordinates go down; a
            // straight edge carries no control point.
            fill.edges.push_back(Edge{pen.x, -pen.y, 0, 0, q.x, -q.y, false});
            pen = q;
        };
        auto curveTo = [&](const Point& ctl, const Point& q) {
            fill.edges.push_back(Edge{pen.x, -pen.y, ctl.x, -ctl.y, q.x, -q.y, true});
            pen = q;
        };
        // k runs to n so that the last step closes back to origin.
        for (size_t k = 1; k <= n; ++k) {
            const Point q = at(first + k);
            const bool closing = k == n;
            if (q.on || closing) {
                const Point target = closing ? origin : q;
                // A control at the closing step is curved through as well: a pending control first
                // curves to the midpoint between the two.
                if (!q.on && closing) {  // the last control before the start point
                    if (haveControl) curveTo(control, mid(control, q));
                    control = q;
                    haveControl = true;
                }
                if (haveControl) curveTo(control, target);
                else lineTo(target);
                haveControl = false;
            } else {
                // Two controls in a row curve to their midpoint, the implied on-curve point, and
                // the new control is kept for the next edge.
                if (haveControl) curveTo(control, mid(control, q));
                control = q;
                haveControl = true;
            }
        }
        start = end;
    }
    // A glyph with no edges, such as a space, gets no layer.
    if (!fill.edges.empty()) {
        ShapeLayer layer;
        layer.fills.push_back(std::move(fill));
        out.layers.push_back(std::move(layer));
    }
    out.nonZero = true;
    return true;
}

}  // namespace swf::text

namespace swf {

// Writes an sfnt file from tables keyed by tag: a 12-byte header, a 16-byte record for each table,
// then each table's data padded to four bytes.
std::vector<uint8_t> buildSfnt(const std::map<std::string, std::vector<uint8_t>>& tables) {
    std::vector<uint8_t> out;
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    auto put32 = [&](uint32_t v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    const size_t n = tables.size();
    put32(0x00010000u);
    put16(uint32_t(n));
    // searchRange, entrySelector and rangeShift follow from the largest power of two not above n:
    // five tables give 64, 2 and 16.
    uint32_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) pow2 *= 2, ++log2;
    put16(pow2 * 16);
    put16(log2);
    put16(uint32_t(n * 16 - pow2 * 16));
    // The first table starts right after the directory, at 12 + 5 * 16 = 92 for five tables.
    size_t offset = 12 + n * 16;
    for (const auto& [tag, data] : tables) {  // std::map keeps the tags sorted, as the format asks
        for (size_t i = 0; i < 4; ++i) out.push_back(i < tag.size() ? uint8_t(tag[i]) : uint8_t(' '));
        put32(0);  // checksum: not checked by readers of this program
        put32(uint32_t(offset));
        put32(uint32_t(data.size()));
        // Offsets advance by each length rounded up to four, matching the padding written below:
        // 10 bytes take 12.
        offset += (data.size() + 3) & ~size_t(3);
    }
    for (const auto& [tag, data] : tables) {
        out.insert(out.end(), data.begin(), data.end());
        while (out.size() % 4) out.push_back(0);
    }
    return out;
}

}  // namespace swf
