// The script machine on small action programs: conversions and equality by version, names,
// scopes and closures, exceptions, prototype lookups, limits, and the collector.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "ScriptEnv.h"
#include "script/Machine.h"
#include "script/TargetPath.h"
#include "swf/Player.h"

using namespace swftest;

namespace {

enum Op : uint8_t {
    kAdd2 = 0x47, kEquals = 0x0e, kEquals2 = 0x49, kStrictEquals = 0x66, kLess2 = 0x48, kNot = 0x12,
    kDefineLocal = 0x3c, kCallFunction = 0x3d, kReturn = 0x3e, kGetMember = 0x4e, kSetMember = 0x4f,
    kNewObject = 0x40, kPop = 0x17, kThrow = 0x2a, kCallMethod = 0x52, kInitObject = 0x43,
    kEnumerate2 = 0x55, kToNumber = 0x4a, kTypeOf = 0x44, kIncrement = 0x50, kDivide = 0x0d,
    kGetVariable = 0x1c, kSetVariable = 0x1d, kPushDuplicate = 0x4c, kStringAdd = 0x21,
    kURShift = 0x65, kLess = 0x0f, kStringLength = 0x14, kStringExtract = 0x15, kCharToAscii = 0x32, kAsciiToChar = 0x33,
};

struct MovieRun {
    std::vector<std::string> lines;
    std::unique_ptr<swf::Player> player;
};

MovieRun runMovie(const Bytes& movieBytes, int advances = 0, uint64_t budget = 0) {
    MovieRun r;
    swf::ScriptOptions options;
    options.trace = [&r](const std::string& line) { r.lines.push_back(line); };
    options.actionBudgetPerFrame = budget;
    auto loaded = swf::Player::load(movieBytes.data(), movieBytes.size(), options);
    r.player = std::move(loaded.player);
    if (r.player)
        for (int i = 0; i < advances; ++i) r.player->advance();
    return r;
}

std::vector<std::string> traces(const Asm& a, int version) { return runMovie(scriptMovie(a, version)).lines; }

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : "|") + l;
    return s;
}

struct ProgramCase {
    const char* name;
    int version;
    Asm program;
    const char* expected;  // trace lines joined by |
};

void runTable(const std::vector<ProgramCase>& cases) {
    for (const ProgramCase& c : cases) EXPECT_EQ(joined(traces(c.program, c.version)), c.expected) << c.name;
}

Asm concatTrace(PushItem a, PushItem b) {
    Asm x;
    x.push({a, b}).op(kAdd2).trace();
    return x;
}

}  // namespace

TEST(ScriptValues, NumbersPrintAsThePlayerPrintsThem) {
    struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"}, {-0.0, "0"}, {1, "1"}, {-2.5, "-2.5"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"}, {9007199254740992.0, "9.00719925474099e+15"},
        {1e15, "1e+15"}, {1e21, "1e+21"}, {1.7976931348623157e308, "1.79769313486231e+308"},
        {4.656612873077393e-10, "4.65661287307739e-10"}, {1e-9, "1e-9"}, {0.001, "0.001"},
        {NAN, "NaN"}, {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(swf::script::numberToString(c.value), c.text) << c.text;
}

TEST(ScriptValues, StringsToNumbersByVersion) {
    struct {
        const char* text;
        int version;
        double value;  // NaN compares by isnan
    } cases[] = {
        {"12", 7, 12}, {"  12", 7, 12}, {"\t\r12", 5, 12}, {"1.5e3", 6, 1500}, {"0x1F", 6, 31},
        {"-0x10", 6, -16}, {"12abc", 7, NAN}, {"abc", 6, NAN}, {"12abc", 4, 12}, {"abc", 4, 0},
        // Trailing white space is something after the number; a blank string is no number.
        {"  12  ", 7, NAN}, {"\r12\r", 5, NAN}, {"", 5, NAN}, {"", 6, NAN}, {" ", 6, NAN}, {"", 7, NAN},
        // Hexadecimal from SWF 6; "Infinity" is no number in any version.
        {"0x10", 5, NAN}, {"0x10", 6, 16}, {"Infinity", 7, NAN}, {"-Infinity", 5, NAN},
        // A sign may follow the prefix; the prefix alone is no number.
        {"0x-10", 6, -16}, {"-0x-10", 7, 16}, {"0x", 6, NAN}, {"0x-", 6, NAN}, {"0x10.5", 6, NAN},
        // Octal digits after a leading 0 from SWF 6; anything else after it reads as decimal.
        {"010", 5, 10}, {"010", 6, 8}, {"010", 15, 8}, {"-010", 7, -8}, {"08", 7, 8}, {"010.5", 6, 10.5},
        {"0", 7, 0}, {"00", 7, 0}, {"0e2", 7, 0},
    };
    for (const auto& c : cases) {
        double got = swf::script::stringToNumber(c.text, c.version);
        if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(got)) << c.text << " v" << c.version;
        else EXPECT_EQ(got, c.value) << c.text << " v" << c.version;
    }
}

TEST(ScriptConversions, ByVersion) {
    std::vector<ProgramCase> cases;
    cases.push_back({"undefined joins as nothing before 7", 6, concatTrace("x", PushItem::undefined()), "x"});
    cases.push_back({"undefined joins as its name from 7", 7, concatTrace("x", PushItem::undefined()), "xundefined"});
    cases.push_back({"null joins as its name", 6, concatTrace("x", PushItem::null()), "xnull"});
    cases.push_back({"numbers add", 7, concatTrace(0.1, 0.2), "0.3"});
    cases.push_back({"a string makes the sum a string", 7, concatTrace(1, "2"), "12"});
    cases.push_back({"booleans add as numbers", 7, concatTrace(true, true), "2"});
    cases.push_back({"trace of undefined prints its name in any version", 5, Asm().traceValue({PushItem::undefined()}), "undefined"});
    {
        Asm a;
        a.push({"true"}).op(kNot).op(kNot).trace();
        cases.push_back({"a string is a number to a boolean before 7", 6, a, "false"});
        cases.push_back({"a non-empty string is true from 7", 7, a, "true"});
    }
    {
        Asm a;
        a.push({1, 0}).op(kDivide).trace().push({"5", "3"}).op(0x0b).trace();
        cases.push_back({"division by zero and string arithmetic", 7, a, "Infinity|2"});
    }
    {
        Asm a;
        a.push({PushItem::undefined()}).op(kToNumber).trace().push({PushItem::null()}).op(kTypeOf).trace();
        cases.push_back({"undefined as a number before 7", 6, a, "0|null"});
        cases.push_back({"undefined as a number from 7", 7, a, "NaN|null"});
    }
    runTable(cases);
}

namespace {

// name = {valueOf: function () { trace("name.valueOf"); return value; },
//         toString: function () { trace("name.toString"); return "T"; }}
// A value of "this" returns the object itself.
Asm loggingObject(const std::string& name, PushItem value) {
    Asm valueOf, toString;
    valueOf.traceValue({name + ".valueOf"});
    if (value.kind == PushItem::String && value.text == "this") valueOf.getVar("this");
    else valueOf.push({value});
    valueOf.op(kReturn);
    toString.traceValue({name + ".toString"}).push({"T"}).op(kReturn);
    Asm a;
    a.push({name, "valueOf"}).function("", {}, valueOf).push({"toString"}).function("", {}, toString);
    a.push({2}).op(kInitObject).op(kSetVariable);
    return a;
}

}  // namespace

