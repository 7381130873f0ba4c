// TextSnapshot: the static text of a clip as scripts read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "TestUtil.h"

using namespace swftest;

namespace {

enum Op : uint8_t { kGetMember = 0x4e, kCallMethod = 0x52, kNewObject = 0x40, kSetVariable = 0x1d };

// DefineFont 1 of three square glyphs with DefineFontInfo codes 'A', 'b', 'C'; DefineText 2 of
// two lines: "Ab" on the first, "CA" on the second.
std::vector<Bytes> staticTextTags() {
    ShapeBuilder g;
    g.rect(0, -1024, 1024, 0, 1);
    const Bytes glyph = g.glyph();
    BitWriter font;
    font.u16(1);
    for (int i = 0; i < 3; ++i) font.u16(static_cast<uint16_t>(6 + i * glyph.size()));
    for (int i = 0; i < 3; ++i) font.bytes(glyph);
    BitWriter info;
    info.u16(1);
    info.u8(4);
    info.bytes(Bytes{'S', 'q', 'u', 'a'});
    info.u8(0);  // 8-bit codes
    info.bytes(Bytes{'A', 'b', 'C'});
    BitWriter t;
    t.u16(2);
    t.rect(0, twips(100), 0, twips(100));
    t.matrix(Matrix{});
    t.u8(2);   // glyph bits
    t.u8(12);  // advance bits
    auto record = [&](int y, std::vector<int> glyphs) {
        t.u8(0x80 | 0x08 | 0x01 | 0x02);  // font, y and x offsets
        t.u16(1);
        t.u16(static_cast<uint16_t>(twips(10)));
        t.u16(static_cast<uint16_t>(twips(y)));
        t.u16(static_cast<uint16_t>(twips(20)));
        t.u8(static_cast<uint8_t>(glyphs.size()));
        for (int gi : glyphs) {
            t.ub(static_cast<uint32_t>(gi), 2);
            t.sb(twips(20), 12);
        }
        t.flush();
    };
    record(40, {0, 1});
    record(80, {2, 0});
    t.u8(0);
    return {tag(10, font.data()), tag(13, info.data()), tag(11, t.data())};
}

// s.method(args) traced; arguments given last first.
void traceCall(Asm& a, const char* method, std::initializer_list<PushItem> reversedArgs) {
    if (reversedArgs.size() > 0) a.push(reversedArgs);
    a.push({static_cast<int>(reversedArgs.size())}).getVar("s").push({method}).op(kCallMethod).trace();
}

}  // namespace

TEST(ScriptTextSnapshot, ReadsTheStaticTextOfAClip) {
    Asm a;
    // s = this.getTextSnapshot()
    a.push({"s", 0}).getVar("this").push({"getTextSnapshot"}).op(kCallMethod).op(kSetVariable);
    traceCall(a, "getCount", {});
    traceCall(a, "getText", {4, 0});
    traceCall(a, "getText", {true, 4, 0});        // a line feed where the line ends
    traceCall(a, "getText", {true, 2, 0});        // none when the range stops at it
    traceCall(a, "getText", {1, 1});              // the end comes after the start
    traceCall(a, "getText", {20, 10});            // both inside the text: the last character
    traceCall(a, "getText", {0});                 // one argument: undefined
    traceCall(a, "findText", {false, "ca", 0});   // case folded
    traceCall(a, "findText", {true, "ca", 0});
    traceCall(a, "findText", {false, "a", 1});
    traceCall(a, "getSelected", {4, 0});
    // A snapshot of no clip has nothing.
    a.push({"s", 0, "TextSnapshot"}).op(kNewObject).op(kSetVariable);
    traceCall(a, "getCount", {});
    std::vector<Bytes> tags = staticTextTags();
    tags.push_back(placeObject2(Place{1, 2}));
    tags.push_back(doAction(a.bytes()));
    tags.push_back(showFrame());
    EXPECT_EQ(runLines(movieOf(6, 1, tags), 0), "4|AbCA|Ab\nCA|Ab|b|A|undefined|2|-1|3|false|undefined");
}
