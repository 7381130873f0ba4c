// Running action records: the contexts of frame scripts and function calls, scripted
// functions and their closures, super, with, try, and the target paths of the old actions.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "format/Actions.h"
#include "script/Clip.h"
#include "script/Object.h"

namespace swf::script {

class Machine;

using ConstantPoolRef = std::shared_ptr<const act::Pool>;

// A function defined by DefineFunction/DefineFunction2: its record, the scope chain it was
// defined in (closures), the clip whose timeline it belongs to, and the constant pool then.
class ScriptFunction : public FunctionObject {
public:
    ScriptFunction(Object* proto, const act::DefineFunction& def, std::vector<Object*> scope,
                   ClipObject* home, ConstantPoolRef pool, bool caseSensitive);
    Value invoke(Machine& m, NativeCall& call) override;
    void trace(Tracer& t) const override;

    const act::DefineFunction& def() const { return def_; }
    const std::vector<Object*>& scope() const { return scope_; }
    ClipObject* home() const { return home_; }
    const ConstantPoolRef& pool() const { return pool_; }

private:
    act::DefineFunction def_;
    std::vector<Object*> scope_;
    ClipObject* home_;
    ConstantPoolRef pool_;
    // Whether the body names arguments / super at all (they are made for each call otherwise).
    bool usesArguments_ = true, usesSuper_ = true;
};

// `super` inside a method: members come from the prototype above the method's class, calls
// run with the method's this.
class SuperObject : public Object {
public:
    SuperObject(Object* thisObject, Object* lookup, Value ctor)
        : Object(nullptr), thisObject(thisObject), lookup(lookup), ctor(std::move(ctor)) {}
    bool getSpecial(Machine& m, const std::string& name, Value& out) override;
    void trace(Tracer& t) const override;
    bool printsAsFunction() const override { return true; }
    Object* thisObject;  // null when the method was called without a this
    Object* lookup;  // the prototype whose members super.x finds
    Value ctor;      // what super() runs: the superclass constructor
};

// Runs a block of a frame, an event or an init action, with this = target = the clip.
void runBlock(Machine& m, const ActionBlock& block, ClipObject* clip);

}  // namespace swf::script
