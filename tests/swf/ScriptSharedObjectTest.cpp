// SharedObject against a store in memory: every kind of value through the stored form and back
// in a second machine on the same store (a restart), shared references and cycles, hostile
// stored bytes, refused names, the caps, clear; the end-of-run flush through the player and the
// file store swfrender uses. XMLSocket's refusal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <set>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ActionAssembler.h"
#include "ScriptEnv.h"
#include "SwfWriter.h"
#include "../../tools/swfrender/SharedObjectFolder.h"
#include "Limits.h"
#include "script/Machine.h"
#include "script/builtins/SharedObject.h"
#include "swf/Player.h"

using namespace swf::script;
using namespace swftest;

namespace {

// Keeps each stored form in a map under its full key, so tests can plant forms by hand and check
// exactly which keys were written.
class MemoryStore : public swf::SharedObjectStore {
public:
    // Tests write hand-made and hostile forms straight into this map, bypassing SharedObjects.
    std::map<std::string, std::string> files;
    // Counts every write call, including ones that overwrite the same key; the end-of-run test
    // uses it to prove that unchanged objects cost no write.
    int writes = 0;
    bool read(const std::string& key, size_t limit, std::string& bytes) override {
        auto it = files.find(key);
        // A form larger than the caller's limit reads as absent, the same as a missing key, and
        // bytes is left untouched in both cases.
        if (it == files.end() || it->second.size() > limit) return false;
        bytes = it->second;
        return true;
    }
    bool write(const std::string& key, const std::string& bytes) override {
        ++writes;
        // Replaces any earlier form for the key and always reports success, so any failed flush in
        // these tests comes from the caps in SharedObjects, not from the store.
        files[key] = bytes;
        return true;
    }
    void remove(const std::string& key) override { files.erase(key); }
    // Sums the sizes of every stored form on each call; the caps test compares this against the
    // per-movie cap.
    uint64_t totalBytes() override {
        uint64_t n = 0;
        for (const auto& f : files) n += f.second.size();
        return n;
    }
};

class StoreHost : public Host {
public:
    // Passing the same MemoryStore to two hosts models a restart, because the second machine's
    // SharedObjects reads what the first wrote; with no store a fresh empty one is made. objects
    // is built from store.get() in the initializer list, which works only because store is
    // declared before objects.
    explicit StoreHost(std::shared_ptr<MemoryStore> s = nullptr)
        : store(s ? s : std::make_shared<MemoryStore>()),
          objects(std::make_shared<SharedObjects>(store.get(), "movie.swf")) {}
    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<SharedObjects> objects;
    // Stays 0 unless a test changes it; the XMLSocket test passes it to runTimers to deliver
    // queued events.
    double movieMs = 0;
    double movieTime() override { return movieMs; }
    SharedObjects* sharedObjects() override { return objects.get(); }
};

using Env = ScriptEnv<StoreHost>;

// Passes only the name, so the object is opened under the default path.
Value getLocal(Env& e, const std::string& name) { return e.call("SharedObject.getLocal", {Value(name)}); }
Value dataOf(Env& e, const std::string& name) { return e.get(getLocal(e, name), "data"); }

// A value as text that shows its kind and members: arrays [..], objects {name: value, ...} in
// for..in order, dates and XML by their text; an object seen before as ^.
std::string describe(Env& e, const Value& v, std::vector<Object*>& seen) {
    // Strings are quoted so that '' and 'undefined' stay distinct from the undefined value and
    // from numbers.
    if (v.isString()) return "'" + v.string() + "'";
    if (!v.isObject()) return e.str(v);
    Object* o = v.object();
    // Any object printed earlier shows as ^, so both a cycle and a second reference to a shared
    // object print as ^; this keeps describe finite on cyclic data.
    for (Object* s : seen)
        if (s == o) return "^";
    seen.push_back(o);
    // A date is shown by its time value rather than its members, so equal times compare equal
    // across machines.
    if (std::string(o->className()) == "Date") return "Date(" + e.str(e.method(v, "getTime")) + ")";
    if (e.machine.instanceOf(o, e.global("XML").object())) return "XML(" + e.str(v) + ")";
    std::string out = o->isArray() ? "[" : "{";
    // Members come in the machine's enumeration order; the expected texts below show arrays listed
    // from the highest index down, e.g. [1: 1, 0: undefined].
    std::vector<std::string> names = e.machine.enumerableNames(o);
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += names[i] + ": " + describe(e, e.get(v, names[i]), seen);
    }
    return out + (o->isArray() ? "]" : "}");
}
std::string describe(Env& e, const Value& v) {
    std::vector<Object*> seen;
    return describe(e, v, seen);
}

