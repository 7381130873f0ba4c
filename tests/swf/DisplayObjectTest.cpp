// Display objects as scripts see them: identity across removal, names, signed depths (timeline
// against script depths, swapDepths), the mark a script's move leaves against the timeline, and
// the order of clip events.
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
    kAdd2 = 0x47, kGetMember = 0x4e, kSetMember = 0x4f, kCallMethod = 0x52, kPop = 0x17,
    kSetVariable = 0x1d,
};


// target.method(args...), the result left on the stack. Arguments are given last first, as
// they are pushed.
Asm& callMethod(Asm& a, const std::string& target, const std::string& method, std::initializer_list<PushItem> reversedArgs) {
    if (reversedArgs.size() > 0) a.push(reversedArgs);
    a.push({static_cast<int>(reversedArgs.size())}).getVar(target).push({method}).op(kCallMethod);
    return a;
}



}  // namespace

TEST(DisplayObjects, UnnamedPlacementsAreNamedInOrderOfCreation) {
    // Two unnamed sprites and a named one; the counter runs per movie across timelines. Shapes
    // placed before them take no number.
    Asm a;
    a.getVar("instance1").push({"_target"}).op(kGetMember).trace();
    a.getVar("instance1.instance2").push({"_name"}).op(kGetMember).trace();
    a.getVar("named").push({"_name"}).op(kGetMember).trace();
    ShapeBuilder shape;
    shape.rect(0, 0, 100, 100, shape.solidFill({255, 0, 0, 255}));
    Bytes inner = defineSprite(6, 1, {placeObject2(Place(2, 7)), placeObject2(Place(1, 5)), showFrame()});
    EXPECT_EQ(runLines(movieOf(6, 1, {shape.define(7, 1), defineSprite(5, 1, {showFrame()}), inner,
                                      placeObject2(Place(3, 7)), placeObject2(Place(1, 6)),
                                      [] {
                                          Place p(2, 5);
                                          p.name = "named";
                                          return placeObject2(p);
                                      }(),
                                      doAction(a.bytes()), showFrame()}),
                       0),
              "/instance1|instance2|named");
}

TEST(DisplayObjects, DepthsAreSignedAndScriptDepthsStartAtZero) {
    struct Case {
        const char* name;
        Asm program;
        const char* expected;
    };
    std::vector<Case> cases;
    {
        // A timeline object at tag depth 1 is at -16383; the root at -16384.
        Asm a;
        callMethod(a, "mc", "getDepth", {}).trace();
        callMethod(a, "this", "getDepth", {}).trace();
        cases.push_back({"timeline depth", a, "-16383|-16384"});
    }
    {
        // Script clips: at their depth; the next highest depth is one above the top (timeline
        // depths below zero do not count); the instance at a depth.
        Asm a;
        callMethod(a, "this", "getNextHighestDepth", {}).trace();
        callMethod(a, "this", "createEmptyMovieClip", {4, "a"}).op(kPop);
        callMethod(a, "a", "getDepth", {}).trace();
        callMethod(a, "this", "getNextHighestDepth", {}).trace();
        callMethod(a, "this", "getInstanceAtDepth", {-16383}).trace();
        cases.push_back({"script depths", a, "0|4|5|_level0.mc"});
    }
    {
        // swapDepths by number (moves, or swaps with what is there), by clip (same parent),
        // and into the timeline's range.
        Asm a;
        callMethod(a, "this", "createEmptyMovieClip", {1, "a"}).op(kPop);
        callMethod(a, "this", "createEmptyMovieClip", {2, "b"}).op(kPop);
        callMethod(a, "a", "swapDepths", {2}).op(kPop);
        callMethod(a, "a", "getDepth", {}).trace();
        callMethod(a, "b", "getDepth", {}).trace();
        a.getVar("mc");
        a.push({1}).getVar("b").push({"swapDepths"}).op(kCallMethod).op(kPop);
        callMethod(a, "b", "getDepth", {}).trace();
        callMethod(a, "mc", "getDepth", {}).trace();
        callMethod(a, "this", "getInstanceAtDepth", {-16383}).trace();
        cases.push_back({"swap depths", a, "2|1|-16383|1|_level0.b"});
    }
    {
        // swapDepths stays within -16384 .. 2130690044 (the next highest depth stops one past
        // it), refuses undefined, takes other values as 32-bit numbers (NaN is 0) and a string
        // that leads to a sibling as that sibling.
        Asm a;
        callMethod(a, "this", "createEmptyMovieClip", {1, "a"}).op(kPop);
        callMethod(a, "this", "createEmptyMovieClip", {3, "b"}).op(kPop);
        callMethod(a, "a", "swapDepths", {2130690045.0}).op(kPop);
        callMethod(a, "a", "getDepth", {}).trace();
        callMethod(a, "a", "swapDepths", {2130690044.0}).op(kPop);
        callMethod(a, "this", "getNextHighestDepth", {}).trace();
        callMethod(a, "a", "swapDepths", {-16385}).op(kPop);
        callMethod(a, "a", "getDepth", {}).trace();
        callMethod(a, "a", "swapDepths", {PushItem::undefined()}).op(kPop);
        callMethod(a, "a", "getDepth", {}).trace();
        callMethod(a, "a", "swapDepths", {4294967297.5}).op(kPop);
        callMethod(a, "a", "getDepth", {}).trace();
        callMethod(a, "a", "swapDepths", {"nonsense"}).op(kPop);
        callMethod(a, "a", "getDepth", {}).trace();
        callMethod(a, "b", "swapDepths", {"../a"}).op(kPop);
        callMethod(a, "a", "getDepth", {}).trace();
        callMethod(a, "b", "getDepth", {}).trace();
        cases.push_back({"swap depths by value", a, "1|2130690045|2130690044|2130690044|1|0|3|0"});
    }
    {
        // _visible takes a number as the other properties do: NaN ("false", undefined) leaves it
        // as it was, "0000" is 0. Property names match in any case, in every version.
        Asm a;
        for (PushItem v : {PushItem("0000"), PushItem("false"), PushItem(1), PushItem("false"), PushItem::undefined(), PushItem(false)}) {
            a.getVar("mc").push({"_visible", v}).op(kSetMember);
            a.getVar("mc").push({"_visible"}).op(kGetMember).trace();
        }
        a.getVar("mc").push({"_X", 5}).op(kSetMember);
        a.getVar("mc").push({"_x"}).op(kGetMember).trace();
        a.getVar("mc").push({"_ALPHA"}).op(kGetMember).trace();
        cases.push_back({"property values and names", a, "false|false|true|true|true|false|5|100"});
    }
    for (const Case& c : cases) {
        Place p(1, 5);
        p.name = "mc";
        EXPECT_EQ(runLines(movieOf(7, 1, {defineSprite(5, 1, {showFrame()}), placeObject2(p), doAction(c.program.bytes()), showFrame()}), 0),
                  c.expected)
            << c.name;
    }
}

