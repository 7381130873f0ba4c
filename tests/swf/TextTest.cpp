// Text fields' stage: the HTML subset (each tag, nesting, malformed input, entities, what the
// player writes back), format runs under edits, code pages, style sheets, and line layout
// (wrap, alignment, margins, autoSize, scrolling) measured with a small font written as a
// DefineFont2 tag, whose figures are worked out by hand below.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Limits.h"
#include "SwfWriter.h"
#include "TestUtil.h"
#include "format/Reader.h"
#include "format/Tags.h"
#include "text/Css.h"
#include "text/Draw.h"
#include "text/Encoding.h"
#include "text/Html.h"
#include "text/Layout.h"
#include "text/StyledText.h"
#include "script/Machine.h"

using namespace swf::text;
using swftest::BitWriter;
using swftest::ShapeBuilder;

namespace {

std::u32string U(const std::string& s) { return decodeText(s, 6); }
std::string S(const std::u32string& s) { return toUtf8(s); }

StyledText html(const std::string& src, bool multiline = true, bool condense = false) {
    StyledText t;
    HtmlOptions o;
    o.multiline = multiline;
    o.condenseWhite = condense;
    parseHtml(U(src), o, t);
    return t;
}

// ---- HTML reading

struct HtmlCase {
    const char* name;
    const char* html;
    bool multiline, condense;
    const char* text;  // \r for line breaks
};

TEST(TextHtml, ReadsTheTextOfEachTag) {
    const HtmlCase cases[] = {
        {"plain", "abc", true, false, "abc"},
        {"entities", "&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&nbsp;", true, false, "<>&\"'AB\xC2\xA0"},
        {"unknownEntityStaysAsWritten", "a&bogus;b&", true, false, "a&bogus;b&"},
        {"brBreaksInMultiline", "a<br>b<BR/>c", true, false, "a\rb\rc"},
        {"brNothingInSingleLine", "a<br>b", false, false, "ab"},
        {"closingPBreaks", "a<p align='right'>b</p>c", true, false, "ab\rc"},
        {"liStartsItsOwnLine", "a<li>b</li>c", true, false, "a\rb\rc"},
        {"tabTag", "<tab>a", true, false, "\ta"},
        {"unknownTagsLeftOutContentKept", "<span class='x'>a</span><img src='y'>b", true, false, "ab"},
        {"comment", "a<!-- b -->c<!--->d", true, false, "ac"},
        {"tagThatNeverEndsEndsTheText", "ab<font size='3'", true, false, "ab"},
        {"strayClosingTagIgnored", "a</b>b</font>", true, false, "ab"},
        {"newlineIsABreak", "a\nb", true, false, "a\rb"},
        // A '\r' in the text breaks the paragraph but is none of the field's characters: it is
        // kept as '\n', which the field's text leaves out; a '\n' is a line end of the text.
        {"lineBreaksBreakSingleLineFieldsToo", "a\r\nb", false, false, "a\n\rb"},
        {"breakAfterClosedParagraphIsItsBreak", "<p>a</p>\rb</p>", true, false, "a\nb"},
        {"closedParagraphAtTheEnd", "<p>a</p>", true, false, "a\r"},
        {"closedParagraphInSingleLine", "<p>a</p>b", false, false, "ab"},
        {"condenseWhite", " \t a \r\n b  ", true, true, "a b "},
        {"condenseWhiteNothingAtLineStart", "a<br>  b", true, true, "a\rb"},
        // A tab tag stays; as after any white space, no condensed space follows it.
        {"condenseWhiteKeepsTabTag", " <tab> a", true, true, "\ta"},
        {"attributeWithoutQuotes", "<font color=#ff0000>a</font>", true, false, "a"},
        // From the player's white space rules: condensed runs across tags, nothing at a line start.
        {"condenseAcrossTags", " \ta<span> \ta</span> \ta", false, true, "a a a"},
        {"condenseBreaksToSpaces", "a\r\n<span>a\r\n</span>a\r\n", true, true, "a a a "},
        {"condenseOnlyWhite", " <span> </span> ", true, true, ""},
        {"brOnlyInMultiline", "<br><span><br></span><br>", false, true, ""},
        {"brInMultiline", "<br><span><br></span><br>", true, true, "\r\r\r"},
    };
    for (const HtmlCase& c : cases) EXPECT_EQ(S(html(c.html, c.multiline, c.condense).text()), c.text) << c.name;
}

TEST(TextHtml, ParagraphsAndWhiteSpaceAsEachVersionReadsThem) {
    struct Case {
        const char* name;
        const char* html;
        bool multiline, condense, before8;
        const char* text;
    } cases[] = {
        // Paragraphs do not nest: the first </p> ends the one paragraph.
        {"nestedParagraphs", "a<p>b<p>c</p>d</p>e", true, false, false, "abc\rde"},
        {"nestedListItemsDo", "a<li>b<li>c</li>d</li>e", true, false, false, "a\rb\rc\rd\re"},
        // From SWF 8 no condensed space after white space (a tab tag's too).
        {"noSpaceAfterTabTag", "a<tab>b\t<tab> c", true, true, false, "a\tb \tc"},
        // Before SWF 8 each run gives a space, at a line's start and after tags too ...
        {"eachRunASpaceBefore8", "a\r<br>\nb", false, true, true, "a  b"},
        {"spaceAfterABreakBefore8", "a\r<br>\nb", true, true, true, "a \r b"},
        {"leadingRunKeptBefore8", " \ta\r\n<span> \ta\r\n</span>", false, true, true, " a  a "},
        // ... but white space alone gives no text, condensed or not.
        {"whiteAloneIsNothingBefore8", " \t\r\n<span> \t\r\n</span> \t\r\n", true, false, true, ""},
        {"condensedWhiteAloneIsNothingBefore8", " <span> </span> ", false, true, true, ""},
        {"breakTagsAreTextBefore8", "<br><span><br></span><br>", true, false, true, "\r\r\r"},
        {"lineBreakBeforeListItemIsItsBreak", "c\r<li>d</li>", true, false, true, "c\nd\r"},
    };
    for (const Case& c : cases) {
        StyledText t;
        HtmlOptions o;
        o.multiline = c.multiline;
        o.condenseWhite = c.condense;
        o.holdWhiteSpace = c.before8;
        parseHtml(U(c.html), o, t);
        EXPECT_EQ(S(t.text()), c.text) << c.name;
    }
    // A closed paragraph leaves list items and text formats inside it open; its break takes
    // the paragraph's character format (not underlined) with the bullet of the text before it.
    StyledText t = html("a<p>b<li>c</p>d");
    ASSERT_EQ(S(t.text()), "ab\rc\rd");
    EXPECT_TRUE(*t.formatAt(5).bullet);
    StyledText u = html("a<p>b<u>c</p>d");
    ASSERT_EQ(S(u.text()), "abc\rd");
    EXPECT_TRUE(*u.formatAt(2).underline);
    EXPECT_FALSE(u.formatAt(3).underline.value_or(false));
    EXPECT_FALSE(u.formatAt(4).underline.value_or(false));
    StyledText i = html("a<p>b<textformat indent='10'>c</p>d");
    EXPECT_EQ(*i.formatAt(4).indent, 10);
}

TEST(TextHtml, FormatsFollowTheOpenTags) {
    StyledText t = html(
        "<font face='Arial' size='20' color='#FF0000'>a<b>b<i>c</i></b><u>d</u></font>"
        "<a href='http://x' target='_blank'>e</a><font size='+2'>f</font><p align='center'>g</p>"
        "<textformat leftmargin='3' rightmargin='4' indent='5' blockindent='6' leading='7' tabstops='10,20'>h"
        "</textformat><li>i</li>");
    ASSERT_EQ(S(t.text()), "abcdefg\rh\ri\r");
    const TextFormat& a = t.formatAt(0);
    EXPECT_EQ(*a.font, "Arial");
    EXPECT_EQ(*a.size, 20);
    EXPECT_EQ(*a.color, 0xFF0000u);
    EXPECT_FALSE(*a.bold);
    EXPECT_TRUE(*t.formatAt(1).bold);
    EXPECT_FALSE(*t.formatAt(1).italic);
    EXPECT_TRUE(*t.formatAt(2).bold && *t.formatAt(2).italic);
    EXPECT_TRUE(*t.formatAt(3).underline);
    EXPECT_FALSE(*t.formatAt(3).bold);
    EXPECT_EQ(*t.formatAt(4).url, "http://x");
    EXPECT_EQ(*t.formatAt(4).target, "_blank");
    EXPECT_EQ(*t.formatAt(4).size, 12);  // outside the font element again
    EXPECT_EQ(*t.formatAt(5).size, 14);  // relative size
    EXPECT_EQ(*t.formatAt(6).align, Align::Center);
    const TextFormat& h = t.formatAt(8);
    EXPECT_EQ(*h.leftMargin, 3);
    EXPECT_EQ(*h.rightMargin, 4);
    EXPECT_EQ(*h.indent, 5);
    EXPECT_EQ(*h.blockIndent, 6);
    EXPECT_EQ(*h.leading, 7);
    EXPECT_EQ(*h.tabStops, (std::vector<int32_t>{10, 20}));
    EXPECT_TRUE(*t.formatAt(10).bullet);
    EXPECT_FALSE(*t.formatAt(8).bullet);
}

TEST(TextHtml, AParagraphsBreakHasItsFormat) {
    StyledText t = html("a<p align='right'>b</p>c");
    ASSERT_EQ(S(t.text()), "ab\rc");
    EXPECT_EQ(*t.formatAt(1).align, Align::Right);
    EXPECT_EQ(*t.formatAt(2).align, Align::Right);
    EXPECT_EQ(*t.formatAt(3).align, Align::Left);
    // A line break right after the paragraph stands for its break, in the outer format.
    StyledText u = html("<p align='right'>a</p>\rb");
    ASSERT_EQ(S(u.text()), "a\nb");
    EXPECT_EQ(*u.formatAt(1).align, Align::Left);
}

TEST(TextHtml, UnclosedTagsRunToTheEndAndClosingClosesTheInnermost) {
    StyledText t = html("a<b>b<i>c</b>d");
    EXPECT_EQ(S(t.text()), "abcd");
    EXPECT_TRUE(*t.formatAt(2).italic);
    EXPECT_FALSE(*t.formatAt(3).bold);  // </b> closed the <i> inside it too
    EXPECT_FALSE(*t.formatAt(3).italic);
    StyledText u = html("a<u>b");
    EXPECT_TRUE(*u.formatAt(1).underline);
}

TEST(TextHtml, DeepNestingAndHugeInputStayBounded) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<b>";
    deep += "x";
    StyledText t = html(deep);
    EXPECT_EQ(S(t.text()), "x");
    EXPECT_TRUE(*t.formatAt(0).bold);