TEST(SharedObject, EveryKindOfValueSurvivesARestart) {
    struct Case {
        const char* name;
        std::function<Value(Env&)> make;
        // Expected describe text after the restart, for cases that don't read back as they were
        // written: a sparse array comes back with its holes filled by undefined, and a boxed
        // String comes back as a plain string.
        const char* after = nullptr;  // when it reads back otherwise than it was
    };
    const Case cases[] = {
        {"number", [](Env&) { return Value(-12.5); }},
        {"negative zero and NaN", [](Env& e) { return e.array({Value(-0.0), Value(std::nan("")), Value(INFINITY)}); }},
        {"strings", [](Env& e) { return e.array({Value(""), Value("h\xC3\xA9llo"), Value(std::string(70000, 'x'))}); }},
        {"booleans null undefined", [](Env& e) { return e.array({Value(true), Value(false), Value::null(), Value()}); }},
        {"sparse array", [](Env& e) {
            Value a = e.array({Value("first")});
            e.set(a, "5", Value("sixth"));
            return a;
        }, "{v: [5: 'sixth', 4: undefined, 3: undefined, 2: undefined, 1: undefined, 0: 'first']}"},
        {"array with members", [](Env& e) {
            Value a = e.array({Value(1), Value(2)});
            e.set(a, "label", Value("x"));
            return a;
        }},
        {"nested objects in order", [](Env& e) {
            Value o(e.machine.newObject()), inner(e.machine.newObject());
            e.set(o, "z", Value(1));
            e.set(o, "a", inner);
            e.set(inner, "deep", e.array({Value("d")}));
            return o;
        }},
        {"date", [](Env& e) { return e.make("Date", {Value(1672531200000.0)}); }},
        {"xml", [](Env& e) { return e.make("XML", {Value("<root><node attr=\"test\">AVM1</node></root>")}); }},
        {"wrapped primitive", [](Env& e) { return e.make("String", {Value("boxed")}); }, "{v: 'boxed'}"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh store, so a form left by one case can't be read by the next.
        auto store = std::make_shared<MemoryStore>();
        std::string before;
        {
            // This machine lives only inside the block, so it is gone before the second machine is
            // built on the same store.
            Env e(8, StoreHost(store));
            Value data = dataOf(e, "kinds");
            e.set(data, "v", c.make(e));
            before = describe(e, data);
            // An explicit flush is the only write in this test; it must answer true.
            EXPECT_TRUE(e.method(getLocal(e, "kinds"), "flush").boolean()) << c.name;
        }
        // A second machine on the same store reads the object back from its stored form alone.
        Env again(8, StoreHost(store));
        std::string after = describe(again, dataOf(again, "kinds"));
        EXPECT_EQ(after, c.after ? c.after : before) << c.name;
    }
}

// Functions can't be stored: a member holding one is dropped, while an array slot holding one
// reads back as undefined, as the expected text shows.
TEST(SharedObject, FunctionsAndClipsAreLeftOut) {
    auto store = std::make_shared<MemoryStore>();
    {
        Env e(8, StoreHost(store));
        Value data = dataOf(e, "f");
        e.set(data, "f", e.global("parseInt"));
        e.set(data, "list", e.array({e.global("parseInt"), Value(1)}));
        e.method(getLocal(e, "f"), "flush");
    }
    Env again(8, StoreHost(store));
    EXPECT_EQ(describe(again, dataOf(again, "f")), "{list: [1: 1, 0: undefined]}");
}

// Identity, not just equal contents, must survive: two members naming one object, an object naming
// itself, an array containing itself, and data naming itself.
TEST(SharedObject, SharedReferencesAndCyclesStayShared) {
    auto store = std::make_shared<MemoryStore>();
    {
        Env e(8, StoreHost(store));
        Value data = dataOf(e, "refs");
        Value shared(e.machine.newObject());
        e.set(shared, "self", shared);
        Value list = e.array({shared});
        e.set(list, "1", list);
        e.set(data, "a", shared);
        e.set(data, "b", shared);
        e.set(data, "list", list);
        e.set(data, "root", data);
        EXPECT_TRUE(e.method(getLocal(e, "refs"), "flush").boolean());
    }
    Env again(8, StoreHost(store));
    Value data = dataOf(again, "refs");
    Value a = again.get(data, "a");
    ASSERT_TRUE(a.isObject());
    // Comparing Object pointers checks that both members were rebuilt as one object.
    EXPECT_EQ(a.object(), again.get(data, "b").object());
    EXPECT_EQ(a.object(), again.get(a, "self").object());
    Value list = again.get(data, "list");
    EXPECT_EQ(again.get(list, "0").object(), a.object());
    EXPECT_EQ(again.get(list, "1").object(), list.object());
    EXPECT_EQ(again.get(data, "root").object(), data.object());
}

// getLocal caches by name, so a change made through one handle is seen through any later call with
// that name.
TEST(SharedObject, SameNameGivesTheSameObjectAndDataChangesAreSeen) {
    Env e;
    Value so = getLocal(e, "same");
    EXPECT_EQ(so.object(), getLocal(e, "same").object());
    EXPECT_NE(so.object(), getLocal(e, "other").object());
    // The same name under the path "/" is another object.
    EXPECT_NE(so.object(), e.call("SharedObject.getLocal", {Value("same"), Value("/")}).object());
    e.set(e.get(so, "data"), "n", Value(3));
    EXPECT_EQ(e.num(e.get(dataOf(e, "same"), "n")), 3);
}

TEST(SharedObject, NamesAndPathsTheReferenceRefusesGiveNull) {
    Env e;
    // Each of these names holds a character that getLocal refuses, or is empty; every refusal
    // gives null, not an exception.
    for (const char* bad : {"", "a b", "a~b", "a%b", "a&b", "a\\b", "a;b", "a:b", "a\"b", "a'b", "a,b", "a<b", "a>b",
                            "a?b", "a#b"})
        EXPECT_TRUE(e.call("SharedObject.getLocal", {Value(bad)}).isNull()) << bad;
    EXPECT_TRUE(e.call("SharedObject.getLocal").isNull());
    // A 2000-character name is refused for its length alone.
    EXPECT_TRUE(e.call("SharedObject.getLocal", {Value(std::string(2000, 'n'))}).isNull());
    // A slash inside the name is allowed.
    EXPECT_TRUE(getLocal(e, "work/addresses").isObject());
    // A path must be a part of the movie's own from its start; secure objects need HTTPS.
    EXPECT_TRUE(e.call("SharedObject.getLocal", {Value("x"), Value("/movie.swf")}).isObject());
    EXPECT_TRUE(e.call("SharedObject.getLocal", {Value("x"), Value("/other")}).isNull());
    EXPECT_TRUE(e.call("SharedObject.getLocal", {Value("x"), Value("/movie.swf/deeper")}).isNull());
    EXPECT_TRUE(e.call("SharedObject.getLocal", {Value("x"), Value::null(), Value(true)}).isNull());
}

TEST(SharedObject, TooManyObjectsGiveNull) {
    Env e;
    // Exactly kMaxSharedObjects distinct names open; the next new name fails.
    for (size_t i = 0; i < swf::kMaxSharedObjects; ++i) ASSERT_TRUE(getLocal(e, "o" + std::to_string(i)).isObject());
    EXPECT_TRUE(getLocal(e, "one-more").isNull());
    EXPECT_TRUE(getLocal(e, "o0").isObject());  // those open stay open
}

// Stored forms of the key "/movie.swf/h" made by hand.
std::string form(const std::string& body) {
    const std::string key = "/movie.swf/h";
    return std::string("FSSO\x01", 5) + char(0) + char(key.size()) + key + body;
}
std::string pair(const std::string& name, const std::string& value) {
    // Prefixes the name with a zero byte and one length byte; the value is appended as given, so
    // callers pass its already-encoded bytes.
    return std::string(1, char(0)) + char(name.size()) + name + value;
}

TEST(SharedObject, HostileStoredFormsGiveEmptyData) {
    // A nine-byte encoded value that the baseline check below shows reads back as 3.
    const std::string number = std::string("\x00\x40\x08\x00\x00\x00\x00\x00\x00", 9);
    std::string deep;
    // The same four bytes repeated 200 times build the "nested past the cap" case.
    for (int i = 0; i < 200; ++i) deep += std::string("\x03\x00\x01x", 4);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"wrong magic", "XXXX" + form(pair("n", number)).substr(4)},
        {"another key", std::string("FSSO\x01\x00\x01z", 8) + pair("n", number)},
        {"truncated number", form(pair("n", number.substr(0, 5)))},
        {"string longer than the file", form(pair("s", std::string("\x02\xff\xff" "abc", 6)))},
        {"huge array count", form(pair("a", std::string("\x0a\x7f\xff\xff\xff\x06", 6)))},
        {"huge long string", form(pair("s", std::string("\x0c\xff\xff\xff\xff", 5)))},
        {"object without its end", form(pair("o", std::string("\x03\x00\x01x\x06", 5)))},
        {"reference to nothing", form(pair("r", std::string("\x07\x00\x05", 3)))},
        {"unknown marker", form(pair("u", std::string("\x11", 1)))},
        {"nested past the cap", form(pair("d", deep))},
        {"larger than an object may be", form(pair("s", "\x0c" + std::string("\x00\x02\x00\x00", 4) +
                                                              std::string(0x20000, 'x')))},
    };
    for (const Case& c : cases) {
        auto store = std::make_shared<MemoryStore>();
        // The well-formed form is read: the hostile ones differ from it only where named.
        store->files["/movie.swf/h"] = form(pair("n", number) + pair("t", std::string("\x01\x01", 2)));
        {
            Env e(8, StoreHost(store));
            // t is listed before n although n was stored first; that is the enumeration order the
            // machine gives.
            EXPECT_EQ(describe(e, dataOf(e, "h")), "{t: true, n: 3}");
        }
        // The hostile bytes replace the good form under the same key before a new machine opens
        // it.
        store->files["/movie.swf/h"] = c.bytes;
        Env e(8, StoreHost(store));
        Value so = getLocal(e, "h");
        // A bad stored form still yields a usable object; only its data comes up empty.
        ASSERT_TRUE(so.isObject()) << c.name;
        EXPECT_EQ(describe(e, e.get(so, "data")), "{}") << c.name;
        // Reading bad bytes must not stop the machine, so the script carries on.
        EXPECT_FALSE(e.machine.stopped()) << c.name;
    }
    // Every cut of a good form reads as empty or as the whole, never anything else.
    const std::string good = form(pair("n", number) + pair("o", std::string("\x03\x00\x01x\x05\x00\x00\x09", 8)));
    // n runs over the strict prefixes, from empty up to one byte short, so the complete form
    // itself is never read in this loop.
    for (size_t n = 0; n < good.size(); ++n) {
        auto store = std::make_shared<MemoryStore>();
        store->files["/movie.swf/h"] = good.substr(0, n);
        Env e(8, StoreHost(store));
        std::string got = describe(e, dataOf(e, "h"));
        EXPECT_TRUE(got == "{}" || got == "{n: 3}") << n << ": " << got;
    }
}