TEST(DisplayObjects, ARemovedClipIsReachedAgainByItsPath) {
    // r = a; a.removeMovieClip(): r is a dead clip (reads empty); a new "a" at the same path
    // is what r reaches from then on.
    Asm a;
    callMethod(a, "this", "createEmptyMovieClip", {1, "a"}).op(kPop);
    a.push({"r"}).getVar("a").op(kSetVariable);
    callMethod(a, "a", "removeMovieClip", {}).op(kPop);
    a.getVar("r").trace();
    a.getVar("r").push({"_name"}).op(kGetMember).trace();
    callMethod(a, "this", "createEmptyMovieClip", {3, "a"}).op(kPop);
    a.getVar("r").trace();
    callMethod(a, "r", "getDepth", {}).trace();
    // Variables set through the old reference land on the new clip.
    a.getVar("r").push({"v", 9}).op(kSetMember);
    a.getVar("a").push({"v"}).op(kGetMember).trace();
    EXPECT_EQ(runLines(scriptMovie(a, 7), 0), "|undefined|_level0.a|3|9");
}

TEST(DisplayObjects, ARemovedTargetOrTransformClipLeadsNowhere) {
    const uint8_t kSetTarget2 = 0x20, kCallFunction = 0x3d, kNewMethod = 0x53;
    // The target chosen by SetTarget removed in the same block: variables, calls and plain
    // assignments act on the block's own timeline again ("/" for _target, the new clip on the
    // root).
    Asm t;
    callMethod(t, "this", "createEmptyMovieClip", {0, "b"}).op(kPop);
    callMethod(t, "b", "createEmptyMovieClip", {0, "b"}).op(kPop);
    t.push({"b.b"}).op(kSetTarget2);
    t.getVar("_target").trace();
    callMethod(t, "_parent", "removeMovieClip", {}).op(kPop);
    t.getVar("_target").trace();
    t.push({2, "c", 2, "createEmptyMovieClip"}).op(kCallFunction).op(kPop);
    t.setVar("v", 5);
    t.push({""}).op(kSetTarget2);
    t.getVar("c").trace();
    t.getVar("v").trace();
    EXPECT_EQ(runLines(scriptMovie(t, 7), 0), "/b/b|/|_level0.c|5");

    // A Transform made for a removed clip whose path names nothing has no clip for good; one
    // made once the path names a clip again has it.
    Asm m;
    callMethod(m, "this", "createEmptyMovieClip", {0, "a"}).op(kPop);
    m.push({"no"}).getVar("a").op(kSetVariable);
    callMethod(m, "a", "removeMovieClip", {}).op(kPop);
    auto transformOfNo = [&m](const char* into) {
        m.push({into}).getVar("no").push({1}).getVar("flash").push({"geom"}).op(kGetMember);
        m.push({"Transform"}).op(kNewMethod).op(kSetVariable);
    };
    transformOfNo("t");
    m.getVar("t").push({"matrix"}).op(kGetMember).trace();
    callMethod(m, "this", "createEmptyMovieClip", {0, "a"}).op(kPop);
    m.getVar("t").push({"matrix"}).op(kGetMember).trace();
    transformOfNo("u");
    m.getVar("u").push({"matrix"}).op(kGetMember).push({"a"}).op(kGetMember).trace();
    EXPECT_EQ(runLines(scriptMovie(m, 8), 0), "undefined|undefined|1");
}