// Which of an object's conversion methods the player asks, how often and in which order.
TEST(ScriptConversions, ObjectsAreAskedAsThePlayerAsks) {
    std::vector<ProgramCase> cases;
    {
        Asm a = loggingObject("o", "this");
        a.push({1}).getVar("o").op(kAdd2).trace();
        cases.push_back({"a number side asks valueOf alone, again when it gave an object", 6, a, "o.valueOf|o.valueOf|NaN"});
    }
    {
        Asm a = loggingObject("o", "this");
        a.push({"x"}).getVar("o").op(kAdd2).trace();
        cases.push_back({"a string side asks toString after valueOf", 6, a, "o.valueOf|o.toString|xT"});
    }
    {
        Asm a = loggingObject("p", 1);
        a.raw(loggingObject("q", 2).bytes()).getVar("p").getVar("q").op(kAdd2).trace();
        cases.push_back({"the right side is asked first", 7, a, "q.valueOf|p.valueOf|3"});
    }
    {
        Asm a = loggingObject("o", PushItem::undefined());
        a.push({PushItem::undefined()}).getVar("o").op(kEquals2).trace();
        cases.push_back({"undefined equals an object whose valueOf gives undefined", 7, a, "o.valueOf|true"});
    }
    {
        Asm a = loggingObject("o", "this");
        a.push({PushItem::undefined()}).getVar("o").op(kEquals2).trace();
        cases.push_back({"SWF 5 asks an object that gave an object again", 5, a, "o.valueOf|o.valueOf|false"});
        cases.push_back({"later versions ask it once", 6, a, "o.valueOf|false"});
    }
    {
        Asm a = loggingObject("o", "this");
        a.raw(loggingObject("p", 1).bytes()).getVar("o").getVar("p").op(kLess2).trace();
        cases.push_back({"a side that gives an object makes less false, the other unasked", 7, a, "o.valueOf|false"});
    }
    {
        Asm a = loggingObject("o", 1);
        a.getVar("o").op(0x4b).trace();
        cases.push_back({"a string wanted asks toString alone", 7, a, "o.toString|T"});
        Asm b;
        Asm toString;
        toString.push({5}).op(kReturn);
        b.push({"o", "toString"}).function("", {}, toString).push({1}).op(kInitObject).op(kSetVariable);
        b.getVar("o").op(0x4b).trace();
        cases.push_back({"a toString that gives no string reads as the type", 7, b, "[type Object]"});
    }
    {
        // A timeline variable named like the methods (names ignore case before 7) changes nothing.
        Asm a;
        a.setVar("valueof", 5).setVar("tostring", 6);
        a.push({"x"}).getVar("this").op(kAdd2).trace().push({1}).getVar("this").op(kAdd2).trace();
        cases.push_back({"a clip converts without its methods", 6, a, "x_level0|NaN"});
    }
    {
        Asm a;
        a.function("f", {}, Asm()).push({2}).getVar("f").op(kAdd2).trace();
        cases.push_back({"SWF 5 reads a function as zero", 5, a, "2"});
        cases.push_back({"later versions as NaN", 6, a, "NaN"});
    }
    runTable(cases);
}

// Rules of calls and names that hang on the version or on what the movie replaced.
TEST(ScriptCalls, NewStringAndSuperByVersion) {
    std::vector<ProgramCase> cases;
    {
        // function T() { trace(ASnative(2, 0)()); } T(); new T();
        Asm body;
        body.push({0}).push({0, 2, 2, "ASnative"}).op(kCallFunction).push({PushItem::undefined()}).op(kCallMethod).trace();
        Asm a;
        a.function("T", {}, body).push({0, "T"}).op(kCallFunction).op(kPop).push({0, "T"}).op(kNewObject).op(kPop);
        cases.push_back({"ASnative(2, 0) tells a call by new", 7, a, "false|true"});
    }
    {
        // _global.String = function (s) { this.length = -1; }; trace("hello".length);
        // _global.String = 13; trace("hello".length);
        Asm ctor;
        ctor.getVar("this").push({"length", -1}).op(kSetMember);
        Asm a;
        a.getVar("_global").push({"String"}).function("", {"s"}, ctor).op(kSetMember);
        a.push({"hello", "length"}).op(kGetMember).trace();
        a.getVar("_global").push({"String", 13}).op(kSetMember).push({"hello", "length"}).op(kGetMember).trace();
        cases.push_back({"a string's members come from _global.String from 6", 6, a, "-1|undefined"});
        cases.push_back({"but not in SWF 5", 5, a, "5|5"});
    }
    {
        // function f() { trace(typeof super); } o = {m: f}; o.m();
        Asm body;
        body.getVar("super").op(kTypeOf).trace();
        Asm a;
        a.push({"o", "m"}).function("", {}, body).push({1}).op(kInitObject).op(kSetVariable);
        a.push({0}).getVar("o").push({"m"}).op(kCallMethod).op(kPop);
        cases.push_back({"SWF 5 has no super", 5, a, "undefined"});
        cases.push_back({"SWF 6 has", 6, a, "object"});
    }
    runTable(cases);
}

// What a movie's changes to the globals, and finally blocks that return, leave behind.
TEST(ScriptGlobals, DeletedClassesLostExceptionsAndOldMovies) {
    std::vector<ProgramCase> cases;
    {
        // delete Array; c = [1, 2]; trace(c); trace(c.length);
        Asm a;
        a.push({"Array"}).op(0x3b).op(kPop);
        a.push({"c", 2, 1, 2}).op(0x42).op(kSetVariable).getVar("c").trace().getVar("c").push({"length"}).op(kGetMember).trace();
        cases.push_back({"an array literal after Array was deleted has no prototype", 6, a, "[type Object]|2"});
    }
    cases.push_back({"SWF 4 sees none of the built-in globals", 4, Asm().getVar("Math").trace(), "undefined"});
    {
        // function f() { try { throw "x"; } finally { return "r"; } }
        // try { trace(f()); } catch (e) { trace(typeof e); }
        Asm finallyBody;
        finallyBody.push({"r"}).op(kReturn);
        Asm f;
        f.tryCatch(Asm().push({"x"}).op(kThrow), "", nullptr, &finallyBody);
        Asm catchBody;
        catchBody.getVar("e").op(kTypeOf).trace();
        Asm a;
        a.function("f", {}, f).tryCatch(Asm().push({0, "f"}).op(kCallFunction).trace(), "e", &catchBody, nullptr);
        cases.push_back({"an exception a finally return put aside reaches the caller's catch as undefined", 7, a,
                         "r|undefined"});
    }
    cases.push_back({"a line that is no UTF-8 traces empty", 6, Asm().traceValue({"\xff\xff"}), ""});
    {
        // p = {__resolve: function (n) { return "r:" + n; }}; o = {__proto__: p, __resolve: 42};
        // trace(o.x); with (o) { trace(y); }
        Asm resolve;
        resolve.push({"r:"}).getVar("n").op(kAdd2).op(kReturn);
        Asm a;
        a.push({"p", "__resolve"}).raw(Asm().function("", {"n"}, resolve).bytes()).push({1}).op(kInitObject).op(kSetVariable);
        a.push({"o", "__proto__"}).getVar("p").push({"__resolve", 42, 2}).op(kInitObject).op(kSetVariable);
        a.getVar("o").push({"x"}).op(kGetMember).trace();
        a.getVar("o").with(Asm().getVar("y").trace());
        cases.push_back({"from SWF 7 __resolve passes over primitives, with objects ask it too", 7, a, "r:x|r:y"});
        cases.push_back({"before, the first __resolve stops the search", 6, a, "undefined|undefined"});
    }
    {
        // function f() { trace(this); } f.call(); f.call(null);
        Asm body;
        body.getVar("this").trace();
        Asm a;
        a.function("f", {}, body);
        a.push({0}).getVar("f").push({"call"}).op(kCallMethod).op(kPop);
        a.push({PushItem::null(), 1}).getVar("f").push({"call"}).op(kCallMethod).op(kPop);
        cases.push_back({"call without a this gives a new object of no prototype", 7, a, "[type Object]|[type Object]"});
    }
    {
        // o = {}; o.p = 1; ASSetPropFlags(o, "p", 1024); o.p = 2; trace(o.p);
        // ASSetPropFlags(o, "p", 0, 1024); trace(o.p);
        Asm a;
        a.push({"o", 0}).op(kInitObject).op(kSetVariable).getVar("o").push({"p", 1}).op(kSetMember);
        a.push({1024, "p"}).getVar("o").push({3, "ASSetPropFlags"}).op(kCallFunction).op(kPop);
        a.getVar("o").push({"p", 2}).op(kSetMember).getVar("o").push({"p"}).op(kGetMember).trace();
        a.push({1024, 0, "p"}).getVar("o").push({4, "ASSetPropFlags"}).op(kCallFunction).op(kPop);
        a.getVar("o").push({"p"}).op(kGetMember).trace();
        cases.push_back({"SWF 6 stores into a property its SWF 7 bit hides, which stays hidden", 6, a, "undefined|2"});
        cases.push_back({"SWF 5 replaces it", 5, a, "2|2"});
    }
    {
        // d = new Date(0); trace(d.setTime()); trace(d.setTime("")); trace(d.setTime(5));
        Asm a;
        a.push({"d", 0, 1, "Date"}).op(kNewObject).op(kSetVariable);
        a.push({0}).getVar("d").push({"setTime"}).op(kCallMethod).trace();
        a.push({"", 1}).getVar("d").push({"setTime"}).op(kCallMethod).trace();
        a.push({5, 1}).getVar("d").push({"setTime"}).op(kCallMethod).trace();
        cases.push_back({"setTime reads its time by the SWF 7 rules in SWF 6 too", 6, a, "NaN|NaN|5"});
    }
    {
        // trace("ab".split(undefined, -1).length);
        Asm a;
        a.push({-1, PushItem::undefined(), 2, "ab", "split"}).op(kCallMethod).push({"length"}).op(kGetMember).trace();
        cases.push_back({"split without a separator keeps the string whatever the limit", 6, a, "1"});
        cases.push_back({"SWF 5 looks at the limit first", 5, a, "0"});
    }
    {
        // o = {}; trace(delete o.__proto__); ASSetPropFlags(o, null, 0, 7);
        // for (k in o) trace(k); trace(delete o.__proto__); trace(o instanceof Object);
        Asm a;
        a.push({"o", 0}).op(kInitObject).op(kSetVariable);
        a.getVar("o").push({"__proto__"}).op(0x3a).trace();
        a.push({7, 0, PushItem::null()}).getVar("o").push({4, "ASSetPropFlags"}).op(kCallFunction).op(kPop);
        a.getVar("o").op(kEnumerate2).label("next").op(kPushDuplicate).push({PushItem::null()}).op(kEquals2);
        a.ifTrue("done").trace().jump("next").label("done").op(kPop);
        a.getVar("o").push({"__proto__"}).op(0x3a).trace();
        a.getVar("o").getVar("Object").op(0x54).trace();
        // (the literal's own constructor is unhidden with it, and listed first: it is newer)
        cases.push_back({"the __proto__ link is hidden and undeletable until unhidden", 7, a,
                         "false|constructor|__proto__|true|false"});
    }
    runTable(cases);
}

