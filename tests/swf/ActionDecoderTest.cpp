// Action bytes to action records: each row gives bytes and the records (kinds and the fields
// that matter) the decoder must make, including truncated and malformed actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "format/Actions.h"
#include "format/Tags.h"

using namespace swftest;

namespace {

// A short description of a block: one word a record ("push:2", "jump:3", "simple:26"), and
// "error" at the end when decoding stopped early.
std::string describe(const swf::ActionBlock& b) {
    // Builds the string record by record, recursing into function bodies so a nested block shows
    // inside brackets; kinds not listed print as "other".
    std::string out;
    for (const swf::Action& a : b.actions) {
        if (!out.empty()) out += ' ';
        if (auto* s = std::get_if<swf::act::Simple>(&a)) out += "simple:" + std::to_string(s->code);
        else if (auto* u = std::get_if<swf::act::Unknown>(&a)) out += "unknown:" + std::to_string(u->code);
        else if (auto* p = std::get_if<swf::act::Push>(&a)) out += "push:" + std::to_string(p->values.size());
        else if (auto* j = std::get_if<swf::act::Jump>(&a)) out += "jump:" + std::to_string(j->target);
        else if (auto* i = std::get_if<swf::act::If>(&a)) out += "if:" + std::to_string(i->target);
        else if (auto* f = std::get_if<swf::act::DefineFunction>(&a))
            out += "function:" + f->name + "/" + std::to_string(f->params.size()) + "[" + (f->body ? describe(*f->body) : "") + "]";
        else if (auto* w = std::get_if<swf::act::With>(&a)) out += "with:" + std::to_string(w->end);
        else if (auto* t = std::get_if<swf::act::Try>(&a))
            out += "try:" + std::to_string(t->catchStart) + "," + std::to_string(t->finallyStart) + "," + std::to_string(t->end);
        else if (auto* c = std::get_if<swf::act::ConstantPool>(&a)) out += "pool:" + std::to_string(c->pool->strings.size());
        else if (std::get_if<swf::act::GotoFrame>(&a)) out += "goto";
        else out += "other";
    }
    // A block that failed before any record reads just "error", as for the unterminated push
    // string.
    if (!b.error.empty()) out += out.empty() ? "error" : " error";
    return out;
}

struct DecodeCase {
    const char* name;
    Bytes bytes;
    const char* records;
};

}  // namespace

TEST(ActionDecoder, BytesBecomeRecords) {
    // Jump and if targets are record indices, not byte offsets: in the forward jump the label sits
    // before the third record, so the target is 2. In "jump into the middle of an action" the
    // offset 1 counts from byte 5 and lands at byte 6, inside the push, which matches no record
    // and reads -1. The 0x00 in the first row ends the block, so the 0x06 after it is never read.
    const DecodeCase cases[] = {
        {"plain actions and the end", {0x06, 0x07, 0x00, 0x06}, "simple:6 simple:7"},
        {"push of several values", Asm().push({"a", 1.5, 2, true, PushItem::null(), PushItem::undefined()}).bytes(), "push:6"},
        {"jump forward to a record", Asm().jump("x").op(0x06).label("x").op(0x07).bytes(), "jump:2 simple:6 simple:7"},
        {"jump backward", Asm().label("top").op(0x06).jump("top").bytes(), "simple:6 jump:0"},
        {"jump to the end of the block", Asm().ifTrue("end").op(0x06).label("end").bytes(), "if:2 simple:6"},
        {"jump into the middle of an action", {0x99, 2, 0, 1, 0, 0x96, 2, 0, 5, 1}, "jump:-1 push:1"},
        {"function body decoded apart", Asm().function("f", {"a", "b"}, Asm().op(0x06)).op(0x07).bytes(),
         "function:f/2[simple:6] simple:7"},
        {"with block end", Asm().push({"o"}).with(Asm().op(0x06).op(0x07)).op(0x04).bytes(), "push:1 with:4 simple:6 simple:7 simple:4"},
        {"unknown action skipped by its length", {0xB0, 3, 0, 1, 2, 3, 0x06}, "unknown:176 simple:6"},
        {"constant pool", Asm().constants({"a", "b", "c"}).bytes(), "pool:3"},
        {"constant pool short of strings keeps what it has", {0x88, 5, 0, 3, 0, 'a', 0, 'b', 0x06}, "pool:1 simple:6"},
        // Malformed: the block ends before the bad action.
        {"length past the end", {0x06, 0x96, 9, 0, 0, 'a', 0}, "simple:6 error"},
        {"length cut off", {0x06, 0x96, 9}, "simple:6 error"},
        {"push of an unknown type pushes nothing for it", {0x07, 0x96, 3, 0, 0x2a, 0x17, 0x03}, "simple:7 push:1"},
        {"push string without its end", {0x96, 2, 0, 0, 'a'}, "error"},
        {"empty push pushes nothing", {0x96, 0, 0, 0x06}, "push:0 simple:6"},
        {"function body past the end", {0x9b, 5, 0, 0, 0, 0, 50, 0, 0x06}, "error"},
        {"goto frame without its frame", {0x81, 1, 0, 5}, "error"},
    };
    for (const DecodeCase& c : cases) {
        // Each case gets its own budget of 1000 records, so cases don't use up each other's.
        swf::ActionBudget budget{1000};
        auto block = swf::decodeActions(c.bytes.data(), c.bytes.size(), budget);
        // Malformed input still gives a block; what went wrong is in its error field, which
        // describe turns into "error".
        ASSERT_TRUE(block) << c.name;
        EXPECT_EQ(describe(*block), c.records) << c.name;
    }
}