TEST(DisplayObjects, TheFirstFrameSeesOnlyTheFramesOfTheFirst64KiB) {
    // Frames 2 and 3 carry 40,000 bytes each: frame 3 ends past the first 64 KiB of the file.
    // On frame 1, ifFrameLoaded (WaitForFrame from 0, WaitForFrame2 from 1) and _framesloaded
    // see two frames; from frame 2 on, all four (and frames past the last).
    Asm first;
    for (int n : {0, 1, 2, 3, 100}) {
        const std::string skip = "loaded" + std::to_string(n);
        first.raw({0x8a, 0x03, 0x00, static_cast<uint8_t>(n), 0x00, 0x01}).jump(skip);
        first.traceValue({std::to_string(n)}).label(skip);
    }
    first.push({3}).raw({0x8d, 0x01, 0x00, 0x01}).jump("loadedW3").traceValue({"w3"}).label("loadedW3");
    first.getVar("_framesloaded").trace();
    Asm second;
    second.getVar("_framesloaded").trace();
    second.raw({0x8a, 0x03, 0x00, 100, 0x00, 0x01}).jump("all").traceValue({"100"}).label("all");
    second.op(0x07);  // stop
    Asm padding;
    padding.push({std::string(40000, 'x')}).op(kPop);
    const Bytes m = movieOf(6, 4,
                            {doAction(first.bytes()), showFrame(), doAction(concat({padding.bytes(), second.bytes()})),
                             showFrame(), doAction(padding.bytes()), showFrame(), showFrame()});
    EXPECT_EQ(runLines(m, 2), "2|3|100|w3|2|4");
    // A movie within the first 64 KiB is loaded whole from the start.
    EXPECT_EQ(runLines(movieOf(6, 2, {doAction(first.bytes()), showFrame(), showFrame()}), 0), "2");
}

TEST(DisplayObjects, ATimerDueAtAFramesTimeFiresAtTheFrameAfter) {
    // 10 frames a second: setTimeout(200) from frame 1 fires after the frame at 200 ms, before
    // the one at 300 ms; setInterval(100) likewise one frame late, then every frame.
    for (bool interval : {false, true}) {
        Asm a;
        a.function("tick", {}, Asm().traceValue({"timer"}));
        a.function("frame", {}, Asm().traceValue({"frame"}));
        a.push({"onEnterFrame"}).getVar("frame").op(kSetVariable);
        a.push({interval ? 100 : 200}).getVar("tick").push({2, interval ? "setInterval" : "setTimeout"});
        a.op(0x3d).op(kPop);
        MovieSpec header;
        header.version = 8;
        header.frameRate = 10;
        header.frameCount = 1;
        const Bytes m = movie(header, {doAction(a.bytes()), showFrame()});
        EXPECT_EQ(runLines(m, 3), interval ? "frame|timer|frame|timer|frame" : "frame|frame|timer|frame") << interval;
    }
}

