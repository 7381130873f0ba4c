#include "script/Heap.h"

#include <algorithm>

#include "Limits.h"

namespace swf::script {

// Greys what it is shown and counts the references it was shown (the work of tracing).
class HeapMarker : public Tracer {
public:
    explicit HeapMarker(std::vector<Object*>& work) : work_(work) {}
    void mark(const Object* o) override {
        if (!o) return;
        ++seen;
        if (o->color_ != Object::kWhite) return;
        auto* m = const_cast<Object*>(o);
        m->color_ = Object::kGrey;
        work_.push_back(m);
    }
    using Tracer::mark;
    size_t seen = 0;

    // Traces a grey object: it becomes black, what it references grey.
    static void blacken(Object* o, HeapMarker& marker) {
        o->color_ = Object::kBlack;
        o->trace(marker);
    }

private:
    std::vector<Object*>& work_;
};

Heap::~Heap() {
    for (Object* o : objects_) delete o;
    for (size_t i = sweepAt_; i < sweeping_.size(); ++i) delete sweeping_[i];
}

void Heap::adopt(Object* o, bool privateRefs) {
    o->heap_ = this;
    o->privateRefs_ = privateRefs;
    if (privateRefs) private_.push_back(o);
    // Made while marking: grey, so that what it was given is traced.
    if (phase_ == Phase::Mark) {
        o->color_ = Object::kGrey;
        work_.push_back(o);
    }
    objects_.push_back(o);
    ++made_;
}

void Heap::shade(Object* o) {
    if (phase_ != Phase::Mark || o->color_ != Object::kWhite) return;
    o->color_ = Object::kGrey;
    work_.push_back(o);
}

void Heap::regrey(Object* o) {
    if (phase_ != Phase::Mark || o->color_ != Object::kBlack) return;
    o->color_ = Object::kGrey;
    work_.push_back(o);
}

void Heap::startCycle(const Roots& roots) {
    if (phase_ != Phase::Idle) return;
    phase_ = Phase::Mark;
    made_ = 0;
    bytesMade_ = 0;
    HeapMarker marker(work_);
    roots(marker);
}

void Heap::drain(size_t budget, size_t& spent) {
    HeapMarker marker(work_);
    while (!work_.empty() && spent + marker.seen < budget) {
        Object* o = work_.back();
        work_.pop_back();
        if (o->color_ != Object::kGrey) continue;
        HeapMarker::blacken(o, marker);
        ++spent;
    }
    spent += marker.seen;
}

// The closing step (see Heap.h): roots again, the kinds with private references again, and
// everything that reaches, in one piece.
void Heap::closeMark(const Roots& roots, size_t& spent) {
    HeapMarker marker(work_);
    roots(marker);
    for (Object* o : private_)
        if (o->color_ == Object::kBlack) HeapMarker::blacken(o, marker);
    spent += marker.seen;
    drain(SIZE_MAX, spent);
    // The white ones are unreached: this cycle's sweep frees them.
    private_.erase(std::remove_if(private_.begin(), private_.end(),
                                  [](const Object* o) { return o->color_ == Object::kWhite; }),
                   private_.end());
}

void Heap::beginSweep() {
    phase_ = Phase::Sweep;
    sweeping_.swap(objects_);
    objects_.clear();
    objects_.reserve(sweeping_.size() / 2);
    sweepAt_ = 0;
    sweptBytes_ = sweptKept_ = sweptFreed_ = 0;
}

void Heap::sweepSome(size_t budget, size_t& spent) {
    while (sweepAt_ < sweeping_.size() && spent < budget) {
        Object* o = sweeping_[sweepAt_++];
        ++spent;
        if (o->color_ == Object::kWhite) {
            delete o;
            ++sweptFreed_;
        } else {
            o->color_ = Object::kWhite;
            sweptBytes_ += o->footprint();
            ++sweptKept_;
            objects_.push_back(o);
        }
    }
    if (sweepAt_ == sweeping_.size()) finishSweep();
}

void Heap::finishSweep() {
    sweeping_.clear();
    sweeping_.shrink_to_fit();
    sweepAt_ = 0;
    phase_ = Phase::Idle;
    liveBytes_ = sweptBytes_;
    freedLastCycle_ = sweptFreed_;
    // What the cycle kept is what the movie holds alive (those made meanwhile are not counted
    // until the next cycle).
    if (sweptKept_ > kMaxScriptObjects || sweptBytes_ > kMaxScriptBytes) exhausted_ = true;
}

size_t Heap::step(const Roots& roots, size_t budget) {
    size_t spent = 0;
    if (phase_ == Phase::Mark) {
        drain(budget, spent);
        if (work_.empty()) {
            closeMark(roots, spent);
            beginSweep();
        }
    }
    if (phase_ == Phase::Sweep && spent < budget) sweepSome(budget, spent);
    return spent;
}

size_t Heap::collect(const Roots& roots) {
    size_t freed = 0;
    for (int cycle = 0; cycle < 2; ++cycle) {
        if (phase_ == Phase::Idle) {
            if (cycle == 1) startCycle(roots);
            else continue;
        }
        while (phase_ != Phase::Idle) step(roots, SIZE_MAX);
        freed += freedLastCycle_;
    }
    return freed;
}

}  // namespace swf::script
