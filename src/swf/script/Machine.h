// The ActionScript 1/2 machine of one movie.
//
// Design
// - Values (Value.h) are small copies; objects (Object.h) live on the machine's heap (Heap.h)
//   and are referenced by plain pointers. A tracing collector runs between frames only, from
//   the roots the machine knows (global object, prototypes, the timelines' objects, timers,
//   registered roots); native code may keep pointers in locals during a call.
// - The machine runs action records decoded at load (format/Actions.h); it never reads bytes.
// - Errors are values: a script exception is a pending state of the machine, never a C++
//   exception. Native code throws with throwValue()/throwError() and returns; code that calls
//   back into scripts checks hasException() (or aborted()) and returns at once when set. Aborts
//   (too deep a recursion, a script running too long, memory exhausted) look the same to native
//   code but no script catch sees them.
// - The version of the movie (3..10) decides the language's rules: names ignore case before 7,
//   undefined reads as "" before 7, string/number conversions differ in 4 and 5.
// - The machine knows no clock, time zone, file or window: the Host gives the time and receives
//   trace lines and requests to open URLs or send commands (which the saver ignores).
// - The built-in objects are made by installBuiltins() (builtins/Builtins.h) when the machine
//   starts; Object and Function (CoreObjects.cpp) come first, then the rest.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Limits.h"
#include "script/Heap.h"
#include "script/Object.h"
#include "script/Value.h"

namespace swf {
struct ActionBlock;
class Interrupt;
}

namespace swf::script {

class ClipObject;
class DisplayHost;
class SharedObjects;

// What the machine needs from outside. Defaults make a quiet host with a fixed clock.
class Host {
public:
    virtual ~Host() = default;
    // Milliseconds since 1970-01-01 UTC (Date, GetTime's base).
    virtual double now() { return 0; }
    // Minutes to add to UTC for local time at the given UTC moment (e.g. 60 for UTC+1).
    virtual double timezoneOffsetMinutes(double /*utcMs*/) { return 0; }
    // Milliseconds since the movie started (getTimer, GetTime).
    virtual double movieTime() { return 0; }
    // One trace line.
    virtual void trace(const std::string& /*line*/) {}
    // getURL, loadMovie by URL, FSCommand: the saver opens nothing; a host may log them.
    virtual void getURL(const std::string& /*url*/, const std::string& /*target*/, int /*method*/) {}
    virtual void fscommand(const std::string& /*command*/, const std::string& /*args*/) {}
    // Data a script asks for by URL (XML.load, LoadVars.load, Sound.loadSound,
    // MovieClipLoader.loadClip). The host alone decides what may be opened; the machine hands
    // the answer to the script on a later frame, as the player does. The default opens
    // nothing: a network address is refused, anything else is not found.
    enum class LoadStatus { Loaded, NotFound, Refused };
    struct LoadAnswer {
        LoadStatus status = LoadStatus::NotFound;
        std::string data;  // the bytes, when Loaded
    };
    virtual LoadAnswer loadData(const std::string& url);
    // The stage, for Stage.width and the like.
    virtual int stageWidth() { return 0; }
    virtual int stageHeight() { return 0; }
    // The screen the movie plays on, in pixels (System.capabilities); 0: unknown (the stage's
    // size is reported then).
    virtual int screenWidth() { return 0; }
    virtual int screenHeight() { return 0; }
    // SharedObject's objects of the run and the store behind them (builtins/SharedObject.h),
    // which the host flushes at the end of the run. Null: the machine keeps them for the run
    // only.
    virtual SharedObjects* sharedObjects() { return nullptr; }
    // Something the machine passed over (an action it does not know...), for the host's notes:
    // a line, and its kind, which the host reports once.
    virtual void note(const std::string& /*line*/, const std::string& /*kind*/) {}
};

struct MachineSettings {
    int version = 8;                  // the movie's SWF version
    uint64_t randomSeed = 0x5eed;     // random() is reproducible for a seed
    // Actions one frame may run before the movie's scripts are stopped (see Limits.h).
    uint64_t actionBudgetPerFrame = 0;  // 0: the default of Limits.h
    // Work the collector may do between two frames (see Heap.h, Limits.h); 0: the default.
    uint64_t collectorWorkPerFrame = 0;
    // Another thread's request to end the frame's work (a frame past its deadline, a closing
    // player): wherever work is charged, a set flag stops the scripts as a spent budget does.
    const Interrupt* interrupt = nullptr;
};

// The prototypes and constructors the machine itself needs (to make arrays, wrap primitives,
// report errors). installBuiltins() fills what it makes; the machine fills object/function.
struct Prototypes {
    Object* object = nullptr;
    Object* function = nullptr;
    Object* array = nullptr;
    Object* string = nullptr;
    Object* number = nullptr;
    Object* boolean = nullptr;
    Object* error = nullptr;      // throwError() makes its errors from this
    Object* movieClip = nullptr;  // timelines' objects
    Object* button = nullptr;     // placed buttons' objects
    // The built-in String: while _global.String is still it, a string's members are read
    // without making a wrapper (see getMember).
    Object* stringConstructor = nullptr;
};

class Machine {
public:
    Machine(Host& host, const MachineSettings& settings);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- The movie's rules
    int version() const { return version_; }
    bool caseSensitive() const { return caseSensitive_; }
    // Whether two property names are the same name under the version's rule.
    bool sameName(const std::string& a, const std::string& b) const;

