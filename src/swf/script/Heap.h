// The objects of one movie's scripts. Objects reference each other freely (cycles are normal),
// so the heap owns them all and a tracing collector frees those no root reaches. Collection
// happens only between frames (never while a script runs), so native code may hold object
// pointers in local variables for the length of a call.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "script/Object.h"

namespace swf::script {

class Heap {
public:
    explicit Heap(const bool* caseSensitive) : caseSensitive_(caseSensitive) {}
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    template <class T, class... Args>
    T* make(Args&&... args) {
        auto* o = new T(std::forward<Args>(args)...);
        adopt(o);
        return o;
    }

    size_t objectCount() const { return objects_.size(); }
    template <class F>
    void forEach(F&& f) const {
        for (Object* o : objects_) f(o);
    }
    // Objects made since the last collection.
    size_t madeSinceCollect() const { return made_; }
    // True once the movie holds more objects than the cap allows even after a collection: its
    // scripts must stop.
    bool exhausted() const { return exhausted_; }
    // What the live objects held at the last collection (strings counted where referenced).
    size_t liveBytes() const { return liveBytes_; }

    // Marks from the roots (the callback reports them to the tracer) and frees the rest.
    // Returns how many objects were freed.
    size_t collect(const std::function<void(Tracer&)>& roots);

private:
    void adopt(Object* o);

    const bool* caseSensitive_;
    std::vector<Object*> objects_;
    size_t made_ = 0;
    size_t liveBytes_ = 0;
    bool exhausted_ = false;
};

}  // namespace swf::script