    std::string huge(swf::kMaxFieldChars + 1000, 'a');
    EXPECT_EQ(html(huge).length(), swf::kMaxFieldChars);
    // Ampersands without entities are read in linear time.
    EXPECT_EQ(html(std::string(200000, '&')).length(), 200000u);
    StyledText plain;
    plain.setText(std::u32string(swf::kMaxFieldChars + 5, U'b'));
    EXPECT_EQ(plain.length(), swf::kMaxFieldChars);
}

TEST(TextHtml, RandomMarkupReadsWritesAndLaysOut) {
    // Fragments of tags, attributes and entities in random order: every outcome is a text
    // whose runs cover it, that writes and reads again and lays out.
    const char* pieces[] = {"<", ">", "</", "/>", "b", "p", "li", "font", "textformat", " size='", " color=\"#",
                            " align=", "'", "\"", "=", "&", "&#", ";", "amp", "x", " ", "\r", "\n", "\t", "<br>",
                            "<!--", "-->", "A", "\xC3\xA9", "+9", "-99999999999", "tabstops='1,,2'", " indent='"};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    DeviceFonts fonts;
    for (int round = 0; round < 500; ++round) {
        std::string src;
        const int n = int(next() % 40);
        for (int k = 0; k < n; ++k) src += pieces[next() % (sizeof pieces / sizeof *pieces)];
        for (bool condense : {false, true}) {
            StyledText t = html(src, next() % 2 == 0, condense);
            size_t pos = 0;
            for (const FormatRun& r : t.runs()) {
                ASSERT_EQ(r.begin, pos) << src;
                ASSERT_LT(r.begin, r.end) << src;
                pos = r.end;
            }
            ASSERT_EQ(pos, t.length()) << src;
            StyledText again;
            parseHtml(writeHtml(t), HtmlOptions{}, again);
            LayoutOptions o;
            o.wordWrap = true;
            o.autoSize = AutoSize::Right;
            Layout l = layoutText(t, FieldBox{0, 0, 50, 50}, o, fonts);
            ASSERT_FALSE(l.lines.empty()) << src;
            ASSERT_TRUE(std::isfinite(l.textWidth)) << src;
        }
    }
}

