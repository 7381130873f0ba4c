// The built-in objects called through the machine: array methods and sort orders, string
// methods by version, number formatting, the global functions, Date on a fixed clock and time
// zone, Math, AsBroadcaster, Stage and System.capabilities, and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ScriptEnv.h"
#include "script/Machine.h"

using namespace swf::script;

namespace {

class TestHost : public Host {
public:
    double nowMs = 0;
    double offsetMinutes = 0;
    int width = 0, height = 0;
    int screenW = 0, screenH = 0;
    double now() override { return nowMs; }
    double timezoneOffsetMinutes(double) override { return offsetMinutes; }
    int stageWidth() override { return width; }
    int stageHeight() override { return height; }
    int screenWidth() override { return screenW; }
    int screenHeight() override { return screenH; }
};

using Env = swftest::ScriptEnv<TestHost>;

const double kNaN = std::nan("");

// --- Array

TEST(ScriptBuiltinsArray, JoinPrintsElementsByTheVersionsRules) {
    for (int version : {6, 7}) {
        Env e(version);
        Value a = e.array({Value(1), Value(0.5), Value(), Value::null(), Value("x"), Value(1e21), Value(true)});
        std::string undefinedText = version >= 7 ? "undefined" : "";
        EXPECT_EQ(e.str(e.method(a, "join")), "1,0.5," + undefinedText + ",null,x,1e+21,true") << version;
        EXPECT_EQ(e.str(e.method(a, "join", {Value(" - ")})), "1 - 0.5 - " + undefinedText + " - null - x - 1e+21 - true");
        EXPECT_EQ(e.str(e.method(a, "toString")), e.str(e.method(a, "join")));
        // Nested arrays join with commas; holes print like undefined.
        Value nested = e.array({Value(1), e.array({Value(2), Value(3)})});
        EXPECT_EQ(e.str(e.method(nested, "join", {Value(";")})), "1;2,3");
    }
}

TEST(ScriptBuiltinsArray, ConstructorForms) {
    Env e(7);
    struct Case {
        std::vector<Value> args;
        double length;
        const char* text;
    } cases[] = {
        {{}, 0, ""},
        {{Value(3)}, 3, "undefined,undefined,undefined"},
        {{Value("3")}, 1, "3"},
        {{Value(1), Value(2)}, 2, "1,2"},
        {{Value(-1)}, 0, ""},
        {{Value(2.5)}, 2, "undefined,undefined"},
    };
    for (const Case& c : cases) {
        Value a = e.make("Array", c.args);
        EXPECT_EQ(e.machine.toNumber(e.machine.getMember(a, "length")), c.length) << c.text;
        EXPECT_EQ(e.str(a), c.text);
    }
    // Array(...) without new makes an array too.
    Value called = e.call("Array", {Value(1), Value(2)});
    ASSERT_TRUE(called.isObject());
    EXPECT_TRUE(called.object()->isArray());
}

TEST(ScriptBuiltinsArray, MethodsChangeAndReturnAsTheLanguageSays) {
    Env e(7);
    auto arr = [&]() { return e.array({Value(1), Value(2), Value(3), Value(4), Value(5)}); };
    struct Case {
        const char* method;
        std::vector<Value> args;
        const char* result;  // the returned value as text
        const char* after;   // the array afterwards
    } cases[] = {
        {"push", {Value(6), Value(7)}, "7", "1,2,3,4,5,6,7"},
        {"pop", {}, "5", "1,2,3,4"},
        {"shift", {}, "1", "2,3,4,5"},
        {"unshift", {Value(0)}, "6", "0,1,2,3,4,5"},
        {"reverse", {}, "5,4,3,2,1", "5,4,3,2,1"},
        {"slice", {Value(1), Value(3)}, "2,3", "1,2,3,4,5"},
        {"slice", {Value(-2)}, "4,5", "1,2,3,4,5"},
        {"slice", {Value(3), Value(1)}, "", "1,2,3,4,5"},
        {"splice", {Value(1), Value(2)}, "2,3", "1,4,5"},
        {"splice", {Value(-2), Value(1), Value("a"), Value("b")}, "4", "1,2,3,a,b,5"},
        {"splice", {Value(2)}, "3,4,5", "1,2"},
        {"splice", {Value(1), Value(0), Value("x")}, "", "1,x,2,3,4,5"},
        {"concat", {Value(6), e.array({Value(7), Value(8)})}, "1,2,3,4,5,6,7,8", "1,2,3,4,5"},
        // splice without a start, or with a count that is undefined or negative, changes nothing
        // and returns nothing; a count of 0 returns an empty array.
        {"splice", {}, "undefined", "1,2,3,4,5"},
        {"splice", {Value()}, "undefined", "1,2,3,4,5"},
        {"splice", {Value(2), Value()}, "undefined", "1,2,3,4,5"},
        {"splice", {Value(2), Value(-2)}, "undefined", "1,2,3,4,5"},
        {"splice", {Value(2), Value(0)}, "", "1,2,3,4,5"},
        {"splice", {Value(), Value(1)}, "undefined", "1,2,3,4,5"},
    };
    for (const Case& c : cases) {
        Value a = arr();
        Value r = e.method(a, c.method, c.args);
        EXPECT_EQ(e.str(r), c.result) << c.method;
        EXPECT_EQ(e.str(a), c.after) << c.method;
    }
    // Empty arrays: pop and shift give undefined and keep length 0.
    Value empty = e.array({});
    EXPECT_TRUE(e.method(empty, "pop").isUndefined());
    EXPECT_TRUE(e.method(empty, "shift").isUndefined());
    EXPECT_EQ(e.machine.toNumber(e.machine.getMember(empty, "length")), 0);
    // shift moves each element down as a value, made again: holes become undefined elements and
    // for..in lists the moved elements newest first.
    Value sparse = e.array({});
    e.set(sparse, "4", Value(4));
    e.method(sparse, "shift");
    std::string names;
    for (const std::string& n : e.machine.enumerableNames(sparse.object())) names += n + ",";
    EXPECT_EQ(names, "3,2,1,0,");
    Value dense = e.array({Value(1), Value(2), Value(3)});
    e.method(dense, "shift");
    names.clear();
    for (const std::string& n : e.machine.enumerableNames(dense.object())) names += n + ",";
    EXPECT_EQ(names, "1,0,");
}

TEST(ScriptBuiltinsArray, SortFlagsAndTheDefaultOrder) {
    Env e(7);
    auto values = [&]() {
        return e.array({Value("b"), Value(10), Value("A"), Value(9), Value("a"), Value(1)});
    };
    struct Case {
        int flags;
        const char* expected;
    } cases[] = {
        {-1, "1,10,9,A,a,b"},    // no flags: strings in character order
        {1, "1,10,9,A,a,b"},     // CASEINSENSITIVE: A and a are equal, A stays first
        {2, "b,a,A,9,10,1"},     // DESCENDING
        {16, "1,9,10,A,a,b"},    // NUMERIC: numbers by value, strings after them
        {16 | 2, "b,a,A,10,9,1"},
        {8, "5,1,3,2,4,0"},      // RETURNINDEXEDARRAY: the order as indices
        {4 | 1, "0"},            // UNIQUESORT with A == a
    };
    for (const Case& c : cases) {
        Value a = values();
        std::vector<Value> args;
        if (c.flags >= 0) args.push_back(Value(c.flags));
        EXPECT_EQ(e.str(e.method(a, "sort", args)), c.expected) << c.flags;
        if (c.flags >= 0 && (c.flags & (4 | 8))) {
            EXPECT_EQ(e.str(a), "b,10,A,9,a,1") << "left alone: " << c.flags;
        }
    }
}

TEST(ScriptBuiltinsArray, SortCallsTheFunctionInThePlayersOrder) {
    Env e(7);
    std::vector<std::string> calls;
    Value compare(static_cast<Object*>(e.machine.newNative([&](Machine& m, NativeCall& c) -> Value {
        std::string a = m.toString(c.arg(0)), b = m.toString(c.arg(1));
        calls.push_back(a + b);
        return Value(a < b ? -1 : a > b ? 1 : 0);
    })));
    Value a = e.array({Value("a"), Value("c"), Value("b"), Value("d")});
    EXPECT_EQ(e.str(e.method(a, "sort", {compare})), "a,b,c,d");
    EXPECT_EQ(calls, (std::vector<std::string>{"ac", "ad", "ab", "ac", "cb", "cd", "cb"}));

    // DESCENDING reverses the ascending result: the function sees the same calls.
    calls.clear();
    Value b = e.array({Value("a"), Value("c"), Value("b"), Value("d")});
    EXPECT_EQ(e.str(e.method(b, "sort", {compare, Value(2)})), "d,c,b,a");
    EXPECT_EQ(calls.size(), 7u);

    // UNIQUESORT with a function: equal neighbours in the result, whatever the function said.
    Value never0(static_cast<Object*>(e.machine.newNative([](Machine& m, NativeCall& c) -> Value {
        return Value(m.toString(c.arg(0)) < m.toString(c.arg(1)) ? -1 : 1);
    })));
    Value dup = e.array({Value("a"), Value("c"), Value("b"), Value("c")});
    EXPECT_EQ(e.str(e.method(dup, "sort", {never0, Value(4)})), "0");
}

TEST(ScriptBuiltinsArray, SortWritesBackOnlyWhatMoved) {
    // A comparison function that empties the array: the elements that kept their place are
    // gone, the moved ones are written back.
    Env e(7);
    Value x = e.array({Value("a"), Value("d"), Value("b"), Value("c"), Value("e"), Value("g"), Value("f")});
    Value emptying(static_cast<Object*>(e.machine.newNative([x](Machine& m, NativeCall& c) -> Value {
        m.setMember(x, "length", Value(0));
        std::string a = m.toString(c.arg(0)), b = m.toString(c.arg(1));
        return Value(a < b ? -1 : a > b ? 1 : 0);
    })));
    EXPECT_EQ(e.str(e.method(x, "sort", {emptying})), "undefined,b,c,d,undefined,f,g");
}

TEST(ScriptBuiltinsArray, SortOnFieldsWithOptionsPerField) {
    Env e(7);
    auto record = [&](int a, int b, const char* name) {
        Object* o = e.machine.newObject();
        o->define("a", Value(a));
        o->define("b", Value(b));
        o->define("name", Value(name));
        return Value(o);
    };
    auto records = [&]() {
        return e.array({record(2, 1, "w"), record(1, 4, "x"), record(3, 2, "y"), record(2, 2, "z")});
    };
    auto names = [&](const Value& sorted) {
        std::string s;
        uint32_t n = static_cast<uint32_t>(e.machine.toNumber(e.machine.getMember(sorted, "length")));
        for (uint32_t i = 0; i < n; ++i) {
            Value v = e.machine.getMember(sorted, std::to_string(i));
            s += v.isObject() ? e.str(e.machine.getMember(v, "name")) : e.str(v);
        }
        return s;
    };
    EXPECT_EQ(names(e.method(records(), "sortOn", {Value("a")})), "xwzy");
    EXPECT_EQ(names(e.method(records(), "sortOn", {e.array({Value("a"), Value("b")})})), "xwzy");
    EXPECT_EQ(names(e.method(records(), "sortOn", {e.array({Value("a"), Value("b")}), e.array({Value(0), Value(2)})})),
              "xzwy");
    EXPECT_EQ(names(e.method(records(), "sortOn", {Value("a"), Value(2)})), "yzwx");  // ascending, reversed
    EXPECT_EQ(names(e.method(records(), "sortOn", {Value("a"), Value(8)})), "1032");
    EXPECT_EQ(e.str(e.method(records(), "sortOn", {Value("a"), Value(4)})), "0");
}

// The player keeps an array's length as a signed 32-bit number and takes a stored name for an
// index by its 32-bit value: writes past 2^31 - 1 wrap the length negative, and a write at an
// index at or past the length sets it to one more, dropping the elements from the new length
// on. Each row writes one more element into the same array.
TEST(ScriptBuiltinsArray, LengthIsASigned32BitNumber) {
    Env e(7);
    Value a = e.array({});
    struct Case {
        const char* name;
        double length;  // after the write
    } cases[] = {
        {"3", 4},
        {"-5", 4},                   // -5 is below the length
        {"2147483648", 4},           // -2^31, below it too
        {"2147483647", -2147483648.0},  // one more wraps; elements 0..3 go
        {"2147483648", -2147483647.0},  // -2^31 is now at the length
        {"4294967294", -1},
        {"4294967295", 0},
        {"4294967296", 1},
        {"-2147483649", -2147483648.0},
        {"302231454903659441160191", -2147483648.0},  // digits past 32 bits wrap: 2^31 - 1
        {"302231454903657293676544", 1},              // 0
        {"01", 1},                   // not an index
        {"1.5", 1},
    };
    for (const Case& c : cases) {
        e.set(a, c.name, Value("x"));
        EXPECT_EQ(e.machine.toNumber(e.machine.getMember(a, "length")), c.length) << c.name;
    }
    std::string names;
    for (const std::string& n : e.machine.enumerableNames(a.object())) names += n + ",";
    EXPECT_EQ(names, "1.5,01,302231454903657293676544,302231454903659441160191,-2147483649,"
                     "4294967296,4294967295,4294967294,2147483647,2147483648,-5,");
    // A negative length is an empty array to the methods.
    Value b = e.array({Value(1)});
    e.set(b, "2147483647", Value(2));
    EXPECT_EQ(e.str(b), "");
    EXPECT_TRUE(e.method(b, "pop").isUndefined());
}

// Methods that move elements delete and store them as a script would: a permanent element stays
// where it is, a read-only one keeps its value, a hidden one that stays is still hidden.
TEST(ScriptBuiltinsArray, ElementFlagsHoldThroughShift) {
    Env e(7);
    struct Case {
        uint32_t flags;  // ASSetPropFlags bits given to one element of [1,2,3]
        const char* element;
        const char* after;  // the array after shift
        const char* names;  // for..in afterwards
    } cases[] = {
        {kDontEnum, "0", "2,3", "1,0,"},
        {kDontDelete, "0", "2,3", "1,0,"},
        {kDontDelete, "1", "2,3", "0,1,"},
        {kDontDelete, "2", "2,3", "1,0,2,"},  // the length drops past it; it stays
        {kDontEnum | kDontDelete, "0", "2,3", "1,"},
        {kReadOnly, "0", "2,3", "1,0,"},
        {kDontDelete | kReadOnly, "0", "1,3", "1,0,"},
        {kDontDelete | kReadOnly, "1", "2,2", "0,1,"},
        {kDontEnum | kDontDelete | kReadOnly, "0", "1,3", "1,"},
    };
    for (const Case& c : cases) {
        Value a = e.array({Value(1), Value(2), Value(3)});
        a.object()->changeFlags(c.element, c.flags, 0);
        EXPECT_EQ(e.str(e.method(a, "shift")), "1");
        EXPECT_EQ(e.str(a), c.after) << c.flags << " " << c.element;
        std::string names;
        for (const std::string& n : e.machine.enumerableNames(a.object())) names += n + ",";
        EXPECT_EQ(names, c.names) << c.flags << " " << c.element;
    }
}

TEST(ScriptBuiltinsArray, HugeLengthsAndSelfReferenceStayBounded) {
    Env e(7, TestHost(), 2'000'000);  // a small budget: the sorts below end by spending it
    Value huge = e.make("Array", {Value(2147483647.0)});
    EXPECT_EQ(e.machine.toNumber(e.machine.getMember(huge, "length")), 2147483647.0);
    // Pushing past the largest length wraps it as the player's 32-bit length does.
    EXPECT_EQ(e.machine.toNumber(e.method(huge, "push", {Value(1)})), -2147483648.0);
    EXPECT_EQ(e.machine.toNumber(e.machine.getMember(e.make("Array", {Value(4294967295.0)}), "length")), -1);

    Value sparse = e.array({Value(3), Value(1)});
    e.machine.setMember(sparse, "length", Value(1e9));
    e.method(sparse, "sort");           // bounded by the work cap and the action budget
    e.method(sparse, "reverse");
    e.method(sparse, "splice", {Value(0), Value(1)});
    EXPECT_TRUE(!e.machine.hasException() || e.machine.aborted());

    // An array that holds itself prints once per level up to a depth, never forever.
    Env f(7);
    Value self = f.array({Value(1)});
    f.machine.setMember(self, "1", self);
    std::string text = f.str(self);
    EXPECT_EQ(text.substr(0, 6), "1,1,1,");
    EXPECT_LT(text.size(), 1000u);
}

TEST(ScriptBuiltinsArray, AComparatorThatThrowsEndsTheSort) {
    Env e(7);
    int calls = 0;
    Value thrower(static_cast<Object*>(e.machine.newNative([&](Machine& m, NativeCall&) -> Value {
        ++calls;
        m.throwValue(Value("stop"));
        return Value();
    })));
    Value a = e.array({Value(3), Value(2), Value(1)});
    e.method(a, "sort", {thrower});
    EXPECT_TRUE(e.machine.hasException());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.str(e.machine.takeException()), "stop");
    EXPECT_EQ(e.str(a), "3,2,1");
}