// The string actions count bytes before SWF 6 and characters from it; SWF 5 text is Latin-1.
TEST(ScriptStrings, OldStringActionsByVersion) {
    std::vector<ProgramCase> cases;
    const std::string umlaut = "\xc3\xa4";  // a-umlaut in UTF-8
    {
        Asm a;
        a.push({umlaut + "b"}).op(kStringLength).trace();
        cases.push_back({"length in bytes before 6", 5, a, "3"});
        cases.push_back({"length in characters from 6", 6, a, "2"});
    }
    {
        Asm a;
        a.push({umlaut + "bc", 2, 2}).op(kStringExtract).trace();
        cases.push_back({"substring by characters from 6", 6, a, "bc"});
    }
    {
        Asm a;
        a.push({umlaut}).op(kCharToAscii).trace();
        cases.push_back({"ord gives a byte before 6", 5, a, "195"});
        cases.push_back({"ord gives a character from 6", 6, a, "228"});
    }
    {
        Asm a;
        a.push({"x"}).push({0}).op(kAsciiToChar).op(kAdd2).push({"y"}).op(kAdd2).trace();
        cases.push_back({"chr(0) is the empty string", 6, a, "xy"});
        cases.push_back({"chr(0) is the empty string in SWF 5 too", 5, a, "xy"});
    }
    {
        Asm a;
        a.push({998}).op(kAsciiToChar).trace();
        cases.push_back({"chr makes a character from 6", 6, a, "\xcf\xa6"});
        // 998 & 0xff is 0xe6, a Latin-1 character, traced as UTF-8.
        cases.push_back({"chr makes a byte before 6, traced as Latin-1", 5, a, "\xc3\xa6"});
    }
    runTable(cases);
}

TEST(ScriptEquality, TablesByVersion) {
    struct Row {
        const char* name;
        int version;
        PushItem a, b;
        uint8_t op;
        const char* expected;
    };
    const Row rows[] = {
        {"SWF 4 equality compares numbers", 4, "abc", "abd", kEquals, "1"},
        {"SWF 4 equality of different numbers", 4, 1, 2, kEquals, "0"},
        {"null equals undefined", 6, PushItem::null(), PushItem::undefined(), kEquals2, "true"},
        {"string and number compare as numbers", 6, "1", 1, kEquals2, "true"},
        {"a word is not zero", 6, "abc", 0, kEquals2, "false"},
        {"true equals one", 7, true, 1, kEquals2, "true"},
        {"undefined is not zero", 7, PushItem::undefined(), 0, kEquals2, "false"},
        {"strict equality tells types apart", 7, "1", 1, kStrictEquals, "false"},
        {"strict equality of equal strings", 7, "ab", "ab", kStrictEquals, "true"},
        {"less than with NaN is undefined", 7, "abc", 1, kLess2, "undefined"},
        {"strings compare by characters", 7, "B", "a", kLess2, "true"},
        {"number and string compare as numbers", 7, 10, "9", kLess2, "false"},
        {"NaN equals NaN", 7, NAN, NAN, kEquals2, "true"},
        {"NaN is strictly NaN", 7, NAN, NAN, kStrictEquals, "true"},
        {"NaN is no word", 7, NAN, "abc", kEquals2, "false"},
        {"the empty string is no zero", 6, 0, "", kEquals2, "false"},
        {"nor zero the empty string", 5, "", 0, kEquals2, "false"},
        {"a zero divisor's sign does not count", 7, 1, -0.0, kDivide, "Infinity"},
        {"a negative number over zero", 7, -2, 0, kDivide, "-Infinity"},
        {"zero over zero", 7, 0, -0.0, kDivide, "NaN"},
        {"the empty string comes after every other", 7, "", "0", kLess2, "false"},
        {"and every other before it", 7, "a", "", kLess2, "true"},
        {"the empty string is no number to the old less", 6, -1, "", kLess, "false"},
        {"an unsigned shift reads back signed", 7, -1, 0, kURShift, "-1"},
        {"an unsigned shift by one", 7, -1, 1, kURShift, "2147483647"},
    };
    for (const Row& r : rows) {
        Asm a;
        a.push({r.a, r.b}).op(r.op).trace();
        EXPECT_EQ(joined(traces(a, r.version)), r.expected) << r.name;
    }
}

TEST(ScriptNames, CaseMattersFromVersion7) {
    Asm a;
    a.setVar("Foo", 1).getVar("foo").trace().getVar("Foo").trace();
    EXPECT_EQ(joined(traces(a, 6)), "1|1");
    EXPECT_EQ(joined(traces(a, 7)), "undefined|1");
}

TEST(ScriptScopes, ClosuresKeepTheirVariables) {
    // function counter() { var n = 0; return function() { n = n + 1; return n; }; }
    // c = counter(); trace(c()); trace(c()); d = counter(); trace(d()); trace(c());
    Asm inner;
    inner.push({"n"}).getVar("n").push({1}).op(kAdd2).op(kSetVariable).getVar("n").op(kReturn);
    Asm counter;
    counter.push({"n", 0}).op(kDefineLocal).function("", {}, inner).op(kReturn);
    Asm a;
    a.function("counter", {}, counter);
    a.push({"c", 0, "counter"}).op(kCallFunction).op(kSetVariable);
    a.push({0, "c"}).op(kCallFunction).trace().push({0, "c"}).op(kCallFunction).trace();
    a.push({"d", 0, "counter"}).op(kCallFunction).op(kSetVariable);
    a.push({0, "d"}).op(kCallFunction).trace().push({0, "c"}).op(kCallFunction).trace();
    a.getVar("n").trace();  // locals stay inside
    EXPECT_EQ(joined(traces(a, 7)), "1|2|1|3|undefined");
}

