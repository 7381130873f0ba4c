// Parsers of the tags the engine understands. Each takes a reader over the tag's body and fills
// the record; false means the body is malformed (the tag is then ignored).
#pragma once
#include "format/Actions.h"
#include "format/Reader.h"
#include "format/Records.h"

namespace swf {

bool readDefineShape(Reader& r, int version, DefineShape& out);
bool readDefineMorphShape(Reader& r, int version, DefineMorphShape& out);
// Clip actions are decoded when a budget is given (skipped otherwise).
bool readPlaceObject(Reader& r, int version, int swfVersion, PlaceObject& out, ActionBudget* actions = nullptr);
bool readRemoveObject(Reader& r, int version, RemoveObject& out);
bool readDefineText(Reader& r, int version, DefineText& out);
bool readDefineFont(Reader& r, int version, DefineFont& out);
// glyphCount: of the font it describes; the code table has one entry a glyph.
bool readDefineFontInfo(Reader& r, int version, size_t glyphCount, DefineFontInfo& out);
// The button's actions are decoded when a budget is given (skipped otherwise).
bool readDefineButton(Reader& r, int version, DefineButton& out, ActionBudget* actions = nullptr);
bool readDefineEditText(Reader& r, DefineEditText& out);

// Shape records up to EndShapeRecord; style indices as written (1-based, 0 = none).
bool readShapeRecords(Reader& r, int shapeVersion, unsigned fillBits, unsigned lineBits, Shape& out);

}  // namespace swf