// --- String

TEST(ScriptBuiltinsString, MethodsByVersion) {
    struct Case {
        int version;
        const char* text;
        const char* method;
        std::vector<Value> args;
        const char* expected;
    } cases[] = {
        {7, "Hello World", "charAt", {Value(4)}, "o"},
        {7, "Hello World", "charAt", {Value(11)}, ""},
        {7, "Hello", "charCodeAt", {Value(1)}, "101"},
        {7, "Hello", "charCodeAt", {Value(9)}, "NaN"},
        {7, "abcabc", "indexOf", {Value("c")}, "2"},
        {7, "abcabc", "indexOf", {Value("c"), Value(3)}, "5"},
        {7, "abcabc", "indexOf", {Value("x")}, "-1"},
        {7, "abcabc", "lastIndexOf", {Value("b")}, "4"},
        {7, "abcabc", "lastIndexOf", {Value("b"), Value(3)}, "1"},
        {7, "Hello World", "slice", {Value(-5)}, "World"},
        {7, "Hello World", "slice", {Value(3), Value(-3)}, "lo Wo"},
        {7, "Hello World", "substring", {Value(5), Value(0)}, "Hello"},
        {7, "Hello World", "substring", {Value(11), Value(-5)}, ""},
        {7, "Hello World", "substring", {Value(-2), Value(3)}, "Hel"},
        {7, "Hello World", "substr", {Value(-5), Value(3)}, "Wor"},
        {7, "Hello World", "substr", {Value(6)}, "World"},
        // A negative length counts from the end; a count that reaches the end gives nothing.
        {7, "hello world", "substr", {Value(0), Value(-1)}, "hello worl"},
        {7, "hello world", "substr", {Value(3), Value(-4)}, "lo worl"},
        {7, "hello world", "substr", {Value(3), Value(-3)}, ""},
        {7, "hello world", "substr", {Value(8), Value(-4)}, ""},
        {7, "abcd", "substr", {Value(-3), Value(-2)}, "bc"},
        {7, "abcd", "substr", {Value(-3), Value(-1)}, ""},
        {7, "abcd", "substr", {Value(-3), Value(-4)}, ""},
        // Positions are 32-bit integers: 4294967297 is 1.
        {7, "abcd", "charAt", {Value(4294967297.0)}, "b"},
        {5, "HELLO", "substr", {Value(4294967296.0), Value(-4294967294.0)}, "HE"},
        {7, "aaatestFOOtest", "indexOf", {Value("test"), Value(4294967300.0)}, "10"},
        // Without a text to find: undefined. A start past the end finds nothing, not even "".
        {7, "abc", "indexOf", {}, "undefined"},
        {7, "abc", "lastIndexOf", {}, "undefined"},
        {5, "abc", "indexOf", {Value(""), Value(100)}, "-1"},
        // lastIndexOf from undefined searches the whole string, from null from 0.
        {7, "testtest", "lastIndexOf", {Value("test"), Value()}, "4"},
        {7, "testtest", "lastIndexOf", {Value("test"), Value::null()}, "0"},
        // SWF 5 reads past the end as a 0 (before the start is NaN).
        {5, "foo", "charCodeAt", {Value(9)}, "0"},
        {5, "foo", "charCodeAt", {Value(-1)}, "NaN"},
        {7, "foo", "charCodeAt", {Value(9)}, "NaN"},
        {7, "Hello", "concat", {Value(1), Value(true)}, "Hello1true"},
        {7, "MiXeD", "toUpperCase", {}, "MIXED"},
        {7, "MiXeD", "toLowerCase", {}, "mixed"},
        {7, "\xc3\xa4\xc3\xb6" "b", "toUpperCase", {}, "\xc3\x84\xc3\x96" "B"},
        {7, "\xc3\xa4\xc3\xb6", "charAt", {Value(1)}, "\xc3\xb6"},
        {5, "\xc3\xa4\xc3\xb6", "charAt", {Value(1)}, "\xa4"},  // SWF 5 counts bytes
        {7, "\xc3\xa4" "b", "charCodeAt", {Value(0)}, "228"},
        {7, "a\xc3(b", "charAt", {Value(2)}, "("},  // a broken sequence: its lead byte is one character
        {7, "a\xc3(b", "charCodeAt", {Value(1)}, "195"},
        {7, "a\xc3(b", "indexOf", {Value("b")}, "3"},
    };
    for (const Case& c : cases) {
        Env e(c.version);
        Value r = e.method(Value(c.text), c.method, c.args);
        EXPECT_EQ(e.str(r), c.expected) << c.version << " " << c.text << "." << c.method;
    }
}