TEST(ScriptScopes, ArgumentsRegistersAndWith) {
    std::vector<ProgramCase> cases;
    {
        // function f(a, b) { trace(arguments.length); trace(b); } f(1, 2, 3)
        Asm body;
        body.getVar("arguments").push({"length"}).op(kGetMember).trace().getVar("b").trace();
        Asm a;
        a.function("f", {"a", "b"}, body).push({3, 2, 1, 3, "f"}).op(kCallFunction).op(kPop);
        cases.push_back({"parameters and arguments", 6, a, "3|2"});
    }
    {
        // DefineFunction2: this preloaded into register 1 (the first preload), a in register 2.
        Asm body2;
        body2.push({PushItem::reg(2)}).trace().push({PushItem::reg(1)}).op(kTypeOf).trace();
        Asm b;
        b.function2("g", 3, 0x01 | 0x08 | 0x20, {{2, "a"}}, body2).push({"hi", 1, "g"}).op(kCallFunction).op(kPop);
        cases.push_back({"registers of DefineFunction2", 7, b, "hi|movieclip"});
    }
    {
        // A DefineFunction2 of 2 registers and register 3: none up to SWF 8, the frame's from
        // SWF 9. r3 = "frame"; function f() { trace(r3); r3 = "f"; trace(r1) } f(); trace(r3)
        Asm body;
        body.push({PushItem::reg(3)}).trace().push({"f"}).storeRegister(3).op(kPop).push({PushItem::reg(1)}).op(kTypeOf).trace();
        Asm a;
        a.push({"frame"}).storeRegister(3).op(kPop).push({"r1"}).storeRegister(1).op(kPop);
        a.function2("f", 2, 0, {}, body).push({0, "f"}).op(kCallFunction).op(kPop).push({PushItem::reg(3)}).trace();
        cases.push_back({"registers past a function's count: none before SWF 9", 8, a, "undefined|undefined|frame"});
        cases.push_back({"registers past a function's count: the frame's from SWF 9", 10, a, "frame|undefined|f"});
    }
    {
        // this is a variable: a script may set it. At the top it goes to the timeline; in a
        // function it is the function's own local, which its callees do not see.
        // function g() { trace(typeof this); } function f() { this = 1234; g(); trace(this); }
        // this = "top"; f(); trace(this)
        Asm g, f;
        g.getVar("this").op(kTypeOf).trace();
        f.setVar("this", 1234).push({0, "g"}).op(kCallFunction).op(kPop).getVar("this").trace();
        Asm a;
        a.function("g", {}, g).function("f", {}, f).setVar("this", "top").push({0, "f"}).op(kCallFunction).op(kPop);
        a.getVar("this").trace();
        cases.push_back({"this can be set", 7, a, "movieclip|1234|top"});
    }
    {
        // DefineFunction2 preloading this leaves the variable undefined; suppressing it leaves
        // none, so the name reads as the caller's this.
        Asm body;
        body.getVar("this").op(kTypeOf).trace();
        Asm a;
        a.function2("p", 2, 0x01, {}, body).push({0, "p"}).op(kCallFunction).op(kPop);
        a.function2("s", 2, 0x02, {}, body).push({0, "s"}).op(kCallFunction).op(kPop);
        cases.push_back({"this preloaded or suppressed by DefineFunction2", 7, a, "undefined|movieclip"});
    }
    {
        // var x; leaves a member the timeline's prototypes have: MovieClip.prototype.p = "proto";
        // var p; trace(p); var /:q; trace(_root.hasOwnProperty("q")); function /:f() { return "f"; }
        // trace(f())
        Asm f;
        f.push({"f"}).op(kReturn);
        Asm a;
        a.getVar("MovieClip").push({"prototype"}).op(kGetMember).push({"p", "proto"}).op(kSetMember);
        a.push({"p"}).op(0x41).getVar("p").trace();  // DefineLocal2
        a.push({"/:q"}).op(0x41).push({"q", 1}).getVar("_root").push({"hasOwnProperty"}).op(kCallMethod).trace();
        a.function("/:f", {}, f).push({0, "f"}).op(kCallFunction).trace();
        cases.push_back({"var and function names: prototypes' members and paths", 6, a, "proto|true|f"});
    }
    {
        // o = {a: 1, b: 2}; Delete2 "o.a"; Delete2 "o:b"; Delete2 "nothing.a"; trace(o.a, o.b)
        Asm a;
        a.push({"o", "a", 1, "b", 2, 2}).op(kInitObject).op(kSetVariable);
        a.push({"o.a"}).op(0x3b).trace().push({"o:b"}).op(0x3b).trace().push({"nothing.a"}).op(0x3b).trace();
        a.getVar("o").push({"a"}).op(kGetMember).op(kTypeOf).trace();
        a.getVar("o").push({"b"}).op(kGetMember).op(kTypeOf).trace();
        cases.push_back({"Delete2 of a path deletes the member it leads to", 7, a, "true|true|false|undefined|undefined"});
    }
    {
        // An object names a target by its text: o = {toString: function () { return "/"; }};
        // trace(getProperty(o, _name)) names the root ("" as its name); SWF 4 Add converts the
        // left operand first: x = {valueOf: ...traces "x"}, y likewise; x + y (Add).
        Asm toText;
        toText.push({"/"}).op(kReturn);
        Asm xv, yv;
        xv.traceValue({"x"}).push({1}).op(kReturn);
        yv.traceValue({"y"}).push({2}).op(kReturn);
        Asm a;
        a.push({"o", "toString"}).function("", {}, toText).push({1}).op(kInitObject).op(kSetVariable);
        a.getVar("o").push({13}).op(0x22).op(kTypeOf).trace();  // GetProperty(o, _name)
        a.push({"x", "valueOf"}).function("", {}, xv).push({1}).op(kInitObject).op(kSetVariable);
        a.push({"y", "valueOf"}).function("", {}, yv).push({1}).op(kInitObject).op(kSetVariable);
        a.getVar("x").getVar("y").op(0x0a).trace();  // Add
        cases.push_back({"targets named by objects; SWF 4 Add's order", 7, a, "string|x|y|3"});
    }
    {
        // o = {x: 1}; with (o) { trace(x); x = 2; } trace(o.x)
        Asm body;
        body.getVar("x").trace().setVar("x", 2);
        Asm a;
        a.push({"o", "x", 1, 1}).op(kInitObject).op(kSetVariable).getVar("o").with(body).getVar("o").push({"x"}).op(kGetMember).trace();
        cases.push_back({"with puts the object on the scope chain", 6, a, "1|2"});
    }
    {
        Asm a;
        a.setVar("v", 5).getVar("_root").push({"v"}).op(kGetMember).trace().getVar("this").op(kTypeOf).trace();
        a.getVar("_root.v").trace().getVar("/:v").trace();
        cases.push_back({"timeline variables and target paths", 6, a, "5|movieclip|5|5"});
    }
    runTable(cases);
}

TEST(ScriptExceptions, TryCatchFinallyAndUncaughtThrows) {
    std::vector<ProgramCase> cases;
    {
        Asm body, catchBody, finallyBody;
        body.traceValue({"in"}).push({"boom"}).op(kThrow).traceValue({"not here"});
        catchBody.getVar("e").trace();
        finallyBody.traceValue({"finally"});
        Asm a;
        a.tryCatch(body, "e", &catchBody, &finallyBody).traceValue({"after"});
        cases.push_back({"caught, then finally", 7, a, "in|boom|finally|after"});
    }
    {
        // function f() { throw "up"; } try { f(); } catch (e) { trace(e); }
        Asm f;
        f.push({"up"}).op(kThrow);
        Asm body, catchBody;
        body.push({0, "f"}).op(kCallFunction).op(kPop);
        catchBody.getVar("e").trace();
        Asm a;
        a.function("f", {}, f).tryCatch(body, "e", &catchBody, nullptr);
        cases.push_back({"a throw leaves the function", 7, a, "up"});
    }
    {
        // What the try block pushed is gone in the catch block; what it popped stays popped.
        // push "below"; try { push "pushed"; throw 1 } catch (e) { trace(top) }; trace(top)
        Asm body, catchBody;
        body.push({"pushed"}).push({1}).op(kThrow);
        catchBody.op(0x4c).trace();  // PushDuplicate, Trace
        Asm a;
        a.push({"below"}).tryCatch(body, "e", &catchBody, nullptr).trace();
        // push 1, 2, 3; try { pop; throw 0 } catch (e) { trace(top) }
        Asm popBody;
        popBody.op(kPop).push({0}).op(kThrow);
        a.push({1, 2, 3}).tryCatch(popBody, "e", &catchBody, nullptr).trace();
        // Without a throw the pushed value stays.
        a.tryCatch(Asm().push({"kept"}), "e", &catchBody, nullptr).trace();
        cases.push_back({"a catch starts on the stack the try block found", 7, a, "below|below|2|2|kept"});
    }
    {
        Asm body, finallyBody;
        body.push({"x"}).op(kThrow);
        finallyBody.traceValue({"finally"});
        Asm a;
        a.traceValue({"a"}).tryCatch(body, "", nullptr, &finallyBody).traceValue({"not reached"});
        cases.push_back({"an uncaught throw ends the block after finally", 7, a, "a|finally"});
    }
    runTable(cases);

    // The next block of the frame runs after an uncaught throw.
    MovieSpec header;
    header.version = 7;
    Asm first, second;
    first.push({"x"}).op(kThrow);
    second.traceValue({"second block"});
    MovieRun r = runMovie(movie(header, {doAction(first.bytes()), doAction(second.bytes()), showFrame()}));
    EXPECT_EQ(joined(r.lines), "second block");
}

