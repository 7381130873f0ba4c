// What objects list and hide, by version: members the version bits hide (listed, owned, read
// as undefined, and what a store does to them), an array's own length, the natives ASnative
// hands out under names a movie may overwrite; and the script objects of placed buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "ScriptEnv.h"
#include "SwfWriter.h"
#include "script/Object.h"
#include "swf/Player.h"

namespace {

using swf::script::Object;
using swf::script::Value;
using Env = swftest::ScriptEnv<swf::script::Host>;
namespace flags = swf::script;

bool listed(Env& e, Object* o, const std::string& name) {
    std::vector<std::string> names = e.machine.enumerableNames(o);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Object.prototype.hasOwnProperty as made, whatever the version lets a movie see.
bool owns(Env& e, Object* o, const std::string& name) {
    Value fn = e.machine.protos.object->findOwn("hasOwnProperty")->value;
    return e.machine.call(fn, Value(o), {Value(name)}).boolean();
}

void setFlags(Env& e, Object* o, const std::string& name, int set, int clear = 0) {
    e.call("ASSetPropFlags", {Value(o), Value(name), Value(set), Value(clear)});
}

}  // namespace

TEST(ScriptListing, MembersTheVersionHidesAreListedAndOwnedButReadAsUndefined) {
    struct {
        const char* name;
        int version;
        int bit;
        bool readable;
    } cases[] = {
        {"SWF 5 under the SWF 6 bit", 5, flags::kOnlySwf6Up, false},
        {"SWF 6 under the SWF 6 bit", 6, flags::kOnlySwf6Up, true},
        {"SWF 6 under the SWF 7 bit", 6, flags::kOnlySwf7Up, false},
        {"SWF 7 under the SWF 8 bit", 7, flags::kOnlySwf8Up, false},
        {"SWF 8 under the SWF 8 bit", 8, flags::kOnlySwf8Up, true},
        {"SWF 8 under the SWF 9 bit", 8, flags::kOnlySwf9Up, false},
        {"SWF 9 under the SWF 9 bit", 9, flags::kOnlySwf9Up, true},
        // Bit 14 is the next version's: movies up to SWF 9 do not see what it marks.
        {"SWF 5 under the SWF 10 bit", 5, flags::kOnlySwf10Up, false},
        {"SWF 9 under the SWF 10 bit", 9, flags::kOnlySwf10Up, false},
        {"SWF 10 under the SWF 10 bit", 10, flags::kOnlySwf10Up, true},
    };
    for (const auto& c : cases) {
        Env e(c.version);
        Object* o = e.machine.newObject();
        o->define("x", Value(1), static_cast<uint32_t>(c.bit));
        EXPECT_TRUE(listed(e, o, "x")) << c.name;
        EXPECT_TRUE(owns(e, o, "x")) << c.name;
        EXPECT_EQ(e.get(Value(o), "x").isUndefined(), !c.readable) << c.name;
        // Hidden from for..in only by the hidden flag.
        setFlags(e, o, "x", flags::kDontEnum);
        EXPECT_FALSE(listed(e, o, "x")) << c.name;
    }
}

TEST(ScriptListing, StoringIntoAMemberTheVersionHides) {
    {
        // SWF 5 stores the value and sees the member from then on; it stays undeletable.
        Env e(5);
        Object* o = e.machine.newObject();
        o->define("x", Value(1), flags::kHidden | flags::kOnlySwf6Up);
        e.set(Value(o), "x", Value(2));
        EXPECT_EQ(e.num(e.get(Value(o), "x")), 2);
        EXPECT_FALSE(e.machine.deleteMember(o, "x"));
        EXPECT_FALSE(listed(e, o, "x"));
    }
    {
        // ... unless it is read-only.
        Env e(5);
        Object* o = e.machine.newObject();
        o->define("x", Value(1), flags::kReadOnly | flags::kOnlySwf6Up);
        e.set(Value(o), "x", Value(2));
        setFlags(e, o, "x", 0, flags::kVersionBits);
        EXPECT_EQ(e.num(e.get(Value(o), "x")), 1);
    }
    {
        // SWF 6 stores into a member its SWF 7 bit hides and still reads the prototype's.
        Env e(6);
        Object* proto = e.machine.newObject();
        proto->define("x", Value("chain"));
        Object* o = e.machine.newObject();
        o->setProto(proto);
        o->define("x", Value(1), flags::kOnlySwf7Up);
        e.set(Value(o), "x", Value(2));
        EXPECT_EQ(e.str(e.get(Value(o), "x")), "chain");
        setFlags(e, o, "x", 0, flags::kVersionBits);
        EXPECT_EQ(e.num(e.get(Value(o), "x")), 2);
    }
}

TEST(ScriptListing, AnArrayOwnsItsLengthAndKeepsWhatAScriptStoresThere) {
    Env e(7);
    Value a = e.array({Value(1), Value(2), Value(3)});
    Object* o = a.object();
    EXPECT_TRUE(owns(e, o, "length"));
    EXPECT_FALSE(listed(e, o, "length"));
    EXPECT_FALSE(e.machine.deleteMember(o, "length"));
    EXPECT_FALSE(e.machine.protos.array->hasOwn("length"));
    setFlags(e, o, "length", 0, flags::kDontEnum);
    EXPECT_TRUE(listed(e, o, "length"));

    // A string reads back as stored; the array keeps as many elements as it converts to (none).
    e.set(a, "length", Value("hello 3"));
    EXPECT_EQ(e.str(e.get(a, "length")), "hello 3");
    EXPECT_TRUE(e.get(a, "0").isUndefined());
    EXPECT_FALSE(o->hasOwn("0"));
    // Growing makes it a number again.
    e.method(a, "push", {Value(5)});
    EXPECT_TRUE(e.get(a, "length").isNumber());
    EXPECT_EQ(e.num(e.get(a, "length")), 1);

    // A read-only length is not changed.
    setFlags(e, o, "length", flags::kReadOnly);
    e.set(a, "length", Value(0));
    EXPECT_EQ(e.num(e.get(a, "length")), 1);
    EXPECT_EQ(e.num(e.get(a, "0")), 5);
}

TEST(ScriptListing, ASnativeObjectMethodsStayThePlayersUnderTheirOwnName) {
    // A SWF 5 movie stores ASnative(101, 5) as Object.prototype.hasOwnProperty and calls it:
    // the native must not find itself under the name.
    Env e(5);
    Value fn = e.call("ASnative", {Value(101), Value(5)});
    e.set(Value(e.machine.protos.object), "hasOwnProperty", fn);
    Object* o = e.machine.newObject();
    o->define("x", Value(1));
    EXPECT_TRUE(e.machine.call(fn, Value(o), {Value("x")}).boolean());
    EXPECT_FALSE(e.machine.call(fn, Value(o), {Value("y")}).boolean());
    EXPECT_FALSE(e.machine.hasException());
}

// A button the timeline places has a script object of the Button class, with a clip's display
// properties; typeof calls it an object.
TEST(ScriptListing, APlacedButtonIsAnObjectOfTheButtonClass) {
    using namespace swftest;
    BitWriter button;  // DefineButton2 2: an up state showing a character the movie lacks
    button.u16(2);
    button.u8(0);
    button.u16(0);
    button.u8(0x01);
    button.u16(99);
    button.u16(1);
    button.matrix(swf::Matrix{});
    button.cxform(swf::ColorTransform{}, true);
    button.u8(0);
    const swf::Matrix right{1, 0, 0, 1, 200, 0};  // 10 pixels right
    Place place{1, 2};
    place.name = "b";
    place.matrix = &right;
    Asm a;
    a.getVar("b").op(0x44).trace();  // typeof
    a.push({"b"}).op(0x1c).push({"_name"}).op(0x4e).trace();
    a.push({"b"}).op(0x1c).push({"_x"}).op(0x4e).trace();
    a.push({0, "b"}).op(0x1c).push({"getDepth"}).op(0x52).trace();
    a.getVar("b").getVar("Button").op(0x54).trace();  // instanceof
    MovieSpec header;
    header.version = 8;
    Bytes bytes = movie(header, {tag(34, button.data()), placeObject2(place), doAction(a.bytes()), showFrame()});
    std::vector<std::string> lines;
    swf::ScriptOptions options;
    options.trace = [&lines](const std::string& line) { lines.push_back(line); };
    auto loaded = swf::Player::load(bytes.data(), bytes.size(), options);
    ASSERT_TRUE(loaded.player) << loaded.error;
    EXPECT_EQ(lines, (std::vector<std::string>{"object", "b", "10", "-16383", "true"}));
}

// ASSetPropFlags's names: null for all members, an array of names, or anything else read as a
// string of names between commas (an object by its toString, even one shaped like an array).
TEST(ScriptListing, ASSetPropFlagsNamesAreAnArrayOrAListBetweenCommas) {
    enum Names { Null, Text, Array, ObjectWithToString, ArrayLikeObject };
    struct {
        const char* name;
        Names names;
        bool aHidden, bHidden, cHidden;
    } cases[] = {
        {"null: every member", Null, true, true, true},
        {"a string between commas", Text, true, true, false},
        {"an array", Array, true, true, false},
        {"an object whose toString gives the list", ObjectWithToString, true, true, false},
        {"an object with a length and elements but no array", ArrayLikeObject, false, false, false},
    };
    for (const auto& c : cases) {
        Env e(8);
        Object* o = e.machine.newObject();
        for (const char* n : {"a", "b", "c"}) o->define(n, Value(1), 0);
        Value names;
        switch (c.names) {
        case Null: names = Value::null(); break;
        case Text: names = Value("a,b"); break;
        case Array: names = e.array({Value("a"), Value("b")}); break;
        case ObjectWithToString: {
            Object* list = e.machine.newObject();
            list->define("toString", Value(e.machine.newNative([](auto&, auto&) { return Value("a,b"); })), 0);
            names = Value(list);
            break;
        }
        case ArrayLikeObject: {
            Object* list = e.machine.newObject();
            list->define("length", Value(2), 0);
            list->define("0", Value("a"), 0);
            list->define("1", Value("b"), 0);
            names = Value(list);
            break;
        }
        }
        e.call("ASSetPropFlags", {Value(o), names, Value(flags::kDontEnum), Value(0)});
        EXPECT_EQ(!listed(e, o, "a"), c.aHidden) << c.name;
        EXPECT_EQ(!listed(e, o, "b"), c.bHidden) << c.name;
        EXPECT_EQ(!listed(e, o, "c"), c.cHidden) << c.name;
    }
}