    // --- Conversions (ECMAScript's, with the version rules)
    double toNumber(const Value& v);
    // An object's text is the string its toString alone gives; "[type Object]" ("[type
    // Function]") when it has none or that gives anything else.
    std::string toString(const Value& v);
    bool toBoolean(const Value& v) const;
    enum class Hint { None, Number, String };
    Value toPrimitive(const Value& v, Hint hint = Hint::None);
    // What the player asks of an object where it wants a number (arithmetic, Add2): its
    // valueOf alone, whose result may be an object (a clip or a primitive is itself). An
    // object without valueOf converts as toPrimitive does; SWF 5 reads a function as undefined.
    Value valueOf(const Value& v);
    // a + b as Add2 has it (joined strings or the sum); false, the scripts stopped, when the
    // joined string would pass the string cap.
    bool add(const Value& a, const Value& b, Value& out);

    // Wraps primitives (String, Number, Boolean objects); null for undefined and null.
    Object* toObject(const Value& v);
    int32_t toInt32(const Value& v) { return script::toInt32(toNumber(v)); }
    double toInteger(const Value& v);
    // "undefined", "null", "boolean", "number", "string", "object", "function", "movieclip".
    std::string typeOf(const Value& v) const;
    // ==, strict ===, and < (undefined when either side is NaN), as the version has them.
    bool looseEquals(const Value& a, const Value& b);
    // left < right (Greater is right < left: its right side is asked first).
    Value lessThan(const Value& left, const Value& right);

    // --- Members with their full meaning (prototype chain, getters/setters, __resolve, watch)
    Value getMember(Object* o, const std::string& name);
    Value getMember(const Value& v, const std::string& name);  // primitives use their prototype
    void setMember(Object* o, const std::string& name, const Value& value);
    void setMember(const Value& v, const std::string& name, const Value& value);
    bool deleteMember(Object* o, const std::string& name);
    // What o's __resolve gives for a name it lacks (getMember and scope lookups ask it): the
    // first one along the chain (from SWF 7 the first that holds an object), called when it
    // is a function.
    Value resolveMissing(Object* o, const std::string& name);
    bool hasResolve(Object* o) { return findResolve(o) != nullptr; }
    // Looks along the prototype chain without calling getters; null when absent.
    Property* findProperty(Object* o, const std::string& name, Object** holder = nullptr);
    bool hasProperty(Object* o, const std::string& name) { return findProperty(o, name) != nullptr; }
    // Enumerable names of o and its prototypes, as for..in visits them.
    std::vector<std::string> enumerableNames(Object* o);
    // o instanceof ctor (prototype chain, plus interfaces of implementsOp).
    bool instanceOf(Object* o, Object* ctor);

    // --- Calls
    // Calls any value; undefined (no error) when it is not a function.
    Value call(const Value& fn, const Value& thisValue, std::vector<Value> args);
    Value callMethod(const Value& object, const std::string& name, std::vector<Value> args);
    // new ctor(args...): an object whose __proto__ is ctor.prototype, given to ctor as this.
    Value construct(const Value& ctor, std::vector<Value> args);

