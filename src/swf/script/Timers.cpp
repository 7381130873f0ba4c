#include "script/Timers.h"

#include <algorithm>
#include <cmath>

#include "Limits.h"
#include "script/Machine.h"
#include "script/builtins/ClassTable.h"

namespace swf::script {

using builtins::defineMembers;
using builtins::Member;
using builtins::method;

namespace {

// setInterval(function, ms, args...) or setInterval(object, "method", ms, args...).
Value addTimer(Machine& m, NativeCall& c, bool repeat) {
    if (c.count() < 2 || m.timers.size() >= kMaxTimers) return Value();
    Machine::Timer t;
    size_t next = 0;
    Object* first = c.arg(0).object();
    if (first && first->isFunction()) {
        t.function = c.arg(0);
        next = 1;
    } else if (first && c.count() >= 3) {
        t.function = c.arg(0);
        t.method = m.toString(c.arg(1));
        next = 2;
    } else {
        return Value();
    }
    double ms = m.toNumber(c.arg(next));
    if (!std::isfinite(ms) || ms < 0) ms = 0;
    t.interval = ms;
    t.args.assign(c.args.begin() + static_cast<long>(std::min(next + 1, c.args.size())), c.args.end());
    if (!m.spendValues(t.args.size())) return Value();
    t.due = m.host().movieTime() + ms;
    t.repeat = repeat;
    t.id = m.nextTimerId++;
    m.timers.push_back(std::move(t));
    return Value(m.timers.back().id);
}

Value clearTimer(Machine& m, NativeCall& c) {
    double id = m.toNumber(c.arg(0));
    auto it = std::find_if(m.timers.begin(), m.timers.end(), [id](const Machine::Timer& t) { return t.id == id; });
    if (it != m.timers.end()) m.timers.erase(it);
    return Value();
}

}  // namespace

void installTimers(Machine& m) {
    Object* g = m.global();
    const Member kTimerFunctions[] = {
        method("setInterval", [](Machine& m, NativeCall& c) { return addTimer(m, c, true); }),
        method("setTimeout", [](Machine& m, NativeCall& c) { return addTimer(m, c, false); }),
        method("clearInterval", clearTimer),
        method("clearTimeout", clearTimer),
    };
    defineMembers(m, g, kTimerFunctions);
}

void Machine::runTimers(double now) {
    std::vector<std::pair<int, int>> fired;  // id, count
    for (int guard = 0; guard < 100000 && !stopped(); ++guard) {
        // The earliest due timer (ties: the older one). A script's timer started while a frame
        // ran counts from a moment after that frame began, so one due exactly at a frame's time
        // fires at the frame after it; the engine's own calls (ids below 0) at their time.
        const Timer* next = nullptr;
        for (const Timer& t : timers)
            if ((t.id > 0 ? t.due < now : t.due <= now) && (!next || t.due < next->due || (t.due == next->due && t.id < next->id))) next = &t;
        if (!next) break;
        // A fire costs an action and its share of the search among the timers, and the call
        // its arguments (copied for it); a movie of many timers with many arguments spends the
        // frame's budget instead of running unbounded.
        if (!spend(1 + timers.size() / 64)) break;
        Timer t = *next;
        auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& x) { return x.id == t.id; });
        int count = 0;
        for (auto& f : fired)
            if (f.first == t.id) count = ++f.second;
        if (count == 0) fired.emplace_back(t.id, count = 1);
        if (!t.repeat || count >= kMaxFiresPerTimer) {
            if (!t.repeat) timers.erase(it);
            else it->due = now + std::max(t.interval, 1.0);
        } else {
            it->due += std::max(t.interval, 1.0);
        }
        Value fn = t.function;
        Value self;
        if (!t.method.empty()) {
            self = t.function;
            fn = getMember(t.function, t.method);
        }
        call(fn, self, t.args);
        endTopLevelRun();
    }
}

}  // namespace swf::script
