// A request, from another thread, that the engine end the work it is doing now. The thread
// that drives a player sets it when a frame has run past its deadline or when the player is
// closing; the engine looks at it wherever it charges work to a budget (each script action,
// each slice of a native loop, each object and row it draws) and, when it is set, ends the frame
// as when a budget runs out. Only the flag is shared between threads.
#pragma once
#include <atomic>

namespace swf {

class Interrupt {
public:
    void request() { requested_.store(true, std::memory_order_relaxed); }
    void clear() { requested_.store(false, std::memory_order_relaxed); }
    bool requested() const { return requested_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};

}  // namespace swf