TEST(SharedObject, FlushPastTheCapsFailsAndKeepsTheDataInMemory) {
    auto store = std::make_shared<MemoryStore>();
    Env e(8, StoreHost(store));
    Value so = getLocal(e, "big");
    // The value alone is exactly the object cap, so its stored form, with header and name added,
    // exceeds the cap.
    e.set(e.get(so, "data"), "s", Value(std::string(swf::kMaxSharedObjectBytes, 'x')));
    EXPECT_FALSE(e.method(so, "flush").boolean());
    // A refused flush leaves the store untouched.
    EXPECT_TRUE(store->files.empty());
    EXPECT_EQ(e.get(e.get(so, "data"), "s").string().size(), swf::kMaxSharedObjectBytes);
    // getSize still measures the form that flush refused, which is why it is above the cap.
    EXPECT_GT(e.num(e.method(so, "getSize")), double(swf::kMaxSharedObjectBytes));
    // Objects just under the object cap fill the movie's: the one that would pass it fails.
    const size_t each = swf::kMaxSharedObjectBytes - 100;
    size_t written = 0;
    // Flushes are counted over 12 tries. If the movie cap were, say, 10 object caps, the first 10
    // would be written and the last 2 refused.
    for (int i = 0; i < 12; ++i) {
        Value o = getLocal(e, "part" + std::to_string(i));
        e.set(e.get(o, "data"), "s", Value(std::string(each, 'y')));
        if (e.method(o, "flush").boolean()) ++written;
    }
    EXPECT_EQ(written, swf::kMaxSharedObjectMovieBytes / swf::kMaxSharedObjectBytes);
    EXPECT_LE(store->totalBytes(), swf::kMaxSharedObjectMovieBytes);
}

