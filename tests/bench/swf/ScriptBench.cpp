// How fast the script machine runs script-heavy frames, on two movies:
// - a loop of arithmetic, member access, function calls, array stores and string building, run
//   every frame;
// - sorting every frame: 1000 random numbers (sort with NUMERIC), 500 objects by a member
//   (sortOn with NUMERIC) and 500 strings (sort);
// - a scripted screensaver's frame: 500 particle objects on a 1920x1080 stage, each moved every
//   frame by its speed, nudged a little by Math.random and turned back at the edges (an
//   onEnterFrame handler of the root, with its locals in registers as compilers emit them).
// Prints the actions run per second and the share of a 30 fps frame (33.3 ms) the frame's scripts
// take. A printout, not a test.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "ActionAssembler.h"
#include "swf/Player.h"

using namespace swftest;

namespace {

enum : uint8_t {
    kSubtract = 0x0b, kMultiply = 0x0c, kNot = 0x12, kPop = 0x17, kSetVariable = 0x1d, kStop = 0x07,
    kDefineLocal = 0x3c, kCallFunction = 0x3d, kReturn = 0x3e, kModulo = 0x3f, kInitArray = 0x42,
    kInitObject = 0x43, kAdd2 = 0x47, kLess2 = 0x48, kGetMember = 0x4e, kSetMember = 0x4f,
    kIncrement = 0x50, kCallMethod = 0x52, kGreater = 0x67,
};

// function sq(x) { return x * x; }
// o = {x: 0}; a = [];
// for (var i = 0; i < N; i++) { o.x = o.x + sq(i % 7); a[i % 100] = "n" + i; }
Bytes loopMovie(int iterations) {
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

constexpr int kStageWidth = 1920, kStageHeight = 1080;

// Math.random() on the stack.
void random(Asm& a) { a.push({0, "Math"}).op(0x1c).push({"random"}).op(kCallMethod); }

// particles = [];
// for (i = 0; i < count; i++)
//     particles[i] = {x: Math.random() * W, y: Math.random() * H,
//                     vx: Math.random() * 8 - 4, vy: Math.random() * 8 - 4};
// onEnterFrame = function () {
//     var ps = particles, n = ps.length;          // registers 1, 2
//     for (var i = 0; i < n; i++) {                 // register 3
//         var p = ps[i];                            // register 4
//         p.vx += (Math.random() - 0.5) * 0.2;  p.vy += (Math.random() - 0.5) * 0.2;
//         p.x += p.vx;  p.y += p.vy;
//         if (p.x < 0) { p.x = 0; p.vx = -p.vx; } else if (p.x > W) { p.x = W; p.vx = -p.vx; }
//         (the same for y and H)
//     }
// };
// stop();
// With `churn`, each particle also gets a new object every frame (p.t = {x: p.x, y: p.y}) and the
// movie keeps 60000 small objects alive (ballast[j] = {v: j}): the collector has a heap to mark
// and garbage to free, a cycle about every 40 frames.
Bytes particleMovie(int count, bool churn = false) {
    const PushItem ps = PushItem::reg(1), n = PushItem::reg(2), i = PushItem::reg(3), p = PushItem::reg(4);
    Asm step;
    step.getVar("particles").storeRegister(1).op(kPop);
    step.push({ps, "length"}).op(kGetMember).storeRegister(2).op(kPop);
    step.push({0}).storeRegister(3).op(kPop);
    step.label("top").push({i, n}).op(kLess2).op(kNot).ifTrue("done");
    step.push({ps, i}).op(kGetMember).storeRegister(4).op(kPop);
    for (const char* v : {"vx", "vy"}) {
        step.push({p, v, p, v}).op(kGetMember);
        random(step);
        step.push({0.5}).op(kSubtract).push({0.2}).op(kMultiply).op(kAdd2).op(kSetMember);
    }
    for (auto [pos, speed] : {std::pair{"x", "vx"}, std::pair{"y", "vy"}}) {
        step.push({p, pos, p, pos}).op(kGetMember).push({p, speed}).op(kGetMember).op(kAdd2).op(kSetMember);
    }
    for (auto [pos, speed, bound] : {std::tuple{"x", "vx", kStageWidth}, std::tuple{"y", "vy", kStageHeight}}) {
        const std::string high = std::string(pos) + "high", next = std::string(pos) + "done";
        step.push({p, pos}).op(kGetMember).push({0}).op(kLess2).op(kNot).ifTrue(high);
        step.push({p, pos, 0}).op(kSetMember);
        step.push({p, speed, 0, p, speed}).op(kGetMember).op(kSubtract).op(kSetMember);
        step.jump(next);
        step.label(high).push({p, pos}).op(kGetMember).push({bound}).op(kGreater).op(kNot).ifTrue(next);
        step.push({p, pos, bound}).op(kSetMember);
        step.push({p, speed, 0, p, speed}).op(kGetMember).op(kSubtract).op(kSetMember);
        step.label(next);
    }
    if (churn) {
        step.push({p, "t", "x", p, "x"}).op(kGetMember).push({"y", p, "y"}).op(kGetMember);
        step.push({2}).op(kInitObject).op(kSetMember);
    }
    step.push({i}).op(kIncrement).storeRegister(3).op(kPop);
    step.jump("top").label("done");

    Asm a;
    a.push({"particles", 0}).op(kInitArray).op(kSetVariable);
    a.setVar("i", 0);
    a.label("top").getVar("i").push({count}).op(kLess2).op(kNot).ifTrue("done");
    a.getVar("particles").getVar("i");
    a.push({"x"});
    random(a);
    a.push({kStageWidth}).op(kMultiply);
    a.push({"y"});
    random(a);
    a.push({kStageHeight}).op(kMultiply);
    for (const char* v : {"vx", "vy"}) {
        a.push({v});
        random(a);
        a.push({8}).op(kMultiply).push({4}).op(kSubtract);
    }
    a.push({4}).op(kInitObject).op(kSetMember);
    a.push({"i"}).getVar("i").op(kIncrement).op(kSetVariable);
    a.jump("top").label("done");
    if (churn) {
        a.push({"ballast", 0}).op(kInitArray).op(kSetVariable);
        a.setVar("j", 0);
        a.label("btop").getVar("j").push({60000}).op(kLess2).op(kNot).ifTrue("bdone");
        a.getVar("ballast").getVar("j").push({"v"}).getVar("j").push({1}).op(kInitObject).op(kSetMember);
        a.push({"j"}).getVar("j").op(kIncrement).op(kSetVariable);
        a.jump("btop").label("bdone");
    }
    // Suppress this, arguments and super: the handler uses none of them.
    a.push({"onEnterFrame"}).function2("", 5, 0x2a, {}, step).op(kSetVariable);
    a.op(kStop);
    MovieSpec header;
    header.version = 7;
    header.frameRate = 30;
    header.frameCount = 1;
    header.width = kStageWidth;
    header.height = kStageHeight;
    return movie(header, {doAction(a.bytes()), showFrame()});
}

// a = []; b = []; s = [];
// onEnterFrame = function () {
//     for (var i = 0; i < 1000; i++) a[i] = Math.random() * 1000;           // register 1
//     a.sort(Array.NUMERIC);
//     for (i = 0; i < 500; i++) b[i] = {x: Math.random(), n: "k" + i};
//     b.sortOn("x", Array.NUMERIC);
//     for (i = 0; i < 500; i++) s[i] = "w" + Math.random();
//     s.sort();
// };
// stop();
Bytes sortMovie() {
    const PushItem i = PushItem::reg(1);
    constexpr int kNumeric = 16;
    Asm step;
    auto loop = [&step, i](const char* name, int count, const std::function<void()>& body) {
        const std::string top = std::string(name) + "top", done = std::string(name) + "done";
        step.push({0}).storeRegister(1).op(kPop);
        step.label(top).push({i, count}).op(kLess2).op(kNot).ifTrue(done);
        body();
        step.push({i}).op(kIncrement).storeRegister(1).op(kPop);
        step.jump(top).label(done);
    };
    loop("numbers", 1000, [&] {
        step.getVar("a").push({i});
        random(step);
        step.push({1000}).op(kMultiply).op(kSetMember);
    });
    step.push({kNumeric, 1}).getVar("a").push({"sort"}).op(kCallMethod).op(kPop);
    loop("objects", 500, [&] {
        step.getVar("b").push({i, "x"});
        random(step);
        step.push({"n", "k", i}).op(kAdd2).push({2}).op(kInitObject).op(kSetMember);
    });
    step.push({kNumeric, "x", 2}).getVar("b").push({"sortOn"}).op(kCallMethod).op(kPop);
    loop("strings", 500, [&] {
        step.getVar("s").push({i, "w"});
        random(step);
        step.op(kAdd2).op(kSetMember);
    });
    step.push({0}).getVar("s").push({"sort"}).op(kCallMethod).op(kPop);

    Asm a;
    for (const char* name : {"a", "b", "s"}) a.push({name, 0}).op(kInitArray).op(kSetVariable);
    a.push({"onEnterFrame"}).function2("", 2, 0x2a, {}, step).op(kSetVariable);
    a.op(kStop);
    MovieSpec header;
    header.version = 7;
    header.frameRate = 30;
    header.frameCount = 1;
    return movie(header, {doAction(a.bytes()), showFrame()});
}

// Loads the movie, runs `warmup` frames, then times `frames` more and prints the figures.
int measure(const char* title, const Bytes& bytes, int warmup, int frames, uint64_t collectorWork = 0) {
    using Clock = std::chrono::steady_clock;
    swf::ScriptOptions options;
    options.collectorWorkPerFrame = collectorWork;
    auto loaded = swf::Player::load(bytes.data(), bytes.size(), options);
    if (!loaded.player) {
        std::printf("bench_script: the %s movie did not load: %s\n", title, loaded.error.c_str());
        return 1;
    }
    swf::Player& p = *loaded.player;
    for (int i = 0; i < warmup; ++i) p.advance();
    const uint64_t before = p.scriptActionsRun();
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) p.advance();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const uint64_t actions = p.scriptActionsRun() - before;
    const double perFrameMs = seconds * 1000 / frames;
    std::printf("%s: %.0f actions a frame (%dx%d stage)\n", title, double(actions) / frames, p.stageWidth(),
                p.stageHeight());
    std::printf("  script actions per second: %.1f million\n", actions / seconds / 1e6);
    std::printf("  share of a 30 fps frame in scripts: %.0f%% (%.2f ms of 33.3 ms)\n",
                perFrameMs / (1000.0 / 30) * 100, perFrameMs);
    const swf::Player::CollectorStats gc = p.collectorStats();
    std::printf("  collector: %llu slices; the worst frame's: %llu units of work, %.2f ms\n",
                static_cast<unsigned long long>(gc.slices), static_cast<unsigned long long>(gc.worstSliceWork),
                gc.worstSliceSeconds * 1000);
    if (!p.scriptsStoppedReason().empty()) std::printf("  (scripts stopped: %s)\n", p.scriptsStoppedReason().c_str());
    return 0;
}

}  // namespace

int main() {
    const int iterations = 20000;
    // The two frames alternate; each runs its script.
    int failed = measure(("script loop, " + std::to_string(iterations) + " iterations").c_str(),
                         loopMovie(iterations), 0, 30);
    failed |= measure("sorts of 1000 numbers, 500 objects and 500 strings", sortMovie(), 2, 60);
    // The first frame makes the particles; the frames after it run the handler alone.
    failed |= measure("particles, 500 objects", particleMovie(500), 2, 300);
    // The same with garbage: the collector in slices of its default budget, of smaller ones, then
    // in one piece.
    failed |= measure("particles, 500 objects, a new object each a frame, 60000 kept",
                      particleMovie(500, true), 2, 300);
    for (uint64_t w : {5000ull, 20000ull})
        failed |= measure(("the same, slices of " + std::to_string(w) + " units").c_str(), particleMovie(500, true),
                          2, 300, w);
    failed |= measure("the same, each collection whole in one frame", particleMovie(500, true), 2, 300,
                      UINT64_MAX / 2);
    return failed;
}
