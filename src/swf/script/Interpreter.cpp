#include "script/Interpreter.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "Limits.h"
#include "format/Ascii.h"
#include "script/Machine.h"
#include "script/TargetPath.h"
#include "script/builtins/BuiltinUtil.h"

namespace swf::script {

namespace {

struct Context {
    Machine& m;
    const ActionBlock& block;
    int version;
    std::vector<Value> stack;
    std::vector<Value> registers;
    std::vector<Object*> scope;  // back: innermost (activation, with objects)
    Value thisValue;
    ClipObject* home = nullptr;    // the clip the code belongs to
    ClipObject* target = nullptr;  // tellTarget's clip; null when a target was not found
    bool targetSet = false;        // SetTarget chose a target (the home otherwise)
    Object* activation = nullptr;  // function locals; null in frame code
    ConstantPoolRef pool;
    Value returnValue;
    bool returned = false;
    int withDepth = 0;

    Context(Machine& machine, const ActionBlock& b) : m(machine), block(b), version(machine.version()) {
        stack.reserve(16);
    }

    Value pop() {
        if (stack.empty()) return Value();
        Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    }
    void push(Value v) {
        if (stack.size() >= kMaxStackValues) {
            m.abort("the stack overflowed");
            return;
        }
        stack.push_back(std::move(v));
    }
    // Results of comparisons and logic: numbers in SWF 4, booleans after.
    void pushBool(bool b) {
        if (version < 5) push(Value(b ? 1.0 : 0.0));
        else push(Value(b));
    }
    ClipObject* currentTarget() const { return targetSet ? target : home; }
};

bool isLevelName(const std::string& name, int& level) {
    if (name.size() < 7 || lowerAscii(name.substr(0, 6)) != "_level") return false;
    int n = 0;
    for (size_t i = 6; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 100000) return false;
        n = n * 10 + (name[i] - '0');
    }
    level = n;
    return true;
}

// Division as the player has it: a zero divisor's sign does not count (1 / -0 is Infinity).
double divide(double a, double b) {
    if (b != 0) return a / b;
    if (std::isnan(a) || a == 0) return std::numeric_limits<double>::quiet_NaN();
    return a > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
}

bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
        i += n;
    }
    return true;
}

std::string latin1ToUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) appendUtf8(out, c);
    return out;
}

class Runner {
public:
    explicit Runner(Context& c) : c_(c), m_(c.m), homeWasLive_(c.home && c.home->display()) {}

    // Runs records from pc while pc stays in [begin, end); returns the pc it left at.
    // Runs [begin, end) from pc. With a body [bodyBegin, bodyEnd) given, also ends when an
    // action other than a jump leads out of it (a jump out does not end it).
    int run(int pc, int begin, int end, int bodyBegin = -1, int bodyEnd = -1);

private:
    bool step(int& pc, int end);
    void simple(uint8_t code);

    // Variables and paths
    bool lookupIn(Object* o, const std::string& name, Value& out);
    // The timeline at the bottom of the chain; when that was removed since (and its path names
    // nothing now), the block's own if SetTarget chose it, else the root.
    Object* liveTimeline(Object* o);
    Value getVariable(const std::string& name, Object** holder = nullptr);
    // A name read as it stands, never as a path: this, _global, levels, the scope chain, globals.
    Value getNamed(const std::string& name, Object** holder = nullptr);
    void setVariable(const std::string& name, const Value& v);
    // scoped: a relative path's first name is looked up along the scope chain (paths to a
    // variable, "a:x"); otherwise from start only (paths naming a clip, "a/b").
    Object* resolvePath(const std::string& path, Object* start, bool scoped = false);
    Object* firstInScope(const std::string& name);
    bool splitPath(const std::string& name, std::string& path, std::string& var) const;
    // A name that is a path to a variable ("a/b:c", "o.x"): true, with the object the path leads
    // to (null when it leads nowhere, or when nothing comes before the variable: ":a", ".a") and
    // the variable's name.
    bool variablePath(const std::string& name, Object*& base, std::string& var);
    ClipObject* targetOf(const Value& v);
    Object* variableScopeForSet();

    void getURL(const std::string& url, const std::string& target, int method, bool loadTarget, bool variables);

    void callFunctionAction(bool construct);
    // False when the method's object was undefined or null (nothing was asked of it).
    bool callMethodAction(bool construct);
    // A block or function whose clip was removed while it ran ends at its next call (the call
    // itself is made, or tried when nothing answers to its name), unless the call named a
    // method of undefined or null.
    void haltIfHomeRemoved() {
        if (homeWasLive_ && !c_.home->display()) {
            c_.returned = true;
            c_.returnValue = Value();
        }
    }
    void defineFunction(const act::DefineFunction& d);
    void gotoFrame2(const act::GotoFrame2& g);
    // Whether the target's frame (from 0) has been loaded; every frame, even past the last,
    // once the whole movie has.
    bool frameLoaded(int frame);
    void runTry(const act::Try& t, int& pc, int end);
    std::string str(const Value& v) { return m_.toString(v); }
    double num(const Value& v) { return m_.toNumber(v); }

    Context& c_;
    Machine& m_;
    bool homeWasLive_;  // the block's clip was on the display when it started

    // Register r: the function's own below its register count; past that, none (undefined, a
    // write lost) up to SWF 8, the registers of the frame's block that is running from SWF 9.
    // (An SWF 7 case shows the first, an SWF 15 case the second; where between them the player
    // changes is a guess.)
    Value* reg(size_t r) {
        if (r < c_.registers.size()) return &c_.registers[r];
        if (c_.activation && c_.version >= 9 && m_.blockRegisters && r < m_.blockRegisters->size())
            return &(*m_.blockRegisters)[r];
        return nullptr;
    }
};

// ---- Variables

Object* Runner::liveTimeline(Object* o) {
    if (c_.scope.empty() || o != c_.scope.front() || !o->isClip() || static_cast<ClipObject*>(o)->live()) return o;
    if (c_.targetSet && c_.home) return c_.home;
    // A script whose clip was removed while it ran goes on with the root's variables.
    if (DisplayHost* d = m_.display())
        if (ClipObject* root = d->level(0)) return root;
    return o;
}

bool Runner::lookupIn(Object* o, const std::string& name, Value& out) {
    o = liveTimeline(o);
    Value special;
    int steps = 0;
    for (Object* p = o;; p = p->protoFor(c_.version), ++steps) {
        // The end of the chain counts as a link too (see Machine::findProperty).
        if (steps > kMaxPrototypeDepth) {
            m_.unwindBlock("a prototype chain too long");
            return false;
        }
        if (!p) break;
        if (p->getSpecial(m_, name, special)) {
            out = special;
            return true;
        }
        if (Property* prop = p->findOwn(name)) {
            if (!visibleInVersion(prop->flags, m_.version())) continue;
            out = prop->getter ? m_.getMember(o, name) : prop->value;
            return true;
        }
    }
    return false;
}

bool Runner::splitPath(const std::string& name, std::string& path, std::string& var) const {
    return splitVariablePath(name, c_.version, path, var);
}

