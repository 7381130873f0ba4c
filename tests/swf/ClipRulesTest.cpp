// Clip rules scripts can see the moment of: what a frame broken by a placement leaves the
// playhead on, a size set on an empty clip, when attachMovie's init object fills the clip in,
// and which display objects answer getSWFVersion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "TestUtil.h"
#include "swf/Player.h"

using namespace swftest;

namespace {

enum Op : uint8_t {
    kAdd2 = 0x47, kGetMember = 0x4e, kSetMember = 0x4f, kCallMethod = 0x52, kPop = 0x17, kInitObject = 0x43,
};



// trace(prefix + _root._currentframe)
Asm traceFrame(const std::string& prefix) {
    Asm a;
    a.push({prefix}).getVar("_root").push({"_currentframe"}).op(kGetMember).op(kAdd2).trace();
    return a;
}

// Exported sprite 5 ("sym") holding shape 4, a 100 x 100 pixel square at its origin.
std::vector<Bytes> exportedSquare() {
    ShapeBuilder shape;
    shape.rect(0, 0, 2000, 2000, shape.solidFill(RGBA{255, 0, 0, 255}));
    BitWriter exports;
    exports.u16(1);
    exports.u16(5);
    exports.str("sym");
    return {shape.define(4, 1), defineSprite(5, 1, {placeObject2(Place(1, 4)), showFrame()}), tag(56, exports.data())};
}

}  // namespace

// Frame 2 removes clip "mc" (whose unload handler traces the root's frame), then holds the row's
// placement at the emptied depth, then a script. A placement with neither the move flag nor a
// character breaks the frame: its later tags do not run, the playhead stays on frame 1 (what
// the unload handler sees) and the next tick tries frame 2 again. Frame 3 would trace "f3".
TEST(ClipRules, APlacementWithoutMoveOrCharacterBreaksItsFrame) {
    struct Case {
        const char* name;
        Place place;
        const char* expected;  // after three ticks
    };
    Place broken(1, 0);
    Place move(1, 0);
    move.move = true;
    Place fresh(1, 6);
    const Case cases[] = {
        {"neither move nor character", broken, "unload 1|before 1|before 1|before 1"},
        {"a move on the empty depth", move, "unload 2|before 2|after 2|f3"},
        {"a new character", fresh, "unload 2|before 2|after 2|f3"},
    };
    for (const Case& c : cases) {
        const Asm unload = traceFrame("unload ");
        const Asm before = traceFrame("before ");
        const Asm after = traceFrame("after ");
        Asm f3;
        f3.traceValue({"f3"});
        const Bytes bytes =
            movieOf(6, 3,
                    {defineSprite(5, 1, {showFrame()}), defineSprite(6, 1, {showFrame()}),
                     placeWithClipEvents(5, 1, "mc", {{1u << 2, unload.bytes()}}), showFrame(), removeObject2(1),
                     doAction(before.bytes()), placeObject2(c.place), doAction(after.bytes()), showFrame(),
                     doAction(f3.bytes()), showFrame()});
        EXPECT_EQ(runLines(bytes, 3), c.expected) << c.name;
    }
}

// A clip with nothing in it has no size to scale by: setting _width or _height flattens it (both
// scales 0). With content, the size sets the scale of its own side only (the square's bounds are
// 140 pixels: the writer pads shape bounds by 20 pixels a side).
TEST(ClipRules, SettingTheSizeOfAnEmptyClipFlattensIt) {
    struct Case {
        const char* name;
        const char* property;
        bool withContent;
        const char* expected;  // _xscale|_yscale|_width|_height
    };
    const Case cases[] = {
        {"_height of an empty clip", "_height", false, "0|0|0|0"},
        {"_width of an empty clip", "_width", false, "0|0|0|0"},
        {"_height of a clip with a square", "_height", true, "100|50|140|70"},
    };
    for (const Case& c : cases) {
        Asm a;
        if (c.withContent) a.push({1, "e", "sym", 3}).getVar("this").push({"attachMovie"}).op(kCallMethod).op(kPop);
        else a.push({1, "e", 2}).getVar("this").push({"createEmptyMovieClip"}).op(kCallMethod).op(kPop);
        a.getVar("e").push({c.property, 70}).op(kSetMember);
        Asm reads;
        for (const char* p : {"_xscale", "_yscale", "_width", "_height"}) reads.getVar("e").push({p}).op(kGetMember).trace();
        std::vector<Bytes> tags = exportedSquare();
        tags.push_back(doAction(a.bytes()));
        tags.push_back(doAction(reads.bytes()));
        tags.push_back(showFrame());
        EXPECT_EQ(runLines(movieOf(7, 1, tags), 0), c.expected) << c.name;
    }
}

