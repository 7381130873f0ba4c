// Loading other movies and variables: the path rule the hosts share, movies loaded into levels
// and clips (their own characters and version, the clip keeping its place), unloading,
// loadVariables, and MovieClipLoader's events for good, missing and hostile files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../../tools/swfrender/MovieFolder.h"
#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "swf/Player.h"

using namespace swftest;

namespace {

// ---- The path rule

struct UrlCase {
    const char* name;
    const char* url;
    const char* path;  // "" when nothing beside the movie is named
    bool refused;
};

const UrlCase kUrlCases[] = {
    {"PlainName", "child.swf", "child.swf", false},
    {"SubFolder", "media/child.swf", "media/child.swf", false},
    {"BackslashesAreFolders", "media\\child.swf", "media/child.swf", false},
    {"DotsInsideTheFolder", "./a/../b/./c.txt", "b/c.txt", false},
    {"QueryAndFragmentDropped", "vars.txt?x=1#top", "vars.txt", false},
    {"EscapesDecoded", "my%20file.txt", "my file.txt", false},
    {"FileSchemeRelative", "file:child.swf", "child.swf", false},
    {"FileSchemeAnyCase", "FILE:child.swf", "child.swf", false},
    {"Empty", "", "", false},
    {"OnlyAFolder", "./", "", false},
    {"EscapesTheFolder", "../secret.txt", "", false},
    {"EscapesAfterDescending", "a/../../secret.txt", "", false},
    {"EscapedDots", "%2e%2e/secret.txt", "", false},
    {"EscapedSlash", "a%2f..%2f..%2fsecret.txt", "", false},
    {"AbsoluteUnix", "/etc/passwd", "", false},
    {"AbsoluteWindows", "\\Windows\\win.ini", "", false},
    {"UncPath", "\\\\server\\share\\x.swf", "", false},
    {"DriveLetter", "C:\\boot.ini", "", false},
    {"DriveRelative", "c:boot.ini", "", false},
    {"FileSchemeAbsolute", "file:///etc/passwd", "", false},
    {"FileSchemeHost", "file://server/share/x.swf", "", false},
    {"DeviceName", "con", "", false},
    {"DeviceWithExtension", "media/NUL.txt", "", false},
    {"SerialPort", "com1.swf", "", false},
    {"AlternateStream", "media/a.txt:hidden", "", false},
    {"SchemeLikeNameIsRefused", "a.txt:hidden", "", true},
    {"TrailingDot", "a.txt.", "", false},
    {"ControlCharacter", "a%00.txt", "", false},
    {"Wildcard", "*.swf", "", false},
    {"Http", "http://example.com/a.swf", "", true},
    {"Https", "HTTPS://example.com/a.swf", "", true},
    {"Ftp", "ftp://example.com/a.swf", "", true},
    {"Mailto", "mailto:someone@example.com", "", true},
    {"Javascript", "javascript:alert(1)", "", true},
};

class FileUrlRule : public testing::TestWithParam<UrlCase> {};

TEST_P(FileUrlRule, NamesOnlyFilesInsideTheMoviesFolder) {
    const UrlCase& c = GetParam();
    const swf::FileUrl got = swf::fileBesideMovie(c.url);
    EXPECT_EQ(got.path, c.path) << c.url;
    EXPECT_EQ(got.refused, c.refused) << c.url;
}

INSTANTIATE_TEST_SUITE_P(Urls, FileUrlRule, testing::ValuesIn(kUrlCases),
                         [](const testing::TestParamInfo<UrlCase>& i) { return std::string(i.param.name); });

// ---- Reserved device names: refused in every form Windows opens them by, and only those

struct DeviceCase {
    const char* name;
    const char* url;
    bool device;  // false: an ordinary file that merely looks like one
};

const DeviceCase kDeviceCases[] = {
    {"Con", "con", true},
    {"Prn", "PRN", true},
    {"Aux", "Aux", true},
    {"Nul", "nUl", true},
    {"ConsoleIn", "CONIN$", true},
    {"ConsoleOut", "conout$.txt", true},
    {"Com0", "com0", true},
    {"Com9", "COM9.swf", true},
    {"Lpt0", "lpt0", true},
    {"Lpt9", "LpT9", true},
    {"ComSuperscriptOneCp1252", "com\xb9", true},
    {"ComSuperscriptTwoCp1252", "COM\xb2.txt", true},
    {"ComSuperscriptThreeCp1252", "com\xb3", true},
    {"LptSuperscriptOneCp1252", "lpt\xb9.swf", true},
    {"LptSuperscriptTwoCp1252", "LPT\xb2", true},
    {"LptSuperscriptThreeCp1252", "lpt\xb3", true},
    {"ComSuperscriptOneUtf8", "com\xc2\xb9", true},
    {"ComSuperscriptTwoUtf8", "com\xc2\xb2.swf", true},
    {"ComSuperscriptThreeUtf8", "COM\xc2\xb3", true},
    {"LptSuperscriptOneUtf8", "lpt\xc2\xb9", true},
    {"LptSuperscriptTwoUtf8", "lpt\xc2\xb2.txt", true},
    {"LptSuperscriptThreeUtf8", "LPT\xc2\xb3", true},
    {"SuperscriptEscaped", "com%B9.txt", true},
    {"SuperscriptUtf8Escaped", "lpt%C2%B2", true},
    {"ExtensionOfTwoParts", "com1.tar.gz", true},
    {"TrailingDot", "con.", true},
    {"TrailingDots", "nul...", true},
    {"SpaceBeforeExtension", "aux .txt", true},
    {"TrailingSpaces", "prn  ", true},
    {"FolderNamedCon", "con\\x.swf", true},
    {"FolderNamedLptInUtf8", "media/lpt\xc2\xb9/x.swf", true},
    {"DeepFolderNamedNul", "a/b/NUL.dir/c.txt", true},
    {"Escaped", "%63%6f%6e", true},
    // Names that only begin or end like a device are files.
    {"LongerName", "console.txt", false},
    {"ComWithTwoDigits", "com10.swf", false},
    {"LptWithSuperscriptFour", "lpt\xc2\xb4.swf", false},
    {"ComWithLetter", "coma.swf", false},
    {"NameWithDevicePrefix", "nulls/a.swf", false},
    {"DeviceAfterTheDot", "a.con", false},
};

class DeviceNames : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceNames, AreNeverFilesBesideTheMovie) {
    const DeviceCase& c = GetParam();
    const swf::FileUrl got = swf::fileBesideMovie(c.url);
    EXPECT_FALSE(got.refused) << c.url;  // not a scheme: simply not found
    if (c.device) EXPECT_EQ(got.path, "") << c.url;
    else EXPECT_NE(got.path, "") << c.url;
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceNames, testing::ValuesIn(kDeviceCases),
                         [](const testing::TestParamInfo<DeviceCase>& i) { return std::string(i.param.name); });

