// Typed records of the SWF format, named as the format names them. Records hold what the bytes
// say; behaviour lives in player/ and pixels in render/.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Limits.h"

namespace swf {

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct Rect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // twips
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty. a/d are ScaleX/ScaleY, b/c RotateSkew0/RotateSkew1.
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct ColorTransform {
    float mult[4] = {1, 1, 1, 1};  // r, g, b, a
    float add[4] = {0, 0, 0, 0};   // in 0..255 units
};

struct GradRecord {
    uint8_t ratio = 0;
    RGBA color;
};

enum class SpreadMode : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };
enum class InterpolationMode : uint8_t { Normal = 0, Linear = 1 };

struct Gradient {
    SpreadMode spreadMode = SpreadMode::Pad;
    InterpolationMode interpolationMode = InterpolationMode::Normal;
    std::vector<GradRecord> records;
    float focalPoint = 0;  // FocalGradient only
};

// The fill style type bytes of the format.
enum FillStyleType : uint8_t {
    kFillSolid = 0x00,
    kFillLinearGradient = 0x10,
    kFillRadialGradient = 0x12,
    kFillFocalRadialGradient = 0x13,
    kFillRepeatingBitmap = 0x40,
    kFillClippedBitmap = 0x41,
    kFillNonSmoothedRepeatingBitmap = 0x42,
    kFillNonSmoothedClippedBitmap = 0x43,
};

// The kinds of fill: one colour, a gradient, or a bitmap.
namespace fill {
struct Solid {
    RGBA color;
};
struct Gradient {
    enum class Shape : uint8_t { Linear, Radial, FocalRadial };
    Shape shape = Shape::Linear;
    Matrix matrix;  // the gradient square (-16384..16384 twips) into the shape's space
    swf::Gradient gradient;
};
struct Bitmap {
    uint16_t bitmapId = 0;
    Matrix matrix;  // bitmap pixels into the shape's space
    bool repeat = true;
    bool smoothed = true;  // the player still draws it unsmoothed at low quality
};
}  // namespace fill

// FillStyle; a default one is solid opaque black.
using FillStyle = std::variant<fill::Solid, fill::Gradient, fill::Bitmap>;

enum class CapStyle : uint8_t { Round = 0, None = 1, Square = 2 };
enum class JoinStyle : uint8_t { Round = 0, Bevel = 1, Miter = 2 };

// LineStyle (DefineShape 1-3) is read into the same record with LineStyle2's defaults.
struct LineStyle2 {
    uint16_t width = 0;  // twips
    CapStyle startCapStyle = CapStyle::Round;
    CapStyle endCapStyle = CapStyle::Round;
    JoinStyle joinStyle = JoinStyle::Round;
    bool noHScaleFlag = false;
    bool noVScaleFlag = false;
    bool pixelHintingFlag = false;
    bool noClose = false;
    float miterLimitFactor = 3;
    RGBA color;                    // when there is no fill
    std::optional<FillStyle> fill;  // HasFillFlag: the line is painted with this fill
};

// The records of a shape: a change of style or pen, or an edge from the pen.
namespace shape {
// StyleChangeRecord: each part is there only when the record gives it.
struct StyleChange {
    struct MoveTo {
        int32_t x = 0, y = 0;  // absolute, in twips
    };
    // New style arrays (DefineShape2 and later): the style indices after it count in these.
    struct NewStyles {
        std::vector<FillStyle> fills;
        std::vector<LineStyle2> lines;
    };
    std::optional<MoveTo> moveTo;
    std::optional<uint32_t> fillStyle0, fillStyle1, lineStyle;
    std::optional<NewStyles> newStyles;
};
struct StraightEdge {
    int32_t deltaX = 0, deltaY = 0;
};
// The anchor of a curve is its control point plus the anchor delta.
struct CurvedEdge {
    int32_t controlDeltaX = 0, controlDeltaY = 0;
    int32_t deltaX = 0, deltaY = 0;
};
}  // namespace shape

using ShapeRecord = std::variant<shape::StyleChange, shape::StraightEdge, shape::CurvedEdge>;

struct Shape {
    std::vector<FillStyle> fillStyles;
    std::vector<LineStyle2> lineStyles;
    std::vector<ShapeRecord> records;
};

struct DefineShape {
    uint16_t shapeId = 0;
    int version = 1;
    Rect shapeBounds;
    Rect edgeBounds;
    bool usesFillWindingRule = false;
    Shape shapes;
};

