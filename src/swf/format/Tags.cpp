/*
 * Parses the bodies of SWF tags: shapes, morph shapes, placements, text, fonts, buttons and edit
 * text. Each parser reads its fields in order from a Reader, usually reads several fields before
 * one r.ok() check, and fills the record passed in. Shapes, morph shapes and font glyphs share
 * readShapeRecords, and the fill style readers all start from fillOfType. PlaceObject3 and
 * DefineButton2 share the filter list reader. Clip and button actions go through decodeActions
 * under a caller's ActionBudget. Counts that size a vector are compared with the bytes left before
 * the resize, which bounds the allocation.
 */
#include "format/Tags.h"
#include "Limits.h"

namespace swf {

namespace {

// Byte-aligns, then reads a 2-bit spread, a 2-bit interpolation and a 4-bit record count. Each
// record is a ratio byte and a colour, RGBA from shape version 3 and RGB before it. The focal
// point comes last and only for focal radial gradients.
bool readGradient(Reader& r, int shapeVersion, bool focal, Gradient& g) {
    r.align();
    g.spreadMode = static_cast<SpreadMode>(r.readUB(2));
    // The reserved spread value 3 is read as Pad instead of making an invalid enum.
    if (static_cast<int>(g.spreadMode) > 2) g.spreadMode = SpreadMode::Pad;
    // Any interpolation value other than 1 becomes 0, so reserved values 2 and 3 fall back to the
    // first mode.
    g.interpolationMode = static_cast<InterpolationMode>(r.readUB(2) == 1 ? 1 : 0);
    unsigned n = r.readUB(4);
    // The count comes from four bits, so it is at most 15 and needs no check against the bytes
    // left.
    g.records.resize(n);
    for (auto& rec : g.records) {
        rec.ratio = r.readU8();
        rec.color = shapeVersion >= 3 ? r.readRGBA() : r.readRGB();
    }
    if (focal) g.focalPoint = r.readFixed8();
    return r.ok();
}

// The kind of fill a type byte stands for, its data still unread; nothing for an unknown byte.
std::optional<FillStyle> fillOfType(uint8_t type) {
    using Shape = fill::Gradient::Shape;
    switch (type) {
    case kFillSolid: return fill::Solid{};
    case kFillLinearGradient: return fill::Gradient{Shape::Linear};
    case kFillRadialGradient: return fill::Gradient{Shape::Radial};
    case kFillFocalRadialGradient: return fill::Gradient{Shape::FocalRadial};
    // The third field is true for the repeating kinds and the fourth is false for the non-smoothed
    // ones. The id and matrix are filled in later by the caller.
    case kFillRepeatingBitmap: return fill::Bitmap{0, {}, true, true};
    case kFillClippedBitmap: return fill::Bitmap{0, {}, false, true};
    case kFillNonSmoothedRepeatingBitmap: return fill::Bitmap{0, {}, true, false};
    case kFillNonSmoothedClippedBitmap: return fill::Bitmap{0, {}, false, false};
    default: return std::nullopt;
    }
}

// Reads the type byte, turns it into the matching variant alternative, then reads only the fields
// that alternative has. Shape version 3 and later store solid colours as RGBA.
bool readFillStyle(Reader& r, int shapeVersion, FillStyle& f) {
    std::optional<FillStyle> kind = fillOfType(r.readU8());
    if (!kind) {
        // Failing the reader as well as returning false lets callers that only test r.ok() stop
        // reading too.
        r.fail();
        return false;
    }
    f = std::move(*kind);
    if (auto* solid = std::get_if<fill::Solid>(&f)) {
        solid->color = shapeVersion >= 3 ? r.readRGBA() : r.readRGB();
    } else if (auto* gradient = std::get_if<fill::Gradient>(&f)) {
        gradient->matrix = r.readMatrix();
        // The gradient's own result is ignored because the r.ok() at the end covers a short read.
        readGradient(r, shapeVersion, gradient->shape == fill::Gradient::Shape::FocalRadial, gradient->gradient);
    } else if (auto* bitmap = std::get_if<fill::Bitmap>(&f)) {
        bitmap->bitmapId = r.readU16();
        bitmap->matrix = r.readMatrix();
    }
    return r.ok();
}

// A one-byte count, where 0xFF in the extended form means a 16-bit count follows. For example, FF
// followed by the U16 300 gives 300. Without the extended form, 0xFF stays 255.
size_t readCount(Reader& r, bool extended) {
    size_t n = r.readU8();
    if (n == 0xff && extended) n = r.readU16();
    return n;
}

bool readFillStyles(Reader& r, int shapeVersion, std::vector<FillStyle>& out) {
    size_t n = readCount(r, shapeVersion >= 2);
    // Every style takes at least one byte, so a count above the bytes left cannot be met.
    // Rejecting it here keeps a bogus count from sizing the vector.
    if (n > r.remaining()) return false;
    out.resize(n);
    for (auto& f : out)
        if (!readFillStyle(r, shapeVersion, f)) return false;
    return true;
}

// The flags of a LineStyle2 (caps, join, fill flag, scaling, close) and the miter limit.
void readLineStyle2Flags(Reader& r, LineStyle2& l) {
    // The % 3 maps the reserved cap value 3 to the first cap style.
    l.startCapStyle = static_cast<CapStyle>(r.readUB(2) % 3);
    unsigned join = r.readUB(2);
    l.joinStyle = static_cast<JoinStyle>(join > 2 ? 0 : join);
    const bool hasFill = r.readUB(1);
    l.noHScaleFlag = r.readUB(1);
    l.noVScaleFlag = r.readUB(1);
    l.pixelHintingFlag = r.readUB(1);
    // Five reserved bits sit between pixel hinting and noClose. Reading them keeps the 16-bit flag
    // layout in step.
    r.readUB(5);
    l.noClose = r.readUB(1);
    l.endCapStyle = static_cast<CapStyle>(r.readUB(2) % 3);
    // A miter limit follows only when the raw join value is 2. The mapping above leaves 2
    // unchanged.
    if (join == 2) l.miterLimitFactor = r.readFixed8();
    // A default-constructed fill marks that fill data follows. readLineStyle then reads into it
    // instead of reading a colour.
    if (hasFill) l.fill = FillStyle{};  // its data follows the flags
    else l.fill.reset();
}

// Before shape version 4 a line style is a width and a colour. From version 4 the flags come next,
// followed by either a fill style or an RGBA colour.
bool readLineStyle(Reader& r, int shapeVersion, LineStyle2& l) {
    l.width = r.readU16();
    if (shapeVersion < 4) {
        l.color = shapeVersion >= 3 ? r.readRGBA() : r.readRGB();
        return r.ok();
    }
    readLineStyle2Flags(r, l);
    if (l.fill) {
        if (!readFillStyle(r, shapeVersion, *l.fill)) return false;
    } else {
        l.color = r.readRGBA();
    }
    return r.ok();
}

bool readLineStyles(Reader& r, int shapeVersion, std::vector<LineStyle2>& out) {
    size_t n = readCount(r, shapeVersion >= 2);
    if (n > r.remaining()) return false;
    out.resize(n);
    for (auto& l : out)
        if (!readLineStyle(r, shapeVersion, l)) return false;
    return true;
}

// The fields of each filter kind, in the order the format gives them; false when a count claims
// more than the bytes left.

// The blur, the offset (kinds that have one) and the strength, in that order.
void readBlurredAlpha(Reader& r, filter::BlurredAlpha& f, filter::Offset* offset) {
    // Callers whose kind carries an angle and distance pass the filter itself as the offset. Glow
    // passes null and skips those two fields.
    f.blurX = r.readFixed();
    f.blurY = r.readFixed();
    if (offset) {
        offset->angle = r.readFixed();
        offset->distance = r.readFixed();
    }
    f.strength = r.readFixed8();
}

// The flags byte: inner, knockout and composite source, then the passes in five bits, or (the
// kinds that have it, the bevel-like ones) on-top and the passes in four.
void readFlags(Reader& r, filter::BlurredAlpha& f, bool* onTop) {
    const uint8_t b = r.readU8();
    f.inner = b & 0x80;
    f.knockout = b & 0x40;
    f.compositeSource = b & 0x20;
    if (onTop) *onTop = b & 0x10;
    // With on-top present the passes take four bits, otherwise five. For b = 0x93, that gives 19
    // passes without on-top, or on-top true and 3 passes with it. Inner is set in both cases.
    f.passes = onTop ? (b & 0x0f) : (b & 0x1f);
}

bool readFilter(Reader& r, filter::DropShadow& f) {
    f.color = r.readRGBA();
    readBlurredAlpha(r, f, &f);
    readFlags(r, f, nullptr);
    return true;
}

bool readFilter(Reader& r, filter::Blur& f) {
    f.blurX = r.readFixed();
    f.blurY = r.readFixed();
    // The pass count is the top five bits and the low three are dropped. For example, 0x18 gives
    // 3.
    f.passes = r.readU8() >> 3;
    return true;
}

bool readFilter(Reader& r, filter::Glow& f) {
    f.color = r.readRGBA();
    readBlurredAlpha(r, f, nullptr);
    readFlags(r, f, nullptr);
    return true;
}

bool readFilter(Reader& r, filter::Bevel& f) {
    // The files hold the highlight first, whatever the field names say.
    f.highlight = r.readRGBA();
    f.shadow = r.readRGBA();
    readBlurredAlpha(r, f, &f);
    readFlags(r, f, &f.onTop);
    return true;
}

bool readFilter(Reader& r, filter::GradientEffect& f) {
    const unsigned n = r.readU8();
    // Each gradient entry needs five bytes, four of colour and one ratio. A count of 255 therefore
    // needs 1275 bytes left before anything is resized.
    if (size_t(n) * 5 > r.remaining()) return false;
    f.gradient.resize(n);
    // All colours come before all ratios in the data, so two separate passes fill the same
    // entries.
    for (auto& g : f.gradient) g.color = r.readRGBA();
    for (auto& g : f.gradient) g.ratio = r.readU8();
    readBlurredAlpha(r, f, &f);
    readFlags(r, f, &f.onTop);
    return true;
}

bool readFilter(Reader& r, filter::Convolution& f) {
    f.matrixX = r.readU8();
    f.matrixY = r.readU8();
    f.divisor = r.readFloat();
    f.bias = r.readFloat();
    // Both sizes are bytes, so a matrix can have up to 255 × 255 cells at four bytes per float.
    // The product is checked against the bytes left before the resize.
    const size_t cells = size_t(f.matrixX) * size_t(f.matrixY);
    if (cells * 4 > r.remaining()) return false;
    f.matrix.resize(cells);
    for (float& v : f.matrix) v = r.readFloat();
    f.color = r.readRGBA();
    const uint8_t b = r.readU8();
    // Only the two low bits of the trailing byte are used: 0x02 for clamp and 0x01 for preserve
    // alpha.
    f.clamp = b & 0x02;
    f.preserveAlpha = b & 0x01;
    return true;
}

bool readFilter(Reader& r, filter::ColorMatrix& f) {
    // Fills every element the matrix already has, with no count read from the data.
    for (float& v : f.matrix) v = r.readFloat();
    return true;
}

// A filter of the kind an id names (the id is the kind's index among Filter's alternatives).
template <size_t I = 0>
Filter filterOfId(size_t id) {
    if constexpr (I + 1 < std::variant_size_v<Filter>) {
        if (id != I) return filterOfId<I + 1>(id);
    }
    return Filter(std::in_place_index<I>);
}

// SurfaceFilterList. Every count is checked against the bytes left before anything is sized
// from it; an unknown filter ends the list (the rest of the record cannot be found).
bool readFilterList(Reader& r, std::vector<Filter>& out) {
    // The count is one byte, and the loop also stops as soon as the reader fails.
    const unsigned count = r.readU8();
    for (unsigned i = 0; i < count && r.ok(); ++i) {
        const uint8_t id = r.readU8();
        // A filter has no length field, so after an unknown id there is no way to find where the
        // record continues.
        if (id >= std::variant_size_v<Filter>) return false;
        Filter f = filterOfId(id);
        // Dispatches to the readFilter overload of whichever alternative filterOfId built. A false
        // result or a failed reader drops this filter but keeps earlier ones in out.
        if (!std::visit([&r](auto& kind) { return readFilter(r, kind); }, f) || !r.ok()) return false;
        out.push_back(std::move(f));
    }
    return r.ok();
}

}  // namespace

// Each loop pass reads one record. A leading 0 bit means a style change or the end, and a 1 bit
// means an edge, whose next bit picks straight or curved. Records go into out as they are read, so
// on failure out keeps what came before. The cap on records makes an endless stream return false.
bool readShapeRecords(Reader& r, int shapeVersion, unsigned fillBits, unsigned lineBits, Shape& out) {
    for (;;) {
        if (out.records.size() >= kMaxRecordsPerShape) return false;
        bool isEdge = r.readUB(1);
        if (!r.ok()) return false;
        if (!isEdge) {
            // Five flags: 0x01 move-to, 0x02 fill style 0, 0x04 fill style 1, 0x08 line style and
            // 0x10 new styles. All zero is the end record.
            unsigned flags = r.readUB(5);
            if (flags == 0) break;  // EndShapeRecord
            shape::StyleChange rec;
            if (flags & 0x01) {
                // The move-to carries its own 5-bit field width, used for both coordinates.
                unsigned n = r.readUB(5);
                shape::StyleChange::MoveTo to;
                to.x = r.readSB(n);
                to.y = r.readSB(n);
                rec.moveTo = to;
            }
            if (flags & 0x02) rec.fillStyle0 = r.readUB(fillBits);
            if (flags & 0x04) rec.fillStyle1 = r.readUB(fillBits);
            if (flags & 0x08) rec.lineStyle = r.readUB(lineBits);
            // New styles exist from DefineShape2 on; DefineShape's flag is ignored.
            if ((flags & 0x10) && shapeVersion >= 2) {
                shape::StyleChange::NewStyles styles;
                if (!readFillStyles(r, shapeVersion, styles.fills)) return false;
                if (!readLineStyles(r, shapeVersion, styles.lines)) return false;
                // The style arrays are read bytewise, and the new index widths are nibbles that
                // must start on a byte boundary.
                r.align();
                // New styles change the bit widths of the style indices for every record after
                // this one, so the parameters are updated in place.
                fillBits = r.readUB(4);
                lineBits = r.readUB(4);
                rec.newStyles = std::move(styles);
            }
            if (!r.ok()) return false;
            out.records.emplace_back(std::move(rec));
        } else if (r.readUB(1)) {
            shape::StraightEdge rec;
            // Four bits plus two, so deltas use 2 to 17 bits. For example, 0b0011 gives 5.
            unsigned n = r.readUB(4) + 2;
            // A set general-line flag means both deltas follow. Otherwise the vertical flag picks
            // which single delta is present, and the other stays at its default.
            if (r.readUB(1)) {
                rec.deltaX = r.readSB(n);
                rec.deltaY = r.readSB(n);
            } else if (r.readUB(1)) {
                rec.deltaY = r.readSB(n);
            } else {
                rec.deltaX = r.readSB(n);
            }
            if (!r.ok()) return false;
            out.records.emplace_back(rec);
        } else {
            shape::CurvedEdge rec;
            unsigned n = r.readUB(4) + 2;
            rec.controlDeltaX = r.readSB(n);
            rec.controlDeltaY = r.readSB(n);
            rec.deltaX = r.readSB(n);
            rec.deltaY = r.readSB(n);
            if (!r.ok()) return false;
            out.records.emplace_back(rec);
        }
    }
    return r.ok();
}

// Version 4 adds the edge bounds and a flags byte, of which only bit 0x04, the fill winding rule,
// is kept. The style arrays come next, then the starting index widths, then the records.
bool readDefineShape(Reader& r, int version, DefineShape& out) {
    out.version = version;
    out.shapeId = r.readU16();
    out.shapeBounds = r.readRect();
    if (version >= 4) {
        out.edgeBounds = r.readRect();
        uint8_t flags = r.readU8();
        out.usesFillWindingRule = flags & 0x04;
    }
    if (!readFillStyles(r, version, out.shapes.fillStyles)) return false;
    if (!readLineStyles(r, version, out.shapes.lineStyles)) return false;
    r.align();
    unsigned fillBits = r.readUB(4);
    unsigned lineBits = r.readUB(4);
    if (!r.ok()) return false;
    // A shape cut short still draws what was read.
    readShapeRecords(r, version, fillBits, lineBits, out.shapes);
    return true;
}

namespace {

// A morph fill: the start and the end style, of the one kind the type byte gives.
bool readMorphFillStyle(Reader& r, FillStyle& s, FillStyle& e) {
    std::optional<FillStyle> kind = fillOfType(r.readU8());
    if (!kind) return false;
    // e is assigned from the kind and s copied from e, so both hold the same alternative before
    // the get calls below.
    s = e = std::move(*kind);
    if (auto* solid = std::get_if<fill::Solid>(&s)) {
        solid->color = r.readRGBA();
        std::get<fill::Solid>(e).color = r.readRGBA();
    } else if (auto* bitmap = std::get_if<fill::Bitmap>(&s)) {
        bitmap->bitmapId = std::get<fill::Bitmap>(e).bitmapId = r.readU16();
        bitmap->matrix = r.readMatrix();
        std::get<fill::Bitmap>(e).matrix = r.readMatrix();
    } else {
        fill::Gradient& sg = std::get<fill::Gradient>(s);
        fill::Gradient& eg = std::get<fill::Gradient>(e);
        sg.matrix = r.readMatrix();
        eg.matrix = r.readMatrix();
        r.align();
        unsigned spread = r.readUB(2);
        unsigned interp = r.readUB(2);
        unsigned n = r.readUB(4);
        for (Gradient* g : {&sg.gradient, &eg.gradient}) {
            g->spreadMode = static_cast<SpreadMode>(spread > 2 ? 0 : spread);
            // As in readGradient, 1 selects the second interpolation mode and anything else the
            // first.
            g->interpolationMode = static_cast<InterpolationMode>(interp == 1);
            g->records.resize(n);
        }
        for (unsigned i = 0; i < n; ++i) {
            sg.gradient.records[i].ratio = r.readU8();
            sg.gradient.records[i].color = r.readRGBA();
            eg.gradient.records[i].ratio = r.readU8();
            eg.gradient.records[i].color = r.readRGBA();
        }
        if (sg.shape == fill::Gradient::Shape::FocalRadial) {
            sg.gradient.focalPoint = r.readFixed8();
            eg.gradient.focalPoint = r.readFixed8();
        }
    }
    return r.ok();
}

}  // namespace

// Version 2 has two more rectangles and a flags byte, which are read and dropped. The U32 offset
// locates the end edges relative to the position just after it. Fill and line counts always use
// the extended form. The start edges are read first, then the reader jumps to the end edges.
bool readDefineMorphShape(Reader& r, int version, DefineMorphShape& out) {
    out.version = version;
    out.characterId = r.readU16();
    out.startBounds = r.readRect();
    out.endBounds = r.readRect();
    if (version >= 2) {
        r.readRect();
        r.readRect();
        r.readU8();
    }
    uint32_t offset = r.readU32();
    // An offset that points past the body makes the later seek fail, which rejects the tag.
    size_t endEdgesAt = r.pos() + offset;
    size_t n = readCount(r, true);
    if (n > r.remaining()) return false;
    out.startFillStyles.resize(n);
    out.endFillStyles.resize(n);
    for (size_t i = 0; i < n; ++i)
        if (!readMorphFillStyle(r, out.startFillStyles[i], out.endFillStyles[i])) return false;
    n = readCount(r, true);
    if (n > r.remaining()) return false;
    out.startLineStyles.resize(n);
    out.endLineStyles.resize(n);
    for (size_t i = 0; i < n; ++i) {
        LineStyle2& s = out.startLineStyles[i];
        LineStyle2& e = out.endLineStyles[i];
        s.width = r.readU16();
        e.width = r.readU16();
        if (version >= 2) {
            readLineStyle2Flags(r, s);
            // Copying s into e carries over the shared flags and the fill placeholder, but it
            // would overwrite the end width read just before. The width is saved and restored.
            uint16_t w = e.width;
            e = s;
            e.width = w;
            if (s.fill) {
                if (!readMorphFillStyle(r, *s.fill, *e.fill)) return false;
            } else {
                s.color = r.readRGBA();
                e.color = r.readRGBA();
            }
        } else {
            s.color = r.readRGBA();
            e.color = r.readRGBA();
        }
    }
    if (!r.ok()) return false;
    r.align();
    unsigned fillBits = r.readUB(4), lineBits = r.readUB(4);
    // Version 1 is passed so that a new-styles flag in morph edges is ignored and never read.
    if (!readShapeRecords(r, 1, fillBits, lineBits, out.startEdges)) return false;
    if (!r.seek(endEdgesAt)) return false;
    fillBits = r.readUB(4);
    lineBits = r.readUB(4);
    // The end edges' result is ignored, so a cut-short end shape keeps what was read.
    readShapeRecords(r, 1, fillBits, lineBits, out.endEdges);
    return true;
}

namespace {

// ClipActions: reserved, the union of all events, then records up to a zero event mask. A
// record that runs past the tag ends the list.
void readClipActions(Reader& r, int swfVersion, std::vector<ClipAction>& out, ActionBudget& budget) {
    // From SWF 6 event flags take four bytes, and only the low three are kept. For example, bytes
    // 01 02 04 xx give 0x040201. Earlier versions use two bytes.
    auto readFlags = [&]() -> uint32_t {
        if (swfVersion >= 6) {
            uint32_t b0 = r.readU8(), b1 = r.readU8(), b2 = r.readU8();
            r.readU8();
            return b0 | (b1 << 8) | (b2 << 16);
        }
        uint32_t b0 = r.readU8(), b1 = r.readU8();
        return b0 | (b1 << 8);
    };
    // The reserved word and the union of all events are read only to skip them.
    r.readU16();
    readFlags();
    while (r.ok() && out.size() < kMaxClipActions) {
        uint32_t events = readFlags();
        if (!r.ok() || events == 0) break;
        uint32_t size = r.readU32();
        if (!r.ok() || size > r.remaining()) break;
        Reader body = r.sub(size);
        ClipAction a;
        a.events = events;
        // A key-press event puts a key code byte before the actions in the record body.
        if (events & kClipEventKeyPress) a.keyCode = body.readU8();
        if (!body.ok()) break;
        a.actions = decodeActions(body.here(), body.remaining(), budget);
        out.push_back(std::move(a));
    }
}

}  // namespace

// Version 1 is a fixed layout with an optional colour transform without alpha when bytes remain.
// Versions 2 and 3 start with a flags byte, plus a second one in version 3, and each field is
// present only when its bit is set. Clip actions are decoded only when a budget is passed.
bool readPlaceObject(Reader& r, int version, int swfVersion, PlaceObject& out, ActionBudget* actions) {
    out.version = version;
    if (version == 1) {
        out.characterId = r.readU16();
        out.depth = r.readU16();
        out.matrix = r.readMatrix();
        if (r.remaining() > 0) out.colorTransform = r.readCxform(false);
        return r.ok();
    }
    uint8_t flags = r.readU8();
    uint8_t flags2 = version >= 3 ? r.readU8() : 0;
    const bool hasClipActions = flags & 0x80;
    out.move = flags & 0x01;
    const bool hasImage = flags2 & 0x10, hasClassName = flags2 & 0x08;
    out.depth = r.readU16();
    // The class name string is read and dropped. It is present with the class-name bit, or with
    // the image bit together with the character bit.
    if (hasClassName || (hasImage && (flags & 0x02))) r.readString();
    if (flags & 0x02) out.characterId = r.readU16();
    if (flags & 0x04) out.matrix = r.readMatrix();
    // Unlike version 1, this colour transform includes alpha.
    if (flags & 0x08) out.colorTransform = r.readCxform(true);
    if (flags & 0x10) out.ratio = r.readU16();
    if (flags & 0x20) out.name = r.readString();
    if (flags & 0x40) out.clipDepth = r.readU16();
    if (!r.ok()) return false;
    if (version == 2) {
        if (hasClipActions && actions) readClipActions(r, swfVersion, out.clipActions, *actions);
        return true;
    }
    // What follows only PlaceObject3 has; a damaged tail leaves the placement as read so far
    // (a filter list cut short keeps the filters before the cut).
    if (flags2 & 0x01) {
        // When the filter list is cut short, the filters before the cut are kept and the rest of
        // the tag is skipped.
        const bool whole = readFilterList(r, out.filters.emplace());
        if (!whole) return true;
    }
    if (flags2 & 0x02) out.blendMode = r.readU8();
    if (flags2 & 0x04) out.bitmapCache = r.readU8();
    if (flags2 & 0x20) out.visible = r.readU8();
    if (flags2 & 0x40) out.backgroundColor = r.readRGBA();
    // On a short tail, visible and the background colour are cleared, while the blend mode and
    // bitmap cache read before them stay.
    if (!r.ok()) {
        out.visible.reset();
        out.backgroundColor.reset();
        return true;
    }
    if (hasClipActions && actions) readClipActions(r, swfVersion, out.clipActions, *actions);
    return true;
}

// Version 1 has the character id before the depth, while version 2 has only the depth.
bool readRemoveObject(Reader& r, int version, RemoveObject& out) {
    if (version == 1) out.characterId = r.readU16();
    out.depth = r.readU16();
    return r.ok();
}

// The glyph index and advance widths apply to every record and must be at most 32 bits. Records
// follow until a zero flags byte. Each has optional style fields, a glyph count byte and
// bit-packed glyph entries, then aligns to a byte. A record cut short makes the tag fail.
// Otherwise it returns true when the reader is fine or at least one record was kept.
bool readDefineText(Reader& r, int version, DefineText& out) {
    out.characterId = r.readU16();
    out.textBounds = r.readRect();
    out.textMatrix = r.readMatrix();
    unsigned glyphBits = r.readU8();
    unsigned advanceBits = r.readU8();
    if (glyphBits > 32 || advanceBits > 32) return false;
    while (r.ok()) {
        uint8_t flags = r.readU8();
        if (flags == 0) break;
        TextRecord rec;
        rec.hasFont = flags & 0x08;
        rec.hasColor = flags & 0x04;
        rec.hasYOffset = flags & 0x02;
        rec.hasXOffset = flags & 0x01;
        if (rec.hasFont) rec.fontId = r.readU16();
        // Version 2 stores text colours as RGBA and version 1 as RGB.
        if (rec.hasColor) rec.textColor = version >= 2 ? r.readRGBA() : r.readRGB();
        if (rec.hasXOffset) rec.xOffset = r.readS16();
        if (rec.hasYOffset) rec.yOffset = r.readS16();
        if (rec.hasFont) rec.textHeight = r.readU16();
        unsigned count = r.readU8();
        rec.glyphs.resize(count);
        for (auto& g : rec.glyphs) {
            g.glyphIndex = r.readUB(glyphBits);
            g.glyphAdvance = r.readSB(advanceBits);
        }
        r.align();
        if (!r.ok()) return false;
        out.textRecords.push_back(std::move(rec));
        // Caps the number of records at kMaxGlyphs. Exceeding it rejects the tag.
        if (out.textRecords.size() > kMaxGlyphs) return false;
    }
    return r.ok() || !out.textRecords.empty();
}

// Glyph offsets count from the start of the offset table, so table is a reader over the bytes from
// there on. Each glyph is read through its own copy of table seeked to its offset. Versions 2 and
// 3 then read a code table and optional layout data from the offset stored after the glyph
// offsets.
bool readDefineFont(Reader& r, int version, DefineFont& out) {
    out.version = version;
    out.fontId = r.readU16();
    std::vector<uint32_t> offsets;
    size_t numGlyphs = 0;
    bool wideOffsets = false, wideCodes = false;
    Reader table;
    if (version == 1) {
        table = Reader(r.here(), r.remaining());
        uint16_t first = r.readU16();
        // In version 1 the first glyph begins right after the table of 2-byte offsets, so its
        // offset gives the count. For example, 8 means 4 glyphs.
        numGlyphs = first / 2;
        offsets.push_back(first);
        for (size_t i = 1; i < numGlyphs; ++i) offsets.push_back(r.readU16());
    } else {
        uint8_t flags = r.readU8();
        out.hasLayout = flags & 0x80;
        wideOffsets = flags & 0x08;
        wideCodes = flags & 0x04;
        r.readU8();  // language code
        size_t nameLen = r.readU8();
        if (nameLen > r.remaining()) return false;
        out.fontName.assign(reinterpret_cast<const char*>(r.here()), nameLen);
        r.skip(nameLen);
        while (!out.fontName.empty() && out.fontName.back() == '\0') out.fontName.pop_back();
        out.italic = flags & 0x02;
        out.bold = flags & 0x01;
        numGlyphs = r.readU16();
        // A device font may end with its name and glyph count.
        if (numGlyphs == 0 && r.ok() && r.remaining() == 0) return true;
        if (version == 3) out.emSquare = 20480;
        table = Reader(r.here(), r.remaining());
        for (size_t i = 0; i < numGlyphs && r.ok(); ++i) offsets.push_back(wideOffsets ? r.readU32() : r.readU16());
        uint32_t codeTableOffset = wideOffsets ? r.readU32() : r.readU16();
        // This extra entry makes offsets hold numGlyphs + 1 values here. Version 1 has only
        // numGlyphs, which is why it returns before offsets[numGlyphs] is used.
        offsets.push_back(codeTableOffset);
    }
    if (!r.ok() || numGlyphs > kMaxGlyphs) return false;
    out.glyphShapeTable.resize(numGlyphs);
    for (size_t i = 0; i < numGlyphs; ++i) {
        Reader g(table);
        if (!g.seek(offsets[i])) return false;
        g.align();
        unsigned fillBits = g.readUB(4), lineBits = g.readUB(4);
        // A damaged glyph keeps what it read and does not stop the other glyphs.
        readShapeRecords(g, 1, fillBits, lineBits, out.glyphShapeTable[i]);
    }
    if (version == 1) return true;
    Reader codes(table);
    if (!codes.seek(offsets[numGlyphs])) return false;
    out.codeTable.resize(numGlyphs);
    // Code table entries are one byte each, or two with wide codes.
    for (auto& c : out.codeTable) c = wideCodes ? codes.readU16() : codes.readU8();
    if (out.hasLayout && codes.ok()) {
        out.ascent = codes.readS16();
        out.descent = codes.readS16();
        out.leading = codes.readS16();
        out.advanceTable.resize(numGlyphs);
        for (auto& a : out.advanceTable) a = codes.readS16();
        // A short advance table is dropped, while ascent, descent and leading stay as read.
        if (!codes.ok()) out.advanceTable.clear();
    }
    return true;
}

// The flag bits are 0x04 italic, 0x02 bold and 0x01 wide codes. Version 2 adds a language byte.
bool readDefineFontInfo(Reader& r, int version, size_t glyphCount, DefineFontInfo& out) {
    out.fontId = r.readU16();
    size_t nameLen = r.readU8();
    if (nameLen > r.remaining()) return false;
    out.fontName.assign(reinterpret_cast<const char*>(r.here()), nameLen);
    r.skip(nameLen);
    uint8_t flags = r.readU8();
    out.fontFlagsItalic = flags & 0x04;
    out.fontFlagsBold = flags & 0x02;
    const bool wideCodes = flags & 0x01;
    if (version == 2) r.readU8();  // language code
    // A count above the bytes left is cut to what they can hold. For example, 100 glyphs with 60
    // bytes left and wide codes gives 30 entries.
    if (glyphCount > r.remaining()) glyphCount = r.remaining() / (wideCodes ? 2 : 1);
    out.codeTable.resize(glyphCount);
    for (auto& c : out.codeTable) c = wideCodes ? r.readU16() : r.readU8();
    return r.ok();
}

namespace {

// A decoded block joins the button's actions when it holds at least one action.
void addButtonAction(DefineButton& out, uint16_t conditions, uint8_t keyCode,
                     std::shared_ptr<const ActionBlock> block) {
    // A null block or one without actions adds nothing.
    if (!block || block->actions.empty()) return;
    ButtonAction a;
    a.conditions = conditions;
    a.keyCode = keyCode;
    a.actions = std::move(block);
    out.actions.push_back(std::move(a));
}

// DefineButton2's BUTTONCONDACTION records from the reader's position: each begins with the
// offset to the next (0 on the last, which runs to the end of the tag) and two bytes of
// conditions. A record whose size is too small or runs past the tag ends the list.
void readButtonCondActions(Reader& r, DefineButton& out, ActionBudget& budget) {
    // Each record's size counts from its own start and must cover at least its four header bytes.
    // The condition word is b0 plus bit 0 of b1 as its ninth bit, and the key code is b1's upper
    // seven bits. For example, b0 = 0x08 and b1 = 0x41 give conditions 0x108 and key 0x20. The
    // actions run from after the header to the record's end, and a size of 0 ends the list.
    while (r.ok() && out.actions.size() < kMaxButtonActions) {
        const size_t start = r.pos();
        const uint16_t size = r.readU16();
        const uint8_t b0 = r.readU8(), b1 = r.readU8();
        if (!r.ok()) return;
        size_t end = r.size();
        if (size != 0) {
            if (size < 4 || start + size > r.size()) return;
            end = start + size;
        }
        const uint16_t conditions = static_cast<uint16_t>(b0 | ((b1 & 1u) << 8));
        addButtonAction(out, conditions, static_cast<uint8_t>(b1 >> 1), decodeActions(r.here(), end - r.pos(), budget));
        // Seeking to the computed end, not to wherever decoding stopped, is what finds the next
        // record.
        if (size == 0 || !r.seek(end)) return;
    }
}

}  // namespace

// Version 2 adds a menu byte and the offset to the condition records. Character records follow
// until a zero flags byte. Their state bits are 0x08 hit test, 0x04 down, 0x02 over and 0x01 up.
// Version 2 adds a colour transform plus an optional filter list and blend mode, which are read
// and dropped. The tag counts as readable when a character was kept or the reader is fine.
bool readDefineButton(Reader& r, int version, DefineButton& out, ActionBudget* actions) {
    out.buttonId = r.readU16();
    size_t actionOffsetAt = 0;
    uint16_t actionOffset = 0;
    if (version == 2) {
        r.readU8();  // track as menu
        actionOffsetAt = r.pos();
        actionOffset = r.readU16();  // from this field to the first condition record; 0: none
    }
    while (r.ok()) {
        uint8_t flags = r.readU8();
        if (flags == 0) break;
        ButtonRecord b;
        b.stateHitTest = flags & 0x08;
        b.stateDown = flags & 0x04;
        b.stateOver = flags & 0x02;
        b.stateUp = flags & 0x01;
        b.characterId = r.readU16();
        b.placeDepth = r.readU16();
        b.placeMatrix = r.readMatrix();
        if (version == 2) {
            b.colorTransform = r.readCxform(true);
            std::vector<Filter> filters;
            // A broken filter list ends the character list, but characters already read are kept.
            if ((flags & 0x10) && !readFilterList(r, filters)) break;
            if (flags & 0x20) r.readU8();  // blend mode
        }
        if (!r.ok()) break;
        out.characters.push_back(b);
        // More than 4096 characters rejects the whole tag.
        if (out.characters.size() > 4096) return false;
    }
    const bool readable = !out.characters.empty() || r.ok();
    if (readable && actions) {
        if (version != 2) {
            // DefineButton: the actions follow the characters and run on release.
            if (r.ok()) addButtonAction(out, kButtonOverDownToOverUp, 0, decodeActions(r.here(), r.remaining(), *actions));
        } else if (actionOffset != 0) {
            // The offset counts from its own field, whatever the characters made of the reader.
            Reader conds(r.data(), r.size());
            // A fresh reader over the whole body is used so the offset is measured from the offset
            // field's own position.
            if (conds.seek(actionOffsetAt + actionOffset)) readButtonCondActions(conds, out, *actions);
        }
    }
    return readable;
}

// The two flag bytes decide which optional fields follow, in a fixed order. The font class name
// and max length are read and dropped. The font height follows when either a font id or a font
// class is present. The variable name is always read, and the initial text only with hasText.
bool readDefineEditText(Reader& r, DefineEditText& out) {
    out.characterId = r.readU16();
    out.bounds = r.readRect();
    uint8_t f1 = r.readU8(), f2 = r.readU8();
    out.hasText = f1 & 0x80;
    out.wordWrap = f1 & 0x40;
    out.multiline = f1 & 0x20;
    out.password = f1 & 0x10;
    out.readOnly = f1 & 0x08;
    out.hasTextColor = f1 & 0x04;
    out.hasMaxLength = f1 & 0x02;
    out.hasFont = f1 & 0x01;
    bool hasFontClass = f2 & 0x80;
    out.autoSize = f2 & 0x40;
    out.hasLayout = f2 & 0x20;
    out.noSelect = f2 & 0x10;
    out.border = f2 & 0x08;
    out.html = f2 & 0x02;
    out.useOutlines = f2 & 0x01;
    if (out.hasFont) out.fontId = r.readU16();
    if (hasFontClass) r.readString();
    if (out.hasFont || hasFontClass) out.fontHeight = r.readU16();
    if (out.hasTextColor) out.textColor = r.readRGBA();
    if (out.hasMaxLength) r.readU16();
    if (out.hasLayout) {
        out.align = r.readU8();
        out.leftMargin = r.readU16();
        out.rightMargin = r.readU16();
        out.indent = r.readU16();
        // Leading is the only signed layout field.
        out.leading = r.readS16();
    }
    out.variableName = r.readString();
    if (out.hasText) out.initialText = r.readString();
    return r.ok();
}

}  // namespace swf
