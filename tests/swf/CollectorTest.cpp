// The script heap's incremental collector: cycles freed over several frames, stores made between
// slices (the write barrier, objects made while marking, the closing step), and the cap that stops
// a movie that keeps everything it makes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Limits.h"
#include "script/Machine.h"

using namespace swf::script;

namespace {

struct QuietHost : Host {};

MachineSettings withSlice(uint64_t work) {
    MachineSettings s;
    s.collectorWorkPerFrame = work;
    return s;
}

bool alive(Machine& m, const Object* o) {
    bool found = false;
    m.heap().forEach([&](Object* x) { found = found || x == o; });
    return found;
}

// Runs frames until the cycle under way is over; returns how many it took.
int finishCycle(Machine& m) {
    int frames = 0;
    while (m.heap().collecting() && frames < 100000) {
        m.beginFrame();
        m.collectIfDue();
        ++frames;
    }
    return frames;
}

// A kind that keeps a reference outside its table and changes it without telling the heap.
struct Box : Object {
    using Object::Object;
    Object* held = nullptr;
    void trace(Tracer& t) const override {
        Object::trace(t);
        t.mark(held);
    }
};

}  // namespace

TEST(ScriptIncrementalCollector, FreesCyclesOverSeveralFrames) {
    QuietHost host;
    Machine m(host, withSlice(2000));
    m.collectGarbage();
    const size_t base = m.heap().objectCount();
    Object* kept = m.newObject();
    m.global()->define("kept", Value(kept));
    // 15000 unreachable two-object cycles and 1000 reachable ones.
    for (int i = 0; i < 16000; ++i) {
        Object* a = m.newObject();
        Object* b = m.newObject();
        a->define("next", Value(b));
        b->define("next", Value(a));
        if (i < 1000) kept->define("n" + std::to_string(i), Value(a));
    }
    m.beginCollection();
    const int frames = finishCycle(m);
    EXPECT_GT(frames, 10) << "a slice did the whole collection";
    EXPECT_EQ(m.heap().freedLastCycle(), 30000u);
    EXPECT_EQ(m.heap().objectCount(), base + 1 + 2000);
    Value first = m.getMember(kept, "n0");
    EXPECT_TRUE(m.getMember(m.getMember(first, "next"), "next").object() == first.object());
    EXPECT_GT(m.collectorSlices(), 10u);
}