struct DefineMorphShape {
    uint16_t characterId = 0;
    int version = 1;
    Rect startBounds, endBounds;
    std::vector<FillStyle> startFillStyles, endFillStyles;
    std::vector<LineStyle2> startLineStyles, endLineStyles;
    Shape startEdges, endEdges;  // records only; the styles live above
};

enum class BlendMode : uint8_t { Normal = 0 };

struct ActionBlock;

// ClipEventFlags, numbered from the first byte's lowest bit (the 16-bit form of SWF 5 has the
// first two bytes).
enum ClipEvent : uint32_t {
    kClipEventLoad = 1u << 0, kClipEventEnterFrame = 1u << 1, kClipEventUnload = 1u << 2,
    kClipEventMouseMove = 1u << 3, kClipEventMouseDown = 1u << 4, kClipEventMouseUp = 1u << 5,
    kClipEventKeyDown = 1u << 6, kClipEventKeyUp = 1u << 7, kClipEventData = 1u << 8,
    kClipEventInitialize = 1u << 9, kClipEventPress = 1u << 10, kClipEventRelease = 1u << 11,
    kClipEventReleaseOutside = 1u << 12, kClipEventRollOver = 1u << 13, kClipEventRollOut = 1u << 14,
    kClipEventDragOver = 1u << 15, kClipEventDragOut = 1u << 16, kClipEventKeyPress = 1u << 17,
    kClipEventConstruct = 1u << 18,
};

// A ClipActionRecord: the events it answers and its actions, decoded.
struct ClipAction {
    uint32_t events = 0;
    uint8_t keyCode = 0;  // ClipEventKeyPress only
    std::shared_ptr<const ActionBlock> actions;
};

// BlendMode of PlaceObject3 (and MovieClip.blendMode): 0 and 1 are both normal.
enum BlendModeValue : uint8_t {
    kBlendNormal = 1, kBlendLayer, kBlendMultiply, kBlendScreen, kBlendLighten, kBlendDarken,
    kBlendDifference, kBlendAdd, kBlendSubtract, kBlendInvert, kBlendAlpha, kBlendErase, kBlendOverlay,
    kBlendHardlight, kBlendLast = kBlendHardlight
};

// The filters of a SURFACEFILTERLIST (or of a script's filters array), one struct per kind with
// only the fields the kind has. Blurs are in stage pixels, distances too, angles in radians.
namespace filter {
// A box blur blurX x blurY wide, run `passes` times.
struct BlurBox {
    float blurX = 4, blurY = 4;
    int passes = 1;
};
// What shadows, glows and bevels draw from: the object's alpha, blurred and made `strength` times
// as strong. `inner` draws the effect inside the object's shape, `knockout` leaves the object
// out, and without `compositeSource` the effect is drawn without the object.
struct BlurredAlpha : BlurBox {
    float strength = 1;
    bool inner = false, knockout = false, compositeSource = true;
};
// How far the effect is moved from the object, and towards where.
struct Offset {
    float angle = 0, distance = 0;
};

struct DropShadow : BlurredAlpha, Offset {
    RGBA color{0, 0, 0, 255};
};
struct Blur : BlurBox {};
struct Glow : BlurredAlpha {
    RGBA color{0, 0, 0, 255};
};
struct Bevel : BlurredAlpha, Offset {
    RGBA highlight{255, 255, 255, 255}, shadow{0, 0, 0, 255};
    bool onTop = false;  // drawn over the object, whatever `inner` says (a full bevel)
};
// Gradient glows and bevels: the colours along the blurred alpha come from a gradient.
struct GradientEffect : BlurredAlpha, Offset {
    std::vector<GradRecord> gradient;
    bool onTop = false;
};
struct GradientGlow : GradientEffect {};
struct GradientBevel : GradientEffect {};
struct Convolution {
    int matrixX = 0, matrixY = 0;
    std::vector<float> matrix;  // matrixX x matrixY cells, row by row
    float divisor = 1, bias = 0;
    RGBA color{0, 0, 0, 255};  // what lies beyond the edges reads as, unless clamped to the edge
    bool clamp = true, preserveAlpha = true;
};
struct ColorMatrix {
    std::array<float, 20> matrix{};  // four rows (r, g, b, a) of four factors and an offset
};
}  // namespace filter

// The alternatives are in the order of the format's filter ids: a filter's index is its id.
using Filter = std::variant<filter::DropShadow, filter::Blur, filter::Glow, filter::Bevel, filter::GradientGlow,
                            filter::Convolution, filter::ColorMatrix, filter::GradientBevel>;

