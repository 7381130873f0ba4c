// A field's text with its format runs: characters as code points, and runs that cover them
// end to end, each with a complete format. Edits keep the runs in step with the text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text/TextFormat.h"

namespace swf::text {

struct FormatRun {
    size_t begin = 0, end = 0;  // [begin, end) in characters
    TextFormat format;          // complete
};

class StyledText {
public:
    explicit StyledText(TextFormat base = defaultFormat());

    const std::u32string& text() const { return text_; }
    const std::vector<FormatRun>& runs() const { return runs_; }
    size_t length() const { return text_.size(); }

    // The format new text takes (setNewTextFormat / the field's default).
    const TextFormat& newTextFormat() const { return newFormat_; }
    void setNewTextFormat(const TextFormat& f);

    // Replaces [begin, end) (clamped) with s (replaceText), which takes the format of the
    // character after the range, or the new-text format at the end of the text. Text beyond
    // kMaxFieldChars is cut.
    void replace(size_t begin, size_t end, const std::u32string& s);
    // Replaces [begin, end) with s in format f (the HTML reader appends with this).
    void replace(size_t begin, size_t end, const std::u32string& s, const TextFormat& f);
    void setText(const std::u32string& s) { replace(0, text_.size(), s, newFormat_); }
    // Adds s at the end in format f (over the new-text format): the HTML reader's way, in time
    // linear in what is added.
    void append(const std::u32string& s, const TextFormat& f);
    void clear() { text_.clear(); runs_.clear(); }

    // setTextFormat over [begin, end): the set fields of f win there.
    void setFormat(size_t begin, size_t end, const TextFormat& f);
    // getTextFormat: the fields that agree over [begin, end); of the character at begin when
    // the range is empty; of the last character for a range at the end.
    TextFormat format(size_t begin, size_t end) const;
    // The complete format of character i (the last one's past the end; the new-text format
    // when empty). Logarithmic in the runs.
    const TextFormat& formatAt(size_t i) const;
    // The run that holds character i (the last run past the end); runs().size() when empty.
    size_t runAt(size_t i) const;

private:
    void splitAt(size_t pos);
    void merge();

    std::u32string text_;
    std::vector<FormatRun> runs_;
    TextFormat newFormat_;
};

}  // namespace swf::text
