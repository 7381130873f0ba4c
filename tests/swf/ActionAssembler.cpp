/*
 * Assembles action bytes into out_ through chained calls. record() writes a code byte, a 16-bit
 * little-endian payload length and the payload. Nested blocks for function, with and try are built
 * as separate Asm objects and turned to bytes first, so their sizes are known; they are then
 * appended right after the header that counts them. Jumps leave a zero offset and a fixup, which
 * bytes() resolves against labels_ on a copy, so a label may come after the jumps that use it.
 */
#include "ActionAssembler.h"

#include <cstring>
#include <stdexcept>

namespace swftest {

namespace {

void u16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void str(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

void record(Bytes& out, uint8_t code, const Bytes& payload) {
    out.push_back(code);
    u16(out, static_cast<uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

Asm& Asm::push(std::initializer_list<PushItem> items) {
    Bytes p;
    for (const PushItem& i : items) {
        switch (i.kind) {
        case PushItem::String: p.push_back(0); str(p, i.text); break;
        case PushItem::Number: {
            p.push_back(6);
            uint64_t bits;
            // The double's bit pattern goes out as its high 32 bits then its low 32 bits, each
            // little-endian: 1.5 (0x3FF8000000000000) becomes 00 00 F8 3F 00 00 00 00.
            std::memcpy(&bits, &i.number, 8);
            uint32_t hi = static_cast<uint32_t>(bits >> 32), lo = static_cast<uint32_t>(bits);
            for (uint32_t part : {hi, lo})
                for (int k = 0; k < 4; ++k) p.push_back(static_cast<uint8_t>(part >> (8 * k)));
            break;
        }
        case PushItem::Integer: {
            p.push_back(7);
            uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(i.number));
            for (int k = 0; k < 4; ++k) p.push_back(static_cast<uint8_t>(v >> (8 * k)));
            break;
        }
        case PushItem::Null: p.push_back(2); break;
        case PushItem::Undefined: p.push_back(3); break;
        case PushItem::Register: p.push_back(4); p.push_back(static_cast<uint8_t>(i.number)); break;
        case PushItem::Boolean: p.push_back(5); p.push_back(static_cast<uint8_t>(i.number)); break;
        case PushItem::Constant: p.push_back(8); p.push_back(static_cast<uint8_t>(i.number)); break;
        }
    }
    record(out_, 0x96, p);
    return *this;
}

Asm& Asm::op(uint8_t code) {
    out_.push_back(code);
    return *this;
}

Asm& Asm::raw(const Bytes& b) {
    out_.insert(out_.end(), b.begin(), b.end());
    return *this;
}

Asm& Asm::constants(std::initializer_list<std::string> pool) {
    Bytes p;
    u16(p, static_cast<uint16_t>(pool.size()));
    for (const std::string& s : pool) str(p, s);
    record(out_, 0x88, p);
    return *this;
}

Asm& Asm::storeRegister(uint8_t r) {
    record(out_, 0x87, {r});
    return *this;
}

Asm& Asm::label(const std::string& name) {
    // A label is the byte offset of whatever is appended next; defining the same name again moves
    // it.
    labels_[name] = out_.size();
    return *this;
}

Asm& Asm::jump(const std::string& l) {
    out_.push_back(0x99);
    u16(out_, 2);
    // at is the placeholder's offset and after the offset just past it, where the branch counts
    // from: in Asm().jump("x").op(0x06).label("x"), at is 3, after 5 and x 6, so the offset
    // becomes 1.
    fixups_.push_back({out_.size(), out_.size() + 2, l});
    u16(out_, 0);
    return *this;
}

Asm& Asm::ifTrue(const std::string& l) {
    out_.push_back(0x9d);
    u16(out_, 2);
    fixups_.push_back({out_.size(), out_.size() + 2, l});
    u16(out_, 0);
    return *this;
}

Asm& Asm::function(const std::string& name, std::initializer_list<std::string> params, const Asm& body) {
    Bytes code = body.bytes();
    Bytes p;
    str(p, name);
    u16(p, static_cast<uint16_t>(params.size()));
    for (const std::string& s : params) str(p, s);
    // The body follows the record instead of sitting in its payload; this last header field gives
    // its size.
    u16(p, static_cast<uint16_t>(code.size()));
    record(out_, 0x9b, p);
    out_.insert(out_.end(), code.begin(), code.end());
    return *this;
}

Asm& Asm::function2(const std::string& name, uint8_t registers, uint16_t flags,
                    std::vector<std::pair<uint8_t, std::string>> params, const Asm& body) {
    Bytes code = body.bytes();
    Bytes p;
    str(p, name);
    u16(p, static_cast<uint16_t>(params.size()));
    p.push_back(registers);
    u16(p, flags);
    for (const auto& [reg, pname] : params) {
        p.push_back(reg);
        str(p, pname);
    }
    u16(p, static_cast<uint16_t>(code.size()));
    record(out_, 0x8e, p);
    out_.insert(out_.end(), code.begin(), code.end());
    return *this;
}

Asm& Asm::with(const Asm& body) {
    Bytes code = body.bytes();
    Bytes p;
    u16(p, static_cast<uint16_t>(code.size()));
    record(out_, 0x94, p);
    out_.insert(out_.end(), code.begin(), code.end());
    return *this;
}

Asm& Asm::tryCatch(const Asm& body, const std::string& catchName, const Asm* catchBody, const Asm* finallyBody) {
    Bytes t = body.bytes();
    Bytes c = catchBody ? catchBody->bytes() : Bytes{};
    Bytes f = finallyBody ? finallyBody->bytes() : Bytes{};
    Bytes p;
    // Flag 1 marks a catch block and 2 a finally block; the catch name is written even when empty.
    uint8_t flags = (catchBody ? 1 : 0) | (finallyBody ? 2 : 0);
    p.push_back(flags);
    u16(p, static_cast<uint16_t>(t.size()));
    u16(p, static_cast<uint16_t>(c.size()));
    u16(p, static_cast<uint16_t>(f.size()));
    str(p, catchName);
    record(out_, 0x8f, p);
    // The try block ends with a jump over the catch block, as compilers write it.
    Asm tryPart;
    tryPart.raw(t);
    if (!c.empty()) {
        // The jump's offset is the catch size, so it lands at the start of the finally block, or
        // at the end when there is none.
        Bytes j{0x99, 2, 0};
        u16(j, static_cast<uint16_t>(c.size()));
        tryPart.raw(j);
    }
    Bytes tb = tryPart.bytes();
    // The try size written above counted only the bare body, so it is rewritten to include the
    // jump; out_.size() - p.size() is where the payload starts and + 1 skips the flag byte, e.g. a
    // one-byte body with a catch becomes 6.
    out_[out_.size() - p.size() + 1] = static_cast<uint8_t>(tb.size());
    out_[out_.size() - p.size() + 2] = static_cast<uint8_t>(tb.size() >> 8);
    out_.insert(out_.end(), tb.begin(), tb.end());
    out_.insert(out_.end(), c.begin(), c.end());
    out_.insert(out_.end(), f.begin(), f.end());
    return *this;
}

Bytes Asm::bytes() const {
    Bytes b = out_;
    for (const Fixup& f : fixups_) {
        auto it = labels_.find(f.label);
        // A jump to a name never given to label() throws here, not when the jump was written.
        if (it == labels_.end()) throw std::runtime_error("no label " + f.label);
        // The label's offset minus after, as a signed 16-bit value: jumping back to offset 0 from
        // a jump whose after is 6 gives -6, written FA FF.
        int16_t rel = static_cast<int16_t>(static_cast<long>(it->second) - static_cast<long>(f.after));
        b[f.at] = static_cast<uint8_t>(rel);
        b[f.at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(rel) >> 8);
    }
    return b;
}

Bytes scriptMovie(const Asm& actions, int version, int frames) {
    MovieSpec header;
    header.version = version;
    header.frameCount = frames;
    std::vector<Bytes> tags{doAction(actions.bytes())};
    for (int i = 0; i < frames; ++i) tags.push_back(showFrame());
    return movie(header, tags);
}

}  // namespace swftest