TEST(DisplayObjects, AScriptsMoveKeepsTheTimelineFromMovingTheObject) {
    // Frame 1 places "moved" and "kept" at x = 0; the script sets moved._x = 50 and
    // kept._alpha (colour only). Frame 2 moves both to x = 10: only "kept" follows.
    Asm first, second;
    first.getVar("moved").push({"_x", 50}).op(kSetMember);
    first.getVar("kept").push({"_alpha", 50}).op(kSetMember);
    second.getVar("moved").push({"_x"}).op(kGetMember).trace();
    second.getVar("kept").push({"_x"}).op(kGetMember).trace();
    second.getVar("kept").push({"_alpha"}).op(kGetMember).trace();
    Place moved(1, 5), kept(2, 5);
    moved.name = "moved";
    kept.name = "kept";
    const Matrix to10{1, 0, 0, 1, 200, 0};
    const ColorTransform full;
    Place moveA(1, 0), moveB(2, 0);
    moveA.move = moveB.move = true;
    moveA.matrix = moveB.matrix = &to10;
    moveA.cxform = moveB.cxform = &full;
    EXPECT_EQ(runLines(movieOf(7, 2, {defineSprite(5, 1, {showFrame()}), placeObject2(moved), placeObject2(kept),
                                      doAction(first.bytes()), showFrame(), placeObject2(moveA), placeObject2(moveB),
                                      doAction(second.bytes()), showFrame()}),
                       1),
              "50|10|50");
}

TEST(DisplayObjects, ClipEventsComeInThePlayersOrder) {
    // A sprite with initialize, construct, load, enterFrame and unload handlers, placed in
    // frame 1 after the frame's script, removed in frame 3 before that frame's script (the
    // tick that removes it runs its unload handler, not its enterFrame handler).
    auto says = [](const std::string& s) {
        Asm a;
        a.traceValue({s});
        return a.bytes();
    };
    Asm f1, f2, f3;
    f1.traceValue({"frame 1"});
    f2.traceValue({"frame 2"});
    f3.traceValue({"frame 3"});
    f3.getVar("mc").trace();  // still there while it unloads
    Bytes m = movieOf(6, 4, {defineSprite(5, 1, {showFrame()}), doAction(f1.bytes()),
                             placeWithClipEvents(5, 1, "mc",
                                             {{1u << 9, says("initialize")}, {1u << 18, says("construct")},
                                              {0x01, says("load")}, {0x02, says("enterFrame")}, {0x04, says("unload")}}),
                             showFrame(), doAction(f2.bytes()), showFrame(), removeObject2(1), doAction(f3.bytes()),
                             showFrame(), doAction(Asm().getVar("mc").trace().bytes()), showFrame()});
    EXPECT_EQ(runLines(m, 3),
              "initialize|construct|frame 1|load|enterFrame|frame 2|unload|frame 3|_level0.mc|undefined");
}

TEST(DisplayObjects, UnloadHandlersKeepTheClipBelowTheRemovedDepth) {
    // a (depth 0) with a.onUnload: removeMovieClip moves it to -32769 until the handler ran;
    // its child without handlers stays with it. A clip without handlers leaves at once.
    Asm body;
    body.push({">> "}).getVar("this").op(kAdd2).trace();
    Asm a;
    callMethod(a, "this", "createEmptyMovieClip", {0, "a"}).op(kPop);
    callMethod(a, "a", "createEmptyMovieClip", {0, "k"}).op(kPop);
    callMethod(a, "this", "createEmptyMovieClip", {1, "b"}).op(kPop);
    a.getVar("a").push({"onUnload"}).function("", {}, body).op(kSetMember);
    callMethod(a, "a", "removeMovieClip", {}).op(kPop);
    callMethod(a, "b", "removeMovieClip", {}).op(kPop);
    callMethod(a, "a", "getDepth", {}).trace();
    callMethod(a, "a.k", "getDepth", {}).trace();
    a.getVar("b").trace();
    // A second removal of a clip below zero does nothing.
    callMethod(a, "a", "removeMovieClip", {}).op(kPop);
    a.traceValue({"==="});
    Asm next;
    next.getVar("a").trace();
    EXPECT_EQ(runLines(movieOf(7, 2, {doAction(a.bytes()), showFrame(), doAction(next.bytes()), showFrame()}), 1),
              "-32769|0|undefined|===|>> _level0.a|undefined");
}

