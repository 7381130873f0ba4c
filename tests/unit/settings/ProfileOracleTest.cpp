// Wine's own profile functions as an independent reader and writer of our files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Win32TestFolder.h"
#include "platform/win32/Win32FileSystem.h"
#include "settings/ProfileFile.h"

namespace fs {
namespace {

// A key and value that stress the format, with a name for failure messages.
struct Awkward {
  const char* name;
  std::string key;
  std::string value;
};

// Values cover blanks, tabs, quote pairs that should and should not be removed, = and [ inside
// values, high bytes and lengths on both sides of the 2047 cut. Keys cover blanks, mixed case,
// backslashes, ** and a high byte.
std::vector<Awkward> awkwardEntries() {
  return {
      {"plain", "Plain", "value"},
      {"empty", "Empty", ""},
      {"leading blanks", "Leading", "   lead"},
      {"trailing blanks", "Trailing", "trail   "},
      {"tabs", "Tabs", "\tin\ttabs\t"},
      {"double quoted", "Double", "\"double quoted\""},
      {"single quoted", "Single", "'single'"},
      {"quoted blanks", "QuotedBlanks", "\"  inner  \""},
      {"mismatched quotes", "Mismatch", "\"mismatch'"},
      {"lone quote", "LoneQuote", "\""},
      {"empty quotes", "EmptyQuotes", "\"\""},
      {"quotes inside", "Inside", "\"a\" and \"b\""},
      {"equals signs", "Equals", "a=b==c"},
      {"section lookalike", "Bracket", "[NotASection]"},
      {"semicolon", "Semicolon", ";not a comment"},
      {"path", "Path", "C:\\Program Files\\Some Folder\\movie.swf"},
      {"web address", "Web", "http://example.com/a.swf?x=1&y=2"},
      {"high bytes", "HighBytes", "caf\xE9 \xE4\xF6\xFC \xFF\x80"},
      {"dollar line breaks", "Nag", "Thanks$$for$$watching"},
      {"percent", "Percent", "%WINDIR%"},
      {"number", "Number", "-2147483648"},
      {"hex", "Hex", "$FFFFFFFF"},
      {"long value cut", "Long", std::string(3000, 'L')},
      {"exactly 2047", "Exact", std::string(2047, 'E')},
      {"key with blanks", "Key With Blanks", "kb"},
      {"key in mixed case", "MiXeD.CaSe", "mc"},
      {"path key", "C:\\Movies\\a**b.swf", "1"},
      {"high byte key", "K\xE9y", "hb"},
  };
}

std::string wineRead(const std::string& file, const std::string& section, const std::string& key) {
  // 2048 bytes hold at most 2047 characters plus the terminator, the same cut ProfileFile applies.
  // The returned count excludes the terminator.
  std::vector<char> buffer(2048);
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "<absent>", buffer.data(),
                                     static_cast<DWORD>(buffer.size()), file.c_str());
  return std::string(buffer.data(), n);
}

// With a null key, the call fills the buffer with every key of the section, each ended by NUL.
// 16384 matches the budget that ListSectionKeys keeps.
std::vector<std::string> wineKeys(const std::string& file, const std::string& section) {
  std::vector<char> buffer(16384);
  DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                     static_cast<DWORD>(buffer.size()), file.c_str());
  std::vector<std::string> keys;
  for (size_t i = 0; i < n;) {
    std::string k(buffer.data() + i);
    // An empty string marks the end of the list.
    if (k.empty()) break;
    keys.push_back(k);
    i += k.size() + 1;
  }
  return keys;
}

// What a reader must give for a stored value: blanks trimmed, a matching quote pair removed, at
// most 2,047 characters.
std::string expectedRead(const std::string& stored) {
  std::string v(readableValue(stored));
  // Cutting after readableValue matches ProfileFile, which strips a quote pair before applying the
  // 2047 limit.
  return v.substr(0, 2047);
}