TEST(ScriptBuiltinsString, SplitEdgeCases) {
    struct Case {
        int version;
        const char* text;
        std::vector<Value> args;
        const char* expected;  // elements joined by |
    } cases[] = {
        {7, "a,b,,c", {Value(",")}, "a|b||c"},
        {7, "a,b,c", {Value(","), Value(2)}, "a|b"},
        {7, "a,b,c", {Value(","), Value(0)}, ""},
        {7, "a,b,c", {Value(","), Value(-1)}, ""},
        {7, "abc", {Value("")}, "a|b|c"},
        {7, "abc", {}, "abc"},
        {7, "", {Value(",")}, ""},
        {7, "a23b23", {Value("23")}, "a|b|"},
        {5, "abc", {Value("")}, "abc"},       // SWF 5 splits at one character only
        {5, "a23b", {Value("23")}, "a23b"},
        {5, "a,b", {Value(",")}, "a|b"},
        {7, "\xc3\xa4\xc3\xb6", {Value("")}, "\xc3\xa4|\xc3\xb6"},
    };
    for (const Case& c : cases) {
        Env e(c.version);
        Value r = e.method(Value(c.text), "split", c.args);
        ASSERT_TRUE(r.isObject());
        EXPECT_EQ(e.str(e.method(r, "join", {Value("|")})), c.expected) << c.version << " '" << c.text << "'";
    }
    Env e(7);
    EXPECT_EQ(e.machine.toNumber(e.machine.getMember(e.method(Value(""), "split", {Value(",")}), "length")), 1);
}

