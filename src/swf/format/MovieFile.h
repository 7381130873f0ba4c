// The container: header (FWS, CWS, ZWS), the decompressed body and the tag list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/Reader.h"
#include "format/Records.h"

namespace swf {

enum TagCode : uint16_t {
    kTagEnd = 0,
    kTagShowFrame = 1,
    kTagDefineShape = 2,
    kTagPlaceObject = 4,
    kTagRemoveObject = 5,
    kTagDefineBits = 6,
    kTagDefineButton = 7,
    kTagJPEGTables = 8,
    kTagSetBackgroundColor = 9,
    kTagDefineFont = 10,
    kTagDefineText = 11,
    kTagDoAction = 12,
    kTagDefineFontInfo = 13,
    kTagDefineBitsLossless = 20,
    kTagDefineBitsJPEG2 = 21,
    kTagDefineShape2 = 22,
    kTagPlaceObject2 = 26,
    kTagRemoveObject2 = 28,
    kTagDefineShape3 = 32,
    kTagDefineText2 = 33,
    kTagDefineButton2 = 34,
    kTagDefineBitsJPEG3 = 35,
    kTagDefineBitsLossless2 = 36,
    kTagDefineEditText = 37,
    kTagDefineSprite = 39,
    kTagFrameLabel = 43,
    kTagDefineMorphShape = 46,
    kTagDefineFont2 = 48,
    kTagExportAssets = 56,
    kTagDoInitAction = 59,
    kTagDefineFontInfo2 = 62,
    kTagFileAttributes = 69,
    kTagPlaceObject3 = 70,
    kTagDefineFontAlignZones = 73,
    kTagDefineFont3 = 75,
    kTagDefineShape4 = 83,
    kTagDefineMorphShape2 = 84,
    kTagDefineBitsJPEG4 = 90,
};

struct Tag {
    uint16_t code = 0;
    uint32_t offset = 0;  // of the tag's body in the buffer it was read from
    uint32_t length = 0;
};

struct MovieHeader {
    char signature[4] = {0, 0, 0, 0};
    uint8_t version = 0;
    uint32_t fileLength = 0;
    Rect frameSize;
    float frameRate = 0;
    uint16_t frameCount = 0;
};

struct MovieFile {
    MovieHeader header;
    std::vector<uint8_t> body;  // the whole movie, decompressed (header included)
    std::vector<Tag> tags;      // top-level tags in order
    std::string truncation;     // what the end of the data cut off; empty when the tags are whole
    bool ended = false;         // the top-level tags end with an End tag
};

// Reads the header, decompresses and lists the tags. False with a message on bad input.
bool readMovieFile(const uint8_t* data, size_t size, MovieFile& out, std::string& error);

// Lists the tags of a tag stream (the movie's, or a sprite's). Offsets are relative to base.
// Stops at End or at the end of the data. A tag that the end of the data cuts off (its header or
// its body) ends the list: the tags before it stand and `truncation` says what was cut off. False,
// with a message, only when the stream holds more tags than the engine keeps. `ended`, when
// given, tells whether an End tag closed the list.
bool readTags(Reader& r, size_t base, std::vector<Tag>& out, std::string& error, std::string& truncation,
              bool* ended = nullptr);

}  // namespace swf