TEST(DisplayObjects, DuplicatesCopyPlacementAndHandlers) {
    // duplicateMovieClip copies matrix and clip events; the copy's construct runs inside the
    // call, its initialize after the calling script, its load with the frame's. The frame's
    // script comes first in the frame and runs after the placements.
    auto says = [](const std::string& s) {
        Asm a;
        a.push({s}).getVar("this").op(kAdd2).trace();
        return a.bytes();
    };
    Asm f1;
    f1.traceValue({"dup"});
    callMethod(f1, "mc", "duplicateMovieClip", {5, "copy"}).op(kPop);
    f1.traceValue({"done"});
    f1.getVar("copy").push({"_x"}).op(kGetMember).trace();
    const Matrix at3{1, 0, 0, 1, 60, 0};
    Bytes place = placeWithClipEvents(5, 1, "mc", {{1u << 9, says("init ")}, {1u << 18, says("construct ")}, {0x01, says("load ")}});
    Place move(1, 0);
    move.move = true;
    move.matrix = &at3;
    EXPECT_EQ(runLines(movieOf(6, 1, {defineSprite(5, 1, {showFrame()}), doAction(f1.bytes()), place, placeObject2(move), showFrame()}), 0),
              "init _level0.mc|construct _level0.mc|dup|construct _level0.copy|done|3|init _level0.copy|"
              "load _level0.mc|load _level0.copy");
}

// duplicateMovieClip copies what scripts drew into the clip (the sizes count it); from then on
// each draws and clears by itself.
TEST(DisplayObjects, DuplicatesCopyTheScriptedDrawing) {
    Asm a;
    callMethod(a, "this", "createEmptyMovieClip", {1, "mc"}).op(kPop);
    callMethod(a, "mc", "beginFill", {0xff0000}).op(kPop);
    callMethod(a, "mc", "lineTo", {0, 10}).op(kPop);
    callMethod(a, "mc", "lineTo", {10, 10}).op(kPop);
    callMethod(a, "mc", "lineTo", {10, 0}).op(kPop);
    callMethod(a, "mc", "endFill", {}).op(kPop);
    callMethod(a, "mc", "duplicateMovieClip", {2, "copy"}).op(kPop);
    a.getVar("copy").push({"_width"}).op(kGetMember).trace();
    // The copy goes on from where the original's pen stood (0, 10).
    callMethod(a, "copy", "beginFill", {0xff}).op(kPop);
    callMethod(a, "copy", "lineTo", {0, 40}).op(kPop);
    callMethod(a, "copy", "endFill", {}).op(kPop);
    a.getVar("copy").push({"_width"}).op(kGetMember).trace();
    a.getVar("mc").push({"_width"}).op(kGetMember).trace();
    callMethod(a, "copy", "clear", {}).op(kPop);
    a.getVar("copy").push({"_width"}).op(kGetMember).trace();
    a.getVar("mc").push({"_width"}).op(kGetMember).trace();
    EXPECT_EQ(runLines(movieOf(6, 1, {doAction(a.bytes()), showFrame()}), 0), "10|40|10|0|10");
}

TEST(DisplayObjects, AttachedAndClonedSymbolsTakeTheirRegisteredClass) {
    // Sprite 5 is exported as "sym"; its init action registers class C for it. attachMovie
    // makes "m" (the init object's properties first, then constructed inside the call); the
    // CloneSprite action copies it at depth 16384 + 4 (script depth 4); RemoveSprite removes
    // the copy.
    Asm ctorBody;
    ctorBody.push({"ctor "}).getVar("this").push({"_name"}).op(kGetMember).op(kAdd2);
    ctorBody.push({" "}).op(kAdd2).getVar("this").push({"v"}).op(kGetMember).op(kAdd2).trace();
    Asm hello;
    hello.push({"hi"}).op(0x3e);
    Asm init;
    init.push({"C"}).function("", {}, ctorBody).op(kSetVariable);
    init.getVar("C").push({"prototype"}).op(kGetMember).push({"hello"}).function("", {}, hello).op(kSetMember);
    // C extends MovieClip.
    init.getVar("C").push({"prototype"}).op(kGetMember).push({"__proto__"}).getVar("MovieClip");
    init.push({"prototype"}).op(kGetMember).op(kSetMember);
    init.getVar("C").push({"sym", 2}).getVar("Object").push({"registerClass"}).op(kCallMethod).op(kPop);
    Asm f;
    f.push({"v", 7, 1}).op(0x43);  // { v: 7 }
    f.push({3, "m", "sym", 4}).getVar("this").push({"attachMovie"}).op(kCallMethod).trace();
    callMethod(f, "m", "hello", {}).trace();
    f.getVar("m").push({"v"}).op(kGetMember).trace();
    callMethod(f, "m", "getDepth", {}).trace();
    f.push({"m", "n", 16384 + 4}).op(0x24);  // CloneSprite
    callMethod(f, "n", "getDepth", {}).trace();
    callMethod(f, "n", "hello", {}).trace();
    f.push({"n"}).op(0x25);  // RemoveSprite
    f.getVar("n").trace();
    BitWriter exports;
    exports.u16(1);
    exports.u16(5);
    exports.str("sym");
    BitWriter initAction;
    initAction.u16(5);
    initAction.bytes(init.bytes());
    initAction.u8(0);
    EXPECT_EQ(runLines(movieOf(7, 1, {defineSprite(5, 1, {showFrame()}), tag(56, exports.data()), tag(59, initAction.data()),
                                      doAction(f.bytes()), showFrame()}),
                       0),
              "ctor m 7|_level0.m|hi|7|3|ctor n undefined|4|hi|undefined");
}