// SWF 5 with a limit: the separator is asked twice (once whether it is empty, which keeps
// the string whole whatever the limit), an undefined one is a comma, and the limit is read
// before either. Without a limit it is asked once; from SWF 6 once in every case.
TEST(ScriptBuiltinsString, SplitSeparatorAndLimitBySwf5Rules) {
    enum Sep { kNone, kText, kObject };
    struct Case {
        int version;
        Sep sep;
        const char* sepText;
        Value limit;           // undefined: no limit given
        const char* expected;  // elements joined by |
        int toStringCalls;     // for an object separator
    } cases[] = {
        {5, kNone, "", Value(1), "a", 0},
        {5, kNone, "", Value(2), "a|b", 0},
        {5, kNone, "", Value(0), "", 0},
        {5, kNone, "", Value(-1), "", 0},
        {5, kNone, "", Value(), "a|b|c", 0},  // no separator is a comma in SWF 5
        {5, kText, "", Value(-1), "a,b,c", 0},
        {5, kText, "", Value(0), "a,b,c", 0},
        {5, kText, "", Value(2), "a,b,c", 0},
        {5, kText, "ab", Value(0), "", 0},
        {5, kText, "ab", Value(1), "a,b,c", 0},
        {5, kText, ",", Value(2), "a|b", 0},
        {5, kObject, "", Value(-1), "a,b,c", 1},
        {5, kObject, "", Value(), "a,b,c", 1},
        {5, kObject, ",", Value(0), "", 2},
        {5, kObject, ",", Value(2), "a|b", 2},
        {5, kObject, ",", Value(), "a|b|c", 1},
        {5, kObject, "xy", Value(1), "a,b,c", 2},
        {6, kNone, "", Value(1), "a,b,c", 0},
        {6, kText, "", Value(2), "a|,", 0},
        {6, kObject, ",", Value(0), "", 1},
        {6, kObject, ",", Value(2), "a|b", 1},
    };
    for (const Case& c : cases) {
        Env e(c.version);
        int calls = 0;
        Value sep;
        if (c.sep == kText) sep = Value(c.sepText);
        if (c.sep == kObject) {
            Object* o = e.machine.newObject();
            std::string text = c.sepText;
            o->defineNative(e.machine, "toString", [&calls, text](Machine&, NativeCall&) -> Value {
                ++calls;
                return Value(text);
            });
            sep = Value(o);
        }
        std::vector<Value> args;
        args.push_back(sep);
        if (!c.limit.isUndefined()) args.push_back(c.limit);
        Value r = e.method(Value("a,b,c"), "split", args);
        ASSERT_TRUE(r.isObject());
        std::string what = std::to_string(c.version) + " sep " + std::to_string(c.sep) + " '" + c.sepText + "' limit " +
                           e.str(c.limit);
        EXPECT_EQ(e.str(e.method(r, "join", {Value("|")})), c.expected) << what;
        EXPECT_EQ(calls, c.toStringCalls) << what;
    }
}