TEST(ActionDecoder, TryBlocksResolveTheirParts) {
    Asm catchBody, finallyBody;
    catchBody.op(0x06);
    finallyBody.op(0x07);
    // Records: try 0, next frame 1, the added jump 2, catch 3, finally 4, prev frame 5; so the
    // catch starts at 3, the finally at 4, the try ends at 5, and the jump over the catch targets
    // 4.
    Bytes b = Asm().tryCatch(Asm().op(0x04), "e", &catchBody, &finallyBody).op(0x05).bytes();
    swf::ActionBudget budget{1000};
    auto block = swf::decodeActions(b.data(), b.size(), budget);
    // try, [next frame, jump over catch], [play], [stop], prev frame
    EXPECT_EQ(describe(*block), "try:3,4,5 simple:4 jump:4 simple:6 simple:7 simple:5");
}

// What a block names of "arguments" and "super" (exactly, or in another case), through its pushes,
// its pools and the functions inside it: counted once, as the block is decoded.
TEST(ActionDecoder, BlocksKnowWhetherTheyNameArgumentsOrSuper) {
    using namespace swf::act;
    Asm inner;
    // Only a different case of "super", so the function case below sets just the any-case flag.
    inner.push({"Super"});
    const struct {
        const char* name;
        Bytes bytes;
        uint8_t mentions;
    } cases[] = {
        {"nothing", Asm().push({"argument", "supers"}).bytes(), 0},
        {"a push", Asm().push({"arguments"}).bytes(), kMentionsArguments | kMentionsArgumentsAnyCase},
        {"a pool, in another case", Asm().constants({"x", "ARGUMENTS"}).bytes(), kMentionsArgumentsAnyCase},
        {"a function's body", Asm().function("f", {}, inner).bytes(), kMentionsSuperAnyCase},
        {"both", Asm().constants({"super"}).push({"arguments"}).bytes(),
         kMentionsArguments | kMentionsArgumentsAnyCase | kMentionsSuper | kMentionsSuperAnyCase},
    };
    for (const auto& c : cases) {
        swf::ActionBudget budget{1000};
        auto block = swf::decodeActions(c.bytes.data(), c.bytes.size(), budget);
        // The near misses "argument" and "supers" set nothing, so a name must match whole.
        EXPECT_EQ(block->mentions, c.mentions) << c.name;
    }
}

