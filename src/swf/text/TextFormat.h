// The format of a stretch of text, as the TextFormat script class and the HTML subset give it:
// every field may be unset (a TextFormat made empty, or the common format of a range whose
// characters differ in that field).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace swf::text {

enum class Align : uint8_t { Left, Right, Center, Justify };

const char* alignName(Align a);  // "left", "right", "center", "justify"
// The alignment a name (any case) stands for; none for other names.
std::optional<Align> alignFromName(const std::string& name);

struct TextFormat {
    std::optional<std::string> font;  // UTF-8
    std::optional<int32_t> size;      // pixels
    std::optional<uint32_t> color;    // 0xRRGGBB
    std::optional<bool> bold, italic, underline;
    std::optional<std::string> url, target;
    std::optional<Align> align;
    std::optional<int32_t> leftMargin, rightMargin, indent, leading, blockIndent;  // pixels
    std::optional<bool> bullet;
    std::optional<std::vector<int32_t>> tabStops;
    std::optional<bool> kerning;
    std::optional<double> letterSpacing;
    std::string display = "block";

    // Takes every field that is set in o (setTextFormat's rule).
    void apply(const TextFormat& o);
    // Leaves set only the fields in which o agrees (the format of a range).
    void intersect(const TextFormat& o);
    // Every field is set (a run's format).
    bool complete() const;
    bool operator==(const TextFormat& o) const;
    bool operator!=(const TextFormat& o) const { return !(*this == o); }
};

// A text field's format when it is made: Times New Roman 12 black, left, no margins.
TextFormat defaultFormat();

}  // namespace swf::text