// ---- HTML writing

TEST(TextHtml, WritesParagraphsAsThePlayerDoes) {
    const std::string font = "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";
    struct Row {
        const char* name;
        const char* html;
        std::string out;
    } rows[] = {
        {"onePara", "a", "<P ALIGN=\"LEFT\">" + font + "a</FONT></P>"},
        {"twoParas", "a<br>b", "<P ALIGN=\"LEFT\">" + font + "a</FONT></P><P ALIGN=\"LEFT\">" + font + "b</FONT></P>"},
        {"styleTags", "a<u>b<b>c</b>d</u>e", "<P ALIGN=\"LEFT\">" + font + "a<U>b</U><B><U>c</U></B><U>d</U>e</FONT></P>"},
        {"escapes", "&lt;x&gt; &amp;", "<P ALIGN=\"LEFT\">" + font + "&lt;x&gt; &amp;</FONT></P>"},
        {"bullet", "<li>a</li>", "<LI>" + font + "a</FONT></LI>"},
        {"alignAndFontChange", "<p align='right'>a<font color='#00ff00' size='20'>b</font></p>",
         "<P ALIGN=\"RIGHT\">" + font + "a<FONT SIZE=\"20\" COLOR=\"#00FF00\">b</FONT></FONT></P>"},
        {"link", "<a href='u' target='t'>a</a>",
         "<P ALIGN=\"LEFT\">" + font + "<A HREF=\"u\" TARGET=\"t\">a</A></FONT></P>"},
        // FONTs nest run after run with what differs from the one around; a run back to an
        // open FONT's attributes closes the ones inside it.
        {"fontsNest", "a<font size='1' color='#ff0000'>b<font size='2' color='#00ff00'>c<font color='#0000ff'>d<u>e",
         "<P ALIGN=\"LEFT\">" + font +
             "a<FONT SIZE=\"1\" COLOR=\"#FF0000\">b<FONT SIZE=\"2\" COLOR=\"#00FF00\">c<FONT COLOR=\"#0000FF\">d<U>e</U>"
             "</FONT></FONT></FONT></FONT></P>"},
        {"fontBackToTheParagraphs", "a<font size='10'>b</font>c<font size='10'>d</font>",
         "<P ALIGN=\"LEFT\">" + font + "a<FONT SIZE=\"10\">b</FONT>c<FONT SIZE=\"10\">d</FONT></FONT></P>"},
        {"textformat", "<textformat leftmargin='2' leading='3'>a</textformat>",
         "<TEXTFORMAT LEFTMARGIN=\"2\" LEADING=\"3\"><P ALIGN=\"LEFT\">" + font + "a</FONT></P></TEXTFORMAT>"},
    };
    for (const Row& r : rows) EXPECT_EQ(S(writeHtml(html(r.html))), r.out) << r.name;
}

TEST(TextHtml, WhatIsWrittenReadsBackTheSame) {
    for (const char* src : {"a<b>b</b><i>c<u>d</u></i>", "<font face='X' size='30' color='#123456'>a</font>b<br>c",
                            "<p align='center'>x</p><li>y</li>z", "<a href='h' target='t'>l</a>&lt;&amp;",
                            "<textformat indent='4' tabstops='8,16'>t</textformat>"}) {
        StyledText first = html(src);
        StyledText second;
        parseHtml(writeHtml(first), HtmlOptions{}, second);
        // A written text ends each paragraph; the last one's break is not text.
        std::u32string expect = first.text();
        if (!expect.empty() && expect.back() == U'\r') expect.pop_back();
        std::u32string got = second.text();
        if (!got.empty() && got.back() == U'\r') got.pop_back();
        EXPECT_EQ(S(got), S(expect)) << src;
        for (size_t i = 0; i < expect.size(); ++i) {
            if (expect[i] == U'\r') continue;
            EXPECT_TRUE(first.formatAt(i) == second.formatAt(i)) << src << " at " << i;
        }
    }
}

