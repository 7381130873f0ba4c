// Text fields as scripts use them: fields the timeline places and fields createTextField makes,
// their script members, variables bound both ways, and what the field draws after scripts
// changed it. The font is a seven-segment font whose glyphs fall on whole pixels at 64 pixels
// (the em square of 1024 at 1/16 pixel a unit), so that pixel counts are exact.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "TestUtil.h"

using namespace swftest;

namespace {

// Segments in em units (y up is negative): a top, b upper right, c lower right, d bottom, e lower
// left, f upper left, g middle. They touch but never overlap.
struct Segment {
    int x0, y0, x1, y1;
};
const std::map<char, Segment> kSegments = {
    {'a', {160, -960, 480, -864}}, {'b', {480, -960, 576, -512}}, {'c', {480, -512, 576, -64}},
    {'d', {160, -160, 480, -64}},  {'e', {64, -512, 160, -64}},   {'f', {64, -960, 160, -512}},
    {'g', {160, -560, 480, -464}},
};
const char* const kDigits[10] = {"abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abfgcd"};

// Pixels each glyph covers at 64 pixels: horizontals 20 x 6, verticals 6 x 28, the colon 2 x 6 x 6.
int segmentPixels(char s) { return s == 'a' || s == 'd' || s == 'g' ? 120 : 168; }
int glyphPixels(char c) {
    if (c == ':') return 72;
    if (c < '0' || c > '9') return 0;
    int n = 0;
    for (const char* s = kDigits[c - '0']; *s; ++s) n += segmentPixels(*s);
    return n;
}
int textPixels(const std::string& s) {
    int n = 0;
    for (char c : s) n += glyphPixels(c);
    return n;
}

// DefineFont2 "Segments": the digits (advance 768) and ':' (advance 384), with layout; bold
// when asked, and without its digits when asked.
Bytes segmentFont(uint16_t id, bool bold = false, bool digits = true) {
    std::vector<Bytes> glyphs;
    std::vector<char> codes;
    for (char c = '0'; c <= '9' && digits; ++c) {
        ShapeBuilder g;
        for (const char* s = kDigits[c - '0']; *s; ++s) {
            const Segment& r = kSegments.at(*s);
            g.rect(r.x0, r.y0, r.x1, r.y1, 1);
        }
        glyphs.push_back(g.glyph());
        codes.push_back(c);
    }
    ShapeBuilder colon;
    colon.rect(0, -704, 96, -608, 1);
    colon.rect(0, -320, 96, -224, 1);
    glyphs.push_back(colon.glyph());
    codes.push_back(':');
    BitWriter w;
    w.u16(id);
    w.u8(bold ? 0x81 : 0x80);  // layout, bold; narrow offsets and codes
    w.u8(0);
    const std::string name = "Segments";
    w.u8(static_cast<uint8_t>(name.size()));
    for (char c : name) w.u8(static_cast<uint8_t>(c));
    w.u16(static_cast<uint16_t>(glyphs.size()));
    size_t offset = 2 * (glyphs.size() + 1);
    for (const Bytes& g : glyphs) {
        w.u16(static_cast<uint16_t>(offset));
        offset += g.size();
    }
    w.u16(static_cast<uint16_t>(offset));  // the code table
    for (const Bytes& g : glyphs) w.bytes(g);
    for (char c : codes) w.u8(static_cast<uint8_t>(c));
    w.u16(1024);  // ascent
    w.u16(0);     // descent
    w.u16(0);     // leading
    for (char c : codes) w.u16(c == ':' ? 384 : 768);
    for (size_t i = 0; i < codes.size(); ++i) {  // bounds
        w.rect(0, 0, 0, 0);
    }
    w.u16(0);  // kerning
    return tag(48, w.data());
}

struct EditSpec {
    std::string variable;
    std::optional<std::string> text;  // none: no initial text
    int width = 300, height = 80;
    bool border = false;
};

// A dynamic, read-only DefineEditText in the segment font at 64 pixels, green.
Bytes editText(uint16_t id, uint16_t fontId, const EditSpec& e) {
    BitWriter w;
    w.u16(id);
    w.rect(0, twips(e.width), 0, twips(e.height));
    w.u8((e.text ? 0x80 : 0) | 0x08 | 0x04 | 0x01);  // text, read-only, colour, font
    w.u8((e.border ? 0x08 : 0) | 0x01);              // border, outlines
    w.u16(fontId);
    w.u16(static_cast<uint16_t>(twips(64)));
    w.rgba(kGreenC);
    w.str(e.variable);
    if (e.text) w.str(*e.text);
    return tag(37, w.data());
}

struct Run {
    std::unique_ptr<swf::Player> player;
    std::vector<std::string> lines;
};

Run runMovie(const Bytes& bytes) {
    Run r;
    swf::ScriptOptions options;
    auto* lines = &r.lines;
    options.trace = [lines](const std::string& line) { lines->push_back(line); };
    r.player = swf::Player::load(bytes.data(), bytes.size(), options).player;
    return r;
}

Bytes frameScript(const Asm& a) { return doAction(a.bytes()); }

// A movie of the segment font, the field (id 2) named "f" at depth 1, a sprite "a" at depth 2,
// and one frame script per frame.
Bytes fieldMovie(const EditSpec& e, const std::vector<Asm>& frames, int version = 8) {
    std::vector<Bytes> tags = {background(kWhiteC), segmentFont(1), editText(2, 1, e), defineSprite(3, 1, {showFrame()})};
    Place field(1, 2);
    field.name = "f";
    tags.push_back(placeObject2(field));
    Place sprite(2, 3);
    sprite.name = "a";
    tags.push_back(placeObject2(sprite));
    for (const Asm& a : frames) {
        tags.push_back(frameScript(a));
        tags.push_back(showFrame());
    }
    MovieSpec header;
    header.width = 320;
    header.height = 100;
    header.version = version;
    header.frameCount = int(frames.size());
    return movie(header, tags);
}

// time = h + ":" + m, as clock movies write it each frame.
Asm setClock(double hours, double minutes) {
    Asm a;
    a.push({"time", hours, ":"}).op(0x47).push({minutes}).op(0x47).op(0x1d);
    return a;
}

TEST(TextFieldDrawing, AClockFieldShowsItsVariableEachFrame) {
    EditSpec e;
    e.variable = "time";
    e.text = "";
    const Bytes clock = fieldMovie(e, {setClock(1, 8), setClock(7, 1), setClock(12, 0)});
    // The movie itself, for a look with swfrender --out.
    if (const char* path = std::getenv("FLASHSAVER_WRITE_CLOCK_MOVIE")) {
        if (FILE* f = std::fopen(path, "wb")) {
            std::fwrite(clock.data(), 1, clock.size(), f);
            std::fclose(f);
        }
    }
    auto run = runMovie(clock);
    ASSERT_TRUE(run.player);
    const std::vector<std::string> shown = {"1:8", "7:1", "12:0"};
    for (size_t frame = 0; frame < shown.size(); ++frame) {
        if (frame) run.player->advance();
        Image img = render(*run.player, 320, 100);
        EXPECT_EQ(img.count(kGreen), textPixels(shown[frame])) << "frame " << frame << " shows " << shown[frame];
        // The first glyph's segment b, inside the 2-pixel gutter (all three start with it).
        EXPECT_EQ(img.at(2 + 32, 2 + 20), kGreen) << "frame " << frame;
    }
}

TEST(TextFieldDrawing, ALoopingTimelineKeepsItsFields) {
    // Frame 2 colours the field blue; back on frame 1 the field is the same one, still blue.
    EditSpec e;
    e.variable = "time";
    Asm blue;
    blue.getVar("f").push({"textColor", 0x0000ff}).op(0x4f);
    auto run = runMovie(fieldMovie(e, {setClock(8, 8), blue}));
    ASSERT_TRUE(run.player);
    run.player->advance();
    run.player->advance();
    EXPECT_EQ(run.player->currentFrame(), 0);
    Image img = render(*run.player, 320, 100);
    EXPECT_EQ(img.count(kBlue), textPixels("8:8"));
}

TEST(TextFieldBinding, VariablePathsReachTheirTimelines) {
    // Each variable form names a variable set by the frame script; the field shows it once the
    // frame's scripts ran.
    struct Case {
        const char* name;
        const char* variable;
        Asm script;
        const char* shown;
    };
    auto setOn = [](const char* target, const char* name, double v) {
        Asm a;
        a.getVar(target).push({name, v}).op(0x4f);
        return a;
    };
    std::vector<Case> cases;
    cases.push_back({"plain name on its timeline", "time", setClock(8, 8), "8:8"});
    cases.push_back({"dotted path from the root", "_root.a.b", setOn("a", "b", 88), "88"});
    cases.push_back({"slash path with a colon", "/a:b", setOn("a", "b", 88), "88"});
    cases.push_back({"a level and a name", "_level0.time", setClock(8, 8), "8:8"});
    for (const Case& c : cases) {
        EditSpec e;
        e.variable = c.variable;
        auto run = runMovie(fieldMovie(e, {c.script}));
        ASSERT_TRUE(run.player) << c.name;
        Image img = render(*run.player, 320, 100);
        EXPECT_EQ(img.count(kGreen), textPixels(c.shown)) << c.name;
    }
}

TEST(TextFieldBinding, SettingTheTextSetsTheVariableAndBack) {
    struct Case {
        const char* name;
        int version;
        std::optional<std::string> initial;
        Asm script;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases;
    {
        // The field's initial text creates the variable it names when it does not exist.
        Asm a;
        a.getVar("time").trace();
        cases.push_back({"initial text creates the variable", 8, std::string("12"), a, {"12"}});
    }
    {
        // Without initial text the variable is left alone.
        Asm a;
        a.push({"time"}).op(0x1c).op(0x44).trace();
        cases.push_back({"no initial text, no variable", 8, std::nullopt, a, {"undefined"}});
    }
    {
        // f.text = x sets the variable; setting the variable shows in f.text at once.
        Asm a;
        a.getVar("f").push({"text", "34"}).op(0x4f);
        a.getVar("time").trace();
        a.setVar("time", "56");
        a.getVar("f").push({"text"}).op(0x4e).trace();
        cases.push_back({"text and variable both ways", 8, std::string(""), a, {"34", "56"}});
    }
    {
        // A new variable name: an existing variable shows; a missing one takes the initial text.
        Asm a;
        a.setVar("other", "99");
        a.getVar("f").push({"variable", "other"}).op(0x4f);
        a.getVar("f").push({"text"}).op(0x4e).trace();
        a.getVar("f").push({"variable", "missing"}).op(0x4f);
        a.getVar("missing").trace();
        a.getVar("f").push({"variable"}).op(0x4e).trace();
        cases.push_back({"renaming the variable", 8, std::string("7"), a, {"99", "7", "missing"}});
    }
    {
        // Before SWF 6 a field's name reads as its timeline: f.text is the root's variable.
        Asm a;
        a.getVar("f").push({"text", "1"}).op(0x4f);
        a.getVar("text").trace();
        cases.push_back({"fields have no object in SWF 5", 5, std::string(""), a, {"1"}});
    }
    for (const Case& c : cases) {
        EditSpec e;
        e.variable = "time";
        e.text = c.initial;
        auto run = runMovie(fieldMovie(e, {c.script}, c.version));
        ASSERT_TRUE(run.player) << c.name;
        EXPECT_EQ(run.lines, c.expected) << c.name;
    }
}

// One-frame script movies for createTextField and the members.
std::vector<std::string> traces(const Asm& a, int version = 8) {
    return runMovie(scriptMovie(a, version)).lines;
}

Asm create(const char* name, int depth, std::vector<PushItem> box = {10, 20, 100, 40}) {
    Asm a;
    // createTextField(name, depth, x, y, width, height) on this timeline.
    a.push({box[3], box[2], box[1], box[0], depth, name, 6});
    a.push({"this"}).op(0x1c).push({"createTextField"}).op(0x52);
    return a;
}

TEST(TextFieldScript, CreateTextFieldReturnsTheFieldFromSwf8) {
    for (int version : {6, 7, 8}) {
        Asm a = create("t", 3);
        a.trace();
        a.getVar("t").trace();
        a.getVar("t").op(0x44).trace();
        a.push({0}).getVar("t").push({"getDepth"}).op(0x52).trace();
        auto lines = traces(a, version);
        const std::vector<std::string> expected = {version >= 8 ? "_level0.t" : "undefined", "_level0.t", "object", "3"};
        EXPECT_EQ(lines, expected) << "version " << version;
    }
}

TEST(TextFieldScript, CreateTextFieldNeedsAllItsArguments) {
    Asm a;
    a.push({40, 100, 20, 10, 2, "t", 5}).push({"this"}).op(0x1c).push({"createTextField"}).op(0x52).op(0x17);
    a.getVar("t").op(0x44).trace();
    EXPECT_EQ(traces(a), std::vector<std::string>{"undefined"});
}

TEST(TextFieldScript, MembersReadBackAsTheyWereSet) {
    // property, value set, what reads back
    struct Row {
        const char* property;
        PushItem value;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"text", "hello", "hello"},
        {"border", true, "true"},
        {"borderColor", 0x123456, "1193046"},
        {"background", 1, "true"},
        {"backgroundColor", -1, "16777215"},
        {"textColor", 0xff0000, "16711680"},
        {"autoSize", true, "left"},
        {"autoSize", "center", "center"},
        {"autoSize", "sideways", "none"},
        {"type", "input", "input"},
        {"type", "other", "dynamic"},
        {"maxChars", 5, "5"},
        {"restrict", "a-z", "a-z"},
        {"wordWrap", true, "true"},
        {"multiline", 1, "true"},
        {"html", true, "true"},
        {"password", true, "true"},
        {"selectable", false, "false"},
        {"embedFonts", true, "true"},
        {"condenseWhite", true, "true"},
        {"variable", "v", "v"},
        {"_x", 15, "15"},
        {"_y", 25, "25"},
        {"_width", 60, "60"},
        {"_alpha", 50, "50"},
        {"_visible", false, "false"},
        {"_name", "renamed", "renamed"},
        {"tabIndex", 3, "3"},
        {"styleSheet", "sheet", "sheet"},
        {"antiAliasType", "advanced", "advanced"},
        {"gridFitType", "subpixel", "subpixel"},
        {"sharpness", 100, "100"},
        {"thickness", -50, "-50"},
    };
    for (const Row& r : rows) {
        Asm a = create("t", 1);
        a.op(0x17);
        a.push({"r"}).getVar("t").op(0x3c);  // held: _name renames t
        a.getVar("r").push({r.property, r.value}).op(0x4f);
        a.getVar("r").push({r.property}).op(0x4e).trace();
        auto lines = traces(a);
        ASSERT_EQ(lines.size(), 1u) << r.property;
        EXPECT_EQ(lines[0], r.expected) << r.property;
    }
}

TEST(TextFieldScript, DefaultsAndFigures) {
    Asm a = create("t", 1);
    a.op(0x17);
    for (const char* p : {"text", "html", "type", "autoSize", "variable", "maxChars", "restrict", "scroll", "maxscroll",
                          "hscroll", "bottomScroll", "length", "_x", "_y", "_width", "_height", "_target", "_name"})
        a.getVar("t").push({p}).op(0x4e).trace();
    for (const char* p : {"tabIndex", "styleSheet", "antiAliasType", "gridFitType", "sharpness", "thickness"})
        a.getVar("t").push({p}).op(0x4e).trace();
    const std::vector<std::string> expected = {"",  "false", "dynamic", "none", "null", "null", "null", "1",  "1",
                                               "0", "1",     "0",       "10",   "20",   "100",  "40",   "/t", "t",
                                               "undefined", "undefined", "normal", "pixel", "0", "0"};
    EXPECT_EQ(traces(a), expected);
}

// What each version sees of TextField: SWF 5 has the class but neither its prototype nor its
// methods (new TextField() is a bare object with the field members alone); the members of
// SWF 8 (sharpness ...) are plain variables to earlier versions.
TEST(TextFieldScript, EachVersionSeesItsOwnMembers) {
    struct Case {
        int version;
        std::vector<std::string> expected;  // typeof TextField.prototype, trace(new TextField()),
                                            // typeof getTextFormat, t.sharpness after "x"
    };
    const Case cases[] = {
        {5, {"undefined", "[type Object]", "undefined", "x"}},
        {6, {"object", "[object Object]", "function", "x"}},
        {8, {"object", "[object Object]", "function", "NaN"}},
    };
    for (const Case& c : cases) {
        Asm a;
        a.getVar("TextField").push({"prototype"}).op(0x4e).op(0x44).trace();
        a.push({0, "TextField"}).op(0x40).trace();
        a.push({"o", 0, "TextField"}).op(0x40).op(0x1d);
        a.getVar("o").push({"getTextFormat"}).op(0x4e).op(0x44).trace();
        a.getVar("o").push({"sharpness", "x"}).op(0x4f);
        if (c.version >= 6) {
            Asm made = create("t", 1);
            made.op(0x17);
            made.getVar("t").push({"sharpness", "x"}).op(0x4f);
            made.getVar("t").push({"sharpness"}).op(0x4e).trace();
            a.raw(made.bytes());
        } else {
            a.getVar("o").push({"sharpness"}).op(0x4e).trace();
        }
        EXPECT_EQ(traces(a, c.version), c.expected) << c.version;
    }
}

TEST(TextFieldScript, RemovedFieldsStandForTheirPath) {
    Asm a = create("t", 1);
    a.op(0x17);
    a.push({"b"}).getVar("t").op(0x3c);  // var b = t
    a.push({0}).getVar("t").push({"removeTextField"}).op(0x52).op(0x17);
    a.getVar("t").op(0x44).trace();
    a.getVar("b").op(0x44).trace();
    a.raw(create("t", 1).bytes());
    a.op(0x17);
    a.getVar("t").push({"text", "again"}).op(0x4f);
    a.getVar("b").push({"text"}).op(0x4e).trace();
    EXPECT_EQ(traces(a), (std::vector<std::string>{"undefined", "movieclip", "again"}));
}

TEST(TextFieldScript, FormatsAndReplaceText) {
    Asm a = create("t", 1);
    a.op(0x17);
    a.getVar("t").push({"text", "Hello"}).op(0x4f);
    // t.replaceText(0, 1, "J"); t.replaceText(5, 99, "!"); t.replaceText(3, 1, "no")
    a.push({"J", 1, 0, 3}).getVar("t").push({"replaceText"}).op(0x52).op(0x17);
    a.push({"!", 99, 5, 3}).getVar("t").push({"replaceText"}).op(0x52).op(0x17);
    a.push({"no", 1, 3, 3}).getVar("t").push({"replaceText"}).op(0x52).op(0x17);
    a.getVar("t").push({"text"}).op(0x4e).trace();
    // A size on [1, 3): getTextFormat(1).size, getTextFormat(0, 5).size (mixed: null).
    a.push({"fmt"}).push({0, "TextFormat"}).op(0x40).op(0x3c);
    a.getVar("fmt").push({"size", 30}).op(0x4f);
    a.push({"fmt"}).op(0x1c).push({3, 1, 3}).getVar("t").push({"setTextFormat"}).op(0x52).op(0x17);
    a.push({1, 1}).getVar("t").push({"getTextFormat"}).op(0x52).push({"size"}).op(0x4e).trace();
    a.push({5, 0, 2}).getVar("t").push({"getTextFormat"}).op(0x52).push({"size"}).op(0x4e).trace();
    a.push({0}).getVar("t").push({"getNewTextFormat"}).op(0x52).push({"size"}).op(0x4e).trace();
    EXPECT_EQ(traces(a, 7), (std::vector<std::string>{"Jello!", "30", "null", "12"}));
}

TEST(TextFieldScript, ReplaceTextRules) {
    // t.text = "Hello"; t.replaceText(begin, end, s); trace(t.text); trace(t.length)
    struct Row {
        const char* name;
        int version;
        int begin, end;
        const char* with;
        const char* text;
        const char* length;
    };
    const Row rows[] = {
        {"removes a range", 8, 1, 2, "", "Hllo", "4"},
        {"an empty string removes nothing before SWF 8", 7, 1, 2, "", "Hello", "5"},
        {"a range past the end appends", 8, 50, 60, "!", "Hello!", "6"},
        {"a negative start does nothing", 8, -1, 2, "x", "Hello", "5"},
        {"an end before the start does nothing", 8, 3, 1, "x", "Hello", "5"},
        {"a newline is a line end of the text", 8, 1, 1, "\n", "H\rello", "6"},
        {"a carriage return breaks without being text", 8, 1, 1, "\r", "Hello", "6"},
    };
    for (const Row& r : rows) {
        Asm a = create("t", 1);
        a.op(0x17);
        a.getVar("t").push({"text", "Hello"}).op(0x4f);
        a.push({r.with, r.end, r.begin, 3}).getVar("t").push({"replaceText"}).op(0x52).op(0x17);
        a.getVar("t").push({"text"}).op(0x4e).trace();
        a.getVar("t").push({"length"}).op(0x4e).trace();
        EXPECT_EQ(traces(a, r.version), (std::vector<std::string>{r.text, r.length})) << r.name;
    }
}

TEST(TextFieldScript, AutoSizeResizesTheFieldForGood) {
    // Once laid out with autoSize on, the field keeps the size it took.
    Asm a = create("t", 1, {0, 0, 10, 10});
    a.op(0x17);
    a.getVar("t").push({"text", "Hello World"}).op(0x4f);
    a.getVar("t").push({"autoSize", true}).op(0x4f);
    a.getVar("t").push({"_width"}).op(0x4e).push({10}).op(0x67).trace();  // _width > 10
    a.getVar("t").push({"autoSize", false}).op(0x4f);
    a.getVar("t").push({"_width"}).op(0x4e).push({10}).op(0x67).trace();
    // Without a layout in between, autoSize leaves the box alone.
    a.raw(create("u", 2, {0, 0, 10, 10}).bytes());
    a.op(0x17);
    a.getVar("u").push({"text", "Hello World"}).op(0x4f);
    a.getVar("u").push({"autoSize", true}).op(0x4f);
    a.getVar("u").push({"autoSize", false}).op(0x4f);
    a.getVar("u").push({"_width"}).op(0x4e).trace();
    EXPECT_EQ(traces(a), (std::vector<std::string>{"true", "true", "10"}));
}

TEST(TextFieldScript, HostileValuesStayBounded) {
    // Sizes beyond any screen, a variable that names the field's own text, one that names the
    // field's timeline, a long text: the movie goes on and draws.
    Asm a = create("t", 1, {-1e300, 1e300, 1e300, -1e300});
    a.op(0x17);
    a.getVar("t").push({"variable", "t.text"}).op(0x4f);
    a.getVar("t").push({"text", "loop"}).op(0x4f);
    a.getVar("t").push({"text"}).op(0x4e).trace();
    a.getVar("t").push({"variable", "_parent._parent._root....:"}).op(0x4f);
    a.getVar("t").push({"autoSize", "center"}).op(0x4f);
    a.getVar("t").push({"wordWrap", true}).op(0x4f);
    a.getVar("t").push({"scroll", 1e300}).op(0x4f);
    a.getVar("t").push({"hscroll", -1e300}).op(0x4f);
    a.getVar("t").push({"_width"}).op(0x4e).op(0x17);
    a.traceValue({"alive"});
    auto run = runMovie(scriptMovie(a, 8));
    ASSERT_TRUE(run.player);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"loop", "alive"}));
    render(*run.player, 50, 50);
    run.player->advance();
    EXPECT_TRUE(run.player->scriptsStoppedReason().empty());
}

