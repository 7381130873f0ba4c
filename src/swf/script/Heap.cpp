#include "script/Heap.h"

#include "Limits.h"

namespace swf::script {

namespace {

class Marker : public Tracer {
public:
    explicit Marker(std::vector<const Object*>& work) : work_(work) {}
    void mark(const Object* o) override;
    using Tracer::mark;

private:
    std::vector<const Object*>& work_;
};

}  // namespace

// Heap is a friend of Object: the mark bit is set here.
struct HeapAccess {
    static bool testAndSet(const Object* o) {
        auto* m = const_cast<Object*>(o);
        if (m->marked_) return false;
        m->marked_ = true;
        return true;
    }
};

void Marker::mark(const Object* o) {
    if (o && HeapAccess::testAndSet(o)) work_.push_back(o);
}

Heap::~Heap() {
    for (Object* o : objects_) delete o;
}

void Heap::adopt(Object* o) {
    o->caseSensitive_ = caseSensitive_;
    objects_.push_back(o);
    ++made_;
}

size_t Heap::collect(const std::function<void(Tracer&)>& roots) {
    std::vector<const Object*> work;
    Marker marker(work);
    roots(marker);
    while (!work.empty()) {
        const Object* o = work.back();
        work.pop_back();
        o->trace(marker);
    }
    size_t kept = 0, freed = 0, bytes = 0;
    for (Object* o : objects_) {
        if (o->marked_) {
            o->marked_ = false;
            bytes += o->footprint();
            objects_[kept++] = o;
        } else {
            delete o;
            ++freed;
        }
    }
    objects_.resize(kept);
    made_ = 0;
    liveBytes_ = bytes;
    if (kept > kMaxScriptObjects || bytes > kMaxScriptBytes) exhausted_ = true;
    return freed;
}

}  // namespace swf::script