// ---- Runs under edits

TEST(TextRuns, SetFormatReplaceAndRangeFormats) {
    StyledText t;
    t.setText(U"hello world");
    TextFormat bold;
    bold.bold = true;
    t.setFormat(2, 7, bold);
    ASSERT_EQ(t.runs().size(), 3u);
    EXPECT_EQ(t.runs()[1].begin, 2u);
    EXPECT_EQ(t.runs()[1].end, 7u);
    // A range over both kinds has no common bold; a range inside one has.
    EXPECT_FALSE(t.format(0, 5).bold.has_value());
    EXPECT_TRUE(*t.format(3, 5).bold);
    EXPECT_EQ(*t.format(0, 11).size, 12);
    // Replacing takes the format of the character after the range ...
    t.replace(3, 5, U"LLO!");
    EXPECT_EQ(S(t.text()), "helLLO! world");
    EXPECT_TRUE(*t.formatAt(3).bold);
    EXPECT_TRUE(*t.formatAt(8).bold);  // the 'w' of the first bold stretch
    EXPECT_FALSE(*t.formatAt(9).bold);
    t.replace(0, 0, U">");
    EXPECT_FALSE(*t.formatAt(0).bold);
    t.replace(1, 3, U"+");  // ">he" + "lLLO..." : the bold 'l' follows
    EXPECT_EQ(S(t.text()), ">+lLLO! world");
    EXPECT_TRUE(*t.formatAt(1).bold);
    // ... and at the end of the text the new-text format.
    TextFormat big;
    big.size = 30;
    t.setNewTextFormat(big);
    t.replace(t.length() - 1, t.length(), U"!!");
    EXPECT_EQ(*t.formatAt(t.length() - 1).size, 30);
    EXPECT_EQ(*t.formatAt(0).size, 12);
    // Runs always cover the text end to end, merged where equal.
    size_t pos = 0;
    for (const FormatRun& r : t.runs()) {
        EXPECT_EQ(r.begin, pos);
        pos = r.end;
    }
    EXPECT_EQ(pos, t.length());
    t.setFormat(0, t.length(), big);
    t.setFormat(0, t.length(), bold);
    EXPECT_EQ(t.runs().size(), 1u);
    // Out-of-range edits are clamped.
    t.replace(100, 200, U"z");
    EXPECT_EQ(t.text().back(), U'z');
    EXPECT_FALSE(*t.formatAt(t.length() - 1).bold);  // the new-text format at the end
    EXPECT_EQ(t.runs().size(), 2u);
    t.setFormat(50, 10, bold);
    EXPECT_EQ(t.runs().size(), 2u);
}

// ---- Code pages

TEST(TextEncoding, AnsiBeforeSwf6Utf8After) {
    EXPECT_EQ(decodeText("\x80\x93\xE9", 5), (std::u32string{0x20AC, 0x201C, 0xE9}));
    EXPECT_EQ(decodeText("\x81", 5), std::u32string{0x81});  // unassigned: itself
    EXPECT_EQ(decodeText("\xC3\xA9\xE2\x82\xAC", 6), (std::u32string{0xE9, 0x20AC}));
    EXPECT_EQ(decodeText("a\xFF\xC3", 6), (std::u32string{'a', 0xFF, 0xC3}));  // bytes that do not decode
    EXPECT_EQ(encodeText({0x20AC, 0xE9, 0x4E00}, 5), "\x80\xE9?");
    EXPECT_EQ(encodeText({0x20AC}, 8), "\xE2\x82\xAC");
}

// ---- Style sheets

TEST(TextCss, ReadsRulesAsThePlayerDoes) {
    struct Row {
        const char* css;
        bool ok;
        const char* rules;  // "sel{name=value,...}" in order
    } rows[] = {
        {"a { a: 1; b: 2; }", true, "a{a=1,b=2}"},
        {"a { a: 1; b: 2; } a { a: 0; c:3; }", true, "a{a=0,c=3}"},
        {",a,, ,, c,, { a: 1; }, b, ,,{ b: 2; }", true, "a{a=1}c{a=1}b{b=2}"},
        {"a { a: 1   ; }", true, "a{a=1   }"},
        {"a { a: 1 } b { b: 2   }", true, "a{a=1 }b{b=2   }"},
        {"a { a: 1; b: 2;; }", false, ""},
        {"a { a: 1; b: 2; ", true, "a{a=1,b=2}"},
        {"a { a: 1; b: 2  ", false, ""},
        {"a b { a: 1; }", false, ""},
        {"a {}", true, "a{}"},
        {"a { a-a: 1; b--b: 2; c-C: 3; d-+: 4; e-: 5; }", true, "a{aA=1,b-b=2,cC=3,d+=4,e-=5}"},
    };
    for (const Row& r : rows) {
        CssRules rules;
        bool ok = parseCss(r.css, rules);
        EXPECT_EQ(ok, r.ok) << r.css;
        if (!ok) continue;
        std::string got;
        for (auto& [sel, decls] : rules) {
            got += sel + "{";
            for (size_t i = 0; i < decls.size(); ++i) got += (i ? "," : "") + decls[i].first + "=" + decls[i].second;
            got += "}";
        }
        EXPECT_EQ(got, r.rules) << r.css;
    }
    CssRules rules;
    // One big block for many selectors is refused rather than copied for each.
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "s" + std::to_string(i) + ",";
    EXPECT_FALSE(parseCss(many + "{ a: " + std::string(1 << 20, 'x') + "; }", rules));
    EXPECT_TRUE(parseCss(many + "{ a: 1; }", rules));
    EXPECT_EQ(rules.size(), 2000u);
    EXPECT_TRUE(parseCss("a { }", rules));
    EXPECT_FALSE(parseCss("a { }", rules, true));  // SWF 7's reader
    EXPECT_EQ(cssFontFamily("mONo"), "_typewriter");
    EXPECT_EQ(cssFontFamily("SANS-SERIF"), "_sans");
    EXPECT_EQ(cssFontFamily("serif"), "_serif");
    EXPECT_EQ(cssFontFamily("serif "), "serif ");
}