// PlaceObject, PlaceObject2 and PlaceObject3: each part is there only when the tag gives it.
struct PlaceObject {
    int version = 1;
    bool move = false;  // PlaceFlagMove: modify the character at this depth
    uint16_t depth = 0;
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColorTransform> colorTransform;
    std::optional<uint16_t> ratio;
    std::optional<std::string> name;
    std::optional<uint16_t> clipDepth;
    std::optional<std::vector<Filter>> filters;  // an empty list clears the object's filters
    std::optional<uint8_t> blendMode;
    std::optional<uint8_t> bitmapCache;
    std::optional<uint8_t> visible;
    std::optional<RGBA> backgroundColor;
    std::vector<ClipAction> clipActions;  // PlaceObject2/3 of sprites: onClipEvent handlers
};

struct RemoveObject {
    uint16_t characterId = 0;  // RemoveObject (1) only
    uint16_t depth = 0;
};

struct TextGlyph {
    uint32_t glyphIndex = 0;
    int32_t glyphAdvance = 0;
};

struct TextRecord {
    bool hasFont = false, hasColor = false, hasXOffset = false, hasYOffset = false;
    uint16_t fontId = 0;
    RGBA textColor;
    int16_t xOffset = 0, yOffset = 0;
    uint16_t textHeight = 0;
    std::vector<TextGlyph> glyphs;
};

struct DefineText {
    uint16_t characterId = 0;
    Rect textBounds;
    Matrix textMatrix;
    std::vector<TextRecord> textRecords;
};

struct DefineFont {
    uint16_t fontId = 0;
    int version = 1;
    std::string fontName;
    bool hasLayout = false;
    int emSquare = 1024;  // 20480 for DefineFont3
    std::vector<Shape> glyphShapeTable;
    std::vector<uint16_t> codeTable;
    std::vector<int16_t> advanceTable;
    int16_t ascent = 0, descent = 0, leading = 0;
    bool bold = false, italic = false;  // DefineFont2/3's style flags
};

// DefineFontInfo and DefineFontInfo2: the name and character codes of a DefineFont's glyphs.
struct DefineFontInfo {
    uint16_t fontId = 0;
    std::string fontName;
    bool fontFlagsBold = false, fontFlagsItalic = false;
    std::vector<uint16_t> codeTable;
};

struct ButtonRecord {
    bool stateHitTest = false, stateDown = false, stateOver = false, stateUp = false;
    uint16_t characterId = 0;
    uint16_t placeDepth = 0;
    Matrix placeMatrix;
    ColorTransform colorTransform;
};

// The state changes a button's actions answer (BUTTONCONDACTION's flags; the bits of the first
// condition byte keep their places, OverDownToIdle comes from the second). DefineButton's one
// list of actions answers OverDownToOverUp (a release over the button).
enum ButtonCondition : uint16_t {
    kButtonIdleToOverUp = 1u << 0, kButtonOverUpToIdle = 1u << 1, kButtonOverUpToOverDown = 1u << 2,
    kButtonOverDownToOverUp = 1u << 3, kButtonOverDownToOutDown = 1u << 4,
    kButtonOutDownToOverDown = 1u << 5, kButtonOutDownToIdle = 1u << 6,
    kButtonIdleToOverDown = 1u << 7, kButtonOverDownToIdle = 1u << 8,
};

// One condition record of a button: the state changes (and key) it answers and its actions.
struct ButtonAction {
    uint16_t conditions = 0;  // ButtonCondition bits
    uint8_t keyCode = 0;      // CondKeyPress: the key (1..6 special keys, else ASCII); 0 for none
    std::shared_ptr<const ActionBlock> actions;
};

struct DefineButton {
    uint16_t buttonId = 0;
    std::vector<ButtonRecord> characters;
    // Decoded when the reader is given an action budget; a malformed record ends the list.
    std::vector<ButtonAction> actions;
};

struct DefineEditText {
    uint16_t characterId = 0;
    Rect bounds;
    bool hasText = false, wordWrap = false, multiline = false, password = false, readOnly = false;
    bool hasTextColor = false, hasMaxLength = false, hasFont = false, autoSize = false;
    bool hasLayout = false, noSelect = false, border = false, html = false, useOutlines = false;
    uint16_t fontId = 0;
    uint16_t fontHeight = 0;
    RGBA textColor;
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
    int16_t leading = 0;
    std::string variableName;
    std::string initialText;
};

// A decoded bitmap: premultiplied 0xAARRGGBB pixels.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

}  // namespace swf