TEST(SharedObject, FlushAnswersAndStatus) {
    Env e;
    Value so = getLocal(e, "answers");
    e.set(e.get(so, "data"), "n", Value(1));
    EXPECT_EQ(e.str(e.method(so, "flush")), "true");
    // A minimum size of 100 is within what an object may have, so the answer stays true.
    EXPECT_EQ(e.str(e.method(so, "flush", {Value(100.0)})), "true");
    // More room than an object may have: the user would be asked; no one answers.
    EXPECT_EQ(e.str(e.method(so, "flush", {Value(1e9)})), "pending");
    // The failure is queued as a timer calling onStatus, not delivered during flush; the test
    // reads the status object from that timer's first argument.
    ASSERT_FALSE(e.machine.timers.empty());
    EXPECT_EQ(e.machine.timers.back().method, "onStatus");
    EXPECT_EQ(e.str(e.get(e.machine.timers.back().args[0], "code")), "SharedObject.Flush.Failed");
    // Remote objects never connect.
    Value remote = e.call("SharedObject.getRemote", {Value("r"), Value("rtmp://host/app")});
    ASSERT_TRUE(remote.isObject());
    EXPECT_FALSE(e.method(remote, "connect", {Value::null()}).boolean());
    // The connect failure is also queued as an onStatus timer, so it becomes the newest timer.
    EXPECT_EQ(e.str(e.get(e.machine.timers.back().args[0], "code")), "NetConnection.Connect.Failed");
    EXPECT_FALSE(e.method(remote, "flush").boolean());
}