// getURL to a level ("_levelN") or, with the load-target flag, to a clip: loadMovie,
// loadVariables, unloadMovie (an empty URL) and their Num forms, answered by the display on a
// later frame. Everything else (a browser window, FSCommand) goes to the host.
void Runner::getURL(const std::string& url, const std::string& target, int method, bool loadTarget, bool variables) {
    DisplayHost* d = m_.display();
    const bool command = lowerAscii(url.substr(0, 10)) == "fscommand:";
    int level = -1;
    if (d && !command && (loadTarget || variables || isLevelName(target, level))) {
        DisplayHost::LoadRequest r;
        r.url = url;
        r.method = method;
        r.kind = url.empty() ? DisplayHost::LoadRequest::Unload
                 : variables ? DisplayHost::LoadRequest::Variables
                             : DisplayHost::LoadRequest::Movie;
        if (isLevelName(target, level)) {
            r.level = level;
        } else {
            ClipObject* from = c_.currentTarget() ? c_.currentTarget() : c_.home;
            Object* o = from ? resolvePath(target, from) : nullptr;
            if (!o || !o->isClip()) return;  // no such clip: nothing is loaded
            r.clip = static_cast<ClipObject*>(o);
        }
        d->requestLoad(r);
        return;
    }
    m_.host().getURL(url, target, method);
}

// Resolves "a/b", "/a/b", "../c", "_root.a.b", "_parent", "_levelN", "this" (the steps are read
// by targetPathSteps). Null when any part is missing.
Object* Runner::resolvePath(const std::string& path, Object* start, bool scoped) {
    Object* o = start;
    DisplayHost* display = m_.display();
    bool first = true;
    for (const PathStep& step : targetPathSteps(path)) {
        if (step.kind == PathStep::Invalid) return nullptr;
        if (step.kind == PathStep::Root) {
            ClipObject* clip = c_.currentTarget() ? c_.currentTarget() : c_.home;
            o = clip && display && clip->host() ? static_cast<Object*>(display->rootOf(clip)) : nullptr;
            continue;
        }
        if (!o) return nullptr;
        auto* clip = o->isClip() ? static_cast<ClipObject*>(o) : nullptr;
        DisplayHost* host = clip ? clip->host() : nullptr;
        const std::string& part = step.name;
        int level = -1;
        Object* inScope = nullptr;
        if (step.kind == PathStep::Parent) {
            o = host ? host->parentOf(clip) : nullptr;
        } else if (host && isLevelName(part, level)) {
            o = host->level(level);
        } else if (scoped && first && o == start && c_.scope.size() > 1 && (inScope = firstInScope(part))) {
            // A relative path to a variable starts from the scope chain, innermost first.
            o = inScope;
        } else if (ClipObject* child = host ? host->childNamed(clip, part) : nullptr) {
            // In a path a clip's children come before its variables of the same name.
            o = child;
        } else if (first && (part == "this" || (!m_.caseSensitive() && lowerAscii(part) == "this"))) {
            o = c_.thisValue.object() ? c_.thisValue.object() : o;
        } else if (first && o == start && !o->isClip()) {
            Value v = getNamed(part);
            o = v.object();
        } else {
            Value v;
            if (first && start == nullptr) return nullptr;
            if (first) {
                // The first part may be a variable of the scope chain or a child of the clip.
                if (!lookupIn(o, part, v)) v = getNamed(part);
            } else {
                v = m_.getMember(o, part);
            }
            o = v.object();
        }
        first = false;
    }
    return o;
}

// The object a relative path's first name means: along the scope chain, innermost first, a
// clip's child of that name or else the variable.
Object* Runner::firstInScope(const std::string& name) {
    for (size_t i = c_.scope.size(); i-- > 0;) {
        Object* o = c_.scope[i];
        if (o->isClip()) {
            auto* clip = static_cast<ClipObject*>(o);
            if (DisplayHost* h = clip->host())
                if (ClipObject* child = h->childNamed(clip, name)) return child;
        }
        Value v;
        if (lookupIn(o, name, v)) return v.object();
    }
    return nullptr;
}

Value Runner::getVariable(const std::string& name, Object** holder) {
    if (name.empty()) return Value();
    std::string path, var;
    if (name.find_first_of(":/.") != std::string::npos && splitPath(name, path, var)) {
        // A path ending in a separator ("a:", "a/.") names nothing, nor does a variable with
        // nothing before its colon or dot (":a", ".a"), nor a path that begins "//".
        const char last = name.back();
        if (last == ':' || (last == '.' && name.size() > 1 && name[name.size() - 2] != '.') ||
            (path.empty() && !var.empty()) || name.compare(0, 2, "//") == 0)
            return Value();
        Object* base = resolvePath(path, c_.currentTarget(), !var.empty());
        if (!var.empty()) {
            if (!base) return Value();
            if (holder) *holder = base;  // a function called by its path runs on the path's object
            return m_.getMember(base, var);
        }
        // A slash path alone names a clip, or else a variable of its own ("a/a" set by SetVariable).
        if (base && base->isClip()) return Value(base);
    }
    return getNamed(name, holder);
}

Value Runner::getNamed(const std::string& name, Object** holder) {
    const bool cs = m_.caseSensitive();
    auto is = [&](const char* s) { return cs ? name == s : lowerAscii(name) == s; };
    if (is("this")) {
        // this is a variable like the others: a function's own (see ScriptFunction::invoke),
        // or one a script set on the chain; without either it is the block's this (a frame's
        // clip whatever SetTarget chose; a function's caller-given this when it suppressed its own).
        Value out;
        for (size_t i = c_.scope.size(); i-- > 0;) {
            if (lookupIn(c_.scope[i], "this", out)) return out;
            if (m_.hasException()) return Value();
        }
        return c_.thisValue;
    }
    if (c_.version >= 6 && is("_global")) return Value(m_.global());
    int level;
    if (isLevelName(name, level)) {
        // A level nothing was loaded into reads as undefined.
        DisplayHost* d = m_.display();
        ClipObject* l = d ? d->level(level) : nullptr;
        return l ? Value(static_cast<Object*>(l)) : Value();
    }
    Value out;
    for (size_t i = c_.scope.size(); i-- > 0;) {
        Object* o = c_.scope[i];
        if (lookupIn(o, name, out)) {
            if (holder) *holder = liveTimeline(o);
            return out;
        }
        if (m_.hasException()) return Value();
        // A with object's __resolve answers for the names it lacks (timelines' do not: the
        // globals come after them).
        if (o != c_.activation && !o->isClip() && m_.hasResolve(o)) {
            if (holder) *holder = o;
            return m_.resolveMissing(o, name);
        }
    }
    // SWF 4 movies see none of the built-in globals.
    if (c_.version >= 5 && lookupIn(m_.global(), name, out)) {
        if (holder) *holder = m_.global();
        return out;
    }
    return Value();
}

Object* Runner::variableScopeForSet() {
    // Undeclared assignments go to the timeline at the bottom of the chain.
    if (!c_.scope.empty()) return liveTimeline(c_.scope.front());
    return c_.home;
}

bool Runner::variablePath(const std::string& name, Object*& base, std::string& var) {
    std::string path;
    if (name.find_first_of(":/.") == std::string::npos || !splitPath(name, path, var) || var.empty()) return false;
    base = path.empty() ? nullptr : resolvePath(path, c_.currentTarget(), true);
    return true;
}