// ---- Layout with a test font: em 1024, ascent 768, descent 256; 'a' advances half an em,
// ' ' a quarter, 'W' a whole em. At size 20 a line is 15 + 5 = 20 px high, 'a' is 10 px wide,
// ' ' 5 px, 'W' 20 px.

swf::DefineFont testFont() {
    const char codes[] = {'a', ' ', 'W'};
    const int16_t advances[] = {512, 256, 1024};
    std::vector<swftest::Bytes> glyphs;
    for (int i = 0; i < 3; ++i) {
        ShapeBuilder g;
        if (codes[i] != ' ') g.rect(0, -768, advances[i], 0, 1);
        glyphs.push_back(g.glyph());
    }
    BitWriter w;
    w.u16(1);
    w.u8(0x80);  // layout
    w.u8(0);
    w.u8(4);
    for (char c : std::string("Test")) w.u8(static_cast<uint8_t>(c));
    w.u16(3);
    uint16_t offset = 4 * 2;  // three glyph offsets and the code table offset
    for (auto& g : glyphs) {
        w.u16(offset);
        offset = static_cast<uint16_t>(offset + g.size());
    }
    w.u16(offset);
    for (auto& g : glyphs) w.bytes(g);
    for (char c : codes) w.u8(static_cast<uint8_t>(c));
    w.u16(768);
    w.u16(256);
    w.u16(0);
    for (int16_t a : advances) w.u16(static_cast<uint16_t>(a));
    w.u16(0);  // kerning
    const swftest::Bytes& body = w.data();
    swf::Reader r(body.data(), body.size());
    swf::DefineFont font;
    EXPECT_TRUE(swf::readDefineFont(r, 2, font));
    return font;
}

class OneFont : public FontResolver {
public:
    explicit OneFont(const swf::DefineFont& f) : face_(f) {}
    const FontFace& face(const TextFormat&) override { return face_; }
    EmbeddedFace face_;
};

struct TextLayoutFixture : ::testing::Test {
    swf::DefineFont font = testFont();
    OneFont fonts{font};
    Layout lay(const std::string& text, double width, double height, LayoutOptions o = {}, TextFormat f = {},
               double x = 0) {
        TextFormat base;
        base.size = 20;
        base.apply(f);
        StyledText t(base);
        std::u32string s = U(text);
        for (char32_t& c : s)
            if (c == '\n') c = '\r';
        t.setText(s);
        return layoutText(t, FieldBox{x, 0, width, height}, o, fonts);
    }
};

TEST_F(TextLayoutFixture, MeasuresLinesFromTheFontsAdvances) {
    Layout l = lay("aaa aaa", 200, 100);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(l.textWidth, 65);
    EXPECT_DOUBLE_EQ(l.textHeight, 20);
    EXPECT_DOUBLE_EQ(l.lines[0].x, 2);  // the gutter
    EXPECT_DOUBLE_EQ(l.lines[0].ascent, 15);
    EXPECT_EQ(l.lines[0].glyphs[4].glyph, 0);
    EXPECT_DOUBLE_EQ(l.lines[0].glyphs[4].x, 35);
    // Line breaks make lines; a text ending with one has an empty last line.
    Layout two = lay("aa\nW\n", 200, 100);
    ASSERT_EQ(two.lines.size(), 3u);
    EXPECT_DOUBLE_EQ(two.lines[1].top, 20);
    EXPECT_DOUBLE_EQ(two.textWidth, 20);
    EXPECT_DOUBLE_EQ(two.textHeight, 60);
}

TEST_F(TextLayoutFixture, WordWrap) {
    LayoutOptions wrap;
    wrap.wordWrap = true;
    wrap.multiline = true;
    struct Row {
        const char* name;
        const char* text;
        double width;
        std::vector<std::string> lines;
    } rows[] = {
        {"atTheSpace", "aaa aaa", 54, {"aaa ", "aaa"}},
        {"fitsExactly", "aaaaa", 54, {"aaaaa"}},
        {"longWordBreaksAnywhere", "aaaaaaaaaaaa", 54, {"aaaaa", "aaaaa", "aa"}},
        {"spacesStayOnTheLine", "aa    aa", 34, {"aa    ", "aa"}},
        {"wideGlyphAlone", "WWW", 24, {"W", "W", "W"}},
    };
    for (const Row& r : rows) {
        Layout l = lay(r.text, r.width, 200, wrap);
        std::vector<std::string> got;
        std::u32string s = U(r.text);
        for (const Line& line : l.lines) got.push_back(S(s.substr(line.begin, line.end - line.begin)));
        EXPECT_EQ(got, r.lines) << r.name;
    }
    Layout l = lay("aaa aaa", 54, 200, wrap);
    EXPECT_DOUBLE_EQ(l.textWidth, 30);  // the trailing space does not count
    EXPECT_DOUBLE_EQ(l.textHeight, 40);
    EXPECT_EQ(l.maxHScroll, 0);
}