TEST(DisplayObjects, DuplicatesDuplicatingThemselvesStopAtTheCaps) {
    // onClipEvent(construct) { _root.n++; this.duplicateMovieClip("c" + _root.n, _root.n); }:
    // every copy constructs (nested, then queued) and copies again, until the tick's object
    // cap ends the chain. The movie keeps running.
    Asm construct;
    construct.push({"_root.n"}).getVar("_root.n").op(0x50).op(kSetVariable);  // increment
    construct.getVar("_root.n").push({"c"}).getVar("_root.n").op(kAdd2).push({2}).getVar("this");
    construct.push({"duplicateMovieClip"}).op(kCallMethod).op(kPop);
    Asm start;
    start.setVar("n", 0);
    Asm after;
    after.getVar("n").trace();
    std::string lines = runLines(movieOf(7, 2, {defineSprite(5, 1, {showFrame()}), doAction(start.bytes()), showFrame(),
                                                placeWithClipEvents(5, 1, "mc", {{1u << 18, construct.bytes()}}),
                                                doAction(after.bytes()), showFrame()}),
                                 1);
    ASSERT_FALSE(lines.empty());
    const double n = std::stod(lines);
    EXPECT_GT(n, 100);
    EXPECT_LE(n, 20001);
}

TEST(DisplayObjects, NewClipsRemovingThemselvesAndTheirParentWhileConstructed) {
    // Inside a sprite "holder", "mc" has onClipEvent(construct) { _parent.removeMovieClip();
    // this.removeMovieClip(); }. duplicateMovieClip's copy runs it inside the call: the copy
    // and its parent are gone when the call returns, which gives undefined.
    Asm construct;
    construct.push({0}).getVar("_parent").push({"removeMovieClip"}).op(kCallMethod).op(kPop);
    construct.push({0}).getVar("this").push({"removeMovieClip"}).op(kCallMethod).op(kPop);
    Asm f;
    callMethod(f, "holder", "swapDepths", {3}).op(kPop);  // to a depth scripts may remove
    f.push({4, "copy", 2}).getVar("holder.mc").push({"duplicateMovieClip"}).op(kCallMethod).trace();
    f.getVar("holder").trace();
    // The same through the CloneSprite action.
    f.push({"holder.mc", "copy2", 16384 + 5}).op(0x24);
    f.traceValue({"alive"});
    Bytes inner = defineSprite(6, 1, {placeWithClipEvents(5, 1, "mc", {{1u << 18, construct.bytes()}}), showFrame()});
    // "holder" is an instance of sprite 6 placed by the root; the placed mc's own construct
    // handler can remove nothing (both are at timeline depths then).
    Place holder(1, 6);
    holder.name = "holder";
    std::string lines = runLines(movieOf(7, 1, {defineSprite(5, 1, {showFrame()}), inner, placeObject2(holder),
                                                doAction(f.bytes()), showFrame()}),
                                 0);
    EXPECT_EQ(lines, "undefined|undefined|alive");
}