void Runner::setVariable(const std::string& name, const Value& v) {
    if (name.empty()) return;
    // A path without a variable part ("a/a") names a variable of its own; one with nothing
    // before the variable (":a", ".a") names none.
    std::string var;
    Object* base = nullptr;
    if (variablePath(name, base, var)) {
        if (base) m_.setMember(base, var, v);
        return;
    }
    for (size_t i = c_.scope.size(); i-- > 0;) {
        Object* o = c_.scope[i];
        Value ignored;
        if (m_.findProperty(o, name) != nullptr || (o->isClip() && o->getSpecial(m_, name, ignored))) {
            m_.setMember(o, name, v);
            return;
        }
    }
    if (Object* o = variableScopeForSet()) m_.setMember(o, name, v);
}

ClipObject* Runner::targetOf(const Value& v) {
    if (v.isObject() && v.object()->isClip()) return static_cast<ClipObject*>(v.object());
    // Anything else names its target by its text (an object through its toString).
    std::string path = str(v);
    if (m_.hasException()) return nullptr;
    if (path.empty()) return c_.currentTarget();
    // After a target that led nowhere, paths start from the original clip again.
    Object* o = resolvePath(path, c_.currentTarget() ? c_.currentTarget() : c_.home);
    return o && o->isClip() ? static_cast<ClipObject*>(o) : nullptr;
}

// ---- Calls

void Runner::callFunctionAction(bool construct) {
    std::string name = str(c_.pop());
    double n = num(c_.pop());
    size_t count = n > 0 ? static_cast<size_t>(std::min(n, double(c_.stack.size()))) : 0;
    std::vector<Value> args;
    args.reserve(count);
    for (size_t i = 0; i < count; ++i) args.push_back(c_.pop());
    // A function called by name runs with this = the object its variable was found on (a
    // local's is the activation object).
    Object* holder = nullptr;
    Value fn = getVariable(name, &holder);
    if (auto* sup = dynamic_cast<SuperObject*>(fn.object()); sup && !construct) {
        // super(...) called by name: the superclass constructor on this.
        m_.pendingHome = sup->lookup;
        Value r = m_.call(sup->ctor, sup->thisObject ? Value(sup->thisObject) : Value(), std::move(args));
        m_.pendingHome = nullptr;
        c_.push(r);
        return;
    }
    if (construct) {
        c_.push(m_.construct(fn, std::move(args)));
        return;
    }
    c_.push(m_.call(fn, holder ? Value(holder) : Value(), std::move(args)));
}

bool Runner::callMethodAction(bool construct) {
    Value nameValue = c_.pop();
    Value object = c_.pop();
    double n = num(c_.pop());
    size_t count = n > 0 ? static_cast<size_t>(std::min(n, double(c_.stack.size()))) : 0;
    std::vector<Value> args;
    args.reserve(count);
    for (size_t i = 0; i < count; ++i) args.push_back(c_.pop());
    std::string name = nameValue.isUndefined() ? std::string() : str(nameValue);
    if (auto* sup = dynamic_cast<SuperObject*>(object.object())) {
        // super(...) runs the superclass constructor; super.m(...) a method of the class above.
        Value fn = name.empty() ? sup->ctor : m_.getMember(sup->lookup, name);
        m_.pendingHome = sup->lookup;
        Value r = m_.call(fn, sup->thisObject ? Value(sup->thisObject) : Value(), std::move(args));
        m_.pendingHome = nullptr;
        c_.push(r);
        return true;
    }
    if (name.empty()) {
        if (construct) c_.push(m_.construct(object, std::move(args)));
        else c_.push(m_.call(object, Value(), std::move(args)));
        return !object.isNullish();
    }
    Value fn = m_.getMember(object, name);
    if (construct) {
        c_.push(m_.construct(fn, std::move(args)));
        return !object.isNullish();
    }
    Value self = object.isObject() ? object : Value(m_.toObject(object));
    c_.push(m_.call(fn, self, std::move(args)));
    return !object.isNullish();
}

void Runner::defineFunction(const act::DefineFunction& d) {
    // SWF 5 functions close over nothing: they see their own locals, then their timeline.
    std::vector<Object*> scope = c_.scope;
    if (c_.version < 6 && !scope.empty()) scope.resize(1);
    // From SWF 6 a function closes over its block's own timeline, whatever SetTarget chose.
    else if (c_.targetSet && !c_.activation && c_.withDepth == 0 && c_.home && !scope.empty())
        scope.front() = c_.home;
    auto* f = m_.make<ScriptFunction>(m_.protos.function, d, std::move(scope), c_.home, c_.pool, m_.caseSensitive());
    m_.linkFunction(f);
    Object* proto = m_.newObject();
    proto->define("constructor", Value(static_cast<Object*>(f)), kHidden);
    f->define("prototype", Value(proto), kHidden);
    if (d.name.empty()) {
        c_.push(Value(static_cast<Object*>(f)));
        return;
    }
    if (c_.activation) c_.activation->define(d.name, Value(static_cast<Object*>(f)));
    // A name that is a path ("/:f") puts the function where the path leads.
    else if (d.name.find_first_of(":/.") != std::string::npos) setVariable(d.name, Value(static_cast<Object*>(f)));
    else if (Object* o = variableScopeForSet()) m_.setMember(o, d.name, Value(static_cast<Object*>(f)));
}

bool Runner::frameLoaded(int frame) {
    DisplayHost* d = m_.display();
    ClipObject* clip = c_.currentTarget();
    if (!d || !clip || !clip->host()) return true;
    const int loaded = d->framesLoaded(clip);
    return loaded >= d->totalFrames(clip) || frame < loaded;
}

void Runner::gotoFrame2(const act::GotoFrame2& g) {
    Value v = c_.pop();
    DisplayHost* d = m_.display();
    ClipObject* clip = c_.currentTarget();
    if (!d) return;
    // A number names its frame as its text does: a whole number from 1 is a frame, anything
    // else (0, negative, fractional, NaN) a label no frame has.
    std::string s = v.isString() ? v.string() : str(v);
    if (v.isString()) {
        size_t colon = s.rfind(':');
        if (colon != std::string::npos) {
            clip = targetOf(Value(s.substr(0, colon)));
            s = s.substr(colon + 1);
        }
    }
    if (!clip || !clip->host()) return;
    const double f = stringToNumber(s, c_.version);
    const bool digits = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    // A frame that is not there (0, a fraction, an unknown label) is no goto at all: the clip
    // neither moves nor stops. A label's frame takes the scene bias too, as a number does.
    if (digits && std::isfinite(f) && frameIndex(f, g.sceneBias) >= 0) {
        d->gotoFrame(clip, frameIndex(f, g.sceneBias), g.play);
    } else if (!digits) {
        if (g.sceneBias == 0) {
            d->gotoLabel(clip, s, g.play);
        } else {
            const int label = d->labelFrame(clip, s);
            if (label >= 0) d->gotoFrame(clip, frameIndex(label + 1.0, g.sceneBias), g.play);
        }
    }
}

// ---- The records

int Runner::run(int pc, int begin, int end, int bodyBegin, int bodyEnd) {
    const int size = static_cast<int>(c_.block.actions.size());
    if (end > size) end = size;
    while (pc >= begin && pc < end && !c_.returned && !m_.hasException()) {
        if (!m_.spendAction()) break;
        if (m_.heap().objectCount() > kMaxScriptObjects) {
            m_.abort("the movie made too many objects");
            break;
        }
        if (m_.heap().overBytes()) {
            m_.abort("the movie took too much memory");
            break;
        }
        const int from = pc;
        if (!step(pc, end)) break;
        if (bodyEnd >= 0 && (pc < bodyBegin || pc >= bodyEnd)) {
            const size_t kind = c_.block.actions[static_cast<size_t>(from)].index();
            if (kind != kActionKind<act::Jump> && kind != kActionKind<act::If>) break;
        }
    }
    return pc;
}