    // --- Making objects
    Object* newObject();                  // __proto__ = Object.prototype
    ArrayObject* newArray();              // __proto__ = Array.prototype
    ArrayObject* newArray(const std::vector<Value>& elements);
    // Every function's own links as the player gives them: constructor = the Function
    // constructor (kept alive by the machine), and a __proto__ SWF 5 movies do not see.
    // setFunctionConstructor links the functions made before it too.
    void setFunctionConstructor(Object* ctor);
    void linkFunction(Object* f);
    // A native function, with Function.prototype as __proto__ and no prototype property.
    NativeFunction* newNative(NativeFn fn);
    // A native constructor: like newNative, plus a prototype object (made when proto is null)
    // whose constructor is the function. Returns the function.
    NativeFunction* newConstructor(NativeFn fn, Object* proto = nullptr);
    template <class T, class... Args>
    T* make(Args&&... args) { return heap_.template make<T>(std::forward<Args>(args)...); }
    Heap& heap() { return heap_; }

    Object* global() const { return global_; }
    Prototypes protos;

    // Extra roots the collector must see (built-ins with private state, broadcasters' lists).
    // The callback reports them; the returned id removes the root again.
    int addRoot(std::function<void(Tracer&)> roots);
    void removeRoot(int id);
    // Frees what no root reaches, at once (a cycle under way is finished first). Only between
    // frames, never while a script or native runs.
    size_t collectGarbage();
    // Begins a collection now, if none is under way; collectIfDue does its slices.
    void beginCollection();
    // Slices of collection done so far (frames in which the collector worked).
    uint64_t collectorSlices() const { return collectorSlices_; }
    // The most work one of them did (units of Heap::step).
    uint64_t worstCollectorSlice() const { return worstCollectorSlice_; }

    // --- Exceptions
    void throwValue(const Value& v);
    // Throws a new Error (protos.error) with the message.
    void throwError(const std::string& message);
    bool hasException() const { return throwing_ || aborted_; }
    // Takes the pending exception (script catch blocks, tests).
    Value takeException();
    // Stops the movie's scripts for good (recursion, time, memory). Not catchable.
    void abort(const std::string& reason);
    // Ends the running action block without stopping the movie (too deep a recursion).
    void unwindBlock(const std::string& reason);
    bool aborted() const { return aborted_; }
    const std::string& abortReason() const { return abortReason_; }

    // --- The host's services
    Host& host() { return host_; }
    double now() { return host_.now(); }
    double timezoneOffsetMinutes(double utcMs) { return host_.timezoneOffsetMinutes(utcMs); }
    // Uniform in [0, 1), from the machine's seeded generator.
    double random();
    // Uniform in [0, n) for n > 0; 0 otherwise.
    uint32_t randomBelow(uint32_t n);
    void trace(const std::string& line) { host_.trace(line); }

    // --- Running scripts (the player's side)
    void setDisplay(DisplayHost* display) { display_ = display; }
    DisplayHost* display() const { return display_; }
    // A new frame: the action budget is full again; a block unwound by recursion is over.
    void beginFrame();
    // Runs a frame's, an event's or an init block, this = the clip. Nothing once stopped.
    void runBlock(const ActionBlock& block, ClipObject* clip);
    // Calls the object's method of that name, if it has one, as an event handler (onEnterFrame).
    void runHandler(Object* object, const std::string& name);
    // Calls the function with this = object as a top-level run (a registered class's
    // constructor on a new clip).
    void runFunction(const Value& function, Object* object);
    // True once the movie's scripts are stopped for good (too long, too much memory).
    bool stopped() const { return aborted_ && fatal_; }
    // Begins a collection when enough was made since the last one, and does one slice of the
    // collection under way; stops the scripts when the movie keeps too many objects alive.
    void collectIfDue();
    // Charges work against the frame's budget: `units` actions' worth (see Limits.h for what a
    // unit of each kind of work is). False, and the scripts stopped for good, when the budget is
    // spent or another thread asked the frame to end (MachineSettings::interrupt).
    bool spend(uint64_t units) {
        // Units that leave the count above its next multiple of 1024 need no other look.
        if (units < (budgetLeft_ & 1023)) {
            budgetLeft_ -= units;
            actionsRun_ += units;
            return true;
        }
        return spendSlow(units);
    }
    // One action. The interrupt flag is looked at once every 1024 actions (when the count left
    // crosses a multiple of it), so the common step stays one test and one decrement.
    bool spendAction() {
        if ((budgetLeft_ & 1023) != 0) {
            --budgetLeft_;
            ++actionsRun_;
            return true;
        }
        return spend(1);
    }
    // Charges reading or making n bytes (characters) of string.
    bool spendBytes(size_t n) { return spend(n / kStringBytesPerAction); }
    // Charges n values handled one by one (pushed, passed, visited by a native loop).
    bool spendValues(size_t n) { return spend(n / kValuesPerAction); }
    // Bytes of a string (or other script memory) being made now: charged as spendBytes, and
    // counted as live memory until the next collection tells better; false, and the scripts
    // stopped, when the movie would hold more than kMaxScriptBytes.
    bool takeBytes(size_t n);
    uint64_t actionsRun() const { return actionsRun_; }
    uint64_t budgetLeft() const { return budgetLeft_; }