TEST(DisplayObjects, PropertiesKeepThePlayersUnits) {
    // "mc" holds a shape whose bounds are 140 x 80 pixels (a 100 x 40 rectangle; the writer
    // pads shape bounds by 20 pixels). Each row sets properties, then traces some.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, PushItem>> sets;
        std::vector<const char*> reads;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"positions are whole twips, cut toward zero", {{"_x", 1.234}, {"_y", -2.51}}, {"_x", "_y"}, "1.2|-2.5"},
        {"scale is kept as set", {{"_xscale", 42}, {"_yscale", -3.5}}, {"_xscale", "_yscale"}, "42|-3.5"},
        {"rotation is brought into -180..180", {{"_rotation", 181}}, {"_rotation"}, "-179"},
        {"NaN leaves a property as it was", {{"_x", 7}, {"_x", "x"}, {"_rotation", 90}, {"_rotation", "x"}},
         {"_x", "_rotation"}, "7|90"},
        {"alpha in steps of 1/256", {{"_alpha", 30}}, {"_alpha"}, "29.6875"},
        {"size from the bounds and the scale", {{"_xscale", 50}}, {"_width", "_height"}, "70|80"},
        {"setting the size sets the scale", {{"_width", 35}, {"_height", 160}}, {"_xscale", "_yscale"}, "25|200"},
        {"the name can be changed", {{"_name", "other"}}, {"_target"}, "/other"},
    };
    ShapeBuilder shape;
    shape.rect(0, 0, 2000, 800, shape.solidFill(RGBA{255, 0, 0, 255}));
    for (const Case& c : cases) {
        Asm a;
        for (const auto& [name, value] : c.sets) a.getVar("mc").push({name, value}).op(kSetMember);
        // After a rename the clip is reached through a variable taken before.
        Asm program;
        program.push({"ref"}).getVar("mc").op(kSetVariable).raw(a.bytes());
        for (const char* r : c.reads) program.getVar("ref").push({r}).op(kGetMember).trace();
        Place p(1, 5);
        p.name = "mc";
        EXPECT_EQ(runLines(movieOf(7, 1, {shape.define(4, 1), defineSprite(5, 1, {placeObject2(Place(1, 4)), showFrame()}),
                                          placeObject2(p), doAction(program.bytes()), showFrame()}),
                           0),
                  c.expected)
            << c.name;
    }
}

// setMask: the mask clip's shapes clip the masked clip where the mask stands now, the mask is not
// drawn itself, and null or another mask undoes it. Clip "a" is a red square over the whole stage,
// "m" a blue square from 20 to 60 pixels above it.
TEST(DisplayObjects, ScriptMasksClipWhereTheMaskStands) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> calls;  // target.setMask(argument)
        double maskMovesBy;                                    // m._x += this, after the calls
        uint32_t at10, at40, at80x40;                          // pixels at (10, 10), (40, 40), (80, 40)
        bool maskHidden = false;                               // m._visible = false, after the calls
    };
    const Case cases[] = {
        {"no mask", {}, 0, kRed, kBlue, kRed},
        {"masked", {{"a", "m"}}, 0, kWhite, kRed, kWhite},
        {"the mask moved", {{"a", "m"}}, 40, kWhite, kWhite, kRed},
        {"unmasked by null", {{"a", "m"}, {"a", ""}}, 0, kRed, kBlue, kRed},
        {"a clip cannot mask itself", {{"a", "a"}}, 0, kRed, kBlue, kRed},
        {"the mask taken by another clip", {{"a", "m"}, {"b", "m"}}, 0, kRed, kRed, kRed},
        {"a hidden mask masks all the same", {{"a", "m"}}, 0, kWhite, kRed, kWhite, true},
        {"a hidden clip that masks nothing is not drawn", {}, 0, kRed, kRed, kRed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeBuilder full, small;
        full.rect(0, 0, twips(100), twips(100), full.solidFill(kRedC));
        small.rect(twips(20), twips(20), twips(60), twips(60), small.solidFill(kBlueC));
        Asm script;
        for (const auto& [target, mask] : c.calls) {
            if (mask.empty()) script.push({PushItem::null()});
            else script.getVar(mask);
            script.push({1}).getVar(target).push({"setMask"}).op(kCallMethod).op(kPop);
        }
        if (c.maskMovesBy != 0)
            script.getVar("m").push({"_x"}).getVar("m").push({"_x"}).op(kGetMember).push({c.maskMovesBy}).op(kAdd2).op(kSetMember);
        if (c.maskHidden) script.getVar("m").push({"_visible", false}).op(kSetMember);
        Place pa{1, 3}, pb{2, 5}, pm{3, 4};
        pa.name = "a";
        pb.name = "b";
        pm.name = "m";
        auto p = swftest::load(movieOf(7, 1, {background(kWhiteC), full.define(1, 3), small.define(2, 3),
                                             defineSprite(3, 1, {placeObject2(Place{1, 1}), showFrame()}),
                                             defineSprite(4, 1, {placeObject2(Place{1, 2}), showFrame()}),
                                             defineSprite(5, 1, {showFrame()}), placeObject2(pa), placeObject2(pb),
                                             placeObject2(pm), doAction(script.bytes()), showFrame()}));
        ASSERT_TRUE(p);
        p->advance();
        Image img = render(*p, 100, 100);
        EXPECT_EQ(img.at(10, 10), c.at10);
        EXPECT_EQ(img.at(40, 40), c.at40);
        EXPECT_EQ(img.at(80, 40), c.at80x40);
    }
}