// ---- The native hosts' loader (swfrender, the corpus runners): the rule on a real folder

TEST(FilesBesideTheMovie, OnlyFilesReallyInsideTheFolderAreRead) {
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("flashsaver-loading-" + std::to_string(::getpid()));
    fs::remove_all(top);
    fs::create_directories(top / "movie" / "sub");
    auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; };
    write(top / "movie" / "inside.txt", "a=1");
    write(top / "movie" / "sub" / "deep.txt", "b=2");
    write(top / "secret.txt", "s=3");
    std::error_code ec;
    fs::create_symlink(top / "secret.txt", top / "movie" / "link.txt", ec);
    const bool links = !ec;
    struct Case {
        const char* url;
        swf::LoadedFile::Status status;
        const char* data;
    } cases[] = {
        {"inside.txt", swf::LoadedFile::Loaded, "a=1"},
        {"sub/deep.txt", swf::LoadedFile::Loaded, "b=2"},
        {"sub/../inside.txt", swf::LoadedFile::Loaded, "a=1"},
        {"../secret.txt", swf::LoadedFile::NotFound, ""},
        {"missing.txt", swf::LoadedFile::NotFound, ""},
        {"sub", swf::LoadedFile::NotFound, ""},  // a folder is no file
        {"http://example.com/inside.txt", swf::LoadedFile::Refused, ""},
        {"link.txt", swf::LoadedFile::NotFound, ""},  // points out of the folder
    };
    for (const Case& c : cases) {
        if (!links && std::string(c.url) == "link.txt") continue;
        const swf::LoadedFile f = swftools::loadBesideMovie(top / "movie", c.url);
        EXPECT_EQ(f.status, c.status) << c.url;
        EXPECT_EQ(f.data, c.data) << c.url;
    }
    fs::remove_all(top);
}

