/*
 * Turns a block of action bytes into an ActionBlock of decoded records. Each record is read as a
 * code, a 16-bit length when the code is 0x80 or above, and fields read through a Reader bounded
 * to that length. Branch, with and try targets are first noted as byte offsets (fixups) and mapped
 * to record indices once the whole block is read. Function bodies are decoded recursively in place
 * and draw on the same ActionBudget as their parent. A bad record ends decoding with an error on
 * the block, keeping the records before it; the block then gathers which of "arguments" and
 * "super" its strings mention.
 */
#include "format/Actions.h"

#include <algorithm>
#include <cstring>

#include "Limits.h"
#include "format/Ascii.h"
#include "format/Reader.h"

namespace swf {

namespace {

// A target still in bytes. record is the index its action will have, which picks the field it
// fills, and byteTarget is an offset from the block's start that may be negative or past the end.
struct Fixup {
    size_t record;
    int which;  // 0 jump/if target, 1 with end, 2 try catch, 3 try finally, 4 try end
    int64_t byteTarget;
};

// Reads values until the record's bytes run out. Returns false as soon as a value's fields run
// past them, and out then keeps the values read before it.
bool readPush(Reader& a, act::Push& out) {
    while (!a.atEnd()) {
        act::PushValue v;
        uint8_t type = a.readU8();
        switch (type) {
        case 0: v.kind = act::PushValue::String; v.text = a.readString(); break;
        case 1: v.kind = act::PushValue::Float; v.number = a.readFloat(); break;
        case 2: v.kind = act::PushValue::Null; break;
        case 3: v.kind = act::PushValue::Undefined; break;
        case 4: v.kind = act::PushValue::Register; v.number = a.readU8(); break;
        case 5: v.kind = act::PushValue::Boolean; v.number = a.readU8() ? 1 : 0; break;
        case 6: {
            // Two little-endian 32-bit halves, the high half first.
            uint32_t hi = a.readU32(), lo = a.readU32();
            uint64_t bits = (uint64_t(hi) << 32) | lo;
            double d;
            std::memcpy(&d, &bits, 8);
            v.kind = act::PushValue::Double;
            v.number = d;
            break;
        }
        case 7: v.kind = act::PushValue::Integer; v.number = a.readS32(); break;
        // Types 8 and 9 both index the constant pool, with an 8-bit and a 16-bit index.
        case 8: v.kind = act::PushValue::Constant; v.number = a.readU8(); break;
        case 9: v.kind = act::PushValue::Constant; v.number = a.readU16(); break;
        // A type the format does not know is a byte of its own that pushes nothing.
        default: continue;
        }
        if (!a.ok()) return false;
        out.values.push_back(std::move(v));
    }
    return true;
}

// Holds one budget across the recursive decode calls, so a movie's nested bodies share one count
// of records.
class Decoder {
public:
    Decoder(ActionBudget& budget) : budget_(budget) {}

