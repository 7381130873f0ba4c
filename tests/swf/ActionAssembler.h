// A tiny assembler of action bytes for tests: pushes, plain actions, labels for jumps, and
// function, with and try blocks whose sizes it works out.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "SwfWriter.h"

namespace swftest {

// One value of a Push action.
struct PushItem {
    enum Kind { String, Number, Null, Undefined, Register, Boolean, Constant, Integer } kind;
    std::string text;
    double number = 0;
    PushItem(const char* s) : kind(String), text(s) {}
    PushItem(std::string s) : kind(String), text(std::move(s)) {}
    PushItem(double n) : kind(Number), number(n) {}
    PushItem(int n) : kind(Integer), number(n) {}
    PushItem(bool b) : kind(Boolean), number(b ? 1 : 0) {}
    static PushItem null() { return PushItem(Null); }
    static PushItem undefined() { return PushItem(Undefined); }
    static PushItem reg(int r) { PushItem p(Register); p.number = r; return p; }
    static PushItem constant(int i) { PushItem p(Constant); p.number = i; return p; }

private:
    explicit PushItem(Kind k) : kind(k) {}
};

class Asm {
public:
    Asm& push(std::initializer_list<PushItem> items);
    Asm& op(uint8_t code);  // an action without operands
    Asm& raw(const Bytes& b);
    Asm& constants(std::initializer_list<std::string> pool);
    Asm& storeRegister(uint8_t r);
    Asm& label(const std::string& name);
    Asm& jump(const std::string& label);
    Asm& ifTrue(const std::string& label);
    // DefineFunction (empty name: pushed on the stack).
    Asm& function(const std::string& name, std::initializer_list<std::string> params, const Asm& body);
    // DefineFunction2 with registers: params are (register, name) pairs; flags as the format has
    // them (0x01 preload this ... 0x100 preload _global).
    Asm& function2(const std::string& name, uint8_t registers, uint16_t flags,
                   std::vector<std::pair<uint8_t, std::string>> params, const Asm& body);
    Asm& with(const Asm& body);  // the object is on the stack
    // Try with a catch variable (empty: no catch) and an optional finally block.
    Asm& tryCatch(const Asm& body, const std::string& catchName, const Asm* catchBody, const Asm* finallyBody);

    // Shorthands.
    Asm& trace() { return op(0x26); }
    Asm& traceValue(std::initializer_list<PushItem> items) { push(items); return trace(); }
    Asm& getVar(const std::string& name) { push({name}); return op(0x1c); }
    Asm& setVar(const std::string& name, PushItem value) { push({name, value}); return op(0x1d); }

    Bytes bytes() const;  // labels resolved; no trailing ActionEnd

private:
    struct Fixup {
        size_t at;         // offset of the 16-bit field
        size_t after;      // offset the jump counts from
        std::string label;
    };
    Bytes out_;
    std::map<std::string, size_t> labels_;
    std::vector<Fixup> fixups_;
};

// A one-frame movie of this version whose frame runs the actions.
Bytes scriptMovie(const Asm& actions, int version, int frames = 1);

}  // namespace swftest