// ---- Movies that load

using Files = std::map<std::string, Bytes>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// GetURL2 with its flags byte as movies write it (0x40 load target, 0x80 variables).
Asm& getURL2(Asm& a, const std::string& url, const std::string& target, uint8_t flags) {
    a.push({url, target});
    return a.raw(Bytes{0x9A, 0x01, 0x00, flags});
}

// trace(object.member)
Asm& traceMember(Asm& a, const std::string& object, const std::string& member) {
    a.getVar(object);
    a.push({member});
    a.op(0x4E);
    return a.trace();
}

// object.method(args...) with its result dropped.
Asm& callMethod(Asm& a, const std::string& object, const std::string& method, std::vector<PushItem> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push({*it});
    a.push({int(args.size())});
    a.getVar(object);
    a.push({method});
    a.op(0x52);
    return a.op(0x17);  // Pop
}

// A movie whose frames run the given scripts (empty: none); the last frame stops.
Bytes framesMovie(const std::vector<Asm>& frames, int version, const std::vector<Bytes>& defs = {}) {
    MovieSpec header;
    header.version = version;
    header.frameRate = 10;
    header.frameCount = int(frames.size());
    std::vector<Bytes> tags = defs;
    for (size_t i = 0; i < frames.size(); ++i) {
        Asm script = frames[i];
        if (i + 1 == frames.size()) script.raw(actStop());
        Bytes b = script.bytes();
        if (!b.empty()) tags.push_back(doAction(b));
        tags.push_back(showFrame());
    }
    return movie(header, tags);
}

// A SWF 6 movie with its own sprite (character 1) placed as "inner", whose frame traces
// `this`, its version and sets `loaded` on its root.
Bytes childMovie() {
    Asm a;
    a.getVar("this").trace();
    a.push({0, "this"}).op(0x1C).push({"getSWFVersion"}).op(0x52).trace();
    a.setVar("loaded", "yes");
    MovieSpec header;
    header.version = 6;
    header.frameRate = 10;
    Place inner(1, 1);
    inner.name = "inner";
    return movie(header, {defineSprite(1, 1, {showFrame()}), placeObject2(inner), doAction(a.bytes()), showFrame()});
}