TEST(ActionDecoder, TheMovieBudgetBoundsDecoding) {
    Bytes b(5000, 0x06);
    swf::ActionBudget budget{100};
    // The budget is a count of records spent one per record: 100 records are kept from 5000, the
    // rest end in an error and nothing is left.
    auto block = swf::decodeActions(b.data(), b.size(), budget);
    EXPECT_EQ(block->actions.size(), 100u);
    EXPECT_FALSE(block->error.empty());
    EXPECT_EQ(budget.recordsLeft, 0u);
}

TEST(ActionDecoder, DeeplyNestedFunctionsEndTheBlock) {
    Asm inner;
    inner.op(0x06);
    for (int i = 0; i < 100; ++i) {
        Asm outer;
        // Each level wraps the previous one as the body of an anonymous function, giving 100
        // levels around a single play action.
        outer.function("", {}, inner);
        inner = outer;
    }
    Bytes b = inner.bytes();
    swf::ActionBudget budget{100000};
    auto block = swf::decodeActions(b.data(), b.size(), budget);
    ASSERT_TRUE(block);  // no crash, no unbounded recursion
    const swf::ActionBlock* level = block.get();
    int depth = 0;
    // Walk down the first record's body while it is a function; the cap of 200 bounds the walk.
    while (level && !level->actions.empty() && depth < 200) {
        auto* f = std::get_if<swf::act::DefineFunction>(&level->actions[0]);
        if (!f) break;
        level = f->body.get();
        ++depth;
    }
    // Fewer than 100 levels are kept, so the decoder stopped nesting before the innermost body.
    EXPECT_LT(depth, 100);
}