TEST(SharedObject, GetSizeIsTheStoredFormsSize) {
    auto store = std::make_shared<MemoryStore>();
    Env e(8, StoreHost(store));
    Value so = getLocal(e, "size");
    // An object with empty data measures 0.
    EXPECT_EQ(e.num(e.method(so, "getSize")), 0);
    e.set(e.get(so, "data"), "name", Value("value"));
    const double size = e.num(e.method(so, "getSize"));
    EXPECT_GT(size, 0);
    e.method(so, "flush");
    // The size reported before the flush equals the bytes the flush stored under this object's
    // key.
    EXPECT_EQ(size, double(store->files.at("/movie.swf/size").size()));
}

TEST(SharedObject, ClearEmptiesTheDataAndRemovesWhatWasStored) {
    auto store = std::make_shared<MemoryStore>();
    {
        Env e(8, StoreHost(store));
        Value so = getLocal(e, "gone");
        e.set(e.get(so, "data"), "n", Value(1));
        e.method(so, "flush");
        ASSERT_EQ(store->files.count("/movie.swf/gone"), 1u);
        // clear removes the stored form at once, not at the next flush.
        e.method(so, "clear");
        EXPECT_EQ(describe(e, e.get(so, "data")), "{}");
        EXPECT_EQ(store->files.count("/movie.swf/gone"), 0u);
        // An end-of-run flush after clear must not write the form back.
        builtins::flushSharedObjects(e.machine, *e.host.objects);
        EXPECT_EQ(store->files.count("/movie.swf/gone"), 0u);
    }
    Env again(8, StoreHost(store));
    // A restart on the same store also finds nothing.
    EXPECT_EQ(describe(again, dataOf(again, "gone")), "{}");
}