std::vector<std::string> run(const Bytes& main, const Files& files, int advances) {
    std::vector<std::string> lines;
    swf::ScriptOptions options;
    options.trace = [&lines](const std::string& l) { lines.push_back(l); };
    options.load = [files](const std::string& url) {
        swf::LoadedFile f;
        const swf::FileUrl where = swf::fileBesideMovie(url);
        if (where.refused) f.status = swf::LoadedFile::Refused;
        auto it = files.find(where.path);
        if (it != files.end()) {
            f.status = swf::LoadedFile::Loaded;
            f.data.assign(it->second.begin(), it->second.end());
        }
        return f;
    };
    swf::LoadResult r = swf::Player::load(main.data(), main.size(), options);
    EXPECT_TRUE(r.player) << r.error;
    if (!r.player) return lines;
    for (int i = 0; i < advances; ++i) {
        r.player->advance();
        // Draws every frame: the levels and loaded clips draw with their own movie's characters.
        std::vector<uint32_t> px(40 * 40);
        r.player->render(swf::Surface{px.data(), 40, 40, 40 * 4}, swf::RenderOptions{});
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(LoadMovie, IntoALevelWithItsOwnMovieAndVersion) {
    Asm ask;
    getURL2(ask, "child.swf", "_level2", 0);
    Asm check;
    check.getVar("_level2").trace();
    traceMember(check, "_level2", "loaded");
    check.push({"_level2"}).op(0x1C).push({"inner"}).op(0x4E).op(0x44).trace();  // typeof _level2.inner
    traceMember(check, "_level2", "_url");
    check.push({0}).getVar("_level2").push({"getBytesTotal"}).op(0x52).trace();
    const Bytes main = framesMovie({ask, Asm(), Asm(), check}, 8);
    EXPECT_EQ(run(main, {{"child.swf", childMovie()}}, 3),
              (Lines{"_level2", "6", "_level2", "yes", "movieclip", "child.swf", std::to_string(childMovie().size())}));
}

// A movie asked for in the first frame is there after the next frame; an SWF 5 movie's waits
// a frame longer. Asked for later, it is there after the next frame in every version.
TEST(LoadMovie, ArrivesAtTheEndOfTheNextFrame) {
    struct Case {
        int version;
        size_t askedInFrame;  // 0-based
        int advancesNeeded;   // after the first frame
    } cases[] = {{8, 0, 1}, {6, 0, 1}, {5, 0, 2}, {8, 1, 2}, {5, 1, 2}};
    for (const Case& c : cases) {
        Asm ask;
        getURL2(ask, "child.swf", "_level2", 0);
        std::vector<Asm> frames(4);
        frames[c.askedInFrame] = ask;
        const Bytes main = framesMovie(frames, c.version);
        const Files files{{"child.swf", childMovie()}};
        EXPECT_TRUE(run(main, files, c.advancesNeeded - 1).empty()) << c.version << " " << c.askedInFrame;
        EXPECT_EQ(run(main, files, c.advancesNeeded), (Lines{"_level2", "6"})) << c.version << " " << c.askedInFrame;
    }
}

// A movie whose character 1 is a square of the colour at (0, 0)-(50, 50) px, placed or not.
Bytes squareMovie(RGBA color, bool placed, const Asm& script, int version) {
    ShapeBuilder sb;
    sb.rect(0, 0, 1000, 1000, sb.solidFill(color));
    MovieSpec header;
    header.version = version;
    header.frameRate = 10;
    std::vector<Bytes> tags{sb.define(1, 1)};
    if (placed) tags.push_back(placeObject2(Place(1, 1)));
    const Bytes actions = script.bytes();
    if (!actions.empty()) tags.push_back(doAction(actions));
    tags.push_back(showFrame());
    return movie(header, tags);
}

TEST(LoadMovie, ALevelDrawsItsOwnCharactersAboveLevel0) {
    Asm ask;
    getURL2(ask, "child.swf", "_level1", 0);
    // Level 0's own character 1 is blue and not placed; the child's is red and placed.
    const Bytes main = squareMovie(RGBA{0, 0, 255, 255}, false, ask, 8);
    const Bytes child = squareMovie(RGBA{255, 0, 0, 255}, true, Asm(), 6);
    swf::ScriptOptions options;
    options.load = [child](const std::string& url) {
        swf::LoadedFile f;
        if (url == "child.swf") {
            f.status = swf::LoadedFile::Loaded;
            f.data.assign(child.begin(), child.end());
        }
        return f;
    };
    swf::LoadResult r = swf::Player::load(main.data(), main.size(), options);
    ASSERT_TRUE(r.player) << r.error;
    std::vector<uint32_t> px(40 * 40);
    const swf::Surface surface{px.data(), 40, 40, 40 * 4};
    r.player->render(surface, swf::RenderOptions{});
    EXPECT_EQ(px[5 * 40 + 5], 0xffffffffu);  // nothing yet: the stage's white
    r.player->advance();
    r.player->advance();
    r.player->render(surface, swf::RenderOptions{});
    EXPECT_EQ(px[5 * 40 + 5], 0xffff0000u);
    EXPECT_EQ(px[30 * 40 + 30], 0xffffffffu);
}

TEST(LoadMovie, IntoAClipKeepsItsNameDepthAndPlace) {
    Asm ask;
    callMethod(ask, "this", "createEmptyMovieClip", {"holder", 7});
    ask.getVar("holder").push({"_x", 30}).op(0x4F);
    getURL2(ask, "child.swf", "holder", 0x40);
    Asm check;
    traceMember(check, "holder", "_x");
    traceMember(check, "holder", "loaded");
    check.push({0, "holder"}).op(0x1C).push({"getDepth"}).op(0x52).trace();
    check.getVar("holder").push({"$version"}).op(0x4E).trace();  // only a level's root has it
    const Bytes main = framesMovie({ask, Asm(), Asm(), check}, 8);
    EXPECT_EQ(run(main, {{"child.swf", childMovie()}}, 3),
              (Lines{"_level0.holder", "6", "30", "yes", "7", "undefined"}));
}

// A placed clip's onClipEvent handlers stay with it when a movie is loaded into it: its load
// handler runs again for the new movie, its enterFrame handler goes on watching. Clip "holder"
// (sprite 1) traces "load" and, each frame, whether the movie arrived.
TEST(LoadMovie, IntoAPlacedClipKeepsItsClipEvents) {
    Asm load, enterFrame;
    load.push({"load "}).getVar("this").op(0x47).trace();
    enterFrame.push({"frame "}).getVar("loaded").op(0x47).trace();
    Asm ask;
    getURL2(ask, "child.swf", "holder", 0x40);
    MovieSpec header;
    header.version = 6;
    header.frameRate = 10;
    header.frameCount = 4;
    const Bytes main = movie(header, {defineSprite(1, 1, {showFrame()}),
                                      placeWithClipEvents(1, 1, "holder", {{0x01, load.bytes()}, {0x02, enterFrame.bytes()}}),
                                      doAction(ask.bytes()), showFrame(), showFrame(), showFrame(), doAction(actStop()),
                                      showFrame()});
    EXPECT_EQ(run(main, {{"child.swf", childMovie()}}, 3),
              (Lines{"load _level0.holder", "_level0.holder", "6", "load _level0.holder", "frame yes", "frame yes"}));
}

TEST(LoadMovie, UnloadEmptiesALevelAndAClip) {
    Asm ask;
    callMethod(ask, "this", "createEmptyMovieClip", {"holder", 1});
    getURL2(ask, "child.swf", "holder", 0x40);
    getURL2(ask, "child.swf", "_level1", 0);
    Asm unload;
    getURL2(unload, "", "_level1", 0);
    callMethod(unload, "holder", "unloadMovie", {});
    Asm check;
    check.getVar("_level1").trace();
    traceMember(check, "holder", "inner");
    traceMember(check, "holder", "_name");
    const Bytes main = framesMovie({ask, Asm(), Asm(), unload, Asm(), check}, 8);
    EXPECT_EQ(run(main, {{"child.swf", childMovie()}}, 5),
              (Lines{"_level1", "6", "_level0.holder", "6", "undefined", "undefined", "holder"}));
}

TEST(LoadMovie, MissingOrHostileFilesLeaveTheTargetAsItWas) {
    Asm ask;
    callMethod(ask, "this", "createEmptyMovieClip", {"holder", 1});
    ask.getVar("holder").push({"mark", "kept"}).op(0x4F);
    getURL2(ask, "garbage.swf", "holder", 0x40);
    getURL2(ask, "missing.swf", "_level1", 0);
    getURL2(ask, "truncated.swf", "_level3", 0);
    getURL2(ask, "../child.swf", "_level4", 0);
    Asm check;
    traceMember(check, "holder", "mark");
    check.getVar("_level1").trace();
    check.getVar("_level3").trace();
    check.getVar("_level4").trace();
    const Bytes main = framesMovie({ask, Asm(), Asm(), check}, 8);
    Bytes truncated = childMovie();
    truncated.resize(truncated.size() / 2);
    const Files files{{"garbage.swf", bytesOf("FWS\x06garbage that is no movie at all")},
                      {"truncated.swf", truncated}, {"child.swf", childMovie()}};
    // A truncated movie plays what arrived, as one read from a file does.
    EXPECT_EQ(run(main, files, 3), (Lines{"kept", "undefined", "_level3", "undefined"}));
}

TEST(LoadVariables, DecodesIntoTheTargetBeforeTheNextFramesTimers) {
    Asm ask;
    callMethod(ask, "this", "createEmptyMovieClip", {"v", 1});
    Asm onData;
    onData.push({"onData "}).getVar("this").push({"a"}).op(0x4E).op(0x47).trace();
    ask.getVar("v").push({"onData"}).function("", {}, onData).op(0x4F);
    // A timer due at the next frame: the variables and their onData come first.
    Asm tick;
    tick.traceValue({"timer"});
    ask.push({"tick"}).function("", {}, tick).op(0x1D);
    ask.push({1}).getVar("tick").push({2, "setTimeout"}).op(0x3D).op(0x17);
    getURL2(ask, "vars.txt", "v", 0xC0);        // loadVariables("vars.txt", "v")
    getURL2(ask, "vars.txt", "_level0", 0x80);  // loadVariablesNum("vars.txt", 0)
    Asm check;
    traceMember(check, "v", "a");
    traceMember(check, "v", "b");
    traceMember(check, "v", "c");
    check.getVar("a").trace();
    const Bytes main = framesMovie({ask, check}, 8);
    const Files files{{"vars.txt", bytesOf("a=1&b=two%20words&c=%C3%A9t%C3%A9\r\n")}};
    EXPECT_EQ(run(main, files, 1), (Lines{"onData 1", "timer", "1", "two words", "\xC3\xA9t\xC3\xA9", "1"}));
}

TEST(LoadVariables, IntoALevelWithNoMovieMakesTheLevel) {
    // A movie keeps its settings in an empty level and waits for them there; a missing file
    // makes no level.
    Asm ask;
    getURL2(ask, "vars.txt", "_level69", 0x80);     // loadVariablesNum("vars.txt", 69)
    getURL2(ask, "missing.txt", "_level70", 0x80);  // nothing to load: no level
    Asm check;
    traceMember(check, "_level69", "done");
    traceMember(check, "_level69", "a");
    check.getVar("_level69").trace();
    check.getVar("_level70").trace();
    const Bytes main = framesMovie({ask, check}, 8);
    const Files files{{"vars.txt", bytesOf("a=1&done=yes")}};
    EXPECT_EQ(run(main, files, 1), (Lines{"yes", "1", "_level69", "undefined"}));
}

// A MovieClipLoader whose handlers trace the event, the target and the error.
Asm loaderWithHandlers() {
    Asm a;
    a.push({"l", 0, "MovieClipLoader"}).op(0x40).op(0x1D);  // l = new MovieClipLoader()
    for (const char* event : {"onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadInit", "onLoadError"}) {
        Asm body;
        body.push({std::string(event) + " "}).getVar("target").op(0x47).push({" "}).op(0x47).getVar("error").op(0x47);
        body.trace();
        a.getVar("l").push({event});
        a.function("", {"target", "error"}, body);
        a.op(0x4F);
    }
    return a;
}

TEST(MovieClipLoader, TellsHowEachLoadWent) {
    Asm ask = loaderWithHandlers();
    callMethod(ask, "this", "createEmptyMovieClip", {"good", 1});
    callMethod(ask, "this", "createEmptyMovieClip", {"bad", 2});
    callMethod(ask, "this", "createEmptyMovieClip", {"gone", 3});
    callMethod(ask, "this", "createEmptyMovieClip", {"far", 4});
    callMethod(ask, "l", "loadClip", {"child.swf", "good"});
    callMethod(ask, "l", "loadClip", {"garbage.swf", "bad"});
    callMethod(ask, "l", "loadClip", {"missing.swf", "gone"});
    callMethod(ask, "l", "loadClip", {"http://example.com/x.swf", "far"});
    const Bytes main = framesMovie({ask, Asm(), Asm(), Asm()}, 8);
    const Files files{{"child.swf", childMovie()}, {"garbage.swf", bytesOf(std::string(300, '\xff'))}};
    const Lines got = run(main, files, 3);
    const size_t childSize = childMovie().size();
    const Lines want{
        "onLoadError _level0.gone URLNotFound",
        "onLoadError _level0.far IllegalRequest",
        "onLoadError _level0.bad LoadNeverCompleted",
        "onLoadStart _level0.good undefined",
        "onLoadProgress _level0.good " + std::to_string(childSize),
        "onLoadComplete _level0.good 0",
        "_level0.good",
        "6",
        "onLoadInit _level0.good undefined",
    };
    EXPECT_EQ(got, want);
}

}  // namespace

// ---- The decoded bitmaps of all the player's movies share one budget (kMaxPlayerPixels)

// Eight levels are asked for a movie of one 4096 x 4096 bitmap (a bitmap's cap): the player
// answers the last request first, and the movies that fit the budget load; past it a level is
// left as it was, its movie never decoded whole. Their decoding is paid from a credit that grows
// by kLoadPixelsPerTick a tick: each movie overdraws it, and the next waits until it is repaid,
// so the levels fill one at a time, never faster than the credit allows, and none is lost.
TEST(LoadMovie, LoadedMoviesShareThePlayersBitmapPixels) {
    constexpr int kSide = 4096;
    constexpr size_t kPixels = size_t(kSide) * kSide;
    static_assert(swf::kMaxPlayerPixels % kPixels == 0, "the budget holds whole bitmaps");
    static_assert(kPixels > swf::kLoadPixelsPerTick, "one movie overdraws a tick's credit");
    const size_t fitting = swf::kMaxPlayerPixels / kPixels;
    ASSERT_LE(fitting, 8u);
    const Bytes big = movie(MovieSpec{}, {losslessBitmap(1, kSide, kSide, std::vector<uint32_t>(kPixels, 0xff336699u), false),
                                          showFrame()});
    Asm ask;
    for (int level = 1; level <= 8; ++level) getURL2(ask, "big.swf", "_level" + std::to_string(level), 0);
    Asm check;
    for (int level = 1; level <= 8; ++level) check.getVar("_level" + std::to_string(level)).op(0x44).trace();
    // Long enough for every movie that fits to be paid for, and a few frames more.
    const int frames = int(fitting * (kPixels / swf::kLoadPixelsPerTick + 1)) + 4;
    std::vector<Asm> script{ask};
    for (int i = 1; i < frames; ++i) script.push_back(check);
    const Lines lines = run(framesMovie(script, 8), {{"big.swf", big}}, frames);
    ASSERT_EQ(lines.size(), size_t(frames - 1) * 8);
    size_t before = 0;
    for (int tick = 1; tick < frames; ++tick) {
        Lines levels(lines.begin() + (tick - 1) * 8, lines.begin() + tick * 8);
        const size_t loaded = size_t(std::count(levels.begin(), levels.end(), "movieclip"));
        // Movies load in the order asked last first, at most one a tick here, and only while the
        // pixels decoded so far (the last one overdrawing) are within the credit given.
        for (size_t level = 1; level <= 8; ++level)
            EXPECT_EQ(levels[level - 1], level > 8 - loaded ? "movieclip" : "undefined") << "tick " << tick;
        EXPECT_LE(loaded, before + 1) << "tick " << tick;
        if (loaded > 0) {
            EXPECT_LE((loaded - 1) * kPixels, tick * swf::kLoadPixelsPerTick) << "tick " << tick;
        }
        before = loaded;
    }
    EXPECT_EQ(before, fitting);
}

// _lockroot (SWF 7): false until set, set as a truth value; a movie loaded into a locked clip
// sees the clip as its _root.
TEST(LoadMovie, LockRootMakesTheClipTheRootOfWhatLoadsIntoIt) {
    Asm ask;
    callMethod(ask, "this", "createEmptyMovieClip", {"c", 1});
    traceMember(ask, "c", "_lockroot");
    ask.getVar("c").push({"_lockroot", "yes"}).op(0x4F);  // SetMember
    traceMember(ask, "c", "_lockroot");
    getURL2(ask, "root.swf", "c", 0x40);  // into the clip
    // root.swf traces its _root's target.
    Asm child;
    child.getVar("_root").push({"_target"}).op(0x4E).trace();
    MovieSpec header;
    header.version = 7;
    const Bytes rootSwf = movie(header, {doAction(child.bytes()), showFrame()});
    const Bytes main = framesMovie({ask, Asm(), Asm()}, 7);
    EXPECT_EQ(run(main, {{"root.swf", rootSwf}}, 2), (Lines{"false", "true", "/c"}));
}

// ---- What the engine passed over

// A host with no device fonts at all.
class NoFonts : public swf::HostFonts {
public:
    std::vector<uint8_t> fontData(const std::string&, bool, bool) override { return {}; }
};

// The player's notes say what it passed over, a line for each kind however often it comes, and
// an ActionScript 3 movie whose frames place nothing is one with nothing to show.
TEST(Notes, SayWhatThePlayerPassedOverOnceEach) {
    ShapeBuilder square;
    square.rect(0, 0, 200, 200, square.solidFill(RGBA{255, 0, 0, 255}));
    const Bytes as3Flags = tag(69, {0x08, 0, 0, 0}), abc = tag(72, Bytes(16, 0x5a));
    // Two loads of each kind, a device font no one has (twice), an action no one knows (in a
    // loop of two frames).
    Asm loads;
    getURL2(loads, "missing.txt", "_level0", 0x80);
    getURL2(loads, "gone.txt", "_level1", 0x80);
    getURL2(loads, "http://example.com/a.txt", "_level2", 0x80);
    getURL2(loads, "ftp://example.com/b.txt", "_level3", 0x80);
    Asm font;
    font.push({20, 100, 0, 0, 1, "t", 6}).getVar("this").push({"createTextField"}).op(0x52).op(0x17);
    font.getVar("t").push({"text", "hello"}).op(0x4F);
    font.push({"tf", 0, "TextFormat"}).op(0x40).op(0x1D);
    font.getVar("tf").push({"font", "NoSuchFace"}).op(0x4F);
    font.getVar("tf").push({1}).getVar("t").push({"setNewTextFormat"}).op(0x52).op(0x17);
    font.getVar("tf").push({1}).getVar("t").push({"setTextFormat"}).op(0x52).op(0x17);
    struct Case {
        const char* name;
        std::vector<Bytes> tags;  // one frame each, looping
        int version;
        std::vector<std::string> notes;  // what the notes hold, a line each, in order
        bool empty;                      // nothing to show without ActionScript 3
    };
    const std::vector<Case> cases = {
        {"an ActionScript 3 movie that places nothing", {as3Flags, abc, showFrame(), abc, showFrame()}, 9,
         {"ActionScript 3 (DoABC): the movie's scripts are not run"}, true},
        {"ABC code without the attribute", {abc, showFrame()}, 9,
         {"ActionScript 3 (DoABC): the movie's scripts are not run"}, true},
        {"an ActionScript 3 movie that places a shape", {as3Flags, square.define(1, 1), placeObject2(Place{1, 1}), abc, showFrame()},
         9, {"ActionScript 3 (DoABC): the movie's scripts are not run"}, false},
        {"tags it does not play", {tag(78, Bytes(10, 0)), tag(78, Bytes(10, 0)), tag(60, Bytes(10, 0)), tag(41, Bytes(26, 0)), showFrame()},
         8, {"nine-slice scaling grids (DefineScalingGrid) are not applied", "embedded video (DefineVideoStream) is not played"},
         false},
        {"an action it does not know", {doAction(Bytes{0x70, 0x70}), showFrame(), doAction(Bytes{0x70}), showFrame()}, 8,
         {"action 0x70 is not one the engine knows; passed over"}, false},
        {"loads", {doAction(loads.bytes()), showFrame()}, 8,
         {"a file to load was not found: missing.txt", "a load was refused: http://example.com/a.txt"}, false},
        {"a device font no one has", {doAction(font.bytes()), showFrame(), showFrame()}, 8,
         {"device font \"NoSuchFace\" not found: drawn with the engine's built-in widths, undrawn"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovieSpec header;
        header.version = c.version;
        header.frameCount = 2;
        const Bytes m = movie(header, c.tags);
        swf::ScriptOptions options;
        options.load = [](const std::string& url) {
            swf::LoadedFile f;
            f.status = swf::fileBesideMovie(url).refused ? swf::LoadedFile::Refused : swf::LoadedFile::NotFound;
            return f;
        };
        swf::LoadResult r = swf::Player::load(m.data(), m.size(), options, std::make_shared<NoFonts>());
        ASSERT_TRUE(r.player);
        std::vector<uint32_t> pixels(100 * 100);
        for (int f = 0; f < 4; ++f) {
            r.player->advance();
            r.player->render(swf::Surface{pixels.data(), 100, 100, 400}, swf::RenderOptions{});
        }
        EXPECT_EQ(r.player->notes(), c.notes);
        EXPECT_EQ(r.player->emptyWithoutActionScript3(), c.empty);
    }
}
