// The loading objects called through the machine: XML parsing (status codes, entities,
// declarations, caps on depth and size), the XMLNode tree and its serialization, LoadVars'
// encoding both ways, loads answered through the host's loader on later frames, Sound's
// per-clip state and MovieClipLoader's errors.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ScriptEnv.h"
#include "script/Machine.h"
#include "script/builtins/BuiltinUtil.h"

using namespace swf::script;

namespace {

// Host whose clock the test moves by hand and whose loadData answers from a map, logging each URL
// it is asked for, so a test can see when and whether a load reached the host.
class TestHost : public Host {
public:
    double time = 0;
    std::map<std::string, LoadAnswer> files;  // what loadData answers; else the default
    // Every URL passed to loadData, in order, listed in files or not; tests check it is still
    // empty before a frame and count its entries to see how many loads reached the host.
    std::vector<std::string> asked;
    double movieTime() override { return time; }
    LoadAnswer loadData(const std::string& url) override {
        asked.push_back(url);
        auto it = files.find(url);
        // An unlisted URL gets the base Host's answer; the loading tests below expect that answer
        // to be a failure.
        return it != files.end() ? it->second : Host::loadData(url);
    }
};

// The shared script environment over a TestHost, plus helpers to print XML, step a frame and
// record callbacks.
struct Env : swftest::ScriptEnv<TestHost> {
    using ScriptEnv::ScriptEnv;
    // Goes through the object's own script-visible toString, so the text printed is what a movie
    // would get.
    std::string xmlText(const Value& v) { return str(method(v, "toString")); }
    // A frame goes by: the timers (and so the loads' steps) that fell due run.
    void frame() {
        // The clock moves before runTimers, so anything queued during the previous frame has
        // fallen due when the timers run.
        host.time += 100;
        machine.beginFrame();
        machine.runTimers(host.time);
    }
    // A native that records the arguments of each call as text ("a,b").
    Value recorder(std::vector<std::string>& calls) {
        // calls is captured by reference, so the vector must outlive every call into the native;
        // in these tests it lives in the same scope as the Env.
        return Value(static_cast<Object*>(machine.newNative([&calls](Machine& m, NativeCall& c) -> Value {
            std::string s;
            // Each argument is converted by the machine, so onLoadError(undefined, "URLNotFound",
            // 0) is recorded as "undefined,URLNotFound,0".
            for (size_t i = 0; i < c.count(); ++i) s += (i ? "," : "") + m.toString(c.arg(i));
            calls.push_back(s);
            return Value();
        })));
    }
};

// Concatenates n copies of s, reserving the full size first; builds the inputs at and past the
// parser's caps.
std::string repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// --- Parsing

struct ParseCase {
    const char* name;
    std::string source;
    bool ignoreWhite;
    // Expected value of the document's status after the parse: 0 on success, otherwise the
    // negative code of the first fault met.
    int status;
    std::string text;  // toString after the parse
};

TEST(ScriptXml, ParsesWithThePlayersStatusCodes) {
    const std::vector<ParseCase> cases = {
        {"attributes in either quotes come out in double quotes", "<a x=\"1\" y='2'><b/>text</a>", false, 0,
         "<a x=\"1\" y=\"2\"><b />text</a>"},
        {"entities are decoded and written back escaped",
         "<a t=\"&lt;&amp;&quot;\">&lt;x&gt; &#65;&#x42; &bogus; it&apos;s</a>", false, 0,
         "<a t=\"&lt;&amp;&quot;\">&lt;x&gt; AB &amp;bogus; it&apos;s</a>"},
        {"CDATA is raw text", "<a><![CDATA[<b>&amp;]]></a>", false, 0, "<a>&lt;b&gt;&amp;amp;</a>"},
        {"comments leave no node", "<a><!-- <b> --></a>", false, 0, "<a />"},
        {"declarations go first", "\n<?xml version=\"1.0\"?><!DOCTYPE a [<!ELEMENT a ANY>]><a/>", false, 0,
         "<?xml version=\"1.0\"?><!DOCTYPE a [<!ELEMENT a ANY>]>\n<a />"},
        {"whitespace kept", "<a>\n <b> </b>\n</a>", false, 0, "<a>\n <b> </b>\n</a>"},
        {"whitespace dropped with ignoreWhite", "<a>\n <b> </b>\n</a>", true, 0, "<a><b /></a>"},
        {"plain text is a text node", "just & text", false, 0, "just &amp; text"},
        {"CDATA not terminated", "<a><![CDATA[x</a>", false, -2, "<a />"},
        {"XML declaration not terminated", "<?xml version", false, -3, ""},
        {"DOCTYPE not terminated", "<!DOCTYPE a", false, -4, ""},
        {"comment not terminated", "<a/><!-- x", false, -5, "<a />"},
        {"element cut short", "<a", false, -6, ""},
        {"element without a name", "<>", false, -6, ""},
        {"attribute without a value", "<a x></a>", false, -6, ""},
        {"attribute value not terminated", "<a x=\"1></a>", false, -8, ""},
        {"start tag never ended", "<a><b/>", false, -9, "<a><b /></a>"},
        {"end tag without start tag", "</a>", false, -10, ""},
        {"end tag of another element", "<a><b></a>", false, -10, "<a><b /></a>"},
    };
    for (const ParseCase& c : cases) {
        // A fresh Env per case, so no case's prototype or heap changes reach the next.
        Env e;
        Value x = e.make("XML");
        // Set before parseXML, because the parse reads it while it builds the tree.
        e.machine.setMember(x, "ignoreWhite", Value(c.ignoreWhite));
        e.method(x, "parseXML", {Value(c.source)});
        EXPECT_EQ(e.machine.toNumber(e.get(x, "status")), c.status) << c.name;
        // After a failed parse the tree built up to the fault still prints: "<a><b/>" gives status
        // -9 yet prints "<a><b /></a>".
        EXPECT_EQ(e.xmlText(x), c.text) << c.name;
    }
}

// XML.prototype.ignoreWhite = true holds for every document that did not set its own.
TEST(ScriptXml, IgnoreWhiteFromThePrototype) {
    Env e;
    // Set on the prototype, not the document, so the parse run by the constructor must find it
    // through the prototype chain.
    e.machine.setMember(e.global("XML.prototype"), "ignoreWhite", Value(true));
    Value x = e.make("XML", {Value("<a>\n <b> </b>\n</a>")});
    EXPECT_EQ(e.xmlText(x), "<a><b /></a>");
    EXPECT_TRUE(e.get(x, "ignoreWhite").boolean());
    // Its own setting wins.
    Value y = e.make("XML");
    e.set(y, "ignoreWhite", Value(false));
    // The document's own false shadows the prototype's true, so the whitespace text node survives.
    e.method(y, "parseXML", {Value("<a> <b/></a>")});
    EXPECT_EQ(e.xmlText(y), "<a> <b /></a>");
}

// A parsed element's attributes are listed (for..in) and written back as they were written; a
// repeated one keeps its first value.
TEST(ScriptXml, ParsedAttributesKeepTheirOrder) {
    Env e;
    // The attribute a appears twice; its second value 4 is dropped, so the names are b, a, c and a
    // stays 2.
    Value x = e.make("XML", {Value("<t b=\"1\" a=\"2\" c=\"3\" a=\"4\"/>")});
    Value attrs = e.get(e.get(x, "firstChild"), "attributes");
    std::string names;
    // enumerableNames gives the for..in order, which here must follow the order of the source.
    for (const std::string& n : e.machine.enumerableNames(attrs.object())) names += n + " ";
    EXPECT_EQ(names, "b a c ");
    EXPECT_EQ(e.xmlText(x), "<t b=\"1\" a=\"2\" c=\"3\" />");
}

// Nodes made by parsing or createElement take XMLNode.prototype as it is when they are made.
TEST(ScriptXml, NewNodesTakeTheCurrentNodePrototype) {
    Env e;
    Object* mine = e.machine.newObject();
    mine->define("mark", Value("mine"));
    // The whole prototype object is replaced rather than extended, so this passes only if each
    // node reads XMLNode's prototype member when it is created.
    e.set(e.global("XMLNode"), "prototype", Value(mine));
    Value x = e.make("XML", {Value("<a/>")});
    EXPECT_EQ(e.str(e.get(e.get(x, "firstChild"), "mark")), "mine");
    EXPECT_EQ(e.str(e.get(e.method(x, "createElement", {Value("b")}), "mark")), "mine");
}

TEST(ScriptXml, DeclarationsAreKeptApartFromTheTree) {
    Env e;
    Value x = e.make("XML", {Value("<?xml v ?><!DOCTYPE d><r/>")});
    // The declarations are kept as strings on the document, not as nodes: firstChild is the
    // element r.
    EXPECT_EQ(e.str(e.get(x, "xmlDecl")), "<?xml v ?>");
    EXPECT_EQ(e.str(e.get(x, "docTypeDecl")), "<!DOCTYPE d>");
    EXPECT_EQ(e.str(e.get(e.get(x, "firstChild"), "nodeName")), "r");
    // A new parse replaces tree and declarations.
    e.method(x, "parseXML", {Value("<s/>")});
    // A parse without a declaration leaves xmlDecl undefined rather than keeping the earlier one.
    EXPECT_TRUE(e.get(x, "xmlDecl").isUndefined());
    EXPECT_EQ(e.xmlText(x), "<s />");
}

// A document's six settable members convert what they are given, and keep what they had when
// given undefined (the first values, or those set before), in every version.
TEST(ScriptXml, DocumentMembersIgnoreUndefined) {
    struct Case {
        const char* member;
        Value value;
        const char* first;    // printed before any set
        const char* afterSet; // printed after the value
    } cases[] = {
        {"contentType", Value("text/xml"), "application/x-www-form-urlencoded", "text/xml"},
        {"docTypeDecl", Value(5), "undefined", "5"},
        {"xmlDecl", Value(true), "undefined", "true"},
        {"ignoreWhite", Value(2), "false", "true"},
        {"loaded", Value(1), "undefined", "true"},
        {"status", Value("-7.5"), "0", "-7"},
    };
    for (int version : {5, 6, 8}) {
        for (const Case& c : cases) {
            Env e(version);
            // Undefined is named here rather than converted, so the printed form does not depend
            // on the version's string conversion.
            auto show = [&e](const Value& v) { return v.isUndefined() ? std::string("undefined") : e.str(v); };
            Value doc = e.make("XML");
            // Setting undefined before anything else must keep the initial value, which the next
            // line checks.
            e.set(doc, c.member, Value());
            EXPECT_EQ(show(e.get(doc, c.member)), c.first) << c.member << " in SWF " << version;
            // Values are converted: 2 becomes true for ignoreWhite, 1 becomes true for loaded, and
            // "-7.5" becomes -7 for status.
            e.set(doc, c.member, c.value);
            EXPECT_EQ(show(e.get(doc, c.member)), c.afterSet) << c.member << " in SWF " << version;
            // A second undefined must leave the converted value from the set above in place.
            e.set(doc, c.member, Value());
            EXPECT_EQ(show(e.get(doc, c.member)), c.afterSet) << c.member << " kept in SWF " << version;
        }
    }
}

TEST(ScriptXml, NestingAndSizeCapsEndTheParse) {
    using swf::kMaxXmlDepth;
    using swf::kMaxXmlNodes;
    struct {
        const char* name;
        std::string source;
        // 0 when the source parses; -7 when a cap ends the parse.
        int status;
    } cases[] = {
        {"nesting at the cap", repeat("<a>", kMaxXmlDepth) + repeat("</a>", kMaxXmlDepth), 0},
        {"nesting one past the cap", repeat("<a>", kMaxXmlDepth + 1) + repeat("</a>", kMaxXmlDepth + 1), -7},
        {"hostile nesting", repeat("<a>", 200000), -7},
        {"nodes at the cap", repeat("<a/>", kMaxXmlNodes), 0},
        {"nodes past the cap", repeat("<a/>", kMaxXmlNodes + 1), -7},
    };
    for (const auto& c : cases) {
        Env e;
        Value x = e.make("XML", {Value(c.source)});
        EXPECT_EQ(e.machine.toNumber(e.get(x, "status")), c.status) << c.name;
    }
}

TEST(ScriptXml, GarbageParsesToAStatusAndPrints) {
    // Fragments that open and close every construct, joined at random: each document ends
    // with one of the player's codes and prints without fault.
    const char* const pieces[] = {"<",  ">",  "</", "/>", "a",        "=",   "\"",  "'",   "&",  "&#",
                                  ";",  "x;", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<!", "[",
                                  "]",  " ",  "\xff", "\xc3", "<a>", "</a>", "<b c='d'>"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    uint64_t seed = 12345;
    // A 64-bit linear congruential step from a fixed seed, so every run builds the same documents;
    // shifting by 33 keeps the top 31 bits, the ones of such a generator with the longest periods.
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(seed >> 33);
    };
    Env e;
    Value x = e.make("XML");
    // One XML object parses all 3000 documents, so each parse must also replace whatever the
    // previous one left.
    for (int doc = 0; doc < 3000; ++doc) {
        std::string source;
        // 0 to 39 pieces a document; zero pieces gives the empty string.
        for (uint32_t i = next() % 40; i > 0; --i) source += pieces[next() % count];
        e.method(x, "parseXML", {Value(source)});
        double status = e.machine.toNumber(e.get(x, "status"));
        EXPECT_TRUE(status == 0 || (status <= -2 && status >= -10)) << source;
        e.xmlText(x);
        // ASSERT stops the loop at the first exception, so the failing source is reported once.
        ASSERT_FALSE(e.machine.hasException()) << source;
        e.machine.beginFrame();
    }
}

TEST(ScriptXml, PrintingPastTheStringCapStopsTheScripts) {
    Env e;
    Value x = e.make("XML", {Value("<r/>")});
    Value r = e.get(x, "firstChild");
    // A 1 MiB (1 << 20 bytes) attribute value on the root element.
    e.machine.setMember(e.get(r, "attributes"), "big", Value(std::string(1u << 20, 'v')));
    // Copies share the value: the tree is small, its text is not.
    for (int i = 0; i < 100; ++i) e.method(x, "appendChild", {e.method(r, "cloneNode", {Value(false)})});
    // The root and its 100 shallow copies each print the 1 MiB attribute, about 101 MiB of text;
    // the expected abort requires the string cap to be below that.
    e.xmlText(x);
    EXPECT_TRUE(e.machine.aborted());
}

// --- The tree

TEST(ScriptXml, TreeLinksFollowEveryChange) {
    Env e;
    Value x = e.make("XML", {Value("<r><a/><b/><c/></r>")});
    Value r = e.get(x, "firstChild");
    Value a = e.get(r, "firstChild"), b = e.get(a, "nextSibling"), c = e.get(r, "lastChild");
    EXPECT_EQ(e.str(e.get(b, "nodeName")), "b");
    EXPECT_TRUE(e.get(c, "previousSibling").strictEquals(b));
    // The top element's parent is the document object itself.
    EXPECT_TRUE(e.get(r, "parentNode").strictEquals(x));
    EXPECT_EQ(e.machine.toNumber(e.get(e.get(r, "childNodes"), "length")), 3);

    // c already sits in r; insertBefore moves it ahead of a instead of copying it, giving c, a, b.
    e.method(r, "insertBefore", {c, a});
    EXPECT_EQ(e.xmlText(x), "<r><c /><a /><b /></r>");
    e.method(b, "removeNode");
    EXPECT_EQ(e.xmlText(x), "<r><c /><a /></r>");
    // removeNode detaches b: it has no parent, and a, now last, has no next sibling.
    EXPECT_TRUE(e.get(b, "parentNode").isNull());
    EXPECT_TRUE(e.get(a, "nextSibling").isNull());
    // The text node keeps "t<" raw; printing escapes it to "t&lt;".
    e.method(a, "appendChild", {e.method(x, "createTextNode", {Value("t<")})});
    EXPECT_EQ(e.xmlText(x), "<r><c /><a>t&lt;</a></r>");
    EXPECT_EQ(e.machine.toNumber(e.get(e.get(r, "childNodes"), "length")), 2);

    // A node never goes inside itself or its own descendants.
    e.method(a, "appendChild", {r});
    e.method(a, "appendChild", {a});
    EXPECT_EQ(e.xmlText(x), "<r><c /><a>t&lt;</a></r>");

    // The deep clone copies children and attributes as they are now, so the attribute set on a
    // afterwards shows in neither copy; the shallow clone is r without children.
    Value copy = e.method(r, "cloneNode", {Value(true)});
    Value shallow = e.method(r, "cloneNode", {Value(false)});
    e.machine.setMember(e.get(a, "attributes"), "k", Value("v"));
    EXPECT_EQ(e.xmlText(copy), "<r><c /><a>t&lt;</a></r>");
    EXPECT_EQ(e.xmlText(shallow), "<r />");
    EXPECT_TRUE(e.get(copy, "parentNode").isNull());
}

TEST(ScriptXml, NamespacesComeFromTheNearestDeclaration) {
    Env e;
    // p:b takes urn:one from the xmlns:p on its ancestor, and the unprefixed c takes the default
    // namespace declared there.
    Value x = e.make("XML", {Value("<p:a xmlns:p=\"urn:one\" xmlns=\"urn:default\"><p:b/><c/></p:a>")});
    Value a = e.get(x, "firstChild");
    Value b = e.get(a, "firstChild");
    EXPECT_EQ(e.str(e.get(b, "prefix")), "p");
    EXPECT_EQ(e.str(e.get(b, "localName")), "b");
    EXPECT_EQ(e.str(e.get(b, "namespaceURI")), "urn:one");
    EXPECT_EQ(e.str(e.get(e.get(b, "nextSibling"), "namespaceURI")), "urn:default");
    EXPECT_EQ(e.str(e.method(b, "getPrefixForNamespace", {Value("urn:one")})), "p");
    // A prefix declared nowhere on the chain gives null.
    EXPECT_TRUE(e.method(b, "getNamespaceForPrefix", {Value("q")}).isNull());
}

TEST(ScriptXml, DeepTreesBuiltByScriptsStayOffTheNativeStack) {
    Env e;
    Value x = e.make("XML");
    Value at = x;
    const int depth = 100000;
    // Builds a chain 100000 elements deep, each one the only child of the last.
    for (int i = 0; i < depth; ++i) {
        Value n = e.method(x, "createElement", {Value("d")});
        e.method(at, "appendChild", {n});
        at = n;
    }
    std::string text = e.xmlText(x);
    // depth - 1 elements "<d>...</d>" around the innermost "<d />".
    EXPECT_EQ(text.size(), static_cast<size_t>(depth - 1) * 7 + 5);
    Value copy = e.method(e.get(x, "firstChild"), "cloneNode", {Value(true)});
    EXPECT_EQ(e.get(copy, "nodeName").string(), "d");
    // Parent links make cycles; once nothing holds the document, the collector frees it all.
    x = at = copy = Value();
    size_t before = e.machine.heap().objectCount();
    e.machine.collectGarbage();
    // Fewer than before - depth objects must remain, so more than depth objects were freed, at
    // least as many as elements were made.
    EXPECT_LT(e.machine.heap().objectCount(), before - depth);
}

// --- LoadVars

TEST(ScriptLoadVars, EncodingAndDecodingRoundTripOddBytes) {
    for (int version : {5, 6, 8}) {
        Env e(version);
        Value a = e.make("LoadVars");
        Value b = e.make("LoadVars");
        // Names and values with characters that need escaping: &, =, %, +, space, control bytes,
        // multi-byte UTF-8, and an empty value.
        const std::vector<std::pair<std::string, std::string>> vars = {
            {"plain", "abc"}, {"amp&eq=", "a&b=c"}, {"pct", "100%+1"}, {"space", "x y"},
            {"ctl", "\x01\x7f"}, {"utf8", "\xC3\xA9\xE2\x82\xAC"}, {"empty", ""},
        };
        for (const auto& [k, v] : vars) e.machine.setMember(a, k, Value(v));
        if (version < 6) {
            // Movies before 6 do not see LoadVars' members: use the functions by number.
            Value decode = e.machine.call(e.machine.getMember(e.machine.global(), "ASnative"), Value(),
                                          {Value(301), Value(3)});
            EXPECT_TRUE(e.get(a, "toString").isUndefined());
            // Called with b as this: "%41" and "+" decode to "A" and a space, and a name with no
            // "=" gets the empty string.
            e.machine.call(decode, b, {Value("x=%41+b&&=skipped&noeq")});
            EXPECT_EQ(e.str(e.get(b, "x")), "A b");
            EXPECT_EQ(e.str(e.get(b, "noeq")), "");
            continue;
        }
        std::string text = e.str(e.method(a, "toString"));
        // None of space, plus, byte 0x01 or the UTF-8 lead byte 0xC3 may appear raw; all must be
        // percent-escaped for decode to restore them.
        EXPECT_EQ(text.find_first_of(" +\x01\xC3"), std::string::npos) << text;
        e.method(b, "decode", {Value(text)});
        for (const auto& [k, v] : vars) EXPECT_EQ(e.str(e.get(b, k)), v) << version << " " << k;
        // decode with no argument still answers a boolean.
        EXPECT_TRUE(e.method(b, "decode").isBoolean());
    }
}

// --- Loads through the host

// Data answers come with the next frame's timers, ahead of those falling due then (the
// player's answers to loadobject and stylesheet-load come before a timer of that frame).
TEST(ScriptLoading, AnswersComeOnTheNextFrameBeforeItsTimers) {
    Env e;
    e.host.files["vars.txt"] = {Host::LoadStatus::Loaded, "a=1&b=two"};
    Value ok = e.make("LoadVars"), missing = e.make("LoadVars"), x = e.make("XML");
    std::vector<std::string> okCalls, missingCalls, xmlCalls;
    e.machine.setMember(ok, "onLoad", e.recorder(okCalls));
    e.machine.setMember(missing, "onLoad", e.recorder(missingCalls));
    e.machine.setMember(x, "onLoad", e.recorder(xmlCalls));
    EXPECT_TRUE(e.method(ok, "load", {Value("vars.txt")}).boolean());
    // The remote URL is not listed, so the base host answers it; load still accepts it now and the
    // failure comes through onLoad.
    EXPECT_TRUE(e.method(missing, "load", {Value("http://example.com/x")}).boolean());
    // load with no URL fails at once and queues nothing.
    EXPECT_FALSE(e.method(missing, "load").boolean());
    e.host.files["doc.xml"] = {Host::LoadStatus::Loaded, "<r/>"};
    EXPECT_TRUE(e.method(x, "load", {Value("doc.xml")}).boolean());
    // Nothing has loaded before a frame goes by.
    EXPECT_EQ(e.machine.toNumber(e.get(ok, "_bytesLoaded")), 0);
    EXPECT_FALSE(e.get(ok, "loaded").boolean());

    // Only the waiting loads hold the objects now: a collection keeps them.
    e.machine.collectGarbage();
    // The host has not been asked yet: loads reach it only when the frame's timers run.
    EXPECT_TRUE(e.host.asked.empty());
    e.frame();
    EXPECT_EQ(okCalls, std::vector<std::string>{"true"});
    EXPECT_EQ(e.str(e.get(ok, "b")), "two");
    // 9 is the length of "a=1&b=two".
    EXPECT_EQ(e.machine.toNumber(e.method(ok, "getBytesTotal")), 9);
    EXPECT_EQ(missingCalls, std::vector<std::string>{"false"});
    EXPECT_EQ(xmlCalls, std::vector<std::string>{"true"});
    EXPECT_EQ(e.xmlText(x), "<r />");
    EXPECT_TRUE(e.get(x, "loaded").boolean());
    // A second frame calls no onLoad again: each answer is delivered once.
    e.frame();
    EXPECT_EQ(okCalls.size(), 1u);
}

TEST(ScriptLoading, TooManyWaitingLoadsFailAtOnce) {
    Env e;
    Value lv = e.make("LoadVars");
    // Up to kMaxPendingLoads loads wait at once; the next one is refused without queuing.
    for (size_t i = 0; i < swf::kMaxPendingLoads; ++i) EXPECT_TRUE(e.method(lv, "load", {Value("f")}).boolean());
    EXPECT_FALSE(e.method(lv, "load", {Value("f")}).boolean());
    e.frame();
    // Only the accepted loads reached the host, so the refused one never did.
    EXPECT_EQ(e.host.asked.size(), swf::kMaxPendingLoads);
    // Once the frame has answered the waiting loads there is room again.
    EXPECT_TRUE(e.method(lv, "load", {Value("f")}).boolean());
}

TEST(ScriptLoading, MovieClipLoaderReportsWhyALoadFailed) {
    struct {
        const char* url;
        const char* error;
    } cases[] = {{"http://example.com/a.swf", "IllegalRequest"}, {"missing.swf", "URLNotFound"}};
    for (const auto& c : cases) {
        Env e;
        Value loader = e.make("MovieClipLoader");
        std::vector<std::string> errors;
        e.machine.setMember(loader, "onLoadError", e.recorder(errors));
        // loadClip with a URL and a target is accepted; with no target it fails at once.
        EXPECT_TRUE(e.method(loader, "loadClip", {Value(c.url), Value("_level5")}).boolean());
        EXPECT_FALSE(e.method(loader, "loadClip", {Value(c.url)}).boolean());
        e.frame();
        e.frame();
        // No display here: the target is gone, the error says why.
        EXPECT_EQ(errors, std::vector<std::string>{std::string("undefined,") + c.error + ",0"}) << c.url;
    }
    // Movies before SWF 7 have the class but none of its members.
    Env old(6);
    Value loader = old.make("MovieClipLoader");
    EXPECT_TRUE(old.get(loader, "loadClip").isUndefined());
    EXPECT_TRUE(old.get(loader, "_listeners").isObject());
}

// --- Sound

TEST(ScriptSound, StateBelongsToTheTargetUntilASoundIsLoaded) {
    Env e;
    Value s1 = e.make("Sound"), s2 = e.make("Sound");
    // Sounds with no target share their state, so a volume set through s1 is read through s2.
    e.method(s1, "setVolume", {Value(30)});
    EXPECT_EQ(e.machine.toNumber(e.method(s2, "getVolume")), 30);
    e.method(s2, "setPan", {Value(-40)});
    // A pan of -40 leaves the left channel at 100 and lowers the right to 60; s1 reports the pan
    // set through s2.
    Value t = e.method(s1, "getTransform");
    EXPECT_EQ(e.machine.toNumber(e.get(t, "ll")), 100);
    EXPECT_EQ(e.machine.toNumber(e.get(t, "rr")), 60);
    EXPECT_EQ(e.machine.toNumber(e.method(s1, "getPan")), -40);

    // After loadSound, s1 has state of its own starting at volume 100, and s2 keeps the shared 30.
    e.method(s1, "loadSound", {Value("x.mp3"), Value(true)});
    EXPECT_EQ(e.machine.toNumber(e.method(s1, "getVolume")), 100);
    e.method(s1, "setVolume", {Value(5)});
    EXPECT_EQ(e.machine.toNumber(e.method(s2, "getVolume")), 30);

    // A target that names no clip makes a Sound that does nothing.
    Value none = e.make("Sound", {Value("nowhere")});
    e.method(none, "setVolume", {Value(1)});
    EXPECT_TRUE(e.method(none, "getVolume").isUndefined());
}

}  // namespace