TEST(ScriptObjects, PrototypesGettersResolveAndFlags) {
    std::vector<ProgramCase> cases;
    {
        // p = {x: 5}; o = new Object(); o.__proto__ = p; trace(o.x); p.x = 6; trace(o.x)
        Asm a;
        a.push({"p", "x", 5, 1}).op(kInitObject).op(kSetVariable);
        a.push({"o", 0, "Object"}).op(kNewObject).op(kSetVariable);
        a.getVar("o").push({"__proto__"}).getVar("p").op(kSetMember);
        a.getVar("o").push({"x"}).op(kGetMember).trace();
        a.getVar("p").push({"x", 6}).op(kSetMember).getVar("o").push({"x"}).op(kGetMember).trace();
        cases.push_back({"members come from the prototype chain", 6, a, "5|6"});
    }
    {
        // o.addProperty("y", function() { return "got"; }, null); trace(o.y)
        Asm getter;
        getter.push({"got"}).op(kReturn);
        Asm a;
        a.push({"o", 0, "Object"}).op(kNewObject).op(kSetVariable);
        a.push({PushItem::null()}).function("", {}, getter).push({"y", 3}).getVar("o").push({"addProperty"}).op(kCallMethod).trace();
        a.getVar("o").push({"y"}).op(kGetMember).trace();
        cases.push_back({"addProperty getters", 6, a, "true|got"});
    }
    {
        // o.__resolve = function(n) { return "r:" + n; }; trace(o.zz)
        Asm resolve;
        resolve.push({"r:"}).getVar("n").op(kAdd2).op(kReturn);
        Asm a;
        a.push({"o", 0, "Object"}).op(kNewObject).op(kSetVariable);
        a.getVar("o").push({"__resolve"}).function("", {"n"}, resolve).op(kSetMember);
        a.getVar("o").push({"zz"}).op(kGetMember).trace();
        cases.push_back({"__resolve answers missing members", 6, a, "r:zz"});
    }
    for (int version : {6, 7}) {
        // _global has no prototype: no valueOf, it equals null and compares as undefined
        // (0 in SWF 6, NaN from SWF 7). typeof _global.valueOf; _global == null; true > _global
        Asm a;
        a.getVar("_global").push({"valueOf"}).op(kGetMember).op(kTypeOf).trace();
        a.getVar("_global").push({PushItem::null()}).op(kEquals2).trace();
        a.push({true}).getVar("_global").op(0x67).trace();  // Greater
        cases.push_back({"_global is bare", version, a, version == 6 ? "undefined|true|true" : "undefined|true|undefined"});
    }
    {
        // o = {a: 1, b: 2}; ASSetPropFlags(o, "a", 1); for (k in o) trace(k)
        Asm a;
        a.push({"o", "a", 1, "b", 2, 2}).op(kInitObject).op(kSetVariable);
        a.push({1, "a"}).getVar("o").push({3, "ASSetPropFlags"}).op(kCallFunction).op(kPop);
        a.getVar("o").op(kEnumerate2).label("loop").op(kPushDuplicate).push({PushItem::null()}).op(kEquals2).ifTrue("done");
        a.trace().jump("loop").label("done").op(kPop);
        cases.push_back({"hidden members are not enumerated", 6, a, "b"});
    }
    {
        // class B extends A, super.m() runs A's method with B's this.
        Asm aCtor, aMethod, bCtor, bMethod;
        aMethod.push({"A.m of "}).getVar("this").push({"name"}).op(kGetMember).op(kAdd2).op(kReturn);
        bCtor.push({0}).getVar("super").push({PushItem::undefined()}).op(kCallMethod).op(kPop);
        bCtor.getVar("this").push({"name", "b"}).op(kSetMember);
        bMethod.push({"B+"}).push({0}).getVar("super").push({"m"}).op(kCallMethod).op(kAdd2).op(kReturn);
        Asm a;
        a.function("A", {}, aCtor).getVar("A").push({"prototype"}).op(kGetMember).push({"m"}).function("", {}, aMethod).op(kSetMember);
        a.function("B", {}, bCtor).getVar("B").getVar("A").op(0x69);
        a.getVar("B").push({"prototype"}).op(kGetMember).push({"m"}).function("", {}, bMethod).op(kSetMember);
        a.push({"x", 0, "B"}).op(kNewObject).op(kSetVariable);
        a.push({0}).getVar("x").push({"m"}).op(kCallMethod).trace();
        a.getVar("x").getVar("A").op(0x54).trace();
        // super's own members are those of the class above: super.__proto__ is A.prototype's link.
        Asm bProto;
        bProto.getVar("super").push({"__proto__"}).op(kGetMember).getVar("Object").push({"prototype"}).op(kGetMember);
        bProto.op(kStrictEquals).op(kReturn);
        a.getVar("B").push({"prototype"}).op(kGetMember).push({"p"}).function("", {}, bProto).op(kSetMember);
        a.push({0}).getVar("x").push({"p"}).op(kCallMethod).trace();
        cases.push_back({"extends, super calls and instanceof", 6, a, "B+A.m of b|true|true"});
    }
    runTable(cases);
}

TEST(ScriptObjects, ProtoLinksAndFunctionsOwnMembers) {
    std::vector<ProgramCase> cases;
    for (int version : {5, 6, 7}) {
        // o = new Object(); old = o.__proto__; o.__proto__ = "text"; trace(o.__proto__);
        // trace(o.toString); o.__proto__ = old; trace(typeof o.toString)
        Asm a;
        a.push({"o", 0, "Object"}).op(kNewObject).op(kSetVariable);
        a.push({"old"}).getVar("o").push({"__proto__"}).op(kGetMember).op(kSetVariable);
        a.getVar("o").push({"__proto__", "text"}).op(kSetMember);
        a.getVar("o").push({"__proto__"}).op(kGetMember).trace();
        a.getVar("o").push({"toString"}).op(kGetMember).op(kTypeOf).trace();
        a.getVar("o").push({"__proto__"}).getVar("old").op(kSetMember);
        a.getVar("o").push({"toString"}).op(kGetMember).op(kTypeOf).trace();
        cases.push_back({"a primitive in __proto__ reads back and links to nothing", version, a,
                         "text|undefined|function"});
    }
    {
        // f = function() {}; trace(f.constructor == Object.constructor); trace(f.__proto__);
        // trace(delete f.constructor)
        Asm empty;
        Asm a;
        a.push({"f"}).function("", {}, empty).op(kSetVariable);
        a.getVar("f").push({"constructor"}).op(kGetMember).getVar("Object").push({"constructor"}).op(kGetMember);
        a.op(kEquals2).trace();
        a.getVar("f").push({"__proto__"}).op(kGetMember).op(kTypeOf).trace();
        a.getVar("f").push({"constructor"}).op(0x3a).trace();
        cases.push_back({"SWF 5: functions own constructor, their __proto__ is not seen", 5, a,
                         "true|undefined|false"});
        a = Asm();
        a.push({"f"}).function("", {}, empty).op(kSetVariable);
        a.getVar("f").push({"constructor"}).op(kGetMember).getVar("Function").op(kEquals2).trace();
        a.getVar("f").push({"__proto__"}).op(kGetMember).getVar("Function").push({"prototype"}).op(kGetMember);
        a.op(kEquals2).trace();
        a.push({"constructor", 1}).getVar("Math").push({"sin"}).op(kGetMember).push({"hasOwnProperty"}).op(kCallMethod).trace();
        cases.push_back({"SWF 6: script and native functions link to Function", 6, a, "true|true|true"});
    }
    for (auto [version, expected] : {std::pair{6, "true"}, std::pair{7, "false"}}) {
        // trace(new Object().hasOwnProperty("constructor")): objects made by new own it before SWF 7
        Asm a;
        a.push({"constructor", 1, 0, "Object"}).op(kNewObject).push({"hasOwnProperty"}).op(kCallMethod).trace();
        cases.push_back({"objects made by new own their constructor before SWF 7", version, a, expected});
    }
    runTable(cases);
}