// attachMovie("sym", "c", 1, {_width: 280, _x: 5}): movies of version 6 and before fill the clip
// in before its first frame is placed, so the size finds it empty (and flattens it); later
// versions fill in a clip that shows its square. Other properties apply the same in both.
TEST(ClipRules, AttachMovieFillsInTheClipAtItsVersionsMoment) {
    struct Case {
        int version;
        const char* expected;  // _width|_xscale|_x
    };
    const Case cases[] = {{5, "0|0|5"}, {6, "0|0|5"}, {7, "280|200|5"}, {8, "280|200|5"}};
    for (const Case& c : cases) {
        Asm a;
        a.push({"_width", 280, "_x", 5, 2}).op(kInitObject);
        a.push({1, "c", "sym", 4}).getVar("this").push({"attachMovie"}).op(kCallMethod).op(kPop);
        for (const char* p : {"_width", "_xscale", "_x"}) a.getVar("c").push({p}).op(kGetMember).trace();
        std::vector<Bytes> tags = exportedSquare();
        tags.push_back(doAction(a.bytes()));
        tags.push_back(showFrame());
        EXPECT_EQ(runLines(movieOf(c.version, 1, tags), 0), c.expected) << "version " << c.version;
    }
}

// getSWFVersion, taken from MovieClip.prototype onto other objects: a text field answers with
// its movie's version, an object that is no display object with -1.
TEST(ClipRules, GetSwfVersionAnswersForTextFields) {
    for (int version : {6, 8}) {
        Asm a;
        a.push({"f"}).getVar("MovieClip").push({"prototype"}).op(kGetMember).push({"getSWFVersion"}).op(kGetMember);
        a.op(0x1d);  // f = MovieClip.prototype.getSWFVersion
        a.push({10, 10, 0, 0, 1, "t", 6}).getVar("this").push({"createTextField"}).op(kCallMethod).op(kPop);
        a.getVar("t").push({"v"}).getVar("f").op(kSetMember);
        a.push({0}).getVar("t").push({"v"}).op(kCallMethod).trace();
        a.push({"o", 0, "Object"}).op(0x40).op(0x1d);  // o = new Object()
        a.getVar("o").push({"v"}).getVar("f").op(kSetMember);
        a.push({0}).getVar("o").push({"v"}).op(kCallMethod).trace();
        a.push({0}).getVar("this").push({"getSWFVersion"}).op(kCallMethod).trace();
        const std::string v = std::to_string(version);
        EXPECT_EQ(runLines(movieOf(version, 1, {doAction(a.bytes()), showFrame()}), 0), v + "|-1|" + v)
            << "version " << version;
    }
}

// A symbol can be attached once the movie has reached the frame of its ExportAssets tag (on the
// way back to an earlier frame it stays known). Frames 1 and 2 each attach "sym" and trace the
// result; the export is in frame 2, before that frame's script, or in frame 1.
TEST(ClipRules, AnExportCountsFromItsFrame) {
    struct Case {
        const char* name;
        int exportFrame;  // 1 or 2
        const char* expected;  // frames 1, 2, then 1 again
    };
    const Case cases[] = {
        {"exported in frame 2", 2, "undefined|_level0.c|_level0.c"},
        {"exported in frame 1", 1, "_level0.c|_level0.c|_level0.c"},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> symbol = exportedSquare();
        const Bytes exportTag = symbol.back();
        symbol.pop_back();
        Asm a;
        a.push({1, "c", "sym", 3}).getVar("this").push({"attachMovie"}).op(kCallMethod).trace();
        std::vector<Bytes> tags = symbol;
        if (c.exportFrame == 1) tags.push_back(exportTag);
        tags.push_back(doAction(a.bytes()));
        tags.push_back(showFrame());
        if (c.exportFrame == 2) tags.push_back(exportTag);
        tags.push_back(doAction(a.bytes()));
        tags.push_back(showFrame());
        EXPECT_EQ(runLines(movieOf(7, 2, tags), 2), c.expected) << c.name;
    }
}

