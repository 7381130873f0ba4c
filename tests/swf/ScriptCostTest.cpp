// What the script machine charges for the work it does (not per action that asked for it), the
// interrupt flag, the memory caps where memory is taken, and the nesting cap measured against
// the native stack the engine's thread is given.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "HostileScriptMovies.h"
#include "Interrupt.h"
#include "Limits.h"
#include "ScriptEnv.h"
#include "format/Actions.h"
#include "script/Clip.h"
#include "script/Machine.h"
#include "swf/Player.h"

using namespace swftest;
using swf::script::Machine;
using swf::script::NativeCall;
using swf::script::Value;

namespace {

enum Op : uint8_t {
    kCallFunction = 0x3d, kPop = 0x17, kStringLength = 0x14, kJump = 0x99, kIncrement = 0x50,
    kLess2 = 0x48, kSetVariable = 0x1d, kCallMethod = 0x52, kSetMember = 0x4f,
};

using Env = ScriptEnv<swf::script::Host>;

// Runs fn on a thread whose stack is exactly `stackBytes`, and waits for it.
void onStackOf(size_t stackBytes, const std::function<void()>& fn) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
    pthread_t thread;
    auto* job = new std::function<void()>(fn);
    ASSERT_EQ(pthread_create(&thread, &attr, [](void* p) -> void* {
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
        (*f)();
        return nullptr;
    }, job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

struct MovieOutcome {
    bool loaded = false;
    std::string stoppedReason;
    std::vector<std::string> lines;
};

MovieOutcome play(const Bytes& bytes, int advances, uint64_t budget = 0) {
    MovieOutcome r;
    swf::ScriptOptions options;
    options.trace = [&r](const std::string& line) { r.lines.push_back(line); };
    options.actionBudgetPerFrame = budget;
    auto loaded = swf::Player::load(bytes.data(), bytes.size(), options);
    if (!loaded.player) return r;
    r.loaded = true;
    for (int i = 0; i < advances; ++i) loaded.player->advance();
    r.stoppedReason = loaded.player->scriptsStoppedReason();
    return r;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : "|") + l;
    return s;
}

std::string repeated(size_t n, char c = 'a') { return std::string(n, c); }

// Runs action bytes as a block of a clip of its own (which holds the block's variables).
void runActions(Machine& m, const Asm& program) {
    const Bytes bytes = program.bytes();
    swf::ActionBudget budget{1u << 20};
    auto block = swf::decodeActions(bytes.data(), bytes.size(), budget);
    auto* clip = m.make<swf::script::ClipObject>(m.protos.object, nullptr);
    m.runBlock(*block, clip);
}

}  // namespace

// Each operation on a small input fits a small budget; the same operation on a large input
// stops the scripts, because it is charged by the characters or values it works through.
TEST(ScriptCost, WorkIsChargedByItsSize) {
    constexpr uint64_t kBudget = 10000;
    constexpr size_t kSmall = 1000, kLarge = 2u << 20;  // 16 and 32768 actions' worth of characters
    struct Case {
        const char* name;
        std::function<void(Env&, size_t n)> run;
    };
    auto onString = [](const char* method, std::vector<Value> args) {
        return [method, args](Env& e, size_t n) { e.method(Value(repeated(n)), method, args); };
    };
    const std::vector<Case> cases = {
        {"indexOf", onString("indexOf", {Value("b")})},
        {"lastIndexOf", onString("lastIndexOf", {Value("b")})},
        {"split", onString("split", {Value(",")})},
        {"substring", onString("substring", {Value(1)})},
        {"substr", onString("substr", {Value(1)})},
        {"slice", onString("slice", {Value(1)})},
        {"toUpperCase", onString("toUpperCase", {})},
        {"toLowerCase", onString("toLowerCase", {})},
        {"charAt near the end", [](Env& e, size_t n) { e.method(Value(repeated(n)), "charAt", {Value(double(n - 1))}); }},
        {"charCodeAt near the end", [](Env& e, size_t n) { e.method(Value(repeated(n)), "charCodeAt", {Value(double(n - 1))}); }},
        {"concat", [](Env& e, size_t n) { e.method(Value("x"), "concat", {Value(repeated(n))}); }},
        {"length", [](Env& e, size_t n) { e.get(Value(repeated(n)), "length"); }},
        {"comparison", [](Env& e, size_t n) { e.machine.lessThan(Value(repeated(n)), Value(repeated(n) + "b")); }},
        {"escape", [](Env& e, size_t n) { e.call("escape", {Value(repeated(n))}); }},
        {"unescape", [](Env& e, size_t n) { e.call("unescape", {Value(repeated(n))}); }},
        {"parseInt", [](Env& e, size_t n) { e.call("parseInt", {Value(repeated(n, '1'))}); }},
        {"parseFloat", [](Env& e, size_t n) { e.call("parseFloat", {Value(repeated(n, '1'))}); }},
        {"join", [](Env& e, size_t n) { e.method(e.array({Value(repeated(n))}), "join", {}); }},
        {"a call's arguments", [](Env& e, size_t n) {
             e.call("String.fromCharCode", std::vector<Value>(n / 64, Value(65)));
         }},
        {"sort of long strings", [](Env& e, size_t n) {
             e.method(e.array({Value(repeated(n / 2)), Value(repeated(n / 2))}), "sort", {});
         }},
    };
    for (const Case& c : cases) {
        for (size_t n : {kSmall, kLarge}) {
            Env e(7, {}, kBudget);
            c.run(e, n);
            EXPECT_EQ(e.machine.stopped(), n == kLarge) << c.name << " of " << n;
        }
    }
}

// A search whose needle is half the text and almost matches everywhere takes time linear in
// the text: it finishes, and fits the default budget.
TEST(ScriptCost, LongNeedlesAreFoundInLinearTime) {
    const size_t n = 1u << 20;
    const std::string hay = repeated(n);
    struct Case {
        const char* method;
        std::string needle;
        double expected;
    } cases[] = {
        {"indexOf", repeated(n / 2) + "b", -1},
        {"lastIndexOf", "b" + repeated(n / 2), -1},
        {"indexOf", repeated(n / 2), 0},
        {"lastIndexOf", repeated(n / 2), double(n - n / 2)},
        {"indexOf", "a", 0},
        {"lastIndexOf", "a", double(n - 1)},
    };
    for (const Case& c : cases) {
        Env e(7);
        Value r = e.method(Value(hay), c.method, {Value(c.needle)});
        EXPECT_EQ(e.num(r), c.expected) << c.method;
        EXPECT_FALSE(e.machine.stopped()) << c.method;
    }
    // lastIndexOf counts from its start position, indexOf from its own.
    Env e(7);
    const Value text("abcabcabc");
    EXPECT_EQ(e.num(e.method(text, "lastIndexOf", {Value("abcabc"), Value(5)})), 3);
    EXPECT_EQ(e.num(e.method(text, "lastIndexOf", {Value("abcabc"), Value(2)})), 0);
    EXPECT_EQ(e.num(e.method(text, "indexOf", {Value("bcabcab"), Value(1)})), 1);
    EXPECT_EQ(e.num(e.method(text, "indexOf", {Value("bcabcab"), Value(2)})), -1);
    EXPECT_EQ(e.num(e.method(Value("x"), "lastIndexOf", {Value("")})), 1);
}

// Actions are charged by the values they move: a Push of n values costs n, and a timer's fire
// its arguments.
TEST(ScriptCost, PushesAndTimersCostTheirValues) {
    struct Case {
        const char* name;
        size_t values;
        uint64_t budget;
        bool stops;
    } cases[] = {
        {"push of 100 values", 100, 50000, false},
        {"push of 65535 values", 65535, 50000, true},
    };
    for (const Case& c : cases) {
        Bytes push{0x96, static_cast<uint8_t>(c.values & 0xff), static_cast<uint8_t>(c.values >> 8)};
        push.insert(push.end(), c.values, 0x03);
        Asm a;
        a.raw(push).traceValue({"done"});
        MovieOutcome r = play(scriptMovie(a, 7), 1, c.budget);
        EXPECT_EQ(!r.stoppedReason.empty(), c.stops) << c.name << ": " << r.stoppedReason;
        EXPECT_EQ(joined(r.lines), c.stops ? "" : "done") << c.name;
    }
    for (size_t args : {size_t(10), size_t(60000)}) {
        // setInterval(f, 0, args...): the fires of a few frames.
        Asm a;
        a.function("f", {}, Asm());
        Bytes push{0x96, static_cast<uint8_t>(args & 0xff), static_cast<uint8_t>(args >> 8)};
        push.insert(push.end(), args, 0x03);
        a.raw(push).push({0}).getVar("f").push({double(args + 2), "setInterval"}).op(kCallFunction).op(kPop);
        MovieOutcome r = play(scriptMovie(a, 7), 5, 2000000);
        EXPECT_EQ(!r.stoppedReason.empty(), args > 10) << args << " arguments: " << r.stoppedReason;
    }
}

// A text field's format calls visit its format runs: on a field of a few runs a hundred calls
// are cheap; on one of thousands (html text that changes format at every other character) they
// spend a budget that the same calls on the small field leave almost whole.
TEST(ScriptCost, TextFormatCallsCostTheFieldsRuns) {
    struct Case {
        const char* name;
        std::function<void(Asm&)> call;
    } cases[] = {
        {"getTextFormat", [](Asm& a) { a.push({1, 0, 2}).getVar("t").push({"getTextFormat"}).op(kCallMethod).op(kPop); }},
        {"setTextFormat", [](Asm& a) {
             a.getVar("f").push({1, 0, 3}).getVar("t").push({"setTextFormat"}).op(kCallMethod).op(kPop);
         }},
        {"replaceText", [](Asm& a) { a.push({"a", 1, 0, 3}).getVar("t").push({"replaceText"}).op(kCallMethod).op(kPop); }},
    };
    for (const Case& c : cases) {
        for (size_t runs : {size_t(20), size_t(14000)}) {
            std::string html;
            for (size_t i = 0; i < runs / 2; ++i) html += "<b>a</b>a";
            Asm a;
            // this.createTextField("t", 1, 0, 0, 100, 100); t.html = true; t.htmlText = html;
            // f = t.getNewTextFormat();
            a.push({100, 100, 0, 0, 1, "t", 6}).getVar("this").push({"createTextField"}).op(kCallMethod).op(kPop);
            a.getVar("t").push({"html", true}).op(kSetMember);
            a.getVar("t").push({"htmlText", html}).op(kSetMember);
            a.push({"f", 0}).getVar("t").push({"getNewTextFormat"}).op(kCallMethod).op(kSetVariable);
            for (int i = 0; i < 100; ++i) c.call(a);
            a.traceValue({"done"});
            MovieOutcome r = play(scriptMovie(a, 7), 1, 1000000);
            const bool many = runs > 20;
            EXPECT_EQ(!r.stoppedReason.empty(), many) << c.name << " on " << runs << " runs: " << r.stoppedReason;
            EXPECT_EQ(joined(r.lines), many ? "" : "done") << c.name << " on " << runs << " runs";
        }
    }
}

// The interrupt flag stops the scripts where work is charged, as a spent budget does.
TEST(ScriptCost, AnInterruptStopsTheScripts) {
    for (bool requested : {false, true}) {
        swf::Interrupt interrupt;
        if (requested) interrupt.request();
        swf::script::Host host;
        swf::script::MachineSettings settings;
        settings.version = 7;
        settings.interrupt = &interrupt;
        Machine m(host, settings);
        m.beginFrame();
        // A loop of 5000 actions, and a string search.
        Asm loop;
        loop.setVar("i", 0).label("top").push({"i"}).getVar("i").op(kIncrement).op(kSetVariable);
        loop.getVar("i").push({1000}).op(kLess2).ifTrue("top");
        runActions(m, loop);
        EXPECT_EQ(m.stopped(), requested);
        EXPECT_EQ(m.abortReason(), requested ? "a frame ran past its deadline" : "");
        if (requested) {
            EXPECT_LT(m.actionsRun(), 1024u);  // looked at within 1024 actions
        }
    }
    // A native's bulk charge looks at the flag too.
    swf::Interrupt interrupt;
    swf::script::Host host;
    swf::script::MachineSettings settings;
    settings.interrupt = &interrupt;
    Machine m(host, settings);
    m.beginFrame();
    interrupt.request();
    EXPECT_FALSE(m.spend(1u << 20));
    EXPECT_EQ(m.abortReason(), "a frame ran past its deadline");
}

// Memory is counted when it is made: making strings counts them at once, past the cap the
// scripts stop; bytes made start a collection between frames; a collection that finds them
// garbage gives them back.
TEST(ScriptCost, MemoryIsCountedWhenMade) {
    Env e(7);
    const size_t before = e.machine.heap().liveBytesBound();
    Value s(repeated(1u << 20));
    Value sum;
    ASSERT_TRUE(e.machine.add(s, Value("x"), sum));
    EXPECT_GE(e.machine.heap().liveBytesBound(), before + (1u << 20));
    EXPECT_FALSE(e.machine.stopped());
    // Garbage, as far as the collector can tell: a collection counts what is live again.
    e.machine.collectGarbage();
    EXPECT_LT(e.machine.heap().liveBytesBound(), before + (1u << 20));
    // Past the cap the scripts stop at once, whatever the budget left.
    EXPECT_FALSE(e.machine.takeBytes(swf::kMaxScriptBytes));
    EXPECT_TRUE(e.machine.stopped());
    EXPECT_EQ(e.machine.abortReason(), "the movie took too much memory");
}

// A join checks the string cap before each piece it appends: the result never passes it.
TEST(ScriptCost, JoinChecksTheStringCapBeforeAppending) {
    const size_t piece = swf::kMaxStringBytes / 4 + 1;
    for (int pieces : {3, 4}) {
        Env e(7);
        std::vector<Value> elements(static_cast<size_t>(pieces), Value(repeated(piece)));
        Value r = e.method(e.array(elements), "join", {Value("")});
        EXPECT_EQ(e.machine.stopped(), pieces == 4) << pieces;
        if (pieces == 3) EXPECT_EQ(r.string().size(), 3 * piece);
        else EXPECT_EQ(e.machine.abortReason(), "a string grew too long");
    }
}

// Nesting: the native stack one level of each kind takes, measured from a native function
// called at the bottom of each chain, times the most levels of that kind a movie can reach
// (script calls stop at kMaxCallDepth; withs, tries and native callbacks at kMaxEngineNesting),
// must fit kEngineStackBytes: with twice that room in the release build, and at all in the
// sanitized one (whose frames are several times larger).
TEST(ScriptCost, NestingFitsTheEngineStack) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr double kMargin = 1.0;
#else
    constexpr double kMargin = 2.0;
#endif
    struct Probe {
        const char* frameTop = nullptr;
        const char* lowest = nullptr;
        int deepest = 0;
    };
    struct Case {
        const char* name;
        std::function<Asm()> program;
        int reachable;  // the most levels of this kind a movie reaches
    };
    // f() recurses inside the given wrapping; probe() is called at each level.
    auto recursion = [](int withs, bool tryBlock) {
        Asm inner;
        inner.push({0, "probe"}).op(kCallFunction).op(kPop).push({0, "f"}).op(kCallFunction).op(kPop);
        for (int i = 0; i < withs; ++i) {
            Asm w;
            w.getVar("o").with(inner);
            inner = w;
        }
        if (tryBlock) {
            const Asm empty;
            Asm t;
            t.tryCatch(inner, "", nullptr, &empty);
            inner = t;
        }
        Asm a;
        a.push({"o", 0, "Object"}).op(0x40).op(kSetVariable);
        a.function("f", {}, inner).push({0, "f"}).op(kCallFunction).op(kPop);
        return a;
    };
    const std::vector<Case> cases = {
        {"script calls", [&] { return recursion(0, false); }, swf::kMaxCallDepth},
        {"calls in a with", [&] { return recursion(1, false); }, swf::kMaxEngineNesting},
        {"calls in 16 withs", [&] { return recursion(16, false); }, swf::kMaxEngineNesting},
        {"calls in a try", [&] { return recursion(0, true); }, swf::kMaxEngineNesting},
        // A native calling itself back through the machine (as toString and sort comparators do).
        {"native callbacks", [] { return Asm().push({0, "recurse"}).op(kCallFunction).op(kPop); }, swf::kMaxEngineNesting},
    };
    double needed = 0;
    for (const Case& c : cases) {
        Probe probe;
        onStackOf(swf::kEngineStackBytes, [&] {
            char top;
            probe.frameTop = &top;
            probe.lowest = &top;
            Env e(7);
            auto look = [&probe](Machine& m) {
                char here;
                if (&here < probe.lowest) probe.lowest = &here;
                if (m.nesting() > probe.deepest) probe.deepest = m.nesting();
            };
            e.machine.global()->defineNative(e.machine, "probe", [look](Machine& m, NativeCall&) -> Value {
                look(m);
                return Value();
            });
            e.machine.global()->defineNative(e.machine, "recurse", [look](Machine& m, NativeCall& call) -> Value {
                look(m);
                return m.call(Value(static_cast<swf::script::Object*>(call.callee)), call.thisValue, {});
            });
            runActions(e.machine, c.program());
        });
        ASSERT_GT(probe.deepest, 100) << c.name;
        const double perLevel = double(probe.frameTop - probe.lowest) / probe.deepest;
        std::printf("[ stack    ] %-18s %4d levels, %6.0f bytes a level, %5.1f MB at %d\n", c.name, probe.deepest,
                    perLevel, perLevel * c.reachable / 1048576.0, c.reachable);
        needed = std::max(needed, perLevel * c.reachable);
    }
    std::printf("[ stack    ] the deepest nesting allowed takes %.1f MB of %.1f MB\n", needed / 1048576.0,
                swf::kEngineStackBytes / 1048576.0);
    EXPECT_LT(needed * kMargin, double(swf::kEngineStackBytes));
}

// The hostile movies, each on a thread with exactly the engine's stack: the outcome each is
// listed with (tests/fuzz/regressions/outcomes.txt), and no fault.
TEST(ScriptCost, HostileMoviesEndAsListed) {
    for (const HostileMovie& m : hostileScriptMovies()) {
        SCOPED_TRACE(m.file);
        EXPECT_LT(m.bytes.size(), 300u * 1024);
        MovieOutcome r;
        onStackOf(swf::kEngineStackBytes, [&] { r = play(m.bytes, 6); });
        ASSERT_TRUE(r.loaded);
        const std::string outcome = r.stoppedReason.empty() ? "goes-on" : "scripts-stop";
        EXPECT_EQ(outcome, m.outcome) << r.stoppedReason;
        if (m.file.find("-past-the-stack") != std::string::npos) {
            EXPECT_EQ(r.stoppedReason, "scripts nested too deep");
        }
        EXPECT_EQ(std::string(joined(r.lines)).find("not reached"), std::string::npos);
    }
}