namespace {

// SetTarget "path" (an action with a string operand).
Asm& setTarget(Asm& a, const std::string& path) {
    BitWriter w;
    w.u8(0x8b);
    w.u16(static_cast<uint16_t>(path.size() + 1));
    w.str(path);
    return a.raw(w.data());
}

}  // namespace

TEST(ScriptTargets, SetTargetLevelsAndClipsAsPrototypes) {
    std::vector<ProgramCase> cases;
    // createEmptyMovieClip("a", 0); a.createEmptyMovieClip("a", 0);
    auto twoClips = [] {
        Asm a;
        a.push({0, "a", 2, "createEmptyMovieClip"}).op(kCallFunction).op(kPop);
        a.push({0, "a", 2}).getVar("a").push({"createEmptyMovieClip"}).op(kCallMethod).op(kPop);
        return a;
    };
    for (int version : {6, 7}) {
        // setTarget("a"); setTarget("a"); trace(getProperty("", _target))
        Asm a = twoClips();
        setTarget(a, "a");
        setTarget(a, "a");
        a.push({"", 11}).op(0x22).trace();
        setTarget(a, "");
        cases.push_back({"from SWF 6 each SetTarget path starts at the block's timeline", version, a, "/a"});
    }
    {
        // setTarget("a"); f = function() { trace(_target); }; setTarget(""); f(); a.f()
        Asm body;
        body.getVar("_target").trace();
        Asm a = twoClips();
        setTarget(a, "a");
        a.push({"f"}).function("", {}, body).op(kSetVariable);
        setTarget(a, "");
        a.push({0, "f"}).getVar("a").push({"f"}).op(kGetMember).op(kPop);
        a.push({0}).getVar("a").push({"f"}).op(kCallMethod).op(kPop);
        cases.push_back({"a function closes over its block's timeline, not the set target", 7, a, "/"});
    }
    {
        // trace(typeof _level3); o = {}; this.v = 42; o.__proto__ = this; trace(o.v)
        Asm a;
        a.getVar("_level3").op(kTypeOf).trace();
        a.push({"o", 0}).op(kInitObject).op(kSetVariable);
        a.push({"v", 42}).op(kSetVariable);
        a.getVar("o").push({"__proto__"}).getVar("this").op(kSetMember);
        a.getVar("o").push({"v"}).op(kGetMember).op(kTypeOf).trace();
        cases.push_back({"empty levels are undefined, a clip is no prototype", 7, a, "undefined|undefined"});
    }
    runTable(cases);
}

TEST(ScriptLimits, RecursionStopsTheScriptsNotTheTimeline) {
    // function f() { f(); } f(); and a second block that no longer runs.
    Asm f;
    f.push({0, "f"}).op(kCallFunction).op(kPop);
    Asm first;
    first.function("f", {}, f).push({0, "f"}).op(kCallFunction).op(kPop).traceValue({"not reached"});
    Asm second;
    second.traceValue({"second"});
    MovieSpec header;
    header.version = 7;
    header.frameCount = 3;
    MovieRun r = runMovie(movie(header, {doAction(first.bytes()), doAction(second.bytes()), showFrame(), showFrame(), showFrame()}), 2);
    EXPECT_EQ(joined(r.lines), "");
    EXPECT_EQ(r.player->scriptsStoppedReason(), "more than 256 levels of recursion");
    EXPECT_EQ(r.player->currentFrame(), 2);
}

TEST(ScriptLimits, ALongPrototypeChainEndsTheBlock) {
    // o = {x: 1}; loop: p = {}; p.__proto__ = o; o = p; o.x ... a chain of 300 links ends the
    // block once a lookup passes 256 of them; the next block runs.
    Asm first;
    first.push({"o", 0, "Object"}).op(kNewObject).op(kSetVariable).setVar("n", 0);
    first.getVar("o").push({"x", 1}).op(kSetMember);  // found at the end of the chain
    first.label("top").push({"p", 0, "Object"}).op(kNewObject).op(kSetVariable);
    first.getVar("p").push({"__proto__"}).getVar("o").op(kSetMember).push({"o"}).getVar("p").op(kSetVariable);
    first.getVar("o").push({"x"}).op(kGetMember).op(kPop);
    first.push({"n"}).getVar("n").op(kIncrement).op(kSetVariable);
    first.getVar("n").push({300}).op(kLess2).ifTrue("top").traceValue({"not reached"});
    Asm second;
    second.getVar("n").trace();
    MovieSpec header;
    header.version = 7;
    MovieRun r = runMovie(movie(header, {doAction(first.bytes()), doAction(second.bytes()), showFrame()}));
    EXPECT_EQ(joined(r.lines), "256");
    EXPECT_EQ(r.player->scriptsStoppedReason(), "");
}

// A lookup follows at most 256 links, and the end of a chain counts as one: a member 256
// links along is read, one 257 along ends the block, and so does a miss on a chain of 257
// objects. A set the object does not own looks for a getter-setter pair past plain members,
// so it runs to the end of the chain and misses the same way.
TEST(ScriptLimits, PrototypeDepthCountsTheEndOfTheChain) {
    using swf::script::Object;
    using swf::script::Value;
    enum What { kGetFound, kGetMissing, kSetPastPlainMembers };
    struct Case {
        const char* name;
        What what;
        int objects;  // in the chain, the object itself included
        bool ends;
    } cases[] = {
        {"found 256 links along", kGetFound, 257, false},
        {"found 257 links along", kGetFound, 258, true},
        {"missed on 256 objects", kGetMissing, 256, false},
        {"missed on 257 objects", kGetMissing, 257, true},
        {"set past plain members on 256 objects", kSetPastPlainMembers, 256, false},
        {"set past plain members on 257 objects", kSetPastPlainMembers, 257, true},
    };
    for (int version : {5, 6, 8}) {
        for (const Case& c : cases) {
            ScriptEnv<swf::script::Host> e(version);
            std::vector<Object*> chain;
            for (int i = 0; i < c.objects; ++i) chain.push_back(e.machine.newObject());
            for (int i = 0; i + 1 < c.objects; ++i) chain[i]->setProto(chain[i + 1]);
            chain.back()->setProto(nullptr);
            Value o(chain.front());
            if (c.what == kGetFound) {
                chain.back()->define("x", Value(7));
                Value got = e.get(o, "x");
                if (!c.ends) {
                    EXPECT_EQ(e.num(got), 7) << c.name;
                }
            } else if (c.what == kGetMissing) {
                EXPECT_TRUE(e.get(o, "x").isUndefined()) << c.name;
            } else {
                for (int i = 1; i < c.objects; ++i) chain[i]->define("x", Value(i));
                e.set(o, "x", Value(-1));
                EXPECT_EQ(chain.front()->findOwn("x") != nullptr, !c.ends) << c.name;
            }
            EXPECT_EQ(e.machine.aborted(), c.ends) << c.name << " in SWF " << version;
        }
    }
}