// A matrix set whole through flash.geom.Transform is not read back into _xscale, _yscale and
// _rotation: they keep what they read before; setting one of them then rebuilds the matrix from
// the kept values.
TEST(ClipRules, AMatrixSetWholeLeavesScaleAndRotationAsTheyWere) {
    struct Case {
        const char* name;
        double xscaleBefore;  // set before the matrix; 0: none
        const char* expected;  // _xscale|_yscale|_rotation, then the matrix after _yscale = 200
    };
    const Case cases[] = {
        {"a fresh clip", 0, "100|100|0|(a=1, b=0, c=0, d=2, tx=10, ty=20)"},
        {"a scale set before", 50, "50|100|0|(a=0.5, b=0, c=0, d=2, tx=10, ty=20)"},
    };
    auto newTransform = [](Asm& a) {
        a.getVar("a").push({1}).getVar("flash").push({"geom"}).op(kGetMember).push({"Transform"}).op(0x53);
    };
    for (const Case& c : cases) {
        Asm a;
        a.push({0, "a", 2}).getVar("this").push({"createEmptyMovieClip"}).op(kCallMethod).op(kPop);
        if (c.xscaleBefore != 0) a.getVar("a").push({"_xscale", c.xscaleBefore}).op(kSetMember);
        newTransform(a);
        a.push({"matrix", "a", 0, "b", 1, "c", 1, "d", 0, "tx", 10, "ty", 20, 6}).op(kInitObject).op(kSetMember);
        for (const char* p : {"_xscale", "_yscale", "_rotation"}) a.getVar("a").push({p}).op(kGetMember).trace();
        a.getVar("a").push({"_yscale", 200}).op(kSetMember);
        newTransform(a);
        a.push({"matrix"}).op(kGetMember).trace();
        EXPECT_EQ(runLines(movieOf(8, 1, {doAction(a.bytes()), showFrame()}), 0), c.expected) << c.name;
    }
}

// Clips run their frames (enterFrame handlers first) newest first, not by depth: "a" at depth 1
// and then "b" at depth 2 run b, a; once frame 2 places a new "a" at depth 1 it runs before b.
TEST(ClipRules, TheNewestClipRunsFirst) {
    struct Case {
        const char* name;
        bool replaceA;
        const char* expected;  // enterFrame traces of ticks 2 and 3
    };
    const Case cases[] = {
        {"in the order of placement", false, "b|a|b|a"},
        {"a clip placed again under an older one", true, "b|a|b"},
    };
    for (const Case& c : cases) {
        Asm a, b;
        a.traceValue({"a"});
        b.traceValue({"b"});
        std::vector<Bytes> tags = {defineSprite(5, 1, {showFrame()}), placeWithClipEvents(5, 1, "a", {{2, a.bytes()}}),
                                   placeWithClipEvents(5, 2, "b", {{2, b.bytes()}}), showFrame()};
        if (c.replaceA) {
            tags.push_back(removeObject2(1));
            tags.push_back(placeWithClipEvents(5, 1, "a", {{2, a.bytes()}}));
        }
        tags.push_back(showFrame());
        tags.push_back(showFrame());
        EXPECT_EQ(runLines(movieOf(7, 3, tags), 2), c.expected) << c.name;
    }
}