TEST_F(TextLayoutFixture, AlignmentMarginsIndentLeading) {
    struct Row {
        const char* name;
        Align align;
        int left, right, indent;
        double x;
    } rows[] = {
        {"left", Align::Left, 0, 0, 0, 2},
        {"right", Align::Right, 0, 0, 0, 2 + 100 - 20},
        {"center", Align::Center, 0, 0, 0, 2 + 40},
        {"leftMargin", Align::Left, 10, 0, 0, 12},
        {"indent", Align::Left, 10, 0, 5, 17},
        {"rightWithMargin", Align::Right, 0, 10, 0, 2 + 90 - 20},
        {"centerWithMargins", Align::Center, 10, 30, 0, 2 + 10 + (60 - 20) / 2.0},
    };
    for (const Row& r : rows) {
        TextFormat f;
        f.align = r.align;
        f.leftMargin = r.left;
        f.rightMargin = r.right;
        f.indent = r.indent;
        Layout l = lay("aa", 104, 50, {}, f);
        EXPECT_DOUBLE_EQ(l.lines[0].x, r.x) << r.name;
    }
    TextFormat lead;
    lead.leading = 4;
    TextFormat ind;
    ind.indent = 5;
    Layout l = lay("a\na", 104, 100, {}, lead);
    EXPECT_DOUBLE_EQ(l.lines[1].top, 24);
    EXPECT_DOUBLE_EQ(l.textHeight, 44);  // the last line's leading does not count
    Layout i = lay("a\na", 104, 100, {}, ind);
    EXPECT_DOUBLE_EQ(i.lines[0].x, 7);  // indent: first line of a paragraph only ...
    EXPECT_DOUBLE_EQ(i.lines[1].x, 7);  // ... and each line after a break starts one
    LayoutOptions wrap;
    wrap.wordWrap = true;
    Layout w = lay("aaa aaa", 64, 100, wrap, ind);
    EXPECT_DOUBLE_EQ(w.lines[0].x, 7);
    EXPECT_DOUBLE_EQ(w.lines[1].x, 2);  // a wrapped line is no paragraph start
}

TEST_F(TextLayoutFixture, JustifySpreadsWrappedLines) {
    TextFormat j;
    j.align = Align::Justify;
    LayoutOptions wrap;
    wrap.wordWrap = true;
    Layout l = lay("aa a aaaa", 74, 100, wrap, j);  // room 70: "aa a " then "aaaa"
    ASSERT_EQ(l.lines.size(), 2u);
    // First line: "aa a" is 20 + 5 + 10 = 35 wide; its one space takes the other 35 pixels.
    EXPECT_DOUBLE_EQ(l.lines[0].glyphs[3].x, 25 + 35);
    EXPECT_DOUBLE_EQ(l.lines[0].width, 70);
    // The last line of a paragraph stays as it is.
    EXPECT_DOUBLE_EQ(l.lines[1].glyphs[3].x, 30);
}

TEST_F(TextLayoutFixture, AutoSizeMovesTheBounds) {
    struct Row {
        AutoSize mode;
        double x;
    } rows[] = {{AutoSize::None, 100}, {AutoSize::Left, 100}, {AutoSize::Center, 100 + (100 - 24) / 2.0},
                {AutoSize::Right, 176}};
    for (const Row& r : rows) {
        LayoutOptions o;
        o.autoSize = r.mode;
        Layout l = lay("aa", 100, 50, o, {}, 100);
        EXPECT_DOUBLE_EQ(l.box.x, r.x) << int(r.mode);
        EXPECT_DOUBLE_EQ(l.box.width, r.mode == AutoSize::None ? 100 : 24) << int(r.mode);
        EXPECT_DOUBLE_EQ(l.box.height, r.mode == AutoSize::None ? 50 : 24) << int(r.mode);
    }
    // With word wrap the width stays and the height follows the lines.
    LayoutOptions o;
    o.autoSize = AutoSize::Center;
    o.wordWrap = true;
    Layout l = lay("aaa aaa", 54, 10, o, {}, 100);
    EXPECT_DOUBLE_EQ(l.box.x, 100);
    EXPECT_DOUBLE_EQ(l.box.width, 54);
    EXPECT_DOUBLE_EQ(l.box.height, 44);
    // Centred text lies in the new box.
    TextFormat c;
    c.align = Align::Center;
    LayoutOptions left;
    left.autoSize = AutoSize::Left;
    Layout cl = lay("aa", 300, 50, left, c);
    EXPECT_DOUBLE_EQ(cl.lines[0].x, 2);
}

TEST_F(TextLayoutFixture, ScrollFigures) {
    // Five 20-pixel lines in 40 pixels of room (44 with the gutters).
    Layout l = lay("a\na\na\na\na", 100, 44);
    EXPECT_EQ(l.maxScroll, 4);
    EXPECT_EQ(l.bottomScroll(1), 2);
    EXPECT_EQ(l.bottomScroll(4), 5);
    EXPECT_EQ(l.bottomScroll(99), 5);
    // Everything fits: no scrolling.
    Layout all = lay("a\na", 100, 100);
    EXPECT_EQ(all.maxScroll, 1);
    EXPECT_EQ(all.bottomScroll(1), 2);
    // A line too tall for the field still is a screenful.
    Layout tall = lay("a\na", 100, 10);
    EXPECT_EQ(tall.maxScroll, 2);
    // An empty field: one empty line, nothing to scroll.
    Layout empty = lay("", 100, 44);
    EXPECT_EQ(empty.maxScroll, 1);
    EXPECT_EQ(empty.bottomScroll(1), 1);
    EXPECT_EQ(empty.maxHScroll, 0);
    // Room for one line only: the bottom line is the top line.
    Layout one = lay("a\na\na", 100, 25);
    EXPECT_EQ(one.maxScroll, 3);
    EXPECT_EQ(one.bottomScroll(2), 2);
    // Horizontal: 65 pixels of text in 50 of room.
    EXPECT_EQ(lay("aaa aaa", 54, 30).maxHScroll, 15);
    EXPECT_EQ(lay("aaa", 54, 30).maxHScroll, 0);
}