// A setter behind a plain member of a nearer prototype still takes the value; an own plain
// member takes it before any setter.
TEST(ScriptObjects, SetsFindSettersPastPlainPrototypeMembers) {
    using swf::script::Machine;
    using swf::script::NativeCall;
    using swf::script::Object;
    using swf::script::Value;
    ScriptEnv<swf::script::Host> e(6);
    int sets = 0;
    auto* getter = e.machine.newNative([](Machine&, NativeCall&) -> Value { return Value("got"); });
    auto* setter = e.machine.newNative([&sets](Machine&, NativeCall&) -> Value {
        ++sets;
        return Value();
    });
    Object* far = e.machine.newObject();
    far->defineAccessor("x", getter, setter, 0);
    Object* near = e.machine.newObject();
    near->setProto(far);
    near->define("x", Value(1));
    Object* o = e.machine.newObject();
    o->setProto(near);
    e.set(Value(o), "x", Value(2));
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(o->findOwn("x"), nullptr);
    EXPECT_EQ(e.num(e.get(Value(o), "x")), 1);  // a get stops at the nearer plain member
    near->setProto(nullptr);
    e.set(Value(o), "x", Value(3));
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(e.num(e.get(Value(o), "x")), 3);
    e.set(Value(o), "x", Value(4));  // own now
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(e.num(e.get(Value(o), "x")), 4);
}