// A backward goto drops what the rebuilt frame does not create again; a clip with unload handlers
// leaves as a removed one does: what it had queued (its load handler) still runs, and its unload
// handler runs after the rebuilt frame's script. Frame 2's script (before "x" is placed) goes
// back to frame 1 and stops.
TEST(ClipRules, AClipABackwardGotoDropsRunsItsUnloadHandlers) {
    auto says = [](const std::string& s) {
        Asm a;
        a.traceValue({s});
        return a.bytes();
    };
    Asm back;
    back.traceValue({"f2"}).raw(actGotoFrame(0)).raw(actStop());
    const Bytes bytes = movieOf(7, 2,
                                {defineSprite(5, 1, {showFrame()}), doAction(says("f1")), showFrame(),
                                 doAction(back.bytes()),
                                 placeWithClipEvents(5, 1, "x", {{0x01, says("load x")}, {0x04, says("unload x")}}),
                                 showFrame()});
    EXPECT_EQ(runLines(bytes, 2), "f1|f2|load x|f1|unload x");
}

// A clip the timeline places runs its load handler before its first frame's actions, and both
// come before those of the clips that frame places (the order the player keeps, parent first).
TEST(ClipRules, LoadComesBeforeTheFirstFrameParentsFirst) {
    auto traced = [](const char* text) {
        Asm a;
        a.traceValue({text});
        return a.bytes();
    };
    const uint32_t kLoad = 1;
    const Bytes bytes = movieOf(
        6, 1,
        {defineSprite(5, 1, {doAction(traced("child frame")), showFrame()}),
         defineSprite(6, 1, {doAction(traced("clip frame")), placeWithClipEvents(5, 1, "child", {{kLoad, traced("child load")}}), showFrame()}),
         placeWithClipEvents(6, 1, "clip", {{kLoad, traced("clip load")}}), showFrame()});
    EXPECT_EQ(runLines(bytes, 1), "clip load|clip frame|child load|child frame");
}

// e.duplicateMovieClip("d", depth): the deepest copy there can be is at 2130690044.
TEST(ClipRules, DuplicatesGoNoDeeperThanTheirLimit) {
    struct Case {
        double depth;
        const char* expected;  // what the method returns, then the clip by name
    };
    const Case cases[] = {
        {2130690044.0, "_level0.d|_level0.d"},
        {2130690045.0, "undefined|undefined"},
        {-16384, "_level0.d|_level0.d"},
    };
    for (const Case& c : cases) {
        Asm a;
        a.push({1, "e", "sym", 3}).getVar("this").push({"attachMovie"}).op(kCallMethod).op(kPop);
        a.push({c.depth, "d", 2}).getVar("e").push({"duplicateMovieClip"}).op(kCallMethod).trace();
        a.getVar("d").trace();
        std::vector<Bytes> tags = exportedSquare();
        tags.push_back(doAction(a.bytes()));
        tags.push_back(showFrame());
        EXPECT_EQ(runLines(movieOf(7, 1, tags), 0), c.expected) << c.depth;
    }
}

// attachMovie of a symbol with a registered class: the constructor finds the clip's first frame
// in place (its size), and the init object's values already set.
TEST(ClipRules, AnAttachedClipsConstructorSeesItsFirstFrameAndInitObject) {
    for (int version : {6, 7, 8}) {
        Asm body;
        body.getVar("this").push({"_width"}).op(kGetMember).trace();
        body.getVar("this").push({"v"}).op(kGetMember).trace();
        Asm a;
        a.function("C", {}, body);
        a.push({"C"}).op(0x1c).push({"sym", 2}).getVar("Object").push({"registerClass"}).op(kCallMethod).op(kPop);
        a.push({"v", 7, 1}).op(kInitObject);
        a.push({1, "c", "sym", 4}).getVar("this").push({"attachMovie"}).op(kCallMethod).op(kPop);
        std::vector<Bytes> tags = exportedSquare();
        tags.push_back(doAction(a.bytes()));
        tags.push_back(showFrame());
        EXPECT_EQ(runLines(movieOf(version, 1, tags), 0), "140|7") << version;
    }
}
