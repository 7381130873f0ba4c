#include "HostileScriptMovies.h"

#include "ActionAssembler.h"

namespace swftest {

namespace {

enum Op : uint8_t {
    kAdd2 = 0x47, kCallFunction = 0x3d, kCallMethod = 0x52, kGetMember = 0x4e, kNewObject = 0x40,
    kPop = 0x17, kSetVariable = 0x1d, kStringLength = 0x14, kInitArray = 0x42, kReturn = 0x3e,
};

// name = "a" doubled `times` times (2^times characters).
void doubled(Asm& a, const std::string& name, int times) {
    a.setVar(name, "a");
    for (int i = 0; i < times; ++i) a.push({name}).getVar(name).getVar(name).op(kAdd2).op(kSetVariable);
}

// A Push of n undefined values (one byte each, so that 65535 fit one record).
Bytes pushUndefined(size_t n) {
    Bytes b(3 + n, 0x03);
    b[0] = 0x96;
    b[1] = static_cast<uint8_t>(n & 0xff);
    b[2] = static_cast<uint8_t>(n >> 8);
    return b;
}

// object.method(one argument already pushed), result dropped.
void callMethod1(Asm& a, const std::string& object, const std::string& method) {
    a.push({1}).getVar(object).push({method}).op(kCallMethod);
}

Asm withRecursion() {
    // o = new Object(); function f() { with (o) { with (o) { ... 16 ... f(); } } } f();
    Asm inner;
    inner.push({0, "f"}).op(kCallFunction).op(kPop);
    for (int i = 0; i < 16; ++i) {
        Asm w;
        w.getVar("o").with(inner);
        inner = w;
    }
    Asm a;
    a.push({"o", 0, "Object"}).op(kNewObject).op(kSetVariable);
    a.function("f", {}, inner).push({0, "f"}).op(kCallFunction).op(kPop).traceValue({"not reached"});
    return a;
}

Asm nestingMix() {
    // f() { try { with (o) { ... 16 withs ... g; } } finally {} }, where o.g is a getter that sorts [2, 1] with a
    // comparator that calls f(): calls, tries, withs, getters and native sorts nested in turn.
    const Asm empty;
    Asm f;
    Asm body;
    body.getVar("g").op(kPop);
    for (int i = 0; i < 16; ++i) {
        Asm w;
        w.getVar("o").with(body);
        body = w;
    }
    f.tryCatch(body, "", nullptr, &empty);
    Asm cmp;
    cmp.push({0, "f"}).op(kCallFunction).op(kPop).push({0}).op(kReturn);
    Asm getter;
    getter.getVar("cmp").push({1, 1, 2, 2}).op(kInitArray).push({"sort"}).op(kCallMethod).op(kPop).push({0}).op(kReturn);
    Asm a;
    a.push({"o", 0, "Object"}).op(kNewObject).op(kSetVariable);
    a.function("f", {}, f).function("cmp", {"a", "b"}, cmp).function("getter", {}, getter).function("setter", {"v"}, Asm());
    a.getVar("setter").getVar("getter").push({"g", 3}).getVar("o").push({"addProperty"}).op(kCallMethod).op(kPop);
    a.push({0, "f"}).op(kCallFunction).op(kPop).traceValue({"not reached"});
    return a;
}

Asm stringSearch() {
    // s: a megabyte of "a"; n: half of it and a "b". Searching s for n compares half a megabyte
    // at each of half a million places when done naively.
    Asm a;
    doubled(a, "s", 20);
    a.push({"n", 524288, 0, 2}).getVar("s").push({"substr"}).op(kCallMethod).push({"b"}).op(kAdd2).op(kSetVariable);
    for (const char* method : {"indexOf", "lastIndexOf"}) {
        a.getVar("n");
        callMethod1(a, "s", method);
        a.trace();
    }
    a.getVar("n");
    callMethod1(a, "s", "split");
    a.push({"length"}).op(kGetMember).trace();
    return a;
}

Asm lengthOf64MB() {
    // s: 64 MB of "a"; then s.length and the StringLength action, for ever.
    Asm a;
    doubled(a, "s", 26);
    a.label("top").getVar("s").push({"length"}).op(kGetMember).op(kPop);
    a.getVar("s").op(kStringLength).op(kPop).jump("top");
    return a;
}

// A movie of two frames: the first runs `first`, the second `second`. A jump cannot pass a
// 64 KB record, so loops around one call the second frame's block (the Call action) instead.
Bytes twoFrames(const Asm& first, const Asm& second) {
    MovieSpec header;
    header.version = 7;
    header.frameCount = 2;
    return movie(header, {doAction(first.bytes()), showFrame(), doAction(second.bytes()), showFrame()});
}

// Calls frame 2's block: `times` times, or for ever when 0; then stops the timeline.
Asm callFrame2(const Asm& before, int times) {
    Asm a = before;
    a.setVar("i", 0).label("top").push({"2"}).raw({0x9e, 0, 0});
    if (times == 0) {
        a.jump("top");
    } else {
        a.push({"i"}).getVar("i").op(0x50).op(kSetVariable).getVar("i").push({times}).op(0x48).ifTrue("top");
    }
    return a.raw({0x07});
}

Bytes pushOf65535() {
    // p(65535 values) for ever: one Push record, passed on as the call's arguments.
    Asm second;
    second.raw(pushUndefined(65535)).push({65535, "p"}).op(kCallFunction).op(kPop);
    return twoFrames(callFrame2(Asm().function("p", {}, Asm()), 0), second);
}

Bytes timersWith65535Arguments() {
    // Four times setInterval(f, 0, 65535 arguments): each fire passes them all.
    Asm second;
    second.raw(pushUndefined(65535)).push({0}).getVar("f").push({65537, "setInterval"}).op(kCallFunction).op(kPop);
    return twoFrames(callFrame2(Asm().function("f", {}, Asm()), 4), second);
}

Asm hugeStrings() {
    // s: 32 MB; a.push(s + "x") for ever: every copy is kept.
    Asm a;
    doubled(a, "s", 25);
    a.push({"a", 0}).op(kInitArray).op(kSetVariable);
    a.label("top").getVar("s").push({"x"}).op(kAdd2);
    callMethod1(a, "a", "push");
    a.op(kPop).jump("top");
    return a;
}

Asm joinPastTheCap() {
    // s: 32 MB and one more; [s, s, s, s, s, s, s, s].join("") would be 256 MB.
    Asm a;
    doubled(a, "s", 25);
    a.push({"s"}).getVar("s").push({"x"}).op(kAdd2).op(kSetVariable);
    a.push({"t", "", 1});
    for (int i = 0; i < 8; ++i) a.getVar("s");
    a.push({8}).op(kInitArray);
    a.push({"join"}).op(kCallMethod).op(kSetVariable).traceValue({"not reached"});
    return a;
}

Asm childrenWithoutEnd() {
    // for (i = 0;; i++) _root.createEmptyMovieClip("c" + i, i): each call looks its method up on
    // _root, past every child made so far.
    Asm a;
    a.setVar("i", 0).label("top");
    a.getVar("i").push({"c"}).getVar("i").op(kAdd2);
    a.push({2}).getVar("_root").push({"createEmptyMovieClip"}).op(kCallMethod).op(kPop);
    a.push({"i"}).getVar("i").op(0x50).op(kSetVariable).jump("top");
    return a;
}

Asm functionsBesideALargePool() {
    // top: ConstantPool of 5000 strings; push function () { return arguments; }; pop; jump top.
    // Each run of the pool and each function made once read the whole pool.
    Bytes pool;
    const int count = 5000;
    pool.push_back(uint8_t(count & 0xff));
    pool.push_back(uint8_t(count >> 8));
    for (int i = 0; i < count; ++i) {
        const std::string s = "name" + std::to_string(100000 + i);
        pool.insert(pool.end(), s.begin(), s.end());
        pool.push_back(0);
    }
    Bytes record = {0x88, uint8_t(pool.size() & 0xff), uint8_t(pool.size() >> 8)};
    record.insert(record.end(), pool.begin(), pool.end());
    Asm body;
    body.getVar("arguments").op(0x3e);
    Asm a;
    a.label("top").raw(record).function("", {}, body).op(kPop).jump("top");
    return a;
}

}  // namespace

std::vector<HostileMovie> hostileScriptMovies() {
    return {
        {"with-recursion-past-the-stack.swf", "scripts-stop",
         "a function calling itself inside 16 nested with blocks: 256 calls of 16 withs each "
         "overflowed the native stack",
         scriptMovie(withRecursion(), 7)},
        {"nesting-mix-past-the-stack.swf", "scripts-stop",
         "calls, try and with blocks, a getter and a sort comparator nested in turn, each kind "
         "within its own limit, together past the native stack",
         scriptMovie(nestingMix(), 7)},
        {"string-search-on-megabytes.swf", "goes-on",
         "indexOf, lastIndexOf and split compared a half-megabyte needle at every place of a "
         "megabyte string (hours of work in one frame)",
         scriptMovie(stringSearch(), 7)},
        {"length-of-a-64mb-string.swf", "scripts-stop",
         "length and StringLength decoded a 64 MB string at every call for the price of one action",
         scriptMovie(lengthOf64MB(), 7)},
        {"push-of-65535-values.swf", "scripts-stop",
         "a Push record of 65535 values (and the call they were passed to) cost one action each time",
         pushOf65535()},
        {"timers-with-65535-arguments.swf", "goes-on",
         "an interval timer with 65535 arguments copied them all at each of its fires, unbudgeted",
         timersWith65535Arguments()},
        {"huge-strings-past-the-memory-cap.swf", "scripts-stop",
         "a few 32 MB strings kept in an array grew past the memory cap (checked only when a "
         "collection ended, and none began for so few objects)",
         scriptMovie(hugeStrings(), 7)},
        {"array-join-past-the-string-cap.swf", "scripts-stop",
         "Array.join checked the string cap after appending, making a 256 MB string",
         scriptMovie(joinPastTheCap(), 7)},
        {"member-lookups-on-a-clip-of-many-children.swf", "scripts-stop",
         "a loop adding empty clips to _root: every member looked up on a clip searched all its "
         "children unbudgeted, so each call cost more than the one before (212 s for 80,000)",
         scriptMovie(childrenWithoutEnd(), 7)},
        {"functions-defined-beside-a-large-pool.swf", "goes-on",
         "a loop running a constant pool of 5000 strings and defining a function: each run copied "
         "the pool, and each function made read all of it for its arguments and super",
         scriptMovie(functionsBesideALargePool(), 7)},
    };
}

}  // namespace swftest
