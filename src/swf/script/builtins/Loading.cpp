// What the loading objects (XML, LoadVars, Sound, MovieClipLoader) share: the wait for the
// host's answer to a URL, the numbered natives they add to ASnative, and clip targets by path.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "script/Clip.h"
#include "script/builtins/BuiltinUtil.h"

namespace swf::script {

Host::LoadAnswer Host::loadData(const std::string& url) {
    LoadAnswer a;
    // A scheme of two letters or more ("http:", "ftp:") names the network; "C:" is a drive.
    size_t colon = url.find(':');
    bool network = colon != std::string::npos && colon >= 2 &&
                   std::all_of(url.begin(), url.begin() + colon, [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                   });
    bool file = network && url.compare(0, 5, "file:") == 0;
    a.status = network && !file ? LoadStatus::Refused : LoadStatus::NotFound;
    return a;
}

namespace builtins {

namespace {

// ASnative with the numbers the loading objects add: it answers those and hands every other
// pair to the function it replaced.
class NativeTable : public NativeFunction {
public:
    NativeTable(Object* proto, Value previous)
        : NativeFunction(proto, [this](Machine& m, NativeCall& c) { return lookup(m, c); }),
          previous_(std::move(previous)) {}
    std::map<std::pair<int, int>, NativeFn> extra;
    void trace(Tracer& t) const override {
        NativeFunction::trace(t);
        t.mark(previous_);
    }

private:
    Value lookup(Machine& m, NativeCall& c) {
        if (c.count() >= 2) {
            auto it = extra.find({m.toInt32(c.arg(0)), m.toInt32(c.arg(1))});
            if (it != extra.end()) return Value(m.newNative(it->second));
        }
        return m.call(previous_, c.thisValue, c.args);
    }
    Value previous_;
};

}  // namespace

void addNativeNumber(Machine& m, int a, int b, NativeFn fn) {
    Property* p = m.global()->findOwn("ASnative");
    auto* table = p ? dynamic_cast<NativeTable*>(p->value.object()) : nullptr;
    if (!table) {
        table = m.make<NativeTable>(m.protos.function, p ? p->value : Value());
        m.global()->define("ASnative", Value(table), p ? p->flags : kHidden);
    }
    table->extra[{a, b}] = std::move(fn);
}

bool loadLater(Machine& m, const std::string& url, const Value& subject, LoadDone done, bool beforeTimers) {
    // Two steps: the first frame's timers pass the request on, the next frame's deliver it, so
    // the answer comes after the next enterFrame. Negative ids keep the movie's own timer ids
    // as the player numbers them. Data is answered at the first step: due when asked, it comes
    // before the timers that fall due by the next frame.
    auto step = std::make_shared<int>(beforeTimers ? 1 : 0);
    NativeFunction* fn = m.newNative([url, done, step](Machine& m, NativeCall& c) -> Value {
        if ((*step)++ == 0) {
            Machine::Timer again;
            again.function = Value(c.callee);
            again.args = c.args;
            again.due = m.host().movieTime() + 0.001;
            again.repeat = false;
            // It takes the place of this step's own timer, so it is never refused.
            queueOwnCall(m, std::move(again), SIZE_MAX);
            return Value();
        }
        Host::LoadAnswer answer = m.host().loadData(url);
        if (answer.status == Host::LoadStatus::Loaded && answer.data.size() > kMaxLoadedTextBytes) {
            answer.status = Host::LoadStatus::NotFound;
            answer.data.clear();
        }
        done(m, c.arg(0), answer);
        return Value();
    });
    Machine::Timer t;
    t.function = Value(fn);
    t.args = {subject};
    t.due = m.host().movieTime();
    if (beforeTimers) {
        // Answers come in the order they were asked for (timers due together run the newest
        // own call first): each a millionth of a millisecond after those waiting.
        size_t waiting = 0;
        for (const Machine::Timer& other : m.timers) waiting += other.id < 0;
        t.due += 1e-6 * double(waiting);
    }
    t.repeat = false;
    return queueOwnCall(m, std::move(t), kMaxPendingLoads);
}

ClipObject* clipTarget(Machine& m, const Value& target) {
    if (target.isObject()) {
        Object* o = target.object();
        auto* clip = o && o->isClip() ? static_cast<ClipObject*>(o) : nullptr;
        return clip && clip->display() ? clip : nullptr;
    }
    if (!target.isString() || !m.display()) return nullptr;
    const std::string& path = target.string();
    DisplayHost* d = m.display();
    ClipObject* at = d->level(0);
    size_t i = 0;
    auto nextName = [&]() {
        size_t end = path.find_first_of("./", i);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(i, end - i);
        i = end < path.size() ? end + 1 : end;
        return name;
    };
    if (!path.empty() && path[0] == '/') ++i;
    for (int guard = 0; at && i < path.size() && guard < 1024; ++guard) {
        std::string name = nextName();
        if (name.empty()) continue;
        const std::string lower = lowerAscii(name);
        if (lower == "_root") at = d->rootOf(at);
        else if (lower == "_parent" || name == "..") at = d->parentOf(at);
        else if (lower.compare(0, 6, "_level") == 0 && lower.size() > 6 &&
                 std::all_of(lower.begin() + 6, lower.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            at = lower.size() < 12 ? d->level(std::stoi(lower.substr(6))) : nullptr;
        else at = d->childNamed(at, name);
    }
    return at && at->display() ? at : nullptr;
}

}  // namespace builtins

}  // namespace swf::script