    // nesting counts the function bodies that enclose this block and is checked against
    // kMaxBodyNesting. data and size cover this block only, so offsets and targets are relative to
    // its start.
    std::shared_ptr<ActionBlock> decode(const uint8_t* data, size_t size, int nesting) {
        auto block = std::make_shared<ActionBlock>();
        // Ascending, because pos only grows. indexOf's binary search relies on this order.
        std::vector<uint32_t> offsets;  // byte offset of each record
        std::vector<Fixup> fixups;
        size_t pos = 0;
        // Only records the message; each caller breaks out of the loop itself.
        auto stop = [&](const char* why) { block->error = why; };
        while (pos < size) {
            const size_t start = pos;
            uint8_t code = data[pos++];
            // The end code stops the block, and any bytes after it are ignored.
            if (code == kActionEnd) break;
            // Checked before a record is read, so a block at the limit stops with its earlier
            // records intact.
            if (budget_.recordsLeft == 0 || block->actions.size() >= kMaxActionsPerBlock) {
                stop("too many actions");
                break;
            }
            size_t len = 0;
            // Codes 0x80 and above carry a little-endian length: 0x96 0x05 0x00 gives a five-byte
            // record body. Lower codes have no fields.
            if (code >= 0x80) {
                if (size - pos < 2) {
                    stop("action length past the end");
                    break;
                }
                len = data[pos] | (data[pos + 1] << 8);
                pos += 2;
            }
            // Written as len > size - pos, which cannot overflow because pos never passes size
            // here.
            if (len > size - pos) {
                stop("action length past the end");
                break;
            }
            // Bounding the Reader to len makes a field that overruns the record fail a.ok()
            // instead of reading the next record's bytes.
            Reader a(data + pos, len);
            pos += len;
            // Branch, with and try offsets count from the end of this record, not from its start.
            const size_t after = pos;
            Action rec;
            bool good = true;
            switch (code) {
            case kActionGotoFrame: {
                act::GotoFrame g;
                g.frame = a.readU16();
                good = a.ok();
                rec = g;
                break;
            }
            case kActionGetURL: {
                act::GetURL g;
                g.url = a.readString();
                g.target = a.readString();
                good = a.ok();
                rec = std::move(g);
                break;
            }
            case kActionStoreRegister: {
                act::StoreRegister s;
                s.reg = a.readU8();
                good = a.ok();
                rec = s;
                break;
            }
            // A pool is kept even when its strings run short, so good stays true whatever the
            // reader reports.
            case kActionConstantPool: {
                // A pool whose strings run out early keeps those it has: its length is sound.
                auto pool = std::make_shared<act::Pool>();
                uint16_t count = a.readU16();
                for (uint16_t i = 0; i < count && a.ok(); ++i) {
                    std::string s = a.readString();
                    if (!a.ok()) break;
                    pool->mentions |= act::mentionsOf(s);
                    pool->strings.push_back(std::move(s));
                }
                good = true;
                rec = act::ConstantPool{std::move(pool)};
                break;
            }
            case kActionWaitForFrame: {
                act::WaitForFrame w;
                w.frame = a.readU16();
                w.skipCount = a.readU8();
                good = a.ok();
                rec = w;
                break;
            }
            case kActionSetTarget: {
                act::SetTarget s;
                s.target = a.readString();
                good = a.ok();
                rec = std::move(s);
                break;
            }
            case kActionGotoLabel: {
                act::GotoLabel g;
                g.label = a.readString();
                good = a.ok();
                rec = std::move(g);
                break;
            }
            case kActionWaitForFrame2: {
                act::WaitForFrame2 w;
                w.skipCount = a.readU8();
                good = a.ok();
                rec = w;
                break;
            }
            case kActionPush: {
                act::Push p;
                good = readPush(a, p);
                rec = std::move(p);
                break;
            }
            case kActionJump:
            case kActionIf: {
                int16_t offset = a.readS16();
                good = a.ok();
                // With after = 15, an offset of -5 names byte 10 and an offset of 0 names the next
                // record.
                fixups.push_back({block->actions.size(), 0, int64_t(after) + offset});
                if (code == kActionJump) rec = act::Jump{};
                else rec = act::If{};
                break;
            }
            case kActionGetURL2: {
                act::GetURL2 g;
                uint8_t f = a.readU8();
                // As movies write it: the load-variables flag in the top bit, then the
                // load-target flag, the method in the two low bits.
                g.sendVarsMethod = f & 0x03;
                g.loadTarget = f & 0x40;
                g.loadVariables = f & 0x80;
                good = a.ok();
                rec = g;
                break;
            }
            case kActionGotoFrame2: {
                act::GotoFrame2 g;
                uint8_t f = a.readU8();
                g.play = f & 1;
                // The scene bias is read only when bit 1 is set, and it stays at its default
                // otherwise.
                if (f & 2) g.sceneBias = a.readU16();
                good = a.ok();
                rec = g;
                break;
            }
            case kActionDefineFunction:
            case kActionDefineFunction2: {
                act::DefineFunction d;
                d.version = code == kActionDefineFunction ? 1 : 2;
                d.name = a.readString();
                uint16_t count = a.readU16();
                if (d.version == 2) {
                    d.registerCount = a.readU8();
                    uint16_t f = a.readU16();
                    d.preloadParent = f & 0x80;
                    d.preloadRoot = f & 0x40;
                    d.suppressSuper = f & 0x20;
                    d.preloadSuper = f & 0x10;
                    d.suppressArguments = f & 0x08;
                    d.preloadArguments = f & 0x04;
                    d.suppressThis = f & 0x02;
                    d.preloadThis = f & 0x01;
                    d.preloadGlobal = f & 0x100;
                }
                // Stops at the first failed read, so params may hold fewer entries than count.
                for (uint16_t i = 0; i < count && a.ok(); ++i) {
                    act::FunctionParam p;
                    if (d.version == 2) p.reg = a.readU8();
                    p.name = a.readString();
                    d.params.push_back(std::move(p));
                }
                // The body follows the record rather than lying inside its length. It is checked
                // against all that remains of the block, and pos is moved past it below.
                uint16_t codeSize = a.readU16();
                good = a.ok();
                if (good && codeSize > size - pos) {
                    stop("function body past the end");
                    good = false;
                    break;
                }
                if (good) {
                    if (nesting >= kMaxBodyNesting) {
                        stop("functions nested too deep");
                        good = false;
                        break;
                    }
                    // The body is decoded in full before this record is kept, so its mentions are
                    // ready for the pass at the end of decode.
                    d.body = decode(data + pos, codeSize, nesting + 1);
                    pos += codeSize;
                }
                rec = std::move(d);
                break;
            }
            case kActionWith: {
                uint16_t bodySize = a.readU16();
                good = a.ok();
                // The with body is measured from the end of this record, so its end becomes a
                // record index like a jump target.
                fixups.push_back({block->actions.size(), 1, int64_t(after) + bodySize});
                rec = act::With{};
                break;
            }
            case kActionTry: {
                act::Try t;
                uint8_t f = a.readU8();
                t.catchInRegister = f & 4;
                t.hasFinally = f & 2;
                t.hasCatch = f & 1;
                uint16_t trySize = a.readU16(), catchSize = a.readU16(), finallySize = a.readU16();
                if (t.catchInRegister) t.catchRegister = a.readU8();
                else t.catchName = a.readString();
                good = a.ok();
                // Without the catch flag the catch size counts for nothing: the finally block
                // (if any) starts where the try block ends, as the player reads it.
                int64_t catchAt = int64_t(after) + trySize;
                int64_t finallyAt = catchAt + (t.hasCatch ? catchSize : 0);
                fixups.push_back({block->actions.size(), 2, catchAt});
                fixups.push_back({block->actions.size(), 3, finallyAt});
                // With after = 20, trySize 10, catchSize 5 with the catch flag and finallySize 3,
                // the catch starts at byte 30, the finally at 35 and the end at 38.
                fixups.push_back({block->actions.size(), 4, finallyAt + finallySize});
                rec = std::move(t);
                break;
            }
            // Call has a code above 0x80, so its length was read and skipped, but it is stored
            // with no fields.
            case kActionCall:
                rec = act::Simple{code};
                break;
            default:
                // Codes below 0x80 outside the known set, and every code above it not handled
                // above, keep their code as Unknown.
                if (code < 0x80 && isSimple(code)) rec = act::Simple{code};
                else rec = act::Unknown{code};
                break;
            }
            // The failed record is not stored. Its fixups point at actions.size(), which the fixup
            // loop skips.
            if (!good) {
                if (block->error.empty()) stop("malformed action");
                break;
            }
            // The budget drops only for records that are kept.
            --budget_.recordsLeft;
            offsets.push_back(static_cast<uint32_t>(start));
            block->actions.push_back(std::move(rec));
        }
        // A target at or past the end of what was decoded ends the block; one inside a record
        // is not a place to go to (-1, which ends the block too).
        const size_t endOffset = pos;
        // With offsets {0, 3, 8} and decoding stopped at 12, target 8 gives 2 and 12 or 20 give 3,
        // the end. Target 5 falls inside a record and gives -1, and a negative target also gives
        // -1.
        auto indexOf = [&](int64_t target) -> int32_t {
            if (target < 0) return -1;
            auto it = std::lower_bound(offsets.begin(), offsets.end(), static_cast<uint64_t>(target),
                                       [](uint32_t o, uint64_t t) { return o < t; });
            if (it != offsets.end() && *it == target) return static_cast<int32_t>(it - offsets.begin());
            if (static_cast<uint64_t>(target) >= endOffset) return static_cast<int32_t>(block->actions.size());
            return -1;
        };
        for (const Fixup& f : fixups) {
            // Skips the fixups of a record that failed and was dropped.
            if (f.record >= block->actions.size()) continue;
            Action& rec = block->actions[f.record];
            int32_t idx = indexOf(f.byteTarget);
            if (auto* j = std::get_if<act::Jump>(&rec)) j->target = idx;
            else if (auto* i = std::get_if<act::If>(&rec)) i->target = idx;
            else if (auto* w = std::get_if<act::With>(&rec)) w->end = idx;
            else if (auto* t = std::get_if<act::Try>(&rec)) {
                if (f.which == 2) t->catchStart = idx;
                else if (f.which == 3) t->finallyStart = idx;
                else t->end = idx;
            }
        }
        // Merges the mention flags of pushed strings, pools and nested bodies into the block's
        // flags.
        for (const Action& rec : block->actions) {
            if (auto* p = std::get_if<act::Push>(&rec)) {
                for (const act::PushValue& v : p->values)
                    if (v.kind == act::PushValue::String) block->mentions |= act::mentionsOf(v.text);
            } else if (auto* c = std::get_if<act::ConstantPool>(&rec)) {
                if (c->pool) block->mentions |= c->pool->mentions;
            } else if (auto* f = std::get_if<act::DefineFunction>(&rec)) {
                if (f->body) block->mentions |= f->body->mentions;
            }
        }
        return block;
    }

private:
    // Field-less codes below 0x80 that are kept as Simple records; any other such code becomes
    // Unknown.
    static bool isSimple(uint8_t code) {
        switch (code) {
        case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B:
        case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13:
        case 0x14: case 0x15: case 0x17: case 0x18: case 0x1C: case 0x1D: case 0x20: case 0x21:
        case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27: case 0x28: case 0x29:
        case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x30: case 0x31: case 0x32: case 0x33:
        case 0x34: case 0x35: case 0x36: case 0x37: case 0x3A: case 0x3B: case 0x3C: case 0x3D:
        case 0x3E: case 0x3F: case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45:
        case 0x46: case 0x47: case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D:
        case 0x4E: case 0x4F: case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55:
        case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67:
        case 0x68: case 0x69:
            return true;
        default:
            return false;
        }
    }

    // A reference, so the caller's budget must outlive the Decoder, and every decode call
    // decrements the same count.
    ActionBudget& budget_;
};

}  // namespace

// Only five- and nine-character strings can match, so other lengths return 0 before lowering.
// "Super" sets only the any-case flag, while "super" sets both flags.
uint8_t act::mentionsOf(const std::string& s) {
    if (s.size() != 9 && s.size() != 5) return 0;
    const std::string lower = lowerAscii(s);
    if (lower == "arguments") return kMentionsArgumentsAnyCase | (s == "arguments" ? kMentionsArguments : 0);
    if (lower == "super") return kMentionsSuperAnyCase | (s == "super" ? kMentionsSuper : 0);
    return 0;
}

// Decodes at nesting 0. The budget loses one record for each record kept here and in nested
// bodies, so repeated calls keep drawing it down.
std::shared_ptr<const ActionBlock> decodeActions(const uint8_t* data, size_t size, ActionBudget& budget) {
    Decoder d(budget);
    return d.decode(data, size, 0);
}

}  // namespace swf