bool Runner::step(int& pc, int end) {
    const Action& rec = c_.block.actions[static_cast<size_t>(pc)];
    ++pc;
    DisplayHost* d = m_.display();
    ClipObject* target = c_.currentTarget();
    bool live = d && target && target->host();
    switch (rec.index()) {
    case kActionKind<act::Simple>:
        simple(std::get<act::Simple>(rec).code);
        return true;
    case kActionKind<act::Unknown>: {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", std::get<act::Unknown>(rec).code);
        m_.host().note(std::string("action ") + code + " is not one the engine knows; passed over",
                       std::string("action ") + code);
        return true;
    }
    case kActionKind<act::GotoFrame>: {
        // Playing or stopped stays as it was (gotoAndStop is this and a Stop).
        if (live) d->gotoFrame(target, std::get<act::GotoFrame>(rec).frame, d->playing(target));
        return true;
    }
    case kActionKind<act::GetURL>: {
        const auto& g = std::get<act::GetURL>(rec);
        getURL(g.url, g.target, 0, false, false);
        return true;
    }
    case kActionKind<act::StoreRegister>: {
        if (Value* r = reg(std::get<act::StoreRegister>(rec).reg)) *r = c_.stack.empty() ? Value() : c_.stack.back();
        return true;
    }
    case kActionKind<act::ConstantPool>: {
        c_.pool = std::get<act::ConstantPool>(rec).pool;
        return true;
    }
    case kActionKind<act::WaitForFrame>: {  // the frame (from 0) not loaded yet skips the next actions
        const auto& w = std::get<act::WaitForFrame>(rec);
        if (!frameLoaded(w.frame)) pc = std::min(end, pc + w.skipCount);
        return true;
    }
    case kActionKind<act::WaitForFrame2>: {  // the frame as GotoFrame2 names it (a number from 1, or a label)
        Value v = c_.pop();
        int frame = -1;
        if (v.isString() && !v.string().empty() && v.string().find_first_not_of("0123456789") != std::string::npos) {
            if (live) frame = d->labelFrame(target, v.string());
        } else {
            double n = num(v);
            if (std::isfinite(n)) frame = static_cast<int>(std::max(-1.0, std::min(n - 1, 1e9)));
        }
        if (frame >= 0 && !frameLoaded(frame)) pc = std::min(end, pc + std::get<act::WaitForFrame2>(rec).skipCount);
        return true;
    }
    case kActionKind<act::SetTarget>: {
        const std::string& path = std::get<act::SetTarget>(rec).target;
        if (path.empty()) {
            c_.targetSet = false;
        } else {
            // Before SWF 6 each path is relative to the target of the one before; from 6 to
            // the block's own timeline.
            if (c_.version >= 6) c_.targetSet = false;
            ClipObject* t = targetOf(Value(path));
            c_.target = t;
            c_.targetSet = true;
        }
        if (!c_.activation && !c_.scope.empty() && c_.withDepth == 0) {
            ClipObject* t = c_.currentTarget();
            c_.scope.front() = t ? static_cast<Object*>(t) : static_cast<Object*>(c_.home);
        }
        return true;
    }
    case kActionKind<act::GotoLabel>: {
        if (live) d->gotoLabel(target, std::get<act::GotoLabel>(rec).label, d->playing(target));
        return true;
    }
    case kActionKind<act::Push>: {
        // A push of n values costs n actions (the first was paid for as the action).
        const auto& values = std::get<act::Push>(rec).values;
        if (values.size() > 1 && !m_.spendValues(values.size() - 1)) return false;
        for (const act::PushValue& v : values) {
            switch (v.kind) {
            case act::PushValue::String: c_.push(Value(v.text)); break;
            case act::PushValue::Float:
            case act::PushValue::Double:
            case act::PushValue::Integer: c_.push(Value(v.number)); break;
            case act::PushValue::Null: c_.push(Value::null()); break;
            case act::PushValue::Undefined: c_.push(Value()); break;
            case act::PushValue::Register: {
                const Value* r = reg(static_cast<size_t>(v.number));
                c_.push(r ? *r : Value());
                break;
            }
            case act::PushValue::Boolean: c_.push(Value(v.number != 0)); break;
            case act::PushValue::Constant: {
                size_t i = static_cast<size_t>(v.number);
                c_.push(c_.pool && i < c_.pool->strings.size() ? Value(c_.pool->strings[i]) : Value());
                break;
            }
            }
        }
        return true;
    }
    case kActionKind<act::Jump>: {
        int t = std::get<act::Jump>(rec).target;
        pc = t < 0 ? static_cast<int>(c_.block.actions.size()) : t;
        return true;
    }
    case kActionKind<act::If>: {
        Value cond = c_.pop();
        if (m_.toBoolean(cond)) {
            int t = std::get<act::If>(rec).target;
            pc = t < 0 ? static_cast<int>(c_.block.actions.size()) : t;
        }
        return true;
    }
    case kActionKind<act::GetURL2>: {
        const auto& g = std::get<act::GetURL2>(rec);
        Value targetName = c_.pop();
        Value url = c_.pop();
        getURL(str(url), str(targetName), g.sendVarsMethod, g.loadTarget, g.loadVariables);
        return true;
    }
    case kActionKind<act::GotoFrame2>:
        gotoFrame2(std::get<act::GotoFrame2>(rec));
        return true;
    case kActionKind<act::DefineFunction>:
        defineFunction(std::get<act::DefineFunction>(rec));
        return true;
    case kActionKind<act::With>: {
        const auto& w = std::get<act::With>(rec);
        Value o = c_.pop();
        int bodyEnd = w.end < 0 ? static_cast<int>(c_.block.actions.size()) : w.end;
        Object* obj = o.isObject() ? o.object() : m_.toObject(o);
        if (!obj || c_.withDepth >= kMaxWithDepth) {
            pc = bodyEnd;
            return true;
        }
        if (!m_.enterNested()) return false;
        c_.scope.push_back(obj);
        ++c_.withDepth;
        // The object leaves the scope when an action other than a jump leads out of the body: a
        // jump out keeps it, and a jump back in finds it still there.
        pc = run(pc, 0, end, pc, bodyEnd);
        --c_.withDepth;
        c_.scope.pop_back();
        m_.leaveNested();
        return true;
    }
    case kActionKind<act::Try>:
        runTry(std::get<act::Try>(rec), pc, end);
        return true;
    }
    return true;
}

