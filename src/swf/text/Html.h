// The player's HTML subset for htmlText: <p align>, <br>, <font face size color letterSpacing
// kerning>, <b>, <i>, <u>, <a href target>, <li>, <tab>, <textformat leftmargin rightmargin
// indent blockindent leading tabstops>, entities; other tags are left out with their content
// kept, unclosed tags run to the end, a closing tag closes the innermost open tag of its name.
#pragma once
#include <string>

#include "text/StyledText.h"

namespace swf::text {

struct HtmlOptions {
    bool multiline = true;       // <br>, </p> and </li> break lines only in multiline fields
    bool condenseWhite = false;  // runs of white space read as one space, none at a line's start
    // From SWF 7 a '\r' right after a closed paragraph stands for the paragraph's break; SWF 6
    // keeps both.
    bool breakTakesParagraphEnd = true;
    // Before SWF 8 white space of the markup alone (before, between and inside tags) gives no
    // text, and each run of it condenses to a space wherever it stands (at a line's start,
    // after a tag that follows a space); from 8 none at a line's start and none after white
    // space.
    bool holdWhiteSpace = false;
};

// Replaces out's text with the HTML's, formatted from out's new-text format.
void parseHtml(const std::u32string& html, const HtmlOptions& options, StyledText& out);

// htmlText as the player writes it: one <P> (or <LI> for bullets) per paragraph, each run in
// a <FONT> of the attributes that differ from the paragraph's first, <TEXTFORMAT> when a
// paragraph has margins, indents, leading or tab stops.
std::u32string writeHtml(const StyledText& text);

}  // namespace swf::text