    // --- Nesting on the native stack (see kMaxEngineNesting): a call, a with or try body, a
    // frame run by Call enters one level and leaves it when done. enterNested is false (and
    // the scripts stopped, as a too deep recursion stops them) when the level would pass the
    // cap; leave only what was entered.
    bool enterNested() {
        if (nesting_ < kMaxEngineNesting) {
            ++nesting_;
            return true;
        }
        abort("scripts nested too deep");
        return false;
    }
    void leaveNested() { --nesting_; }
    int nesting() const { return nesting_; }

    // setInterval / setTimeout: due times are in movie time (Host::movieTime).
    struct Timer {
        int id = 0;
        Value function;       // a function, or the object whose method is named
        std::string method;   // set for setInterval(object, "name", ...)
        std::vector<Value> args;
        double interval = 0;
        double due = 0;
        bool repeat = true;
    };
    std::vector<Timer> timers;
    int nextTimerId = 1;
    // Fires the timers due by now, earliest first (each interval as often as it fell due).
    void runTimers(double now);

    // The running script functions (arguments.caller) and the depth of script calls.
    std::vector<Object*> callers;
    // For each of them, whether it runs as a constructor (new), as ASnative(2, 0) tells.
    std::vector<bool> callersConstructing;
    int scriptDepth = 0;
    // Try blocks open in all the running blocks together (each holds the native stack).
    int tryDepth = 0;
    // An exception put aside by a finally block that returned (see the Try action).
    bool lostException = false;
    // The prototype a method was found on when called through super (see SuperObject).
    Object* pendingHome = nullptr;
    // The registers of the frame's or event's block running now (functions with too few
    // registers of their own reach them).
    std::vector<Value>* blockRegisters = nullptr;

private:
    // Getters, setters and watchers run nested only so deep, each property's on their own
    // (see accessorLimit). A call past the limit is not made: the property acts as a plain
    // value then.
    enum class Accessor : uint8_t { Getter, Setter, Watcher };
    struct RunningAccessor {
        Accessor kind;
        uint32_t accessorId;   // a getter's or setter's pair
        const Object* holder;  // a watcher's object and name
        std::string name;
    };
    std::vector<RunningAccessor> runningAccessors_;
    bool mayRunAccessor(const RunningAccessor& next) const;
    Value callGetter(const Property& prop, const Value& self);
    Property* findForSet(Object* o, const std::string& name, Object** holder);
    const Property* findResolve(Object* o);
    void traceRoots(Tracer& t);
    void endTopLevelRun();
    bool spendSlow(uint64_t units);
    Host& host_;
    int version_;
    bool caseSensitive_;
    Heap heap_;
    Object* functionCtor_ = nullptr;
    Object* global_ = nullptr;
    uint64_t randomState_;
    bool throwing_ = false;
    bool aborted_ = false;
    Value exception_;
    std::string abortReason_;
    bool fatal_ = false;  // aborted_ stops the movie's scripts, not only the running block
    int nesting_ = 0;
    int nextRootId_ = 1;
    std::vector<std::pair<int, std::function<void(Tracer&)>>> roots_;
    MachineSettings settings_;
    DisplayHost* display_ = nullptr;
    uint64_t budgetLeft_ = 0;
    uint64_t actionsRun_ = 0;
    uint64_t collectorSlices_ = 0;
    uint64_t worstCollectorSlice_ = 0;

    friend class Interpreter;
};

}  // namespace swf::script