TEST(ScriptBuiltinsString, LongStringsStayBounded) {
    {
        Env e(7);
        Value big(std::string(3u << 20, 'a'));
        Value parts = e.method(big, "split", {Value(""), Value(3)});  // stops at the limit
        ASSERT_TRUE(parts.isObject());
        EXPECT_EQ(e.str(parts), "a,a,a");
        EXPECT_EQ(e.str(e.method(big, "charAt", {Value(3e6)})), "a");
        EXPECT_EQ(e.str(e.method(big, "charAt", {Value(4e6)})), "");
    }
    {
        // An escape that would pass the cap on one string's bytes stops the scripts.
        Env e(7);
        e.call("escape", {Value(std::string(30u << 20, ' '))});
        EXPECT_TRUE(e.machine.aborted());
    }
}

TEST(ScriptBuiltinsString, ConstructorConversionAndFromCharCode) {
    Env e(7);
    Value s = e.call("String", {Value(12.5)});
    ASSERT_TRUE(s.isString());
    EXPECT_EQ(s.string(), "12.5");
    Value wrapped = e.make("String", {Value("abc")});
    ASSERT_TRUE(wrapped.isObject());
    EXPECT_EQ(e.machine.toNumber(e.machine.getMember(wrapped, "length")), 3);
    EXPECT_EQ(e.str(e.method(wrapped, "toUpperCase")), "ABC");
    EXPECT_EQ(e.str(e.call("String.fromCharCode", {Value(72), Value(105), Value(0x263a)})), "Hi\xe2\x98\xba");
    // A zero ends the string, as the player's strings end there.
    EXPECT_EQ(e.str(e.call("String.fromCharCode", {Value(65), Value(0), Value(66)})), "A");
    Env old(5);
    EXPECT_EQ(old.str(old.call("String.fromCharCode", {Value(0x104)})), "\x01\x04");
}

// --- Number, Boolean, globals

TEST(ScriptBuiltinsNumber, ToStringWithRadixAndConstants) {
    Env e(7);
    struct Case {
        double n;
        int radix;
        const char* text;
    } cases[] = {{255, 16, "ff"}, {-255, 2, "-11111111"}, {0.5, 10, "0.5"}, {35, 36, "z"}, {1e21, 10, "1e+21"}};
    for (const Case& c : cases) {
        Value num = e.make("Number", {Value(c.n)});
        EXPECT_EQ(e.str(e.method(num, "toString", {Value(c.radix)})), c.text) << c.n;
    }
    EXPECT_EQ(e.str(e.global("Number.MAX_VALUE")), "1.79769313486231e+308");
    EXPECT_TRUE(std::isnan(e.machine.toNumber(e.global("Number.NaN"))));
    EXPECT_EQ(e.machine.toNumber(e.call("Number", {Value("0x10")})), 16);
    EXPECT_EQ(e.str(e.method(e.make("Boolean", {Value(1)}), "toString")), "true");
    // Constants are read-only.
    e.machine.setMember(e.global("Number"), "MAX_VALUE", Value(1));
    EXPECT_EQ(e.str(e.global("Number.MAX_VALUE")), "1.79769313486231e+308");
}

TEST(ScriptBuiltinsFunction, CalledWithoutNewGivesItsArgumentBack) {
    Env e(8);
    Value parrot = e.global("Math.max");
    struct Case {
        const char* name;
        std::vector<Value> args;
        Value expected;
    } cases[] = {
        {"a function", {parrot}, parrot},
        {"a boolean", {Value(true)}, Value(true)},
        {"source text is not compiled", {Value("return 5")}, Value("return 5")},
        {"the first of two", {Value(1), Value(2)}, Value(1)},
    };
    for (const Case& c : cases) EXPECT_TRUE(e.call("Function", c.args).strictEquals(c.expected)) << c.name;
    // Without arguments: a new object of no prototype, printing as its type.
    Value bare = e.call("Function");
    ASSERT_TRUE(bare.isObject());
    EXPECT_EQ(bare.object()->proto(), nullptr);
    EXPECT_EQ(e.str(bare), "[type Object]");
    EXPECT_FALSE(bare.strictEquals(e.call("Function")));
}

