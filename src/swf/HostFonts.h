// The fonts a host gives the engine for text in device fonts (fields and static text that name
// a font instead of embedding its outlines). The engine asks by face name and style and reads
// the bytes itself; it never opens a file.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace swf {

class HostFonts {
public:
    virtual ~HostFonts() = default;
    // The bytes of a TrueType font (an sfnt with glyf outlines) of the face named `face` ("Arial",
    // "Liberation Serif"...) in that style, or nothing when the host has no such face. A host may
    // give the regular face for a style it lacks. Called at most once per name and style by a
    // player; may be called from the thread that plays the movie only.
    virtual std::vector<uint8_t> fontData(const std::string& face, bool bold, bool italic) = 0;
};

// A font file (an sfnt) holding the given tables, by their four-character tags: for a host
// whose system gives a font table by table.
std::vector<uint8_t> buildSfnt(const std::map<std::string, std::vector<uint8_t>>& tables);

}  // namespace swf
