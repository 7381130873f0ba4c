#include "text/Html.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Limits.h"
#include "text/Encoding.h"

namespace swf::text {

namespace {

// Only ASCII letters are folded; tag and attribute names are compared in lower case.
char32_t lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lower-cases and keeps ASCII only; anything else becomes '?', so a non-ASCII name matches nothing
// known.
std::string narrow(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) out += static_cast<char>(lower(c) < 0x80 ? lower(c) : '?');
    return out;
}

struct Tag {
    std::string name;  // lower case
    bool closing = false, selfClosing = false;
    std::vector<std::pair<std::string, std::u32string>> attributes;  // lower-case names
    // Returns the first attribute of that name, so a later duplicate is ignored.
    const std::u32string* find(const char* n) const {
        for (auto& a : attributes)
            if (a.first == n) return &a.second;
        return nullptr;
    }
};

// Entities: the named five, &nbsp; and numeric ones; anything else stays as written.
size_t readEntity(const std::u32string& s, size_t i, char32_t& out) {
    // The longest entity the player knows is "&#x10FFFF;": look no further than that.
    size_t semi = i + 1;
    while (semi < s.size() && semi - i <= 10 && s[semi] != ';') ++semi;
    // No ';' within ten characters after the '&' means no entity, and the text stays as written.
    if (semi >= s.size() || s[semi] != ';') return 0;
    // Narrowing lower-cases the name, so "&LT;" and "&#X41;" are read like "&lt;" and "&#x41;".
    std::string name = narrow(s.substr(i + 1, semi - i - 1));
    if (name == "lt") out = '<';
    else if (name == "gt") out = '>';
    else if (name == "amp") out = '&';
    else if (name == "quot") out = '"';
    else if (name == "apos") out = '\'';
    else if (name == "nbsp") out = 0xA0;
    else if (name.size() > 1 && name[0] == '#') {
        // "&#x41;" reads hex 41 and gives 65; "&#65;" gives the same in decimal.
        bool hex = name[1] == 'x';
        uint32_t v = 0;
        size_t k = hex ? 2 : 1;
        if (k >= name.size()) return 0;
        for (; k < name.size(); ++k) {
            char c = name[k];
            int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return 0;
            v = v * (hex ? 16 : 10) + uint32_t(d);
            // Checked after each digit, so a long run of digits cannot overflow v.
            if (v > 0x10FFFF) return 0;
        }
        out = v;
    } else {
        return 0;
    }
    // The length consumed, '&' and ';' included; e.g. "&amp;" gives 5.
    return semi - i + 1;
}

std::u32string decodeEntities(const std::u32string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c;
        size_t n = s[i] == '&' ? readEntity(s, i, c) : 0;
        if (n) {
            out += c;
            // The loop's own ++i adds the last one.
            i += n - 1;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Reads the tag at s[i] == '<'; returns the index after '>', or npos when the tag never ends.
size_t readTag(const std::u32string& s, size_t i, Tag& tag) {
    // A '/' directly after '<' makes this a closing tag; the name starts after it.
    size_t k = i + 1;
    if (k < s.size() && s[k] == '/') {
        tag.closing = true;
        ++k;
    }
    size_t start = k;
    while (k < s.size() && !isSpace(s[k]) && s[k] != '>' && s[k] != '/') ++k;
    tag.name = narrow(s.substr(start, k - start));
    while (k < s.size() && s[k] != '>') {
        if (isSpace(s[k])) {
            ++k;
            continue;
        }
        // A '/' anywhere among the attributes marks the tag self-closing.
        if (s[k] == '/') {
            tag.selfClosing = true;
            ++k;
            continue;
        }
        size_t ns = k;
        while (k < s.size() && !isSpace(s[k]) && s[k] != '=' && s[k] != '>') ++k;
        std::string name = narrow(s.substr(ns, k - ns));
        while (k < s.size() && isSpace(s[k])) ++k;
        std::u32string value;
        if (k < s.size() && s[k] == '=') {
            ++k;
            while (k < s.size() && isSpace(s[k])) ++k;
            // A quote that never closes takes the value to the end of the string.
            if (k < s.size() && (s[k] == '"' || s[k] == '\'')) {
                char32_t q = s[k++];
                size_t vs = k;
                while (k < s.size() && s[k] != q) ++k;
                value = s.substr(vs, k - vs);
                if (k < s.size()) ++k;
            } else {
                // An unquoted value runs to the next white space or '>'.
                size_t vs = k;
                while (k < s.size() && !isSpace(s[k]) && s[k] != '>') ++k;
                value = s.substr(vs, k - vs);
            }
        }
        // At most 64 attributes are kept per tag; the rest are read and dropped. Values are
        // entity-decoded.
        if (tag.attributes.size() < 64) tag.attributes.emplace_back(name, decodeEntities(value));
    }
    return k < s.size() ? k + 1 : std::u32string::npos;
}

// strtol stops at the first non-digit, so "12px" gives 12; text with no number gives 0.
int32_t attrInt(const std::u32string& v) {
    std::string n = narrow(v);
    return static_cast<int32_t>(std::strtol(n.c_str(), nullptr, 10));
}

std::optional<uint32_t> attrColor(const std::u32string& v) {
    std::string n = narrow(v);
    // Only '#' followed by hex counts, e.g. "#FF0000" gives 0xFF0000; a colour name gives none,
    // and the format keeps its colour.
    if (n.empty() || n[0] != '#') return std::nullopt;
    // Only the low 24 bits are kept, so "#80FF0000" gives 0xFF0000.
    return static_cast<uint32_t>(std::strtoul(n.c_str() + 1, nullptr, 16)) & 0xFFFFFF;
}

struct Open {
    std::string name;
    TextFormat format;  // the format inside the element
};

}  // namespace

void parseHtml(const std::u32string& html, const HtmlOptions& options, StyledText& out) {
    out.clear();
    std::vector<Open> stack;
    // Text outside every element takes the text's new-text format.
    TextFormat current = out.newTextFormat();
    std::u32string pending;  // characters of the current format not yet appended
    auto flush = [&] {
        if (pending.empty()) return;
        out.append(pending, current);
        pending.clear();
    };
    auto last = [&]() -> char32_t {
        if (!pending.empty()) return pending.back();
        // The last character of the whole text so far, written or pending; 0 when there is none
        // yet.
        return out.length() ? out.text().back() : 0;
    };
    auto setCurrent = [&](const TextFormat& f) {
        // Equal formats do not flush, so neighbouring text of one format joins into one run.
        if (f == current) return;
        flush();
        current = f;
    };
    // A closed paragraph (</p>, </li>) breaks the line before the next character, in the
    // paragraph's format; a line break that comes next takes its place.
    bool breakPending = false;
    TextFormat breakFormat;
    // White space of the markup held back before SWF 8: it counts once a character follows, so
    // white space alone (before or between tags) gives an empty text.
    std::u32string held;
    TextFormat heldFormat;  // the first held character's
    auto put = [&](char32_t c) {
        // Characters past kMaxFieldChars are dropped, and a pending break waits for the next one.
        if (out.length() + pending.size() >= kMaxFieldChars) return;
        // An explicit line end uses up the pending paragraph break instead of adding a second one.
        if (c == '\r' || (c == '\n' && options.breakTakesParagraphEnd)) {
            breakPending = false;
        } else if (breakPending) {
            breakPending = false;
            // The deferred break is written in the closed paragraph's format, then the character
            // goes on in its own format.
            TextFormat keep = current;
            setCurrent(breakFormat);
            pending += U'\r';
            setCurrent(keep);
        }
        pending += c;
    };
    auto release = [&] {
        if (held.empty()) return;
        // Held characters go in with the format of the first held one, then the current format
        // comes back.
        TextFormat keep = current;
        setCurrent(heldFormat);
        for (char32_t c : held) put(c);
        held.clear();
        setCurrent(keep);
    };
    auto hold = [&](char32_t c) {
        if (held.empty()) heldFormat = current;
        // held is capped like the text.
        if (held.size() < kMaxFieldChars) held += c;
    };
    auto addChar = [&](char32_t c) {
        release();
        put(c);
    };
    auto atLineStart = [&] {
        // A held line end counts as a line start even though it has not been written yet.
        const char32_t before = !held.empty() && (held.back() == '\r' || held.back() == '\n') ? held.back() : last();
        return breakPending || before == 0 || before == '\r' || before == '\n';
    };
    auto breakLine = [&] {
        // In a single-line field, <br> and the break before <li> write nothing.
        if (options.multiline) addChar('\r');
    };

    for (size_t i = 0; i < html.size();) {
        char32_t c = html[i];
        if (c == '<') {
            if (html.compare(i, 4, U"<!--") == 0) {
                size_t end = html.find(U"-->", i + 4);
                // A comment that never ends swallows the rest of the input.
                i = end == std::u32string::npos ? html.size() : end + 3;
                continue;
            }
            Tag tag;
            size_t next = readTag(html, i, tag);
            if (next == std::u32string::npos) break;  // a tag that never ends ends the text
            i = next;
            const std::string& n = tag.name;
            if (tag.closing) {
                // Closes the innermost open element of that name and those inside it.
                // List items and text formats inside a closed paragraph stay open; the
                // paragraph's break takes the paragraph's own character format, with the
                // paragraph settings of the text before it (a list item's bullet inside).
                for (size_t k = stack.size(); k-- > 0;) {
                    // A closing tag that matches no open element is skipped.
                    if (stack[k].name != n) continue;
                    std::vector<Open> kept;
                    if (n == "p")
                        for (size_t j = k + 1; j < stack.size(); ++j)
                            if (stack[j].name == "li" || stack[j].name == "textformat") kept.push_back(stack[j]);
                    // The closed paragraph keeps its own character format but takes the paragraph
                    // settings in force inside it.
                    const TextFormat inside = current;
                    TextFormat paragraph = stack[k].format;
                    paragraph.align = inside.align;
                    paragraph.bullet = inside.bullet;
                    paragraph.indent = inside.indent;
                    paragraph.blockIndent = inside.blockIndent;
                    paragraph.leftMargin = inside.leftMargin;
                    paragraph.rightMargin = inside.rightMargin;
                    paragraph.leading = inside.leading;
                    paragraph.tabStops = inside.tabStops;
                    // The stack is cut at the element and the kept list items and textformats go
                    // back on top, in their order.
                    stack.resize(k);
                    stack.insert(stack.end(), kept.begin(), kept.end());
                    // Text after the close takes the innermost element still open, else the
                    // new-text format.
                    TextFormat f = out.newTextFormat();
                    if (!stack.empty()) f = stack.back().format;
                    if ((n == "p" || n == "li") && options.multiline) {
                        // Nothing written yet means the held white space only led into the
                        // paragraph, so it is dropped.
                        if (last() == 0) held.clear();
                        release();
                        breakPending = true;
                        breakFormat = n == "p" ? paragraph : inside;
                    }
                    setCurrent(f);
                    break;
                }
                continue;
            }
            // <br> and <tab> carry no content and are never pushed on the stack.
            if (n == "br") {
                breakLine();
                continue;
            }
            if (n == "tab") {
                addChar('\t');
                continue;
            }
            // Starting from the current format lets nested elements inherit what encloses them.
            TextFormat f = current;
            bool known = true;
            if (n == "p") {
                if (auto* a = tag.find("align"))
                    if (auto al = alignFromName(narrow(*a))) f.align = *al;
            } else if (n == "li") {
                // <li> breaks the line only when it does not already start one.
                if (!atLineStart()) breakLine();
                f.bullet = true;
            } else if (n == "b") {
                f.bold = true;
            } else if (n == "i") {
                f.italic = true;
            } else if (n == "u") {
                f.underline = true;
            } else if (n == "a") {
                if (auto* a = tag.find("href")) f.url = toUtf8(*a);
                if (auto* a = tag.find("target")) f.target = toUtf8(*a);
            } else if (n == "font") {
                if (auto* a = tag.find("face")) f.font = toUtf8(*a);
                if (auto* a = tag.find("size")) {
                    std::string sz = narrow(*a);
                    int32_t v = attrInt(*a);
                    // A sign makes the size relative to the current size, or 12; e.g. "+2" on 12
                    // gives 14 and "-2" gives 10, clamped to int32_t.
                    if (!sz.empty() && (sz[0] == '+' || sz[0] == '-'))
                        f.size = int32_t(std::clamp<int64_t>(int64_t(f.size.value_or(12)) + v, INT32_MIN, INT32_MAX));
                    else if (!sz.empty()) f.size = v;
                }
                if (auto* a = tag.find("color"))
                    if (auto col = attrColor(*a)) f.color = *col;
                if (auto* a = tag.find("letterspacing")) f.letterSpacing = std::atof(narrow(*a).c_str());
                if (auto* a = tag.find("kerning")) f.kerning = attrInt(*a) != 0;
            } else if (n == "textformat") {
                if (auto* a = tag.find("leftmargin")) f.leftMargin = attrInt(*a);
                if (auto* a = tag.find("rightmargin")) f.rightMargin = attrInt(*a);
                if (auto* a = tag.find("indent")) f.indent = attrInt(*a);
                if (auto* a = tag.find("blockindent")) f.blockIndent = attrInt(*a);
                if (auto* a = tag.find("leading")) f.leading = attrInt(*a);
                if (auto* a = tag.find("tabstops")) {
                    std::vector<int32_t> stops;
                    std::string list = narrow(*a);
                    // Each comma-separated piece is read with strtol, an empty piece as 0; e.g.
                    // "10,20," gives 10, 20, 0. At most kMaxTabStops are kept.
                    for (size_t p = 0; p <= list.size() && stops.size() < kMaxTabStops;) {
                        size_t q = list.find(',', p);
                        if (q == std::string::npos) q = list.size();
                        stops.push_back(static_cast<int32_t>(std::strtol(list.substr(p, q - p).c_str(), nullptr, 10)));
                        p = q + 1;
                    }
                    f.tabStops = stops;
                }
            } else {
                known = false;  // unknown tags are left out; their content stays
            }
            // A self-closing tag formats nothing, though <li/> still breaks the line above.
            if (!known || tag.selfClosing) continue;
            if (n == "p") {
                // Paragraphs do not nest: a <p> inside an open one only changes its alignment,
                // and the first </p> closes it.
                auto open = std::find_if(stack.begin(), stack.end(), [](const Open& o) { return o.name == "p"; });
                if (open != stack.end()) {
                    // Every element from the open paragraph inward takes the new alignment, so it
                    // lasts until the paragraph closes.
                    for (auto k = open; k != stack.end(); ++k) k->format.align = f.align;
                    setCurrent(f);
                    continue;
                }
            }
            if (stack.size() >= kMaxHtmlNesting) continue;  // too deep: the text goes on unformatted
            stack.push_back({n, f});
            setCurrent(f);
            continue;
        }
        if (c == '&') {
            char32_t e;
            // An '&' that starts no known entity falls through and is added as itself.
            if (size_t n = readEntity(html, i, e)) {
                addChar(e);
                i += n;
                continue;
            }
        }
        if (options.condenseWhite && isSpace(c)) {
            while (i < html.size() && isSpace(html[i])) ++i;
            if (options.holdWhiteSpace) hold(' ');
            else if (!atLineStart() && !isSpace(last())) addChar(' ');
            continue;
        }
        // Line breaks in the text break lines in any field. A '\n' is a line end the text
        // shows ('\r'); a '\r' breaks the paragraph but is no character of the field's text
        // (it is kept as '\n', which only the length counts).
        const char32_t shown = c == '\n' ? U'\r' : c == '\r' ? U'\n' : c;
        // Before SWF 8, literal white space is held; a following character releases it, and the
        // end of the text may drop it.
        if (options.holdWhiteSpace && isSpace(c)) hold(shown);
        else addChar(shown);
        ++i;
    }
    // Held white space at the end counts only when the text already has characters; alone, it
    // leaves the text empty.
    if (last() != 0) release();
    // A paragraph closed at the very end still ends its line, with a final '\r'.
    if (breakPending) {
        setCurrent(breakFormat);
        addChar('\r');
    }
    flush();
}

namespace {

void appendAscii(std::u32string& out, const std::string& s) {
    for (char c : s) out += static_cast<unsigned char>(c);
}

// Only '<', '>', '&' and '"' are escaped; the apostrophe stays, since values are written in double
// quotes.
void appendEscaped(std::u32string& out, const std::u32string& s) {
    for (char32_t c : s) {
        if (c == '<') appendAscii(out, "&lt;");
        else if (c == '>') appendAscii(out, "&gt;");
        else if (c == '&') appendAscii(out, "&amp;");
        else if (c == '"') appendAscii(out, "&quot;");
        else out += c;
    }
}

void appendAttr(std::u32string& out, const char* name, const std::u32string& value) {
    appendAscii(out, std::string(" ") + name + "=\"");
    appendEscaped(out, value);
    out += '"';
}

// Version 6 selects UTF-8, the encoding the format strings hold.
std::u32string widen(const std::string& utf8) { return decodeText(utf8, 6); }

std::string numberText(double d) {
    char buf[32];
    // Whole numbers print without decimals, e.g. 12.0 as "12"; others use %g, e.g. 1.5 as "1.5".
    if (d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", d);
    else std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

std::string colorText(uint32_t c) {
    char buf[16];
    // Six upper-case hex digits, e.g. 0xFF0000 as "#FF0000".
    std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
    return buf;
}

// The FONT attributes of f that differ from base (all of them without a base).
std::u32string fontAttributes(const TextFormat& f, const TextFormat* base) {
    std::u32string out;
    // An empty result means the attributes match base; the run loop below uses this as its
    // equality test.
    if (!base || base->font != f.font) appendAttr(out, "FACE", widen(f.font.value_or("")));
    if (!base || base->size != f.size) appendAttr(out, "SIZE", widen(numberText(f.size.value_or(12))));
    if (!base || base->color != f.color) appendAttr(out, "COLOR", widen(colorText(f.color.value_or(0))));
    if (!base || base->letterSpacing != f.letterSpacing)
        appendAttr(out, "LETTERSPACING", widen(numberText(f.letterSpacing.value_or(0))));
    if (!base || base->kerning != f.kerning) appendAttr(out, "KERNING", widen(f.kerning.value_or(false) ? "1" : "0"));
    return out;
}

}  // namespace

std::u32string writeHtml(const StyledText& text) {
    std::u32string out;
    const std::u32string& s = text.text();
    size_t start = 0;
    // The do-while writes at least one paragraph, so an empty text still gives an empty P.
    do {
        size_t end = s.find_first_of(U"\r\n", start);
        if (end == std::u32string::npos) end = s.size();
        // A paragraph's settings and outer FONT come from its first character.
        const TextFormat& pf = text.formatAt(start);
        // TEXTFORMAT is written only when a margin, indent, block indent or leading is nonzero, or
        // there are tab stops.
        bool textFormat = pf.leftMargin.value_or(0) || pf.rightMargin.value_or(0) || pf.indent.value_or(0) ||
                          pf.blockIndent.value_or(0) || pf.leading.value_or(0) ||
                          (pf.tabStops && !pf.tabStops->empty());
        if (textFormat) {
            appendAscii(out, "<TEXTFORMAT");
            if (pf.leftMargin.value_or(0)) appendAttr(out, "LEFTMARGIN", widen(numberText(*pf.leftMargin)));
            if (pf.rightMargin.value_or(0)) appendAttr(out, "RIGHTMARGIN", widen(numberText(*pf.rightMargin)));
            if (pf.indent.value_or(0)) appendAttr(out, "INDENT", widen(numberText(*pf.indent)));
            if (pf.blockIndent.value_or(0)) appendAttr(out, "BLOCKINDENT", widen(numberText(*pf.blockIndent)));
            if (pf.leading.value_or(0)) appendAttr(out, "LEADING", widen(numberText(*pf.leading)));
            if (pf.tabStops && !pf.tabStops->empty()) {
                std::string list;
                for (int32_t t : *pf.tabStops) list += (list.empty() ? "" : ",") + std::to_string(t);
                appendAttr(out, "TABSTOPS", widen(list));
            }
            out += '>';
        }
        const bool bullet = pf.bullet.value_or(false);
        if (bullet) appendAscii(out, "<LI>");
        else appendAscii(out, std::string("<P ALIGN=\"") + [&] {
                 std::string a = alignName(pf.align.value_or(Align::Left));
                 // Subtracting 32 upper-cases lower-case ASCII letters, e.g. "center" gives
                 // "CENTER".
                 for (char& c : a) c = static_cast<char>(c - 32);
                 return a;
             }() + "\">");
        appendAscii(out, "<FONT");
        out += fontAttributes(pf, nullptr);
        out += '>';
        // Runs of the paragraph. A run whose FONT attributes equal those of a FONT still open
        // closes the ones inside that; any other run opens a FONT of what differs from the
        // innermost, inside it: the FONTs nest until the paragraph ends.
        std::vector<TextFormat> fonts{pf};
        size_t pos = start;
        size_t run = text.runAt(start);
        while (pos < end) {
            while (run + 1 < text.runs().size() && text.runs()[run].end <= pos) ++run;
            const TextFormat& f = text.formatAt(pos);
            size_t runEnd = run < text.runs().size() ? std::min(end, text.runs()[run].end) : end;
            // A run that ends at or before pos would stall the loop, so the rest of the paragraph
            // is taken as one piece.
            if (runEnd <= pos) runEnd = end;
            // The open FONTs up to the innermost one with the run's attributes (none: 0).
            size_t keep = fonts.size();
            while (keep > 0 && !fontAttributes(f, &fonts[keep - 1]).empty()) --keep;
            if (keep > 0) {
                // Closes the FONTs inside the matching one, so the run is written in that FONT.
                for (; fonts.size() > keep; fonts.pop_back()) appendAscii(out, "</FONT>");
            } else if (fonts.size() < kMaxHtmlNesting) {
                appendAscii(out, "<FONT");
                out += fontAttributes(f, &fonts.back());
                out += '>';
                fonts.push_back(f);
            }
            std::u32string close;
            if (!f.url.value_or("").empty()) {
                appendAscii(out, "<A");
                appendAttr(out, "HREF", widen(*f.url));
                appendAttr(out, "TARGET", widen(f.target.value_or("")));
                out += '>';
                close = U"</A>" + close;
            }
            if (f.bold.value_or(false)) {
                appendAscii(out, "<B>");
                close = U"</B>" + close;
            }
            if (f.italic.value_or(false)) {
                appendAscii(out, "<I>");
                close = U"</I>" + close;
            }
            if (f.underline.value_or(false)) {
                appendAscii(out, "<U>");
                close = U"</U>" + close;
            }
            appendEscaped(out, s.substr(pos, runEnd - pos));
            out += close;
            pos = runEnd;
        }
        // Closes every FONT still open, the paragraph's outer one included.
        for (size_t k = 0; k < fonts.size(); ++k) appendAscii(out, "</FONT>");
        appendAscii(out, bullet ? "</LI>" : "</P>");
        if (textFormat) appendAscii(out, "</TEXTFORMAT>");
        // Skips the line end, which is not written; a final line end adds no empty paragraph, e.g.
        // "a\r" writes one paragraph.
        start = end + 1;
    } while (start < s.size());
    return out;
}

}  // namespace swf::text