// Getters, setters and watchers that reach their own member again run nested 65 deep from
// SWF 7, not at all before; past that the member acts as the value last set on it.
TEST(ScriptBuiltinsObject, AccessorsAndWatchersNestOnlySoDeep) {
    for (int version : {6, 7}) {
        const int limit = version >= 7 ? 65 : 1;
        Env e(version);
        Value o = Value(static_cast<Object*>(e.machine.newObject()));
        int gets = 0, sets = 0;
        Value getter(static_cast<Object*>(e.machine.newNative([&](Machine& m, NativeCall&) -> Value {
            ++gets;
            return m.getMember(o, "p");  // itself again
        })));
        Value setter(static_cast<Object*>(e.machine.newNative([&](Machine& m, NativeCall& c) -> Value {
            ++sets;
            m.setMember(o, "p", Value(m.toString(c.arg(0)) + "+"));  // itself again
            return Value();
        })));
        e.method(o, "addProperty", {Value("p"), getter, setter});
        e.set(o, "p", Value("v"));
        EXPECT_EQ(sets, limit) << version;
        // The outermost set is the last to finish: its value is kept beside the pair.
        EXPECT_EQ(e.str(e.get(o, "p")), "v") << version;
        EXPECT_EQ(gets, limit) << version;

        // Each pair counts on its own: a pair made again starts afresh.
        e.method(o, "addProperty", {Value("p"), getter, setter});
        sets = 0;
        e.set(o, "p", Value("w"));
        EXPECT_EQ(sets, limit) << version;

        // A watcher that sets its member again.
        Value w = Value(static_cast<Object*>(e.machine.newObject()));
        int watched = 0;
        Value watcher(static_cast<Object*>(e.machine.newNative([&](Machine& m, NativeCall& c) -> Value {
            ++watched;
            m.setMember(w, "q", Value("again"));
            return c.arg(2);
        })));
        e.method(w, "watch", {Value("q"), watcher});
        e.set(w, "q", Value("first"));
        EXPECT_EQ(watched, limit) << version;
        EXPECT_EQ(e.str(e.get(w, "q")), "first") << version;
    }
}

TEST(ScriptBuiltinsGlobals, ParseIntRadixRules) {
    Env e(7);
    struct Case {
        std::vector<Value> args;
        double expected;
    } cases[] = {
        {{Value("42")}, 42},       {{Value("  -42px")}, -42},  {{Value("0x1F")}, 31},
        {{Value("010")}, 8},       {{Value("0x1F"), Value(16)}, 31}, {{Value("1F"), Value(16)}, 31},
        {{Value("z"), Value(36)}, 35}, {{Value("12"), Value(1)}, kNaN}, {{Value("12"), Value(37)}, kNaN},
        {{Value("")}, kNaN},       {{Value("abc")}, kNaN},     {{Value("101"), Value(2)}, 5},
        {{Value(15.9)}, 15},
    };
    for (const Case& c : cases) {
        double r = e.machine.toNumber(e.call("parseInt", c.args));
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(r)) << e.str(c.args[0]);
        } else {
            EXPECT_EQ(r, c.expected) << e.str(c.args[0]);
        }
    }
}

TEST(ScriptBuiltinsGlobals, ParseFloatIsNaNIsFinite) {
    Env e(7);
    struct Case {
        const char* text;
        double expected;
    } cases[] = {{"1.5e3x", 1500}, {".5", 0.5}, {"-.5e-1", -0.05}, {"abc", kNaN}, {"1e", 1},
                 {"  12e3", 12000}, {"0x123", 0}, {"1,5", 1}, {"", kNaN}};
    for (const Case& c : cases) {
        double r = e.machine.toNumber(e.call("parseFloat", {Value(c.text)}));
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(r)) << c.text;
        } else {
            EXPECT_DOUBLE_EQ(r, c.expected) << c.text;
        }
    }
    EXPECT_TRUE(e.call("parseFloat", {}).isUndefined());
    EXPECT_TRUE(e.call("isNaN", {Value("x")}).boolean());
    EXPECT_FALSE(e.call("isNaN", {Value("12")}).boolean());
    EXPECT_FALSE(e.call("isFinite", {Value(INFINITY)}).boolean());
    EXPECT_TRUE(e.call("isFinite", {Value(1)}).boolean());
    // With no argument there is no number, even before SWF 7 where undefined reads as 0.
    for (int version : {5, 6}) {
        Env old(version);
        EXPECT_TRUE(old.call("isNaN", {}).boolean()) << version;
        EXPECT_FALSE(old.call("isFinite", {}).boolean()) << version;
        EXPECT_FALSE(old.call("isNaN", {Value()}).boolean()) << version;
        EXPECT_TRUE(old.call("isFinite", {Value()}).boolean()) << version;
    }
}

TEST(ScriptBuiltinsGlobals, EscapeAndUnescape) {
    Env e(7);
    EXPECT_EQ(e.str(e.call("escape", {Value("a b&c=%\xc3\xa4")})), "a%20b%26c%3D%25%C3%A4");
    for (const char* text : {"plain", "with space", "100%", "\xc3\xa4\xc3\xb6\xc3\xbc", "line\nbreak", "a+b/c"}) {
        Value escaped = e.call("escape", {Value(text)});
        EXPECT_EQ(e.str(e.call("unescape", {escaped})), text);
    }
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"%41%42", "AB"}, {"%4", ""}, {"%", ""}, {"%zz", "z"}, {"%4z!", "!"}, {"%A0", "\xc2\xa0"},
                 {"%C3%A4", "\xc3\xa4"}, {"a+b", "a b"}, {"start%00end", "start"}, {"start%ffend", "start"},
                 {"start%c1end", "start\xef\xbf\xbdnd"}, {"start%c0", "start"}, {"start%6+1", "start1"}};
    for (const Case& c : cases) EXPECT_EQ(e.str(e.call("unescape", {Value(c.in)})), c.out) << c.in;
    Env old(5);
    EXPECT_EQ(old.str(old.call("unescape", {Value("%A0")})), "\xa0");
    EXPECT_TRUE(old.call("unescape", {Value("%")}).isUndefined());  // SWF 5: no empty result
}

// --- Date

TEST(ScriptBuiltinsDate, FieldsInUtcAndLocalTime) {
    TestHost h;
    h.nowMs = 425397050300;  // Sat 25 Jun 1983 13:50:50.300 UTC
    h.offsetMinutes = 60;
    Env e(7, h);
    Value d = e.make("Date");
    struct Case {
        const char* method;
        double expected;
    } cases[] = {
        {"getTime", 425397050300}, {"getFullYear", 1983}, {"getYear", 83}, {"getMonth", 5}, {"getDate", 25},
        {"getDay", 6}, {"getHours", 14}, {"getUTCHours", 13}, {"getMinutes", 50}, {"getSeconds", 50},
        {"getMilliseconds", 300}, {"getTimezoneOffset", -60}, {"getUTCDate", 25}, {"getUTCDay", 6},
    };
    for (const Case& c : cases) EXPECT_EQ(e.machine.toNumber(e.method(d, c.method)), c.expected) << c.method;
    EXPECT_EQ(e.str(d), "Sat Jun 25 14:50:50 GMT+0100 1983");

    // Local fields make local times; the UTC setters change the UTC fields.
    Value newYear = e.make("Date", {Value(2000), Value(0), Value(1)});
    EXPECT_EQ(e.machine.toNumber(e.method(newYear, "getTime")), 946681200000.0);
    e.method(newYear, "setUTCHours", {Value(12)});
    EXPECT_EQ(e.machine.toNumber(e.method(newYear, "getUTCHours")), 12);
    EXPECT_EQ(e.machine.toNumber(e.method(newYear, "getUTCDate")), 31);
    e.method(newYear, "setMonth", {Value(13)});  // 31 December 1999 + 13 months: 31 February 2000
    EXPECT_EQ(e.machine.toNumber(e.method(newYear, "getFullYear")), 2000);
    EXPECT_EQ(e.machine.toNumber(e.method(newYear, "getMonth")), 2);
    EXPECT_EQ(e.machine.toNumber(e.method(newYear, "getDate")), 2);
}