TEST(ScriptLimits, TryBlocksNestedTooDeepEndTheBlock) {
    // try { try { ... trace("inner") ... } finally {} } finally {}; trace("after") in one block,
    // trace("second") in the next. Each open try block holds the native stack: past 256 of them
    // the block ends there (nothing of it runs further), the movie's other scripts go on.
    const struct {
        int levels;
        const char* expected;
    } cases[] = {{200, "inner|after|second"}, {256, "inner|after|second"}, {257, "second"}, {5000, "second"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        Asm nested;
        nested.traceValue({"inner"});
        const Asm empty;
        // Try records whose blocks run to the end of the block when the nesting is too deep
        // for their 16-bit sizes: the same nesting, as the decoder reads it.
        Bytes raw;
        if (c.levels <= 1000) {
            for (int i = 0; i < c.levels; ++i) {
                Asm outer;
                outer.tryCatch(nested, "", nullptr, &empty);
                nested = outer;
            }
            nested.traceValue({"after"});
            raw = nested.bytes();
        } else {
            for (int i = 0; i < c.levels; ++i) raw.insert(raw.end(), {0x8f, 8, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0});
            raw = concat({raw, Asm().traceValue({"inner"}).bytes()});
        }
        Asm second;
        second.traceValue({"second"});
        MovieSpec header;
        header.version = 7;
        MovieRun r = runMovie(movie(header, {doAction(raw), doAction(second.bytes()), showFrame()}));
        EXPECT_EQ(joined(r.lines), c.expected);
        EXPECT_EQ(r.player->scriptsStoppedReason(), "");
    }
}

TEST(ScriptLimits, EndlessLoopsStopTheScriptsNotTheTimeline) {
    Asm loop;
    loop.traceValue({"start"}).label("top").jump("top");
    MovieSpec header;
    header.version = 7;
    header.frameCount = 3;
    Asm later;
    later.traceValue({"frame 2"});
    MovieRun r = runMovie(movie(header, {doAction(loop.bytes()), showFrame(), doAction(later.bytes()), showFrame(), showFrame()}), 2, 100000);
    ASSERT_TRUE(r.player);
    EXPECT_EQ(joined(r.lines), "start");  // the second frame's script never runs
    EXPECT_NE(r.player->scriptsStoppedReason(), "");
    EXPECT_EQ(r.player->currentFrame(), 2);  // the timeline went on
}

TEST(ScriptLimits, EndlessAllocationStopsTheScripts) {
    // while (true) a = [a] : every object stays reachable.
    Asm a;
    a.label("top").push({"a"}).getVar("a").push({1}).op(0x42).op(kSetVariable).jump("top");
    MovieRun r = runMovie(scriptMovie(a, 7), 1, 50000000);
    ASSERT_TRUE(r.player);
    EXPECT_NE(r.player->scriptsStoppedReason(), "");
}

TEST(ScriptLimits, GrowingStringsStopTheScripts) {
    // s = "x"; while (true) s = s + s;
    Asm a;
    a.setVar("s", "x").label("top").push({"s"}).getVar("s").getVar("s").op(kStringAdd).op(kSetVariable).jump("top");
    MovieRun r = runMovie(scriptMovie(a, 7), 0);
    ASSERT_TRUE(r.player);
    EXPECT_NE(r.player->scriptsStoppedReason(), "");
}

namespace {

struct QuietHost : swf::script::Host {};

}  // namespace

TEST(ScriptCollector, FreesUnreachableCyclesAndKeepsReachableOnes) {
    using namespace swf::script;
    QuietHost host;
    MachineSettings settings;
    Machine m(host, settings);
    m.collectGarbage();
    const size_t base = m.heap().objectCount();

    // An unreachable cycle of two objects and a reachable one hung from the global object.
    Object* a = m.newObject();
    Object* b = m.newObject();
    a->define("next", Value(b));
    b->define("next", Value(a));
    Object* c = m.newObject();
    Object* d = m.newObject();
    c->define("next", Value(d));
    d->define("next", Value(c));
    m.global()->define("kept", Value(c));
    EXPECT_EQ(m.heap().objectCount(), base + 4);

    EXPECT_EQ(m.collectGarbage(), 2u);
    EXPECT_EQ(m.heap().objectCount(), base + 2);
    EXPECT_EQ(m.getMember(m.getMember(m.global(), "kept"), "next").object(), d);

    // Registered roots count, and stop counting once removed.
    m.global()->removeOwn("kept", true);
    int id = m.addRoot([c](Tracer& t) { t.mark(c); });
    EXPECT_EQ(m.collectGarbage(), 0u);
    m.removeRoot(id);
    EXPECT_EQ(m.collectGarbage(), 2u);
    EXPECT_EQ(m.heap().objectCount(), base);
}

TEST(ScriptRandom, SeededGeneratorRepeats) {
    using namespace swf::script;
    QuietHost host;
    MachineSettings settings;
    settings.randomSeed = 42;
    Machine a(host, settings), b(host, settings);
    for (int i = 0; i < 100; ++i) {
        double x = a.random();
        EXPECT_EQ(x, b.random());
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
    EXPECT_LT(a.randomBelow(10), 10u);
    EXPECT_EQ(a.randomBelow(0), 0u);
}

TEST(ScriptEvents, ClipEventsAndOnEnterFrame) {
    // A sprite "mc" with load and enterFrame handlers; the root gives it an onEnterFrame method
    // in its first frame. Three frames run (load, then two advances).
    Asm load, enter, method;
    load.traceValue({"load"});
    enter.traceValue({"enter"});
    method.push({"method "}).getVar("this").op(kAdd2).trace();
    Asm root;
    root.getVar("mc").push({"onEnterFrame"}).function("", {}, method).op(kSetMember);
    MovieSpec header;
    header.version = 7;
    header.frameCount = 3;
    MovieRun r = runMovie(movie(header, {defineSprite(5, 1, {showFrame()}),
                                       placeWithClipEvents(5, 1, "mc", {{0x01, load.bytes()}, {0x02, enter.bytes()}}),
                                       doAction(root.bytes()), showFrame(), showFrame(), showFrame()}),
                          2);
    EXPECT_EQ(joined(r.lines), "load|enter|method _level0.mc|enter|method _level0.mc");
}

TEST(ScriptEvents, ClipActionsAreDecodedAtLoad) {
    // A handler whose record runs past the tag ends the list; the placement stays.
    BitWriter w;
    w.u8(0x80 | 0x20 | 0x02);
    w.u16(1);
    w.u16(5);
    w.str("mc");
    w.u16(0);
    w.u32(0x02);
    w.u32(0x02);
    w.u32(1000);  // more than there is
    w.u8(0x07);
    MovieSpec header;
    header.version = 7;
    Asm root;
    root.getVar("mc").op(kTypeOf).trace();
    MovieRun r = runMovie(movie(header, {defineSprite(5, 1, {showFrame()}), tag(26, w.data()), doAction(root.bytes()), showFrame()}), 1);
    EXPECT_EQ(joined(r.lines), "movieclip");
}

TEST(ScriptClips, EmptyClipsMadeByScriptAreReachedByName) {
    // createEmptyMovieClip("a", 1); a.createEmptyMovieClip("b", 2); then paths and variables.
    Asm a;
    a.push({1, "a", 2}).getVar("this").push({"createEmptyMovieClip"}).op(kCallMethod).op(kPop);
    a.push({2, "b", 2}).getVar("a").push({"createEmptyMovieClip"}).op(kCallMethod).trace();
    a.getVar("a").push({"b"}).op(kGetMember).push({"_target"}).op(kGetMember).trace();
    a.getVar("a").push({"v", 5}).op(kSetMember).getVar("_root.a.v").trace().getVar("/a/b:_name").trace();
    // In slash paths children come before variables of the same name; a path without a
    // variable part names a variable of its own when set.
    a.getVar("a").push({"b", "shadow"}).op(kSetMember).getVar("a/b").trace().getVar("a.b").trace();
    a.setVar("a/b", 7).getVar("this").push({"a/b"}).op(kGetMember).trace();
    EXPECT_EQ(joined(traces(a, 7)), "_level0.a.b|/a/b|5|b|_level0.a.b|shadow|7");
}

// SetVariable(path, 7) then GetVariable(path) on the root timeline, with clips _root.a.a.a from
// SWF 6 on (SWF 5 has no createEmptyMovieClip): does the value come back?
TEST(ScriptPaths, SetThenGetThroughEachKindOfPath) {
    struct Row {
        const char* path;
        bool swf5, swf6, swf7;
        const char* why;
    };
    const Row rows[] = {
        {".a", false, false, false, "nothing before a dot names no target"},
        {".a.a", false, false, false, "a path may not begin with a dot"},
        {":a", false, false, false, "nothing before a colon names no target"},
        {":a/a", false, false, false, "the last colon leaves no target before it"},
        {":a.a", false, true, true, "a leading colon is skipped"},
        {":a:a", false, true, true, "a leading colon is skipped, colons separate"},
        {"a.a", false, true, true, "a dot path"},
        {"a:a", false, true, true, "a colon path"},
        {"a.a:a", false, true, true, "dots and colons mix"},
        {"a:a.a", false, true, true, "the last colon or dot splits off the variable"},
        {"a/a", true, false, false, "a slash path alone: set names a variable of its own, get the clip"},
        {"/a", true, false, false, "the same from the root"},
        {"a/a/a", true, false, false, "the same, deeper"},
        {"/a:a", false, true, true, "slash path and colon variable"},
        {"/a/a:a", false, true, true, "slash path and colon variable, deeper"},
        {"/a.a", false, true, true, "slash path and dot variable"},
        {"/a.a.a", false, false, false, "after a slash a dot is part of a name: no child a.a"},
        {"/a.a:a", false, false, false, "the same before a colon"},
        {"/a:a.a.a", false, false, false, "the same after a colon"},
        {"a/a.a.a", false, false, false, "the same in a relative slash path"},
        {"/a.a/a", false, true, true, "the variable \"a/a\" of /a: slashes after the last dot belong to it"},
        {"/a:a.a", false, true, true, "a colon before the slash-free tail separates"},
        {"a/a.a", false, true, true, "relative slash path and dot variable"},
        {"a/a:a.a", false, true, true, "colons still separate after a slash"},
        {"a.a/a.a", false, true, true, "dots separate until the first slash"},
        {"a:a/a", false, true, true, "the variable \"a/a\" of a"},
        {"/A:a", false, true, false, "names are case-insensitive before SWF 7"},
    };
    for (const Row& row : rows) {
        for (int version : {5, 6, 7}) {
            Asm a;
            if (version >= 6) {
                // createEmptyMovieClip("a", 0); a.createEmptyMovieClip("a", 0); a.a.createEmptyMovieClip("a", 0)
                a.push({0, "a", 2, "createEmptyMovieClip"}).op(kCallFunction).op(kPop);
                a.push({0, "a", 2}).getVar("a").push({"createEmptyMovieClip"}).op(kCallMethod).op(kPop);
                a.push({0, "a", 2}).getVar("a.a").push({"createEmptyMovieClip"}).op(kCallMethod).op(kPop);
            }
            a.setVar(row.path, 7).getVar(row.path).push({7}).op(kEquals2).trace();
            const bool works = version == 5 ? row.swf5 : version == 6 ? row.swf6 : row.swf7;
            EXPECT_EQ(joined(traces(a, version)), works ? "true" : "false")
                << row.path << " in SWF " << version << ": " << row.why;
        }
    }
}

// Where a variable's name splits into target path and variable, by version.
TEST(ScriptPaths, NamesSplitAtTheLastColonOrDot) {
    struct Row {
        const char* name;
        int version;
        bool split;
        const char* path;
        const char* var;
    };
    const Row rows[] = {
        {"x", 7, false, "", ""},
        {"a:x", 4, true, "a", "x"},
        {"a.x", 4, false, "", ""},  // SWF 4 has no dot paths
        {"a.x", 5, true, "a", "x"},
        {"a:b.x", 6, true, "a:b", "x"},
        {"a.b:x", 6, true, "a.b", "x"},
        {"/a.b/c", 6, true, "/a", "b/c"},
        {"/a/b", 6, true, "/a/b", ""},  // a slash path alone
        {"../x", 6, true, "../x", ""},  // the dots of a parent step never split
        {"..:x", 6, true, "..", "x"},
        {"a/..", 6, true, "a/..", ""},
        {".x", 6, true, "", "x"},
        {"a.", 6, true, "a", ""},
    };
    for (const Row& r : rows) {
        std::string path, var;
        const bool split = swf::script::splitVariablePath(r.name, r.version, path, var);
        EXPECT_EQ(split, r.split) << r.name << " in SWF " << r.version;
        if (split && r.split) {
            EXPECT_EQ(path + "|" + var, std::string(r.path) + "|" + r.var) << r.name;
        }
    }
}

TEST(ScriptLimits, NativeCallsCallingThemselvesStopTheScripts) {
    // o.toString = Object.prototype.toLocaleString (which calls toString): trace(o) recurses
    // through native code only.
    Asm a;
    a.push({"o", 0, "Object"}).op(kNewObject).op(kSetVariable);
    a.getVar("o").push({"toString"}).getVar("o").push({"toLocaleString"}).op(kGetMember).op(kSetMember);
    a.getVar("o").trace().traceValue({"not reached"});
    MovieRun r = runMovie(scriptMovie(a, 7));
    ASSERT_TRUE(r.player);
    EXPECT_EQ(joined(r.lines), "");
    EXPECT_NE(r.player->scriptsStoppedReason(), "");
}

TEST(ScriptClips, CallRunsAnotherFramesActionsAtOnce) {
    // Frame 1: call(2) by number and call("two") by label, then trace; frame 2 traces itself.
    Asm first, second;
    first.push({2}).raw({0x9e, 0, 0}).push({"two"}).raw({0x9e, 0, 0}).traceValue({"after"}).op(0x07);
    second.traceValue({"frame 2 ran"});
    MovieSpec header;
    header.version = 6;
    header.frameCount = 2;
    MovieRun r = runMovie(movie(header, {doAction(first.bytes()), showFrame(), frameLabel("two"), doAction(second.bytes()), showFrame()}));
    EXPECT_EQ(joined(r.lines), "frame 2 ran|frame 2 ran|after");
    EXPECT_EQ(r.player->currentFrame(), 0);  // the timeline did not move
}

// Object called without new makes an object outside Object's family; with new, or given a
// value, it gives what it always did.
TEST(ScriptObjectConstructor, CalledWithoutNewMakesNoInstanceOfObject) {
    using namespace swf::script;
    QuietHost host;
    MachineSettings settings;
    Machine m(host, settings);
    m.beginFrame();
    Value ctor = m.getMember(m.global(), "Object");
    struct Case {
        const char* name;
        Value made;
        bool instance;
    };
    const Case cases[] = {
        {"Object()", m.call(ctor, Value(), {}), false},
        {"new Object()", m.construct(ctor, {}), true},
        {"Object(\"x\")", m.call(ctor, Value(), {Value("x")}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.made.isObject());
        EXPECT_EQ(m.instanceOf(c.made.object(), ctor.object()), c.instance);
    }
}