TEST(ProfileOracle, WineReadsWhatWeWrite) {
  Win32TestFolder folder;
  const std::string file = folder.path() + "ours.002";
  // The file starts with a Keep section, so the test can check that an existing entry survives our
  // save and that a key added to it reads through Wine.
  folder.write("ours.002", "[Keep]\r\nalready=there\r\n");
  {
    ProfileFile ini(Win32FileSystem::instance(), file);
    for (const Awkward& e : awkwardEntries()) ASSERT_TRUE(ini.WriteText("Oracle", e.key, e.value)) << e.name;
    ini.WriteText("Keep", "added", "2");
    ASSERT_TRUE(ini.FlushFile());
  }
  ProfileFile ours(Win32FileSystem::instance(), file);
  for (const Awkward& e : awkwardEntries()) {
    EXPECT_EQ(wineRead(file, "Oracle", e.key), expectedRead(e.value)) << e.name;
    EXPECT_EQ(ours.ReadText("Oracle", e.key, "<absent>"), expectedRead(e.value)) << e.name;
    // Both readers must also agree when the section name's case differs from the one written.
    EXPECT_EQ(wineRead(file, "ORACLE", e.key), ours.ReadText("oracle", e.key, "")) << e.name;
  }
  EXPECT_EQ(wineRead(file, "Keep", "already"), "there");
  EXPECT_EQ(wineRead(file, "Keep", "added"), "2");
  EXPECT_EQ(wineRead(file, "Oracle", "missing"), "<absent>");
  std::vector<std::string> keys;
  ours.ListSectionKeys("Oracle", keys);
  // Our key listing, in file order, must match Wine's.
  EXPECT_EQ(wineKeys(file, "Oracle"), keys);
}

TEST(ProfileOracle, WeReadWhatWineWrites) {
  Win32TestFolder folder;
  const std::string file = folder.path() + "wine.002";
  // Wine writes the same awkward entries, then a second section and a replacement of Plain, so our
  // reader sees Wine's own layout and rewrites.
  for (const Awkward& e : awkwardEntries())
    ASSERT_TRUE(WritePrivateProfileStringA("Oracle", e.key.c_str(), e.value.c_str(), file.c_str()))
        << e.name;
  WritePrivateProfileStringA("Second", "x", "1", file.c_str());
  WritePrivateProfileStringA("Oracle", "Plain", "replaced", file.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());  // flush Wine's cache

  ProfileFile ours(Win32FileSystem::instance(), file);
  for (const Awkward& e : awkwardEntries()) {
    // Only Plain changed after the first write.
    std::string expected = e.key == "Plain" ? "replaced" : expectedRead(e.value);
    EXPECT_EQ(ours.ReadText("Oracle", e.key, "<absent>"), expected) << e.name;
    EXPECT_EQ(wineRead(file, "Oracle", e.key), expected) << e.name;
  }
  EXPECT_EQ(ours.ReadNumber("Second", "x", 0), 1);
  std::vector<std::string> keys;
  ours.ListSectionKeys("Oracle", keys);
  EXPECT_EQ(keys, wineKeys(file, "Oracle"));
}

TEST(ProfileOracle, OurEditOfAWineFileReadsBackThroughWine) {
  Win32TestFolder folder;
  const std::string file = folder.path() + "mixed.002";
  WritePrivateProfileStringA("Set", "MouseMove", "0", file.c_str());
  // Author is stored with blanks around it, which the read below expects trimmed.
  WritePrivateProfileStringA("Set", "Author", " Someone ", file.c_str());
  WritePrivateProfileStringA("Flash", "C:\\a.swf", "1", file.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
  {
    ProfileFile ini(Win32FileSystem::instance(), file);
    // Changes an existing key, adds a new section, and adds a quoted value to a section Wine
    // wrote.
    ini.WriteFlag("Set", "MouseMove", true);
    ini.WriteNumber("Caption", "X", -5);
    ini.WriteText("Set", "nagText", "'bye'");
    ASSERT_TRUE(ini.FlushFile());
  }
  // A different name for Wine, so that no cached copy of the old file can answer.
  const std::string copy = folder.path() + "mixed-copy.002";
  ASSERT_TRUE(CopyFileA(file.c_str(), copy.c_str(), FALSE));
  // The true flag we wrote reads as 1 through Wine.
  EXPECT_EQ(wineRead(copy, "Set", "MouseMove"), "1");
  EXPECT_EQ(wineRead(copy, "Set", "Author"), "Someone");
  EXPECT_EQ(wineRead(copy, "Set", "nagText"), "bye");
  EXPECT_EQ(wineRead(copy, "Caption", "X"), "-5");
  EXPECT_EQ(wineRead(copy, "Flash", "C:\\a.swf"), "1");
  // Wine's integer reader also parses the negative number we wrote.
  EXPECT_EQ(GetPrivateProfileIntA("Caption", "X", 0, copy.c_str()), -5);
}

}  // namespace
}  // namespace fs