void Runner::runTry(const act::Try& t, int& pc, int /*end*/) {
    const int size = static_cast<int>(c_.block.actions.size());
    auto at = [&](int i) { return i < 0 ? size : i; };
    const int tryEnd = at(t.catchStart);
    const int catchEnd = at(t.finallyStart);
    const int finallyEnd = at(t.end);
    if (m_.tryDepth >= kMaxTryDepth) {
        m_.unwindBlock("try blocks nested too deep");
        return;
    }
    if (!m_.enterNested()) return;
    // Leaving by any path below undoes the counts (the nested runs return before this does).
    struct Nested {
        Machine& m;
        explicit Nested(Machine& machine) : m(machine) { ++m.tryDepth; }
        ~Nested() {
            --m.tryDepth;
            m.leaveNested();
        }
    } nested(m_);
    const size_t stackAtTry = c_.stack.size();
    int next = run(pc, pc, tryEnd);
    if (m_.lostException && !m_.hasException() && !c_.returned) {
        m_.lostException = false;
        m_.throwValue(Value());
    }
    bool jumpedOut = next < pc - 1 || next > tryEnd || (next != tryEnd && !c_.returned && !m_.hasException());
    if (t.hasCatch && m_.hasException() && !m_.aborted()) {
        Value e = m_.takeException();
        // The catch block starts on the stack as the try block found it: what the try block
        // pushed is dropped (what it popped stays popped).
        if (c_.stack.size() > stackAtTry) c_.stack.resize(stackAtTry);
        if (t.catchInRegister) {
            if (Value* r = reg(t.catchRegister)) *r = e;
        } else if (c_.activation) {
            c_.activation->define(t.catchName, e);
        } else {
            setVariable(t.catchName, e);
        }
        next = run(tryEnd, tryEnd, catchEnd);
        jumpedOut = next != catchEnd && !c_.returned && !m_.hasException();
    }
    // A jump out of the try or catch block (break, continue) leaves without the finally block.
    if (t.hasFinally && !m_.aborted() && !jumpedOut) {
        // The finally block runs with any pending exception or return put aside.
        bool throwing = m_.hasException();
        Value pending = throwing ? m_.takeException() : Value();
        bool returned = c_.returned;
        Value returnValue = c_.returnValue;
        c_.returned = false;
        int after = run(catchEnd, catchEnd, finallyEnd);
        if (m_.hasException() || c_.returned) {
            // The finally block's own throw or return wins. An exception a return put aside
            // is not quite gone: the next try block the caller leaves catches it as undefined.
            if (c_.returned && throwing && !m_.hasException()) m_.lostException = true;
            pc = after;
            return;
        }
        if (throwing) m_.throwValue(pending);
        c_.returned = returned;
        c_.returnValue = returnValue;
        if (after != finallyEnd && !throwing && !returned) {
            pc = after;
            return;
        }
    }
    pc = jumpedOut ? next : finallyEnd;
}

