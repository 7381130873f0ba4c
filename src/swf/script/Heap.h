// The objects of one movie's scripts. Objects reference each other freely (cycles are normal),
// so the heap owns them all and a tracing collector frees those no root reaches. The collector
// works between frames only (never while a script runs), so native code may hold object
// pointers in local variables for the length of a call.
//
// The collector is incremental: a cycle marks and sweeps in slices, each frame doing at most a
// budget of work (MachineSettings::collectorWorkPerFrame), while the scripts run between the
// slices.
//
// Colours: white (not reached yet), grey (reached, its references not yet traced: on the work
// list), black (reached and traced).
//
// Invariant while marking: a black object references no white object, except objects of a kind
// with private references (see below), which the closing step traces again. Three rules keep it:
// - The write barrier: a white object stored into a black one becomes grey (Object::stored,
//   which every store into an object's table, __proto__ link or watches calls); a black object
//   changed in a way its code does not name becomes grey again (Object::written). A store into
//   a grey or white object needs nothing: it is traced later anyway. Each object turns grey at
//   most once per cycle through stored(), so marking ends however busy the scripts are.
// - Objects made during marking are grey: whatever they were given when made is traced.
// - The roots (global object, timelines' objects, timers, registered roots) change without a
//   barrier; the closing step marks them again.
// An object is traced in one piece (an array of a million elements is one long step).
// The closing step runs when the work list is empty, in one piece: it marks the roots again,
// traces again every black object of a kind with private references, and drains the work list.
// After it no script ran, so every object reachable from a root is black; only white objects
// are freed. Its cost is that of the roots, the objects with private references and what the
// last frame made, not that of the whole heap.
//
// Kinds with private references: a derived kind that overrides trace() keeps references outside
// the table (an XML node's children) which it may change without calling written(). Unless the
// kind is known to set them only when made (Heap::kReferencesFixed), its objects are traced again
// when marking closes.
//
// Sweeping: the objects of the cycle are set apart; each slice frees the white ones among the
// next few and keeps the black ones (white again, for the next cycle). Objects made meanwhile
// are white and belong to the next cycle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Limits.h"
#include "script/Object.h"

namespace swf::script {

class ScriptFunction;
class SuperObject;

// Kinds that override trace() but set their references only when made (so the write barrier
// needs no help from them). A trait of the exact type: a kind derived from one of these is
// traced again at closing unless it is listed too.
template <class T>
struct ReferencesFixed : std::false_type {};
template <>
struct ReferencesFixed<ScriptFunction> : std::true_type {};
template <>
struct ReferencesFixed<SuperObject> : std::true_type {};

class Heap {
public:
    explicit Heap(const bool* caseSensitive) : caseSensitive_(caseSensitive) {}
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    using Roots = std::function<void(Tracer&)>;

    template <class T, class... Args>
    T* make(Args&&... args) {
        auto* o = new T(std::forward<Args>(args)...);
        // Whether T keeps references outside the table that the barrier does not see: it (or a
        // class between it and Object) declares its own trace().
        constexpr bool tableOnly = std::is_same_v<decltype(&T::trace), void (Object::*)(Tracer&) const>;
        adopt(o, !tableOnly && !ReferencesFixed<T>::value);
        return o;
    }

    bool caseSensitive() const { return !caseSensitive_ || *caseSensitive_; }

    // Objects alive or not yet swept.
    size_t objectCount() const { return objects_.size() + (sweeping_.size() - sweepAt_); }
    template <class F>
    void forEach(F&& f) const {
        for (Object* o : objects_) f(o);
        for (size_t i = sweepAt_; i < sweeping_.size(); ++i)
            if (sweeping_[i]->color_ == Object::kBlack) f(sweeping_[i]);
    }
    // Objects made since the last cycle began.
    size_t madeSinceCollect() const { return made_; }
    // True once the movie holds more objects than the cap allows even after a collection: its
    // scripts must stop.
    bool exhausted() const { return exhausted_; }
    // What the live objects held at the end of the last cycle (strings counted where referenced).
    size_t liveBytes() const { return liveBytes_; }
    // Bytes made since the last cycle began (strings the machine built, members objects were
    // given): counted when made, so that a movie holding a few huge strings is seen before any
    // collection ends.
    void noteBytes(size_t n) { bytesMade_ += n; }
    size_t bytesMadeSinceCollect() const { return bytesMade_; }
    // What the movie may hold at most now: the last cycle's live bytes and all made since.
    size_t liveBytesBound() const { return liveBytes_ + bytesMade_; }
    bool overBytes() const { return liveBytesBound() > kMaxScriptBytes; }

    enum class Phase { Idle, Mark, Sweep };
    Phase phase() const { return phase_; }
    bool collecting() const { return phase_ != Phase::Idle; }

    // Begins a cycle (when idle): marks the roots grey.
    void startCycle(const Roots& roots);
    // Does at most about `budget` units of the running cycle (an object traced costs one unit
    // and one for each reference it reports; an object swept costs one); the closing step of
    // marking may pass the budget (see above). Returns the units spent.
    size_t step(const Roots& roots, size_t budget);
    // Runs the cycle under way to its end, then a whole new one. Returns the objects freed.
    size_t collect(const Roots& roots);
    // Objects the last finished cycle freed.
    size_t freedLastCycle() const { return freedLastCycle_; }

    // The write barriers' slow paths, while marking: a white object stored into a black one
    // (greyed), a black object changed in a way not named (traced again).
    void shade(Object* o);
    void regrey(Object* o);

private:
    friend class Object;
    friend class HeapMarker;
    void adopt(Object* o, bool privateRefs);
    void drain(size_t budget, size_t& spent);
    void closeMark(const Roots& roots, size_t& spent);
    void beginSweep();
    void sweepSome(size_t budget, size_t& spent);
    void finishSweep();
    bool marking() const { return phase_ == Phase::Mark; }

    const bool* caseSensitive_;
    std::vector<Object*> objects_;
    // The cycle's objects while sweeping: [0, sweepAt_) done, the rest to do.
    std::vector<Object*> sweeping_;
    size_t sweepAt_ = 0;
    // Objects of kinds with private references, traced again when marking closes.
    std::vector<Object*> private_;
    std::vector<Object*> work_;  // the grey objects
    Phase phase_ = Phase::Idle;
    size_t made_ = 0;
    size_t bytesMade_ = 0;
    size_t liveBytes_ = 0;
    size_t sweptBytes_ = 0, sweptKept_ = 0, sweptFreed_ = 0;
    size_t freedLastCycle_ = 0;
    bool exhausted_ = false;
};

}  // namespace swf::script