TEST(SharedObject, TheEndOfARunWritesOnlyWhatChanged) {
    auto store = std::make_shared<MemoryStore>();
    {
        Env e(8, StoreHost(store));
        e.set(dataOf(e, "a"), "n", Value(1));
        // Opening an object without changing its data doesn't mark it for writing.
        dataOf(e, "untouched");
        builtins::flushSharedObjects(e.machine, *e.host.objects);
        // Only the changed object "a" was written.
        EXPECT_EQ(store->writes, 1);
        EXPECT_EQ(store->files.count("/movie.swf/untouched"), 0u);
    }
    Env again(8, StoreHost(store));
    EXPECT_EQ(again.num(again.get(dataOf(again, "a"), "n")), 1);
    // The second run reads "a" but changes nothing, so its end-of-run flush adds no write.
    builtins::flushSharedObjects(again.machine, *again.host.objects);
    EXPECT_EQ(store->writes, 1);
}

// Action codes for the five operations the hand-assembled movie below needs.
enum Op : uint8_t { kGetVariable = 0x1c, kSetVariable = 0x1d, kGetMember = 0x4e, kSetMember = 0x4f, kCallMethod = 0x52 };

// so = SharedObject.getLocal("state"); trace(so.data.n); so.data.n = "kept"  (no flush)
Bytes stateMovie() {
    Asm a;
    a.push({"so", "state", 1, "SharedObject"}).op(kGetVariable).push({"getLocal"}).op(kCallMethod).op(kSetVariable);
    a.push({"so"}).op(kGetVariable).push({"data"}).op(kGetMember).push({"n"}).op(kGetMember).trace();
    // No flush follows, so "kept" reaches the store only through the player's write when it is
    // destroyed.
    a.push({"so"}).op(kGetVariable).push({"data"}).op(kGetMember).push({"n", "kept"}).op(kSetMember);
    return scriptMovie(a, 8);
}

std::vector<std::string> runState(const std::shared_ptr<swf::SharedObjectStore>& store) {
    std::vector<std::string> lines;
    swf::ScriptOptions options;
    options.trace = [&lines](const std::string& line) { lines.push_back(line); };
    // The url becomes the movie part of each key, as the "/state.swf/state" check below shows.
    options.url = "state.swf";
    options.sharedObjects = store;
    const Bytes movie = stateMovie();
    // loaded goes out of scope when runState returns, which destroys the player and triggers its
    // end-of-run write.
    auto loaded = swf::Player::load(movie.data(), movie.size(), options);
    EXPECT_TRUE(loaded.player);
    return lines;  // the player is gone: its objects were written
}

TEST(SharedObject, APlayerWritesItsObjectsWhenItGoesAndTheNextOneReadsThem) {
    auto store = std::make_shared<MemoryStore>();
    EXPECT_EQ(runState(store), std::vector<std::string>{"undefined"});
    EXPECT_EQ(store->files.count("/state.swf/state"), 1u);
    // The second player traces the value the first one set but never flushed.
    EXPECT_EQ(runState(store), std::vector<std::string>{"kept"});
    // Without a store nothing outlives the player.
    EXPECT_EQ(runState(nullptr), std::vector<std::string>{"undefined"});
    // A second run without a store still starts empty, so nothing was kept anywhere else.
    EXPECT_EQ(runState(nullptr), std::vector<std::string>{"undefined"});
}