void Runner::simple(uint8_t code) {
    const int v = c_.version;
    switch (code) {
    case kActionNextFrame:
    case kActionPrevFrame: {
        DisplayHost* d = m_.display();
        ClipObject* t = c_.currentTarget();
        if (d && t && t->host()) {
            d->gotoFrame(t, d->currentFrame(t) + (code == kActionNextFrame ? 1 : -1), false);
            d->setPlaying(t, false);
        }
        break;
    }
    case kActionPlay:
    case kActionStop: {
        DisplayHost* d = m_.display();
        ClipObject* t = c_.currentTarget();
        if (d && t && t->host()) d->setPlaying(t, code == kActionPlay);
        break;
    }
    case kActionToggleQuality:
    case kActionStopSounds:
        break;
    case kActionAdd: {
        // Add converts the left operand first (an SWF 8 case shows it); Subtract, Multiply and
        // Divide the right (SWF 5 to 7 cases show it for Multiply; an SWF 8 case shows the left
        // first there too, a difference between players left as it is).
        Value right = c_.pop(), left = c_.pop();
        double a = num(left), b = num(right);
        c_.push(Value(a + b));
        break;
    }
    case kActionSubtract: {
        double b = num(c_.pop()), a = num(c_.pop());
        c_.push(Value(a - b));
        break;
    }
    case kActionMultiply: {
        double b = num(c_.pop()), a = num(c_.pop());
        c_.push(Value(a * b));
        break;
    }
    case kActionDivide: {
        double b = num(c_.pop()), a = num(c_.pop());
        if (b == 0 && v < 5) c_.push(Value("#ERROR#"));
        else c_.push(Value(divide(a, b)));
        break;
    }
    case kActionEquals: {
        double b = num(c_.pop()), a = num(c_.pop());
        c_.pushBool(a == b);
        break;
    }
    case kActionLess: {
        // From SWF 5 the empty string is no number here.
        auto number = [&](const Value& x) {
            Value p = x.isObject() ? m_.valueOf(x) : x;
            if (p.isObject() || (v >= 5 && p.isString() && p.string().empty())) return std::numeric_limits<double>::quiet_NaN();
            return num(p);
        };
        Value bv = c_.pop(), av = c_.pop();
        double a = number(av);
        double b = number(bv);
        c_.pushBool(a < b);
        break;
    }
    case kActionAnd: {
        bool b = m_.toBoolean(c_.pop()), a = m_.toBoolean(c_.pop());
        c_.pushBool(a && b);
        break;
    }
    case kActionOr: {
        bool b = m_.toBoolean(c_.pop()), a = m_.toBoolean(c_.pop());
        c_.pushBool(a || b);
        break;
    }
    case kActionNot:
        c_.pushBool(!m_.toBoolean(c_.pop()));
        break;
    case kActionStringEquals:
    case kActionStringLess:
    case kActionStringGreater: {
        std::string b = str(c_.pop()), a = str(c_.pop());
        // A comparison reads as far as the shorter string (and the conversions made both).
        if (!m_.spendBytes(a.size() + b.size())) break;
        c_.pushBool(code == kActionStringEquals ? a == b : code == kActionStringLess ? a < b : a > b);
        break;
    }
    case kActionStringLength:
    case kActionMBStringLength: {
        // Both count bytes before SWF 6 and characters from it; counting reads the string.
        const std::string s = str(c_.pop());
        if (!m_.spendBytes(s.size())) break;
        c_.push(Value(static_cast<double>(builtins::charCount(m_, s))));
        break;
    }
    case kActionStringExtract:
    case kActionMBStringExtract: {
        double count = num(c_.pop());
        double index = num(c_.pop());
        std::string s = str(c_.pop());
        if (!m_.spendBytes(s.size())) break;
        const std::vector<uint32_t> chars = builtins::decodeChars(m_, s);
        const double len = double(chars.size());
        if (!(index >= 1)) index = 1;
        if (std::isnan(count) || count < 0) count = len;
        double start = std::floor(index) - 1;
        if (start >= len) {
            c_.push(Value(""));
            break;
        }
        double n = std::min(std::floor(count), len - start);
        std::string part = builtins::encodeChars(m_, chars, static_cast<size_t>(start), static_cast<size_t>(start + n));
        if (!m_.takeBytes(part.size())) break;
        c_.push(Value(std::move(part)));
        break;
    }
    case kActionPop:
        c_.pop();
        break;
    case kActionToInteger:
        c_.push(Value(static_cast<double>(toInt32(num(c_.pop())))));
        break;
    case kActionGetVariable: {
        std::string name = str(c_.pop());
        c_.push(getVariable(name));
        break;
    }
    case kActionSetVariable: {
        Value val = c_.pop();
        std::string name = str(c_.pop());
        setVariable(name, val);
        break;
    }
    case kActionSetTarget2: {
        // The target is whatever the value reads as a string (a clip reads as its path).
        // One that leads nowhere leaves the original target (SetTarget's does not).
        std::string path = str(c_.pop());
        ClipObject* ct = path.empty() ? nullptr : targetOf(Value(path));
        c_.target = ct;
        c_.targetSet = ct != nullptr;
        if (!c_.activation && !c_.scope.empty() && c_.withDepth == 0) {
            ClipObject* ct = c_.currentTarget();
            c_.scope.front() = ct ? static_cast<Object*>(ct) : static_cast<Object*>(c_.home);
        }
        break;
    }
    case kActionStringAdd: {
        std::string b = str(c_.pop()), a = str(c_.pop());
        if (a.size() + b.size() > kMaxStringBytes) {
            m_.abort("a string grew too long");
            break;
        }
        if (!m_.takeBytes(a.size() + b.size())) break;
        c_.push(Value(a + b));
        break;
    }
    case kActionGetProperty: {
        double index = num(c_.pop());
        ClipObject* t = targetOf(c_.pop());
        DisplayHost* d = m_.display();
        int32_t i = toInt32(index);
        if (d && t && t->host() && i >= 0 && i < kPropCount) c_.push(d->getProperty(t, i));
        else c_.push(Value());
        break;
    }
    case kActionSetProperty: {
        Value val = c_.pop();
        double index = num(c_.pop());
        ClipObject* t = targetOf(c_.pop());
        DisplayHost* d = m_.display();
        int32_t i = toInt32(index);
        if (d && t && t->host() && i >= 0 && i < kPropCount) d->setProperty(t, i, val);
        break;
    }
    case kActionCloneSprite: {
        // depth (timeline depths: the script range begins at 16384), new name, source.
        double depth = num(c_.pop());
        std::string name = str(c_.pop());
        ClipObject* source = targetOf(c_.pop());
        const int32_t d = toInt32(depth);
        if (source && source->host() && std::isfinite(depth))
            source->host()->duplicateClip(source, name, d < INT32_MIN + 16384 ? INT32_MIN : d - 16384);
        break;
    }
    case kActionRemoveSprite: {
        ClipObject* t = targetOf(c_.pop());
        if (t && t->host()) t->host()->removeClip(t);
        break;
    }
    case kActionTrace: {
        Value val = c_.pop();
        std::string line = val.isUndefined() ? std::string("undefined") : str(val);
        if (m_.hasException()) break;  // a conversion that threw prints nothing
        // Strings before SWF 6 are bytes of Latin-1 text; later ones UTF-8, and a line that is
        // not prints as an empty one.
        if (v < 6) line = latin1ToUtf8(line);
        else if (!validUtf8(line)) line.clear();
        m_.trace(line);
        break;
    }
    case kActionStartDrag: {
        c_.pop();
        c_.pop();
        if (m_.toBoolean(c_.pop())) c_.pop(), c_.pop(), c_.pop(), c_.pop();
        break;
    }
    case kActionEndDrag:
        break;
    case kActionThrow:
        m_.throwValue(c_.pop());
        break;
    case kActionCastOp: {
        Value obj = c_.pop();
        Value ctor = c_.pop();
        Object* o = obj.object();
        c_.push(o && m_.instanceOf(o, ctor.object()) ? obj : Value::null());
        break;
    }
    case kActionImplementsOp: {
        Value ctor = c_.pop();
        double n = num(c_.pop());
        size_t count = n > 0 ? static_cast<size_t>(std::min(n, double(c_.stack.size()))) : 0;
        if (count > 1 && !m_.spendValues(count)) break;
        Object* proto = ctor.object() ? m_.getMember(ctor.object(), "prototype").object() : nullptr;
        ArrayObject* list = nullptr;
        if (proto) {
            list = m_.newArray();
            proto->define("__implements__", Value(static_cast<Object*>(list)), kHidden);
        }
        for (size_t i = 0; i < count; ++i) {
            Value iface = c_.pop();
            if (list) list->push(iface);
        }
        break;
    }
    case kActionFSCommand2: {
        double n = num(c_.pop());
        size_t count = n > 0 ? static_cast<size_t>(std::min(n, double(c_.stack.size()))) : 0;
        if (count > 1 && !m_.spendValues(count)) break;
        std::vector<std::string> parts;
        for (size_t i = 0; i < count; ++i) parts.push_back(str(c_.pop()));
        m_.host().fscommand(parts.empty() ? std::string() : parts[0], parts.size() > 1 ? parts[1] : std::string());
        break;
    }
    case kActionRandomNumber: {
        double max = num(c_.pop());
        int32_t n = toInt32(max);
        c_.push(Value(static_cast<double>(n > 0 ? m_.randomBelow(static_cast<uint32_t>(n)) : 0)));
        break;
    }
    case kActionCharToAscii:
    case kActionMBCharToAscii: {
        // The first character's code: a byte before SWF 6, a code point from it (no character
        // takes more than four bytes, so no more is decoded).
        const std::string s = str(c_.pop());
        const std::vector<uint32_t> chars = builtins::decodeChars(m_, s.substr(0, 4));
        c_.push(Value(chars.empty() ? 0.0 : static_cast<double>(chars[0])));
        break;
    }
    case kActionAsciiToChar:
    case kActionMBAsciiToChar: {
        // A byte before SWF 6, a character from it (16 bits); the code 0 makes "".
        const uint32_t n = toUint32(num(c_.pop())) & (v < 6 ? 0xffu : 0xffffu);
        std::string one;
        if (n != 0) builtins::appendChar(m_, one, n);
        c_.push(Value(one));
        break;
    }
    case kActionGetTime:
        c_.push(Value(std::floor(m_.host().movieTime())));
        break;
    case kActionDelete: {
        std::string name = str(c_.pop());
        Value o = c_.pop();
        c_.push(Value(o.object() ? m_.deleteMember(o.object(), name) : false));
        break;
    }
    case kActionDelete2: {
        std::string name = str(c_.pop());
        // A path ("o.a", "o:a", "/a:b") deletes the member of the object it leads to.
        std::string var;
        Object* base = nullptr;
        if (variablePath(name, base, var)) {
            c_.push(Value(base ? m_.deleteMember(base, var) : false));
            break;
        }
        bool done = false;
        for (size_t i = c_.scope.size(); i-- > 0 && !done;) {
            if (c_.scope[i]->findOwn(name)) {
                c_.push(Value(m_.deleteMember(c_.scope[i], name)));
                done = true;
            }
        }
        if (!done && m_.global()->findOwn(name)) {
            c_.push(Value(m_.deleteMember(m_.global(), name)));
            done = true;
        }
        if (!done) c_.push(Value(false));
        break;
    }
    case kActionDefineLocal: {
        Value val = c_.pop();
        std::string name = str(c_.pop());
        if (c_.activation) c_.activation->define(name, val);
        else setVariable(name, val);
        break;
    }
    case kActionDefineLocal2: {
        std::string name = str(c_.pop());
        // A name the object or its prototypes already have is left as it is. Outside a function
        // a path ("/:a") names the object.
        Object* o = c_.activation ? c_.activation : variableScopeForSet();
        std::string var;
        if (!c_.activation && variablePath(name, o, var)) name = var;
        if (o && !m_.findProperty(o, name)) o->define(name, Value());
        break;
    }
    case kActionCallFunction:
        callFunctionAction(false);
        haltIfHomeRemoved();
        break;
    case kActionNewObject:
        callFunctionAction(true);
        haltIfHomeRemoved();
        break;
    case kActionCallMethod:
        if (callMethodAction(false)) haltIfHomeRemoved();
        break;
    case kActionNewMethod:
        if (callMethodAction(true)) haltIfHomeRemoved();
        break;
    case kActionReturn:
        c_.returnValue = c_.pop();
        c_.returned = true;
        break;
    case kActionModulo: {
        double b = num(c_.pop()), a = num(c_.pop());
        c_.push(Value(std::fmod(a, b)));
        break;
    }
    case kActionInitArray: {
        double n = num(c_.pop());
        size_t count = n > 0 ? static_cast<size_t>(std::min(n, double(c_.stack.size()))) : 0;
        // An array literal is an array of what _global.Array is now: its prototype and its
        // constructor (hidden, undeletable); none once a movie deleted Array.
        if (count > 1 && !m_.spendValues(count)) break;
        ArrayObject* a = m_.make<ArrayObject>(nullptr);
        const Property* ctorProp = m_.global()->findOwn("Array");
        if (ctorProp && !ctorProp->getter && ctorProp->value.isObject()) {
            Object* ctor = ctorProp->value.object();
            const Property* protoProp = ctor->findOwn("prototype");
            a->setProto(protoProp && !protoProp->getter ? protoProp->value.object() : nullptr);
            a->define("constructor", ctorProp->value, kHidden);
        }
        for (size_t i = 0; i < count; ++i) a->push(c_.pop());
        c_.push(Value(static_cast<Object*>(a)));
        break;
    }
    case kActionInitObject: {
        double n = num(c_.pop());
        // Pairs past the bottom of the stack read as undefined; one such pair is enough.
        size_t count = n > 0 ? static_cast<size_t>(std::min(n, double(c_.stack.size() / 2 + 1))) : 0;
        if (count > 1 && !m_.spendValues(count)) break;
        // An object literal owns its constructor (hidden, undeletable): what _global.Object is now.
        Object* o = m_.newObject();
        const Property* ctorProp = m_.global()->findOwn("Object");
        if (ctorProp && !ctorProp->getter && ctorProp->value.isObject()) o->define("constructor", ctorProp->value, kHidden);
        for (size_t i = 0; i < count; ++i) {
            Value val = c_.pop();
            std::string name = str(c_.pop());
            m_.setMember(o, name, val);
        }
        c_.push(Value(o));
        break;
    }
    case kActionTypeOf:
        c_.push(Value(m_.typeOf(c_.pop())));
        break;
    case kActionTargetPath: {
        Value o = c_.pop();
        if (o.object() && o.object()->isClip()) c_.push(Value(static_cast<ClipObject*>(o.object())->targetPath()));
        else c_.push(Value());
        break;
    }
    case kActionEnumerate:
    case kActionEnumerate2: {
        Value o = c_.pop();
        Object* obj = code == kActionEnumerate ? getVariable(str(o)).object() : o.object();
        c_.push(Value::null());
        if (!obj) break;
        std::vector<std::string> names = m_.enumerableNames(obj);
        if (!m_.spendValues(names.size())) break;
        for (size_t i = names.size(); i-- > 0;) c_.push(Value(names[i]));
        break;
    }
    case kActionAdd2: {
        Value b = c_.pop(), a = c_.pop();
        Value sum;
        if (m_.add(a, b, sum)) c_.push(sum);
        break;
    }
    case kActionLess2: {
        Value b = c_.pop(), a = c_.pop();
        c_.push(m_.lessThan(a, b));
        break;
    }
    case kActionGreater: {
        Value b = c_.pop(), a = c_.pop();
        c_.push(m_.lessThan(b, a));
        break;
    }
    case kActionEquals2: {
        Value b = c_.pop(), a = c_.pop();
        if (a.isString() && b.isString() && !m_.spendBytes(std::min(a.string().size(), b.string().size()))) break;
        c_.push(Value(m_.looseEquals(a, b)));
        break;
    }
    case kActionStrictEquals: {
        Value b = c_.pop(), a = c_.pop();
        if (a.isString() && b.isString() && !m_.spendBytes(std::min(a.string().size(), b.string().size()))) break;
        c_.push(Value(a.strictEquals(b)));
        break;
    }
    case kActionToNumber:
        c_.push(Value(num(c_.pop())));
        break;
    case kActionToString:
        c_.push(Value(str(c_.pop())));
        break;
    case kActionPushDuplicate:
        c_.push(c_.stack.empty() ? Value() : c_.stack.back());
        break;
    case kActionStackSwap:
        if (c_.stack.size() >= 2) std::swap(c_.stack[c_.stack.size() - 1], c_.stack[c_.stack.size() - 2]);
        break;
    case kActionGetMember: {
        Value name = c_.pop();
        Value o = c_.pop();
        c_.push(m_.getMember(o, str(name)));
        break;
    }
    case kActionSetMember: {
        Value val = c_.pop();
        Value name = c_.pop();
        Value o = c_.pop();
        m_.setMember(o, str(name), val);
        break;
    }
    case kActionIncrement:
        c_.push(Value(num(c_.pop()) + 1));
        break;
    case kActionDecrement:
        c_.push(Value(num(c_.pop()) - 1));
        break;
    case kActionInstanceOf: {
        Value ctor = c_.pop();
        Value o = c_.pop();
        c_.push(Value(o.object() && m_.instanceOf(o.object(), ctor.object())));
        break;
    }
    case kActionBitAnd:
    case kActionBitOr:
    case kActionBitXor:
    case kActionBitLShift:
    case kActionBitRShift:
    case kActionBitURShift: {
        double bd = num(c_.pop()), ad = num(c_.pop());
        int32_t a = toInt32(ad), b = toInt32(bd);
        double r = 0;
        switch (code) {
        case kActionBitAnd: r = a & b; break;
        case kActionBitOr: r = a | b; break;
        case kActionBitXor: r = a ^ b; break;
        case kActionBitLShift: r = static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)); break;
        case kActionBitRShift: r = a >> (b & 31); break;
        // The player reads the result as a signed number again: -1 >>> 0 is -1.
        default: r = static_cast<int32_t>(static_cast<uint32_t>(a) >> (b & 31)); break;
        }
        c_.push(Value(r));
        break;
    }
    case kActionExtends: {
        Value superclass = c_.pop();
        Value subclass = c_.pop();
        Object* sub = subclass.object();
        Object* sup = superclass.object();
        if (!sub || !sup) break;
        Object* proto = m_.newObject();
        Value superProto = m_.getMember(sup, "prototype");
        proto->setProto(superProto.object());
        proto->define("__constructor__", superclass, kDontEnum);
        m_.setMember(sub, "prototype", Value(proto));
        break;
    }
    case kActionCall: {
        // Runs a frame's actions now, on its clip: "frame", "label", "target:frame".
        Value v = c_.pop();
        std::string s = str(v);
        ClipObject* clip = c_.currentTarget();
        size_t colon = s.rfind(':');
        if (colon != std::string::npos) {
            clip = targetOf(Value(s.substr(0, colon)));
            s = s.substr(colon + 1);
        }
        DisplayHost* d = clip ? clip->host() : nullptr;
        if (!d) break;
        int frame = -1;
        double n = stringToNumber(s, c_.version);
        if (v.isNumber() || (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos))
            frame = frameIndex(n);
        else
            frame = d->labelFrame(clip, s);
        if (frame < 0 || m_.scriptDepth + 1 >= kMaxCallDepth) break;
        if (!m_.enterNested()) break;
        ++m_.scriptDepth;  // a called frame counts as a call level
        for (const auto& block : d->frameActions(clip, frame)) {
            if (m_.hasException()) break;
            Context inner(m_, *block);
            inner.home = clip;
            inner.thisValue = Value(static_cast<Object*>(clip));
            inner.scope.push_back(clip);
            inner.registers.assign(4, Value());
            Runner(inner).run(0, 0, static_cast<int>(block->actions.size()));
        }
        --m_.scriptDepth;
        m_.leaveNested();
        break;
    }
    default:
        break;
    }
}

