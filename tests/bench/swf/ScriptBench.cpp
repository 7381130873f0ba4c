// How fast the script machine runs a script-heavy frame: a loop of arithmetic, member access,
// function calls, array stores and string building, run every frame. Prints the actions run per
// second and the share of a 30 fps frame (33.3 ms) the frame's scripts take. A printout, not a
// test.
#include <chrono>
#include <cstdio>
#include <string>

#include "ActionAssembler.h"
#include "swf/Player.h"

using namespace swftest;

namespace {

enum : uint8_t {
    kAdd2 = 0x47, kLess2 = 0x48, kNot = 0x12, kGetMember = 0x4e, kSetMember = 0x4f, kCallFunction = 0x3d,
    kReturn = 0x3e, kIncrement = 0x50, kModulo = 0x3f, kMultiply = 0x0c, kSetVariable = 0x1d, kPop = 0x17,
    kInitObject = 0x43, kInitArray = 0x42, kDefineLocal = 0x3c,
};

// function sq(x) { return x * x; }
// o = {x: 0}; a = [];
// for (var i = 0; i < N; i++) { o.x = o.x + sq(i % 7); a[i % 100] = "n" + i; }
Bytes frameScript(int iterations) {
    Asm sq;
    sq.getVar("x").getVar("x").op(kMultiply).op(kReturn);
    Asm a;
    a.function("sq", {"x"}, sq);
    a.push({"o", "x", 0, 1}).op(kInitObject).op(kSetVariable);
    a.push({"a", 0}).op(kInitArray).op(kSetVariable);
    a.push({"i", 0}).op(kDefineLocal);
    a.label("top").getVar("i").push({iterations}).op(kLess2).op(kNot).ifTrue("done");
    a.getVar("o").push({"x"}).getVar("o").push({"x"}).op(kGetMember);
    a.getVar("i").push({7}).op(kModulo).push({1, "sq"}).op(kCallFunction).op(kAdd2).op(kSetMember);
    a.getVar("a").getVar("i").push({100}).op(kModulo).push({"n"}).getVar("i").op(kAdd2).op(kSetMember);
    a.push({"i"}).getVar("i").op(kIncrement).op(kSetVariable);
    a.jump("top").label("done");
    MovieSpec header;
    header.version = 7;
    header.frameRate = 30;
    header.frameCount = 2;
    return movie(header, {doAction(a.bytes()), showFrame(), showFrame()});
}

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    const int iterations = 20000;
    const int frames = 30;
    Bytes bytes = frameScript(iterations);
    auto loaded = swf::Player::load(bytes.data(), bytes.size());
    if (!loaded.player) {
        std::printf("bench_script: the movie did not load: %s\n", loaded.error.c_str());
        return 1;
    }
    swf::Player& p = *loaded.player;
    const uint64_t before = p.scriptActionsRun();
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) p.advance();  // the two frames alternate; each runs its script
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const uint64_t actions = p.scriptActionsRun() - before;
    const double perFrameMs = seconds * 1000 / frames;
    std::printf("script frame: %d loop iterations, %.0f actions a frame\n", iterations, double(actions) / frames);
    std::printf("script actions per second: %.1f million\n", actions / seconds / 1e6);
    std::printf("share of a 30 fps frame in scripts: %.0f%% (%.2f ms of 33.3 ms)\n", perFrameMs / (1000.0 / 30) * 100,
                perFrameMs);
    if (!p.scriptsStoppedReason().empty()) std::printf("(scripts stopped: %s)\n", p.scriptsStoppedReason().c_str());
    return 0;
}