// The classic fault of an incremental mark: an object is moved, between two slices, from a
// place not yet traced into an object already traced, and the old place is cleared. Unless the
// store is seen, the object is never marked and is freed while still reachable.
TEST(ScriptIncrementalCollector, ObjectsStoredIntoTracedObjectsSurvive) {
    struct Case {
        const char* name;
        // Stores `moved` somewhere reachable through `holder` (or a root), which is already black.
        std::function<void(Machine&, Object* holder, FunctionObject* moved, std::vector<Object*>& extraRoot)> store;
    };
    const Case cases[] = {
        {"script store into a new member",
         [](Machine& m, Object* h, FunctionObject* f, auto&) { m.setMember(h, "x", Value(f)); }},
        {"script store over an existing member",
         [](Machine& m, Object* h, FunctionObject* f, auto&) { m.setMember(h, "old", Value(f)); }},
        {"define", [](Machine&, Object* h, FunctionObject* f, auto&) { h->define("x", Value(f)); }},
        {"__proto__", [](Machine& m, Object* h, FunctionObject* f, auto&) { m.setMember(h, "__proto__", Value(f)); }},
        {"getter", [](Machine&, Object* h, FunctionObject* f, auto&) { h->defineAccessor("x", f, nullptr); }},
        {"watch", [](Machine&, Object* h, FunctionObject* f, auto&) { h->setWatch("x", f, Value()); }},
        {"array element", [](Machine& m, Object* h, FunctionObject* f, auto&) {
             ArrayObject* a = m.newArray();  // made while marking
             a->push(Value(f));
             h->define("a", Value(a));
         }},
        {"into an object made while marking, itself stored",
         [](Machine& m, Object* h, FunctionObject* f, auto&) {
             Object* fresh = m.newObject();
             h->define("fresh", Value(fresh));
             fresh->define("x", Value(f));
         }},
        {"a kind's private reference", [](Machine& m, Object* h, FunctionObject* f, auto&) {
             Box* box = static_cast<Box*>(m.getMember(h, "box").object());
             box->held = f;
         }},
        {"a registered root", [](Machine&, Object*, FunctionObject* f, std::vector<Object*>& root) { root.push_back(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuietHost host;
        Machine m(host, withSlice(64));
        // The holder is traced first: roots registered last are on top of the work list.
        Object* holder = m.newObject();
        holder->define("old", Value(1));
        Box* box = m.make<Box>(m.protos.object);
        holder->define("box", Value(static_cast<Object*>(box)));
        std::vector<Object*> extraRoot;
        m.addRoot([holder](Tracer& t) { t.mark(holder); });
        m.addRoot([&extraRoot](Tracer& t) {
            for (Object* o : extraRoot) t.mark(o);
        });
        // The moved object sits at the end of a long chain from the global object.
        Object* chain = m.newObject();
        m.global()->define("chain", Value(chain));
        Object* last = chain;
        for (int i = 0; i < 3000; ++i) {
            Object* next = m.newObject();
            last->define("next", Value(next));
            last = next;
        }
        FunctionObject* moved = m.newNative([](Machine&, NativeCall&) { return Value(42); });
        moved->define("mark", Value("still here"));
        last->define("moved", Value(static_cast<Object*>(moved)));

        m.beginCollection();
        m.beginFrame();
        m.collectIfDue();  // one slice: the holder and the box are black, the chain barely begun
        ASSERT_TRUE(m.heap().collecting());
        c.store(m, holder, moved, extraRoot);
        last->removeOwn("moved", true);
        finishCycle(m);

        if (!alive(m, moved)) {
            ADD_FAILURE() << "freed while reachable";
            continue;
        }
        EXPECT_EQ(m.toString(m.getMember(moved, "mark")), "still here");
        // And the next cycle, run whole, still finds it where it was put.
        m.collectGarbage();
        EXPECT_TRUE(alive(m, moved));
    }
}

TEST(ScriptIncrementalCollector, ObjectsMadeWhileSweepingBelongToTheNextCycle) {
    QuietHost host;
    Machine m(host, withSlice(500));
    for (int i = 0; i < 5000; ++i) m.newObject();  // garbage
    m.beginCollection();
    while (m.heap().phase() != Heap::Phase::Sweep) {
        m.beginFrame();
        m.collectIfDue();
    }
    Object* fresh = m.newObject();  // unreachable, made after marking ended
    m.global()->define("later", Value(m.newObject()));
    finishCycle(m);
    EXPECT_TRUE(alive(m, fresh));
    m.collectGarbage();
    EXPECT_FALSE(alive(m, fresh));
    EXPECT_TRUE(m.getMember(m.global(), "later").isObject());
}

// Between frames, a movie making objects: those it throws away never stop it, however fast it
// makes them; those it keeps stop its scripts before the cap is passed by more than a frame's worth.
TEST(ScriptIncrementalCollector, EndlessAllocationIsStoppedOnlyWhenKept) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "thrown away");
        QuietHost host;
        Machine m(host, withSlice(5000));
        ArrayObject* store = m.newArray();
        m.global()->define("store", Value(static_cast<Object*>(store)));
        const int perFrame = 30000;
        size_t most = 0;
        int frame = 0;
        for (; frame < 60 && !m.stopped(); ++frame) {
            m.beginFrame();
            for (int i = 0; i < perFrame; ++i) {
                Object* o = m.newObject();
                if (keep) store->push(Value(o));
            }
            m.collectIfDue();
            most = std::max(most, m.heap().objectCount());
        }
        EXPECT_EQ(m.stopped(), keep);
        EXPECT_LE(most, swf::kMaxScriptObjects + perFrame);
    }
}