Object* homeProtoFor(Machine& m, const Value& thisValue) {
    Object* home = m.pendingHome;
    m.pendingHome = nullptr;
    if (home) return home;
    Object* t = thisValue.object();
    return t ? t->proto() : nullptr;
}

void runContext(Context& c) {
    Runner r(c);
    r.run(0, 0, static_cast<int>(c.block.actions.size()));
}

}  // namespace

// ---- Script functions

ScriptFunction::ScriptFunction(Object* proto, const act::DefineFunction& def, std::vector<Object*> scope,
                               ClipObject* home, ConstantPoolRef pool, bool caseSensitive)
    : FunctionObject(proto), def_(def), scope_(std::move(scope)), home_(home), pool_(std::move(pool)) {
    // Whether the body (or a function inside it, which may close over the name) or the pool it
    // was defined with names arguments or super: counted once, when the movie was decoded.
    if (def_.body) {
        const uint8_t said = def_.body->mentions | (pool_ ? pool_->mentions : 0);
        usesArguments_ = said & (caseSensitive ? act::kMentionsArguments : act::kMentionsArgumentsAnyCase);
        usesSuper_ = said & (caseSensitive ? act::kMentionsSuper : act::kMentionsSuperAnyCase);
    }
}

Value ScriptFunction::invoke(Machine& m, NativeCall& call) {
    if (!def_.body) return Value();
    Object* homeProto = homeProtoFor(m, call.thisValue);
    // The frame's own block counts as the first level.
    if (m.scriptDepth + 1 >= kMaxCallDepth) {
        // As the player does: the movie's scripts stop for good, not only this block.
        m.abort("more than 256 levels of recursion");
        return Value();
    }
    Context c(m, *def_.body);
    c.pool = pool_;
    c.home = home_;
    c.scope = scope_;
    c.thisValue = call.thisValue;
    Object* activation = m.make<Object>(nullptr);
    c.activation = activation;
    c.scope.push_back(activation);
    c.registers.assign(def_.version == 2 ? std::max<size_t>(def_.registerCount, 1) : 4, Value());

    // arguments, with callee and caller
    ArrayObject* args = nullptr;
    auto makeArguments = [&]() {
        // An array whose constructor is Array, as the player lists it.
        args = m.newArray(call.args);
        const Property* ctor = m.protos.array ? m.protos.array->findOwn("constructor") : nullptr;
        if (ctor && !ctor->getter && ctor->value.isObject()) args->define("constructor", ctor->value, kHidden);
        args->define("callee", Value(static_cast<Object*>(this)), kHidden);
        args->define("caller", m.callers.empty() ? Value::null() : Value(m.callers.back()), kHidden);
        return args;
    };
    Object* superObject = nullptr;
    auto makeSuper = [&]() -> Object* {
        Object* t = c.thisValue.object();
        Object* above = homeProto ? homeProto->proto() : nullptr;
        // Without a this the player still gives a super, one that finds nothing (and prints
        // as the callable it is: "[type Function]").
        if (!t) return superObject = m.make<SuperObject>(nullptr, nullptr, Value());
        Value ctor = homeProto ? m.getMember(homeProto, "__constructor__") : Value();
        superObject = m.make<SuperObject>(t, above ? above : m.protos.object, ctor);
        return superObject;
    };
    // this is a local of the function: undefined when DefineFunction2 preloads it into a
    // register instead, none when it is suppressed (the name is looked up along the chain then).
    if (def_.version != 2 || !def_.suppressThis)
        activation->define("this", def_.version == 2 && def_.preloadThis ? Value() : c.thisValue);
    if (def_.version == 2) {
        size_t reg = 1;
        auto preload = [&](const Value& v) {
            if (reg < c.registers.size()) c.registers[reg] = v;
            ++reg;
        };
        // This preloaded and suppressed loads nothing (arguments so flagged are loaded all the same).
        if (def_.preloadThis) preload(def_.suppressThis ? Value() : c.thisValue);
        if (def_.preloadArguments) preload(Value(static_cast<Object*>(makeArguments())));
        if (def_.preloadSuper) preload(Value(makeSuper()));
        if (def_.preloadRoot) {
            DisplayHost* d = m.display();
            preload(d && home_ && home_->host() ? Value(static_cast<Object*>(d->rootOf(home_))) : Value());
        }
        if (def_.preloadParent) {
            DisplayHost* d = m.display();
            preload(d && home_ && home_->host() ? Value(static_cast<Object*>(d->parentOf(home_))) : Value());
        }
        if (def_.preloadGlobal) preload(Value(m.global()));
        if (!def_.suppressArguments && !def_.preloadArguments && usesArguments_)
            activation->define("arguments", Value(static_cast<Object*>(args ? args : makeArguments())));
        if (!def_.suppressSuper && !def_.preloadSuper && usesSuper_) {
            if (Object* s = superObject ? superObject : makeSuper()) activation->define("super", Value(s));
        }
    } else {
        if (usesArguments_) activation->define("arguments", Value(static_cast<Object*>(makeArguments())));
        // SWF 5 has no super: the name is an ordinary (undefined) variable there.
        if (usesSuper_ && m.version() >= 6)
            if (Object* s = makeSuper()) activation->define("super", Value(s));
    }
    for (size_t i = 0; i < def_.params.size(); ++i) {
        const act::FunctionParam& p = def_.params[i];
        Value v = i < call.args.size() ? call.args[i] : Value();
        if (def_.version == 2 && p.reg != 0) {
            if (p.reg < c.registers.size()) c.registers[p.reg] = v;
        } else {
            activation->define(p.name, v);
        }
    }
    ++m.scriptDepth;
    m.callers.push_back(this);
    m.callersConstructing.push_back(call.constructing);
    runContext(c);
    m.callersConstructing.pop_back();
    m.callers.pop_back();
    --m.scriptDepth;
    return c.returned ? c.returnValue : Value();
}

void ScriptFunction::trace(Tracer& t) const {
    FunctionObject::trace(t);
    for (Object* o : scope_) t.mark(o);
    t.mark(home_);
}

bool SuperObject::getSpecial(Machine& m, const std::string& name, Value& out) {
    out = lookup ? m.getMember(lookup, name) : Value();
    return true;
}

void SuperObject::trace(Tracer& t) const {
    Object::trace(t);
    t.mark(thisObject);
    t.mark(lookup);
    t.mark(ctor);
}

void runBlock(Machine& m, const ActionBlock& block, ClipObject* clip) {
    Context c(m, block);
    c.home = clip;
    c.thisValue = clip ? Value(static_cast<Object*>(clip)) : Value();
    if (clip) c.scope.push_back(clip);
    c.registers.assign(4, Value());
    std::vector<Value>* outer = m.blockRegisters;
    m.blockRegisters = &c.registers;
    runContext(c);
    m.blockRegisters = outer;
}

}  // namespace swf::script