TEST(ScriptBuiltinsDate, UtcAsThePlayerComputesIt) {
    Env e(7);
    struct Case {
        std::vector<Value> args;
        const char* expected;
    } cases[] = {
        {{Value(1983), Value(5), Value(25), Value(13), Value(50), Value(50), Value(300)}, "425397050300"},
        {{Value(83), Value(5), Value(25), Value(13), Value(50), Value(50), Value(300)}, "425397050300"},
        {{Value(-100), Value(5), Value(25), Value(13), Value(50), Value(50), Value(300)}, "-5349492549700"},
        {{Value(1983)}, "undefined"},
        {{Value(), Value(5)}, "undefined"},
        {{Value(1983), Value(5), Value()}, "423273600000"},  // undefined ends the fields
        {{Value(kNaN), Value(5), Value(25), Value(13), Value(50), Value(50), Value(300)}, "-62151962949700"},
        {{Value(1983), Value(5), Value(INFINITY)}, "Infinity"},
        {{Value(1983), Value(5), Value(kNaN)}, "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(e.str(e.call("Date.UTC", c.args)), c.expected) << c.expected;
}

TEST(ScriptBuiltinsDate, InvalidAndHostileTimes) {
    Env e(7);
    Value d = e.make("Date", {Value(kNaN)});
    EXPECT_EQ(e.str(d), "Invalid Date");
    EXPECT_TRUE(std::isnan(e.machine.toNumber(e.method(d, "getFullYear"))));
    for (double t : {1e300, -1e300, 8.64e15, 1.7976931348623157e308}) {
        Value big = e.make("Date", {Value(t)});
        e.method(big, "getFullYear");  // must end
        e.method(big, "setMonth", {Value(3)});
        e.str(big);
    }
    Value inf = e.make("Date", {Value(INFINITY)});
    EXPECT_EQ(e.str(inf), "Sun Jan 1 00:00:00 GMT+0000 1970");
}

TEST(ScriptBuiltinsDate, FractionsBefore1970AndUndefinedFields) {
    // The hour and the milliseconds come from the time cut toward zero, the minutes and
    // seconds from the time itself: half a millisecond before 1970 is 00:59:59.000.
    for (int version : {5, 7}) {
        Env e(version);
        struct Case {
            double time;
            const char* shown;
            double hours, minutes, seconds, ms;
        } cases[] = {
            {-0.5, "Wed Dec 31 00:59:59 GMT+0000 1969", 0, 59, 59, 0},
            {-1, "Wed Dec 31 23:59:59 GMT+0000 1969", 23, 59, 59, 999},
            {0.5, "Thu Jan 1 00:00:00 GMT+0000 1970", 0, 0, 0, 0},
            {-3600000.5, "Wed Dec 31 23:59:59 GMT+0000 1969", 23, 59, 59, 0},
        };
        for (const Case& c : cases) {
            Value d = e.make("Date", {Value(c.time)});
            EXPECT_EQ(e.str(d), c.shown) << c.time;
            EXPECT_EQ(e.machine.toNumber(e.method(d, "getHours")), c.hours) << c.time;
            EXPECT_EQ(e.machine.toNumber(e.method(d, "getMinutes")), c.minutes) << c.time;
            EXPECT_EQ(e.machine.toNumber(e.method(d, "getSeconds")), c.seconds) << c.time;
            EXPECT_EQ(e.machine.toNumber(e.method(d, "getMilliseconds")), c.ms) << c.time;
        }
        // A lone empty string is no time; undefined given to a setter makes the date invalid,
        // in SWF 5 too, where undefined otherwise reads as 0.
        EXPECT_EQ(e.str(e.make("Date", {Value("")})), "Invalid Date") << version;
        Value d = e.make("Date", {Value(425397050300.0)});
        EXPECT_TRUE(std::isnan(e.machine.toNumber(e.method(d, "setDate", {Value()})))) << version;
        Value y = e.make("Date", {Value(425397050300.0)});
        e.method(y, "setYear", {Value()});
        EXPECT_EQ(e.machine.toNumber(e.method(y, "getFullYear")), 0) << version;
    }
}

// --- Math, AsBroadcaster, Stage, System

TEST(ScriptBuiltinsMath, FunctionsAndSeededRandom) {
    Env e(7);
    struct Case {
        const char* fn;
        std::vector<Value> args;
        double expected;
    } cases[] = {
        {"Math.max", {Value(1), Value(3)}, 3},       {"Math.min", {Value(1), Value(3)}, 1},
        {"Math.max", {}, -INFINITY},                  {"Math.min", {}, INFINITY},
        {"Math.max", {Value(1), Value("x")}, kNaN},   {"Math.round", {Value(2.5)}, 3},
        {"Math.round", {Value(-2.5)}, -2},            {"Math.abs", {Value(-3)}, 3},
        {"Math.pow", {Value(2), Value(10)}, 1024},    {"Math.pow", {Value(1), Value(INFINITY)}, kNaN},
        {"Math.sqrt", {Value(-1)}, kNaN},             {"Math.floor", {Value(-1.5)}, -2},
        {"Math.atan2", {Value(1), Value(1)}, M_PI / 4}, {"Math.sin", {}, kNaN},
    };
    for (const Case& c : cases) {
        double r = e.machine.toNumber(e.call(c.fn, c.args));
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(r)) << c.fn;
        } else {
            EXPECT_DOUBLE_EQ(r, c.expected) << c.fn;
        }
    }
    EXPECT_EQ(e.str(e.global("Math.PI")), "3.14159265358979");
    Env a(7), b(7);
    for (int i = 0; i < 100; ++i) {
        double x = a.machine.toNumber(a.call("Math.random", {}));
        EXPECT_EQ(x, b.machine.toNumber(b.call("Math.random", {})));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 1);
    }
}