// scrollRect: the clip shows the part the rectangle names at its own origin, cut to the
// rectangle's size; null shows the whole clip again. Clip "a" is a red square over the whole
// stage, except a blue square from 20 to 40 pixels.
TEST(DisplayObjects, ScrollRectShowsPartOfTheClipAtItsOrigin) {
    struct Case {
        const char* name;
        std::vector<double> rect;  // x, y, width, height; empty: none
        bool clearAfter;           // then set to null
        uint32_t at5, at25, at45;  // pixels at (5, 5), (25, 25), (45, 45)
    };
    const Case cases[] = {
        {"no scroll rectangle", {}, false, kRed, kBlue, kRed},
        {"scrolled to the blue square, 30 pixels shown", {20, 20, 30, 30}, false, kBlue, kRed, kWhite},
        {"taken away again", {20, 20, 30, 30}, true, kRed, kBlue, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeBuilder s;
        const int red = s.solidFill(kRedC), blue = s.solidFill(kBlueC);
        s.rect(0, 0, twips(100), twips(100), red);
        s.rect(twips(20), twips(20), twips(40), twips(40), blue);
        Asm script;
        if (!c.rect.empty()) {
            // a.scrollRect = new flash.geom.Rectangle(x, y, width, height)
            script.getVar("a").push({"scrollRect"});
            script.push({c.rect[3], c.rect[2], c.rect[1], c.rect[0], 4}).getVar("flash").push({"geom"}).op(kGetMember);
            script.push({"Rectangle"}).op(0x53).op(kSetMember);  // NewMethod
        }
        if (c.clearAfter) script.getVar("a").push({"scrollRect", PushItem::null()}).op(kSetMember);
        Place pa{1, 2};
        pa.name = "a";
        auto p = swftest::load(movieOf(8, 1, {background(kWhiteC), s.define(1, 3),
                                             defineSprite(2, 1, {placeObject2(Place{1, 1}), showFrame()}),
                                             placeObject2(pa), doAction(script.bytes()), showFrame()}));
        ASSERT_TRUE(p);
        p->advance();
        Image img = render(*p, 100, 100);
        EXPECT_EQ(img.at(5, 5), c.at5);
        EXPECT_EQ(img.at(25, 25), c.at25);
        EXPECT_EQ(img.at(45, 45), c.at45);
    }
}

// A clip's script that removes the clip (through its root's timeline) goes on with the root's
// variables until its next call, which is made and ends it; a call of a method of undefined
// does not end it.
TEST(DisplayObjects, AScriptWhoseClipIsRemovedEndsAtItsNextCall) {
    enum : uint8_t { kCallFunction = 0x3d, kDefineLocal = 0x3c };
    struct Case {
        const char* name;
        Asm after;  // what the clip's script does once it is gone
        const char* expected;
    };
    std::vector<Case> cases;
    {
        Asm a;
        a.getVar("foo").trace().push({0, "nothing"}).op(kCallFunction).op(kPop).traceValue({"not reached"});
        cases.push_back({"variables come from the root; a call ends the script", a, "root's|removed"});
    }
    {
        Asm a;
        a.push({0}).getVar("nothing").push({"f"}).op(kCallMethod).op(kPop).traceValue({"goes on"});
        a.push({0, "trace"}).op(kCallFunction).op(kPop).traceValue({"not reached"});
        cases.push_back({"a method of undefined is no call", a, "goes on|removed"});
    }
    for (const Case& c : cases) {
        Asm clip;
        clip.raw(actSetTarget("_root")).raw(actGotoFrame(1)).raw(actSetTarget(""));
        clip.raw(c.after.bytes());
        Asm root1;
        root1.push({"foo", "root's"}).op(kDefineLocal).raw(actStop());
        Place child(1, 5);
        child.name = "child";
        const Bytes m = movieOf(7, 2, {defineSprite(5, 1, {doAction(clip.bytes()), showFrame()}), doAction(root1.bytes()),
                                       placeObject2(child), showFrame(), removeObject2(1),
                                       doAction(Asm().traceValue({"removed"}).raw(actStop()).bytes()), showFrame()});
        EXPECT_EQ(runLines(m, 0), c.expected) << c.name;
    }
}

// A clip a script made empty: _currentframe 0, _totalframes and _framesloaded 1.
TEST(DisplayObjects, AnEmptyClipStandsBeforeItsOneFrame) {
    Asm a;
    callMethod(a, "this", "createEmptyMovieClip", {1, "e"}).op(kPop);
    for (const char* p : {"_currentframe", "_totalframes", "_framesloaded"}) a.getVar("e").push({p}).op(kGetMember).trace();
    EXPECT_EQ(runLines(movieOf(8, 1, {doAction(a.bytes()), showFrame()}), 0), "0|1|1");
}