// A field "t" that a script makes over the stage, in the embedded font "Segments" at 64 pixels
// (bold when asked), embedded fonts on, showing "18" in blue; drawn at 320 x 100 over white
// beside the given fonts.
Image blueDigitsField(const std::vector<Bytes>& fonts, std::optional<bool> bold = std::nullopt) {
    Asm a;
    a.raw(create("t", 1, {0, 0, 300, 80}).bytes());
    a.op(0x17);
    a.push({"fmt"}).push({0, "TextFormat"}).op(0x40).op(0x3c);
    a.getVar("fmt").push({"font", "Segments"}).op(0x4f);
    a.getVar("fmt").push({"size", 64}).op(0x4f);
    if (bold) a.getVar("fmt").push({"bold", *bold}).op(0x4f);
    a.push({"fmt"}).op(0x1c).push({1}).getVar("t").push({"setNewTextFormat"}).op(0x52).op(0x17);
    a.getVar("t").push({"embedFonts", true}).op(0x4f);
    a.getVar("t").push({"text", "18"}).op(0x4f);
    a.getVar("t").push({"textColor", 0x0000ff}).op(0x4f);
    MovieSpec header;
    header.width = 320;
    header.height = 100;
    std::vector<Bytes> tags{background(kWhiteC)};
    tags.insert(tags.end(), fonts.begin(), fonts.end());
    tags.push_back(frameScript(a));
    tags.push_back(showFrame());
    auto run = runMovie(movie(header, tags));
    EXPECT_TRUE(run.player);
    return run.player ? render(*run.player, 320, 100) : Image{};
}

TEST(TextFieldDrawing, ScriptChangesShowInThePicture) {
    // A field created by script with the movie's embedded font: its text, colour and border
    // as the script set them.
    Image img = blueDigitsField({segmentFont(1)});
    EXPECT_EQ(img.count(kBlue), textPixels("18"));
    EXPECT_EQ(img.count(kGreen), 0);
}

// A field finds the movie's font by name and style: of two fonts named "Segments", the bold one
// (first in the movie, without digits) draws bold text, the plain one plain text.
TEST(TextFieldDrawing, EmbeddedFontsAreFoundByNameAndStyle) {
    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "plain");
        Image img = blueDigitsField({segmentFont(1, true, false), segmentFont(4)}, bold);
        EXPECT_EQ(img.count(kBlue), bold ? 0 : textPixels("18"));
    }
}

}  // namespace