TEST(ScriptBuiltinsBroadcaster, ListenersReceiveMessagesOnce) {
    Env e(7);
    Object* source = e.machine.newObject();
    e.call("AsBroadcaster.initialize", {Value(source)});
    std::vector<std::string> heard;
    auto listener = [&](const char* name) {
        Object* l = e.machine.newObject();
        std::string n = name;
        l->defineNative(e.machine, "onPing", [&heard, n](Machine& m, NativeCall& c) -> Value {
            heard.push_back(n + ":" + m.toString(c.arg(0)));
            return Value();
        });
        return Value(l);
    };
    Value a = listener("a"), b = listener("b");
    e.method(Value(source), "addListener", {a});
    e.method(Value(source), "addListener", {a});  // a second add does not duplicate
    e.method(Value(source), "addListener", {b});
    EXPECT_TRUE(e.method(Value(source), "broadcastMessage", {Value("onPing"), Value(1)}).boolean());
    EXPECT_EQ(heard, (std::vector<std::string>{"a:1", "b:1"}));
    EXPECT_TRUE(e.method(Value(source), "removeListener", {a}).boolean());
    EXPECT_FALSE(e.method(Value(source), "removeListener", {a}).boolean());
    heard.clear();
    e.method(Value(source), "broadcastMessage", {Value("onPing"), Value(2)});
    EXPECT_EQ(heard, (std::vector<std::string>{"b:2"}));
}

TEST(ScriptBuiltinsPlayer, StageAndCapabilities) {
    TestHost h;
    h.width = 550;
    h.height = 400;
    Env e(8, h);
    EXPECT_EQ(e.str(e.global("Stage.width")), "550");
    EXPECT_EQ(e.str(e.global("Stage.height")), "400");
    e.machine.setMember(e.global("Stage"), "width", Value(10));  // read-only
    EXPECT_EQ(e.str(e.global("Stage.width")), "550");
    struct Case {
        const char* set;
        const char* mode;
    } modes[] = {{"NOBORDER", "noBorder"}, {"exactfit", "exactFit"}, {"noScale", "noScale"}, {"foo", "showAll"}};
    for (const Case& c : modes) {
        e.machine.setMember(e.global("Stage"), "scaleMode", Value(c.set));
        EXPECT_EQ(e.str(e.global("Stage.scaleMode")), c.mode) << c.set;
    }
    e.machine.setMember(e.global("Stage"), "align", Value("rt"));
    EXPECT_EQ(e.str(e.global("Stage.align")), "TR");
    EXPECT_EQ(e.str(e.global("System.capabilities.version")), "WIN 8,0,22,0");
    EXPECT_EQ(e.str(e.global("System.capabilities.os")), "Windows XP");
    EXPECT_EQ(e.str(e.global("System.capabilities.screenResolutionX")), "550");
    EXPECT_EQ(e.str(e.global("System.capabilities.language")), "en");
    Env bare(8);
    EXPECT_EQ(bare.str(bare.global("System.capabilities.screenResolutionX")), "1024");
    EXPECT_EQ(bare.str(bare.global("System.capabilities.screenResolutionY")), "768");
    // The host's screen when it knows it.
    TestHost withScreen;
    withScreen.width = 550;
    withScreen.screenW = 1920;
    withScreen.screenH = 1080;
    Env screen(7, withScreen);
    EXPECT_EQ(screen.str(screen.global("System.capabilities.screenResolutionX")), "1920");
    EXPECT_EQ(screen.str(screen.global("System.capabilities.screenResolutionY")), "1080");
    EXPECT_EQ(screen.str(screen.global("System.security.sandboxType")), "localWithFile");
    // ASnative hands out a new function each time; known ones work.
    Value f1 = e.call("ASnative", {Value(100), Value(2)});
    Value f2 = e.call("ASnative", {Value(100), Value(2)});
    EXPECT_NE(f1.object(), f2.object());
    EXPECT_EQ(e.machine.toNumber(e.machine.call(f1, Value(), {Value("12")})), 12);
    EXPECT_TRUE(e.machine.call(e.call("ASnative", {Value(9999), Value(1)}), Value(), {}).isUndefined());
}

TEST(ScriptBuiltinsPlayer, FullScreenStageTellsItsListeners) {
    TestHost h;
    h.width = 200;
    h.height = 150;
    Env e(8, h);
    Value stage = e.global("Stage");
    std::vector<std::string> heard;
    Object* l = e.machine.newObject();
    l->defineNative(e.machine, "onResize", [&](Machine& m, NativeCall&) -> Value {
        heard.push_back("resize " + m.toString(m.getMember(m.getMember(m.global(), "Stage"), "width")));
        return Value();
    });
    l->defineNative(e.machine, "onFullScreen", [&](Machine& m, NativeCall& c) -> Value {
        heard.push_back("full " + m.toString(c.arg(0)));
        return Value();
    });
    e.method(stage, "addListener", {Value(l)});
    EXPECT_EQ(e.str(e.global("Stage.displayState")), "normal");
    e.machine.setMember(stage, "displayState", Value("FULLSCREEN"));
    EXPECT_EQ(e.str(e.global("Stage.displayState")), "fullScreen");
    e.machine.setMember(stage, "scaleMode", Value("noScale"));  // the screen's size now
    e.machine.setMember(stage, "displayState", Value("bogus"));   // ignored
    e.machine.setMember(stage, "displayState", Value("normal"));
    EXPECT_EQ(heard, (std::vector<std::string>{"full true", "resize 1024", "resize 200", "full false"}));
    Env old(6);
    EXPECT_TRUE(old.global("Stage.displayState").isUndefined());  // from SWF 7
}

TEST(ScriptBuiltinsError, MessageNameAndToString) {
    Env e(7);
    Value err = e.make("Error", {Value("boom")});
    EXPECT_EQ(e.str(err), "boom");
    EXPECT_EQ(e.str(e.machine.getMember(err, "name")), "Error");
    EXPECT_EQ(e.str(e.make("Error")), "Error");
}

}  // namespace
