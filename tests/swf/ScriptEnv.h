// A script machine on a test host, with the shortcuts the tests of the built-in objects share:
// globals and members by path, calls, construction, conversions.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/Machine.h"

namespace swftest {

template <class HostT>
struct ScriptEnv {
    using Value = swf::script::Value;

    explicit ScriptEnv(int version = 8, HostT h = HostT(), uint64_t budget = 0)
        : host(std::move(h)), machine(host, settings(version, budget)) {
        machine.beginFrame();
    }
    static swf::script::MachineSettings settings(int version, uint64_t budget) {
        swf::script::MachineSettings s;
        s.version = version;
        s.actionBudgetPerFrame = budget;
        return s;
    }
    // A global or a member path ("Math.max", "flash.geom.Point").
    Value global(const std::string& path) {
        Value v(machine.global());
        size_t i = 0;
        while (i <= path.size()) {
            size_t j = path.find('.', i);
            if (j == std::string::npos) j = path.size();
            v = machine.getMember(v, path.substr(i, j - i));
            i = j + 1;
        }
        return v;
    }
    // Calls a global function or a method given by its path; this is the owner.
    Value call(const std::string& path, std::vector<Value> args = {}) {
        size_t dot = path.rfind('.');
        Value self = dot == std::string::npos ? Value(machine.global()) : global(path.substr(0, dot));
        return machine.call(global(path), self, std::move(args));
    }
    Value method(const Value& self, const std::string& name, std::vector<Value> args = {}) {
        return machine.callMethod(self, name, std::move(args));
    }
    Value make(const std::string& ctor, std::vector<Value> args = {}) {
        return machine.construct(global(ctor), std::move(args));
    }
    Value get(const Value& o, const std::string& name) { return machine.getMember(o, name); }
    void set(const Value& o, const std::string& name, const Value& v) { machine.setMember(o, name, v); }
    std::string str(const Value& v) { return machine.toString(v); }
    double num(const Value& v) { return machine.toNumber(v); }
    Value array(const std::vector<Value>& elements) {
        return Value(static_cast<swf::script::Object*>(machine.newArray(elements)));
    }

    HostT host;
    swf::script::Machine machine;
};

}  // namespace swftest