namespace {

// The body of a button tag with one character record; DefineButton's actions, or DefineButton2's
// condition records, follow the characters' end. offsetDelta moves DefineButton2's action offset.
Bytes buttonBody(int version, const Bytes& after, bool hasActions = true, int offsetDelta = 0) {
    // A single character record: flags 0x01, character 2 at depth 1 with an identity matrix, a
    // colour transform only in DefineButton2, then a zero byte that ends the list.
    BitWriter chars;
    chars.u8(0x01);  // up state
    chars.u16(2);
    chars.u16(1);
    chars.matrix(Matrix{});
    if (version == 2) chars.cxform(ColorTransform{}, true);
    chars.u8(0);
    Bytes c = chars.data();
    BitWriter b;
    // Button id 7. DefineButton2 adds a flag byte and an action offset counted from the offset
    // field itself: its own 2 bytes plus the characters reach the data in after; 0 means no
    // actions, and offsetDelta moves it, 500 past the tag.
    b.u16(7);
    if (version == 2) {
        b.u8(0);
        b.u16(hasActions ? static_cast<uint16_t>(2 + c.size() + offsetDelta) : 0);
    }
    b.bytes(c);
    b.bytes(after);
    return b.data();
}

// One BUTTONCONDACTION: its size (0 on the last; sizeOverride replaces it), conditions, actions.
Bytes condRecord(uint8_t b0, uint8_t b1, const Bytes& actions, bool last, int sizeOverride = -1) {
    BitWriter b;
    // The size covers its own 2 bytes, the two condition bytes and the actions, so a record with
    // kPlayStop is 7; 0 marks the last record.
    b.u16(static_cast<uint16_t>(sizeOverride >= 0 ? sizeOverride : last ? 0 : 4 + actions.size()));
    b.u8(b0);
    b.u8(b1);
    b.bytes(actions);
    return b.data();
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// "conditions/key[records]" for each decoded record (8: OverDownToOverUp, a release; 385 adds
// IdleToOverUp and OverDownToIdle), separated by "; ".
std::string describeButton(const swf::DefineButton& b) {
    // Each record's actions are dereferenced, so every decoded record must carry a block.
    std::string out;
    for (const swf::ButtonAction& a : b.actions) {
        if (!out.empty()) out += "; ";
        out += std::to_string(a.conditions) + "/" + std::to_string(a.keyCode) + "[" + describe(*a.actions) + "]";
    }
    return out;
}

struct ButtonCase {
    const char* name;
    int version;
    Bytes body;
    const char* actions;
};

// Play, stop, then the end of the block.
const Bytes kPlayStop{0x06, 0x07, 0x00};

}  // namespace

// Button actions become records with their conditions; a malformed record ends the button's
// actions (the characters and the records before it stay), never the movie.
TEST(ActionDecoder, ButtonActionsBecomeRecords) {
    // In the keyed record b1 is ('a' << 1) | 1: its upper seven bits give key 97 and its low bit
    // joins b0 0x81 as bit 8, making 0x181 = 385. A record whose size of 2 is too small for its
    // header drops even itself, leaving no actions; a size of 200, past the tag, keeps only the
    // record before it.
    const ButtonCase cases[] = {
        {"DefineButton's actions answer a release", 1, buttonBody(1, kPlayStop), "8/0[simple:6 simple:7]"},
        {"DefineButton without actions", 1, buttonBody(1, {0x00}), ""},
        {"DefineButton's actions cut short", 1, buttonBody(1, {0x06, 0x96, 9, 0, 0}), "8/0[simple:6 error]"},
        {"DefineButton2 records with conditions and keys", 2,
         buttonBody(2, cat({condRecord(0x08, 0x00, kPlayStop, false), condRecord(0x81, ('a' << 1) | 1, {0x04, 0x00}, true)})),
         "8/0[simple:6 simple:7]; 385/97[simple:4]"},
        {"DefineButton2 without actions", 2, buttonBody(2, {}, false), ""},
        {"a record that runs past the tag ends the list", 2,
         buttonBody(2, cat({condRecord(0x08, 0, kPlayStop, false), condRecord(0x01, 0, {0x04, 0x00}, false, 200)})),
         "8/0[simple:6 simple:7]"},
        {"a record too small for its header ends the list", 2,
         buttonBody(2, cat({condRecord(0x08, 0, kPlayStop, false, 2), condRecord(0x01, 0, {0x04, 0x00}, true)})), ""},
        {"a record header cut off", 2, buttonBody(2, {5, 0, 0x08}), ""},
        {"an action offset past the tag", 2, buttonBody(2, condRecord(0x08, 0, kPlayStop, true), true, 500), ""},
        {"a bad action ends its record's block, the next record still reads", 2,
         buttonBody(2, cat({condRecord(0x08, 0, {0x07, 0x96, 2, 0, 0x0c, 0, 0x00}, false), condRecord(0x01, 0, {0x04, 0x00}, true)})),
         "8/0[simple:7 error]; 1/0[simple:4]"},
    };
    for (const ButtonCase& c : cases) {
        swf::Reader r(c.body.data(), c.body.size());
        swf::DefineButton b;
        swf::ActionBudget budget{1000};
        // Each case reads from its own Reader; reading succeeds however the actions are malformed,
        // and the single character record survives in every case.
        ASSERT_TRUE(swf::readDefineButton(r, c.version, b, &budget)) << c.name;
        EXPECT_EQ(b.characters.size(), 1u) << c.name;
        EXPECT_EQ(describeButton(b), c.actions) << c.name;
    }
}

// Without a budget the actions are not decoded; a button's many records stop at the cap.
TEST(ActionDecoder, ButtonActionsAreBounded) {
    Bytes records;
    // kMaxButtonActions + 10 records, none marked last, each playing then ending.
    for (size_t i = 0; i < swf::kMaxButtonActions + 10; ++i) records = cat({records, condRecord(0x08, 0, {0x06, 0x00}, false)});
    Bytes body = buttonBody(2, records);
    swf::DefineButton unread, read;
    swf::Reader r1(body.data(), body.size());
    // Without a budget pointer the records are skipped, not decoded.
    ASSERT_TRUE(swf::readDefineButton(r1, 2, unread));
    EXPECT_TRUE(unread.actions.empty());
    swf::Reader r2(body.data(), body.size());
    swf::ActionBudget budget{100000};
    ASSERT_TRUE(swf::readDefineButton(r2, 2, read, &budget));
    // Records past the cap are dropped, leaving exactly kMaxButtonActions.
    EXPECT_EQ(read.actions.size(), swf::kMaxButtonActions);
}