TEST_F(TextLayoutFixture, PasswordsAndUnknownCharacters) {
    LayoutOptions pw;
    pw.password = true;
    Layout l = lay("aW", 100, 50, pw);
    EXPECT_EQ(l.lines[0].glyphs[0].ch, U'*');
    EXPECT_EQ(l.lines[0].glyphs[0].glyph, -1);  // the test font has no '*'
    Layout u = lay("a?a", 100, 50);
    EXPECT_EQ(u.lines[0].glyphs[1].glyph, -1);
    EXPECT_GT(u.lines[0].glyphs[2].x, 10);  // an unknown character still takes room
}

TEST(TextLayout, DeviceMetricsWithoutAFont) {
    DeviceFonts fonts;
    TextFormat f;
    f.size = 10;
    StyledText t(f);
    t.setText(U"iiii WWWW");
    Layout l = layoutText(t, FieldBox{0, 0, 500, 100}, {}, fonts);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_GT(l.lines[0].glyphs[5].advance, l.lines[0].glyphs[0].advance);  // proportional
    f.font = "_typewriter";
    StyledText m(f);
    m.setText(U"iW");
    Layout ml = layoutText(m, FieldBox{0, 0, 500, 100}, {}, fonts);
    EXPECT_DOUBLE_EQ(ml.lines[0].glyphs[0].advance, ml.lines[0].glyphs[1].advance);
    // getTextExtent's figures: the field adds the gutters.
    Extent e = measureExtent({'a', 'b'}, f, 0);
    EXPECT_DOUBLE_EQ(e.fieldWidth, e.width + 4);
    EXPECT_DOUBLE_EQ(e.fieldHeight, e.height + 4);
}

TEST(TextLayout, HostileSizesStayFinite) {
    StyledText t = html("<font size='2147483647' letterspacing='1e400'><font size='+10'>aa</font></font>"
                        "<textformat leftmargin='2147483647' indent='-2147483647' leading='2147483647'>b</textformat>");
    DeviceFonts fonts;
    LayoutOptions o;
    o.autoSize = AutoSize::Center;
    Layout l = layoutText(t, FieldBox{0, 0, 100, 100}, o, fonts);
    EXPECT_TRUE(std::isfinite(l.textWidth));
    EXPECT_TRUE(std::isfinite(l.textHeight));
    EXPECT_TRUE(std::isfinite(l.box.x));
    EXPECT_GE(l.maxHScroll, 0);
    for (const Line& line : l.lines) EXPECT_TRUE(std::isfinite(line.x));
}

TEST(TextLayout, ManyLinesAreCapped) {
    DeviceFonts fonts;
    StyledText t;
    t.setText(std::u32string(swf::kMaxFieldLines + 10, U'\r'));
    Layout l = layoutText(t, FieldBox{0, 0, 100, 100}, {}, fonts);
    EXPECT_LE(l.lines.size(), swf::kMaxFieldLines + 1);
}

// ---- The script class

TEST(TextFormatScript, ConstructorOrderAndConversions) {
    swf::script::Host host;
    swf::script::MachineSettings settings;
    settings.version = 8;
    swf::script::Machine m(host, settings);
    m.beginFrame();
    using swf::script::Value;
    Value ctor = m.getMember(Value(m.global()), "TextFormat");
    Value f = m.construct(ctor, {Value("str"), Value(-2), Value(0xFF00FF), Value(true), Value(true), Value(true),
                                 Value("http://x"), Value("_self"), Value("CENTER"), Value(2), Value(-3), Value(4.9)});
    ASSERT_TRUE(f.isObject());
    EXPECT_EQ(m.toString(m.getMember(f, "font")), "str");
    EXPECT_EQ(m.toNumber(m.getMember(f, "size")), -2);
    EXPECT_EQ(m.toNumber(m.getMember(f, "color")), 0xFF00FF);
    EXPECT_EQ(m.toString(m.getMember(f, "align")), "center");
    EXPECT_EQ(m.toNumber(m.getMember(f, "rightMargin")), 0);  // margins are never negative
    EXPECT_EQ(m.toNumber(m.getMember(f, "indent")), 4);
    EXPECT_TRUE(m.getMember(f, "leading").isNull());  // not given
    EXPECT_TRUE(m.getMember(f, "bullet").isNull());
    EXPECT_EQ(m.toString(m.getMember(f, "display")), "block");
    m.setMember(f, "size", Value(1e300));
    EXPECT_EQ(m.toNumber(m.getMember(f, "size")), -2147483648.0);
    m.setMember(f, "color", Value(-1));
    EXPECT_EQ(m.toNumber(m.getMember(f, "color")), 4294967295.0);
    m.setMember(f, "align", Value("middle"));  // unknown: kept
    EXPECT_EQ(m.toString(m.getMember(f, "align")), "center");
    m.setMember(f, "bold", Value::null());
    EXPECT_TRUE(m.getMember(f, "bold").isNull());
    // tabStops from anything with a length; a huge length is cut.
    swf::script::Object* huge = m.newObject();
    huge->define("length", Value(1e12));
    m.setMember(f, "tabStops", Value(huge));
    Value stops = m.getMember(f, "tabStops");
    EXPECT_EQ(m.toNumber(m.getMember(stops, "length")), double(swf::kMaxTabStops));
    m.setMember(f, "size", Value(12));
    Value extent = m.callMethod(f, "getTextExtent", {Value("Hello")});
    ASSERT_TRUE(extent.isObject());
    EXPECT_GT(m.toNumber(m.getMember(extent, "width")), 0);
    EXPECT_EQ(m.toNumber(m.getMember(extent, "textFieldWidth")), m.toNumber(m.getMember(extent, "width")) + 4);
}