TEST(SharedObject, TheFolderStoreKeepsEachMovieApartInFilesOfSafeNames) {
    namespace fs = std::filesystem;
    // The process id keeps concurrent test runs apart, and the first remove_all clears any folder
    // left by an earlier run with the same id.
    const fs::path root = fs::temp_directory_path() / ("so-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto store = std::make_shared<swftools::SharedObjectFolder>(root, "state.swf");
    EXPECT_EQ(runState(store), std::vector<std::string>{"undefined"});
    EXPECT_EQ(runState(store), std::vector<std::string>{"kept"});
    // A second folder store on the same root but another movie must not see the first movie's
    // object.
    auto other = std::make_shared<swftools::SharedObjectFolder>(root, "other.swf");
    EXPECT_EQ(runState(other), std::vector<std::string>{"undefined"});
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // The first component under root, the per-movie folder or a file, must hold no dot, so the
        // movie name "state.swf" is never used as it stands.
        EXPECT_EQ(fs::relative(entry.path(), root).begin()->string().find('.'), std::string::npos);
    }
    // Two files in all: one per movie, because the second run of "state.swf" overwrote its own
    // file rather than adding one.
    EXPECT_EQ(files, 2u);
    EXPECT_GT(store->totalBytes(), 0u);
    fs::remove_all(root);
}

TEST(SharedObject, FileNamesHoldNoPathAndKeepKeysApart) {
    // The keys differ only in case, try to climb out of the folder, name devices, encode a slash,
    // or agree on their first 300 characters.
    const std::string keys[] = {"/movie.swf/a", "/movie.swf/A", "/../../etc/passwd", "..", "/con", "/CON",
                                "/a/b", "/a%2Fb", std::string(300, 'k'), std::string(300, 'k') + "2",
                                std::string(100, '/') + "x"};
    std::set<std::string> names;
    for (const std::string& key : keys) {
        const std::string name = swf::sharedObjectFileName(key);
        EXPECT_EQ(name.find_first_of("/\\.:"), std::string::npos) << key;
        // Names stay within 120 characters even for the 300-character keys.
        EXPECT_LE(name.size(), 120u) << key;
        EXPECT_FALSE(name.empty());
        names.insert(name);
    }
    // Every key gives a distinct name, including "a" against "A" and the two long keys that differ
    // only after their 300th character.
    EXPECT_EQ(names.size(), std::size(keys));
}

// --- XMLSocket

TEST(XmlSocket, ConnectIsRefusedAndReportedAtTheNextFrame) {
    Env e;
    Value socket = e.make("XMLSocket");
    ASSERT_TRUE(socket.isObject());
    std::vector<std::string> heard;
    // The handler records its first argument as text, so the test can see the success flag that
    // connect reports.
    e.set(socket, "onConnect", Value(e.machine.newNative([&heard](Machine& m, NativeCall& c) -> Value {
        heard.push_back(m.toString(c.arg(0)));
        return Value();
    })));
    EXPECT_FALSE(e.method(socket, "connect", {Value("localhost"), Value(8001)}).boolean());
    EXPECT_TRUE(heard.empty());  // not during the call
    // Running the timers delivers the queued onConnect with false.
    e.machine.runTimers(e.host.movieMs);
    EXPECT_EQ(heard, std::vector<std::string>{"false"});
    // send after the refused connect returns undefined rather than failing.
    EXPECT_TRUE(e.method(socket, "send", {Value("<a/>")}).isUndefined());
    e.method(socket, "close");
}

TEST(XmlSocket, OnDataParsesWhatArrivedAndHandsItToOnXml) {
    Env e;
    Value socket = e.make("XMLSocket");
    std::string got;
    e.set(socket, "onXML", Value(e.machine.newNative([&got](Machine& m, NativeCall& c) -> Value {
        // onXML receives the parsed document, so its firstChild's nodeName is the root element of
        // the text passed to onData.
        got = m.toString(m.getMember(m.getMember(c.arg(0), "firstChild"), "nodeName"));
        return Value();
    })));
    e.method(socket, "onData", {Value("<hello><world/></hello>")});
    EXPECT_EQ(got, "hello");
}

}  // namespace