TEST(TextFormatScript, KerningAndLetterSpacingFromSwf8) {
    for (int version : {7, 8}) {
        swf::script::Host host;
        swf::script::MachineSettings settings;
        settings.version = version;
        swf::script::Machine m(host, settings);
        m.beginFrame();
        using swf::script::Value;
        Value f = m.construct(m.getMember(Value(m.global()), "TextFormat"), {});
        EXPECT_EQ(m.getMember(f, "kerning").isUndefined(), version < 8) << version;
        EXPECT_EQ(m.getMember(f, "letterSpacing").isUndefined(), version < 8) << version;
    }
}

// ---- Drawing through the player: a font whose 'A' is a square one em wide and one em above
// the baseline (ascent one em, no descent), and whose space is half an em.

swftest::Bytes squareFont(uint16_t id) {
    ShapeBuilder a, space;
    a.rect(0, -1024, 1024, 0, 1);
    swftest::Bytes ga = a.glyph(), gs = space.glyph();
    BitWriter w;
    w.u16(id);
    w.u8(0x80);
    w.u8(0);
    w.u8(4);
    for (char c : std::string("Test")) w.u8(static_cast<uint8_t>(c));
    w.u16(2);
    w.u16(6);
    w.u16(static_cast<uint16_t>(6 + ga.size()));
    w.u16(static_cast<uint16_t>(6 + ga.size() + gs.size()));
    w.bytes(ga);
    w.bytes(gs);
    w.u8('A');
    w.u8(' ');
    w.u16(1024);
    w.u16(0);
    w.u16(0);
    w.u16(1024);
    w.u16(512);
    w.u16(0);
    return swftest::tag(48, w.data());
}

struct FieldSetup {
    std::string text;
    int width = 100, height = 40;
    bool html = false, wordWrap = false, multiline = false;
    uint8_t align = 0;
};

swftest::Bytes editText(uint16_t id, uint16_t fontId, const FieldSetup& f) {
    BitWriter w;
    w.u16(id);
    w.rect(0, swftest::twips(f.width), 0, swftest::twips(f.height));
    w.u8(0x80 | (f.wordWrap ? 0x40 : 0) | (f.multiline ? 0x20 : 0) | 0x04 | 0x01);
    w.u8(0x20 | (f.html ? 0x02 : 0) | 0x01);  // layout, outlines
    w.u16(fontId);
    w.u16(static_cast<uint16_t>(swftest::twips(20)));
    w.rgba(swftest::kGreenC);
    w.u8(f.align);
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.str("");
    w.str(f.text);
    return swftest::tag(37, w.data());
}

swftest::Image drawField(const FieldSetup& f) {
    auto p = swftest::load(swftest::movie(swftest::MovieSpec{}, {swftest::background(swftest::kWhiteC), squareFont(1),
                                                               editText(2, 1, f), swftest::placeObject2(swftest::Place{1, 2}),
                                                               swftest::showFrame()}));
    EXPECT_TRUE(p);
    return p ? swftest::render(*p, 100, 100) : swftest::Image{};
}

TEST(TextDrawing, FieldsDrawTheirLaidOutLines) {
    using swftest::kGreen;
    using swftest::kWhite;
    // HTML alignment: the square ends at the right gutter.
    FieldSetup right;
    right.text = "<p align='right'>A</p>";
    right.html = true;
    right.multiline = true;
    swftest::Image r = drawField(right);
    EXPECT_EQ(r.count(kGreen), 400);
    EXPECT_EQ(r.at(78, 2), kGreen);
    EXPECT_EQ(r.at(77, 2), kWhite);
    EXPECT_EQ(r.at(97, 21), kGreen);
    // The field's own alignment (centre) for plain text.
    FieldSetup center;
    center.text = "A";
    center.align = 2;
    swftest::Image c = drawField(center);
    EXPECT_EQ(c.at(40, 2), kGreen);
    EXPECT_EQ(c.at(39, 2), kWhite);
    // Word wrap: "AA AA" is 20 + 20 + 10 + 20 + 20 pixels, 50 fit in a 54-pixel field.
    FieldSetup wrap;
    wrap.text = "AA AA";
    wrap.width = 54;
    wrap.height = 60;
    wrap.wordWrap = wrap.multiline = true;
    swftest::Image w = drawField(wrap);
    EXPECT_EQ(w.count(kGreen), 4 * 400);
    EXPECT_EQ(w.at(2, 22), kGreen);
    EXPECT_EQ(w.at(41, 22), kGreen);
    EXPECT_EQ(w.at(42, 22), kWhite);
    // A bullet paragraph: its text moves right, a bullet square lies left of it.
    FieldSetup bullet;
    bullet.text = "<li>A</li>";
    bullet.html = bullet.multiline = true;
    swftest::Image b = drawField(bullet);
    EXPECT_EQ(b.at(2 + 18, 2), kGreen);
    EXPECT_EQ(b.at(2 + 17, 2), kWhite);
    EXPECT_GT(b.count(kGreen), 400);
    // Clipping: the second line is cut at the field's bottom (30 pixels).
    FieldSetup clip;
    clip.text = "A\rA";
    clip.height = 30;
    clip.multiline = true;
    swftest::Image k = drawField(clip);
    EXPECT_EQ(k.count(kGreen), 400 + 8 * 20);
    EXPECT_EQ(k.at(2, 29), kGreen);
    EXPECT_EQ(k.at(2, 30), kWhite);
}

}  // namespace
