/*
 * Tests ProfileFile, the reader and editor of INI-style settings files, against an in-memory file
 * system whose fake can mark a file unreadable, make replacement fail and count replacements. Each
 * test builds a file from raw bytes, opens it through ProfileFile, and checks reads, key listings,
 * the pending text from Serialize and the bytes that FlushFile leaves on disk. Writes stay in
 * memory and answer later reads until FlushFile writes the whole text in one replacement. The
 * tests also check that lines nobody wrote come back unchanged, and that a file which could not be
 * read or is too large is left as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fakes/MemoryFileSystem.h"
#include "settings/ProfileFile.h"

namespace fs {
namespace {

const char* kPath = "C:\\Saver\\Sunset Movies.002";

class ProfileFileTest : public ::testing::Test {
 protected:
  // Stores the bytes at kPath and opens a new ProfileFile on them. The table tests call it once
  // per case on the same path.
  ProfileFile open(const std::string& bytes) {
    files.addFile(kPath, bytes);
    return ProfileFile(files, kPath);
  }
  MemoryFileSystem files;
};

// ---- Reading -----------------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  const char* file;
  const char* section;
  const char* key;
  const char* expected;  // with default "<def>"
};

// Every case reads with the default <def>, so a result of <def> means the key was not found at
// all, unlike an empty value.
TEST_F(ProfileFileTest, ReadTextFollowsTheFormatRules) {
  // Cases to note: only the first = splits key from value, and one matching quote pair is removed
  // only after blanks are trimmed. A second section of the same name, in any case, is never read.
  // A line starting with [ is neither header nor entry, but one without a closing ] does not end
  // the section, and ; starts no comment.
  const ReadCase cases[] = {
      {"plain", "[Set]\r\nA=1\r\n", "Set", "A", "1"},
      {"section and key ignore case", "[sEt]\r\naBc=v\r\n", "SET", "ABC", "v"},
      {"blanks around key and value", "[Set]\r\n  A \t=  v w \t\r\n", "Set", "A", "v w"},
      {"blanks around header", "  [ Set ]  \r\nA=1\r\n", "Set", "A", "1"},
      {"text after header bracket", "[Set] junk\r\nA=1\r\n", "Set", "A", "1"},
      {"value keeps later =", "[Set]\r\nA=b=c\r\n", "Set", "A", "b=c"},
      {"empty value is empty", "[Set]\r\nA=\r\n", "Set", "A", ""},
      {"double quotes stripped", "[Set]\r\nA=\"x y\"\r\n", "Set", "A", "x y"},
      {"single quotes stripped", "[Set]\r\nA='x'\r\n", "Set", "A", "x"},
      {"quotes stripped after trim", "[Set]\r\nA=  \" x \"  \r\n", "Set", "A", " x "},
      {"mismatched quotes kept", "[Set]\r\nA=\"x'\r\n", "Set", "A", "\"x'"},
      {"lone quote kept", "[Set]\r\nA=\"\r\n", "Set", "A", "\""},
      {"empty quotes", "[Set]\r\nA=\"\"\r\n", "Set", "A", ""},
      {"one pair only", "[Set]\r\nA=\"\"x\"\"\r\n", "Set", "A", "\"x\""},
      {"absent key", "[Set]\r\nA=1\r\n", "Set", "B", "<def>"},
      {"absent section", "[Set]\r\nA=1\r\n", "Other", "A", "<def>"},
      {"key of other section", "[One]\r\nA=1\r\n[Two]\r\nB=2\r\n", "Two", "A", "<def>"},
      {"empty file", "", "Set", "A", "<def>"},
      {"no final line break", "[Set]\r\nA=last", "Set", "A", "last"},
      {"LF only", "[Set]\nA=1\nB=2\n", "Set", "B", "2"},
      {"CR only", "[Set]\rA=1\rB=2\r", "Set", "B", "2"},
      {"mixed line ends", "[Set]\rA=1\nB=2\r\nC=3", "Set", "C", "3"},
      {"duplicate key: first wins", "[Set]\r\nA=1\r\nA=2\r\n", "Set", "A", "1"},
      {"duplicate section: first wins", "[Set]\r\nA=1\r\n[Set]\r\nA=2\r\nB=3\r\n", "Set", "A", "1"},
      {"duplicate section not read", "[Set]\r\nA=1\r\n[set]\r\nB=3\r\n", "Set", "B", "<def>"},
      {"entry before any section", "A=0\r\n[Set]\r\n", "Set", "A", "<def>"},
      {"line without =", "[Set]\r\nA\r\nA=2\r\n", "Set", "A", "2"},
      {"empty key ignored", "[Set]\r\n=5\r\n", "Set", "", "<def>"},
      {"header without ] is no header", "[Set]\r\n[Oops\r\nA=1\r\n", "Set", "A", "1"},
      {"bracket line with = is no entry", "[Set]\r\n[A=1\r\n", "Set", "[A", "<def>"},
      {"semicolon is part of the key", "[Set]\r\n;A=1\r\n", "Set", ";A", "1"},
      {"high bytes kept", "[Set]\r\nA=\xE9\xFF\x80\r\n", "Set", "A", "\xE9\xFF\x80"},
  };
  for (const ReadCase& c : cases) {
    ProfileFile ini = open(c.file);
    EXPECT_EQ(ini.ReadText(c.section, c.key, "<def>"), c.expected) << c.name;
  }
}

TEST_F(ProfileFileTest, BinaryBytesAndNulsReadAsData) {
  // The first string is given as 14 bytes so that the NUL inside the value is kept. The bytes
  // after it, including every byte value, must not disturb reads of Set.
  std::string bytes = std::string("[Set]\r\nA=x\0y\r\n", 14) + std::string("\0\0\xFF\xFE[", 5);
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  ProfileFile ini = open(bytes);
  EXPECT_EQ(ini.ReadText("Set", "A", "d"), std::string("x\0y", 3));
  // A missing key among binary lines still gives the default number.
  EXPECT_EQ(ini.ReadNumber("Set", "Nothing", 4), 4);
}

// Each read gives at most 2047 characters, and a cut line does not spill into the next one.
TEST_F(ProfileFileTest, LongValuesAreCutTo2047Characters) {
  std::string big(100 * 1024, 'v');
  ProfileFile ini = open("[Set]\r\nBig=" + big + "\r\nQuoted=\"" + big + "\"\r\nAfter=1\r\n");
  EXPECT_EQ(ini.ReadText("Set", "Big", ""), std::string(2047, 'v'));
  // The opening quote and its partner 100 KB later are removed before the cut; otherwise the
  // result would start with a quote and hold only 2046 v's.
  EXPECT_EQ(ini.ReadText("Set", "Quoted", ""), std::string(2047, 'v'));
  EXPECT_EQ(ini.ReadText("Set", "After", ""), "1");
  ProfileFile exact = open("[Set]\r\nA=" + std::string(2047, 'a') + "\r\n");
  EXPECT_EQ(exact.ReadText("Set", "A", "").size(), 2047u);
}

// One stored value for K and what the three integer reads give for it.
struct NumberCase {
  const char* value;  // nullptr: key absent
  int32_t number;     // ReadNumber with default 99
  bool flagIfFalse;   // ReadFlag with default false
  bool flagIfTrue;    // ReadFlag with default true
};

// Numbers take decimal with a sign, hex after 0x or $, surrounding blanks and one quote pair.
// Anything else gives the default 99: overflow past INT32_MAX, text after the digits, or a blank
// after the sign. A flag is true for any nonzero number and false for zero, and falls back to its
// default where no number parses, so true and yes are not flags.
TEST_F(ProfileFileTest, NumbersAndFlagsFollowTheIntegerRule) {
  const NumberCase cases[] = {
      {"0x1F", 31, true, true},   {"$1f", 31, true, true},   {"+7", 7, true, true},
      {"-2147483648", INT32_MIN, true, true},                 {"2147483648", 99, false, true},
      {"12abc", 99, false, true}, {"- 5", 99, false, true},  {"", 99, false, true},
      {"  12  ", 12, true, true}, {"\"5\"", 5, true, true},  {"1", 1, true, true},
      {"2", 2, true, true},       {"-1", -1, true, true},    {"$10", 16, true, true},
      {"0", 0, false, false},     {"00", 0, false, false},   {"true", 99, false, true},
      {"yes", 99, false, true},   {nullptr, 99, false, true},
  };
  for (const NumberCase& c : cases) {
    std::string file = "[Set]\r\n";
    // A null value leaves Set empty, so the key is absent.
    if (c.value) file += std::string("K=") + c.value + "\r\n";
    ProfileFile ini = open(file);
    const char* name = c.value ? c.value : "(absent)";
    EXPECT_EQ(ini.ReadNumber("Set", "K", 99), c.number) << name;
    EXPECT_EQ(ini.ReadFlag("Set", "K", false), c.flagIfFalse) << name;
    EXPECT_EQ(ini.ReadFlag("Set", "K", true), c.flagIfTrue) << name;
  }
}

// A missing path and a file the fake refuses to read both behave as empty files.
TEST_F(ProfileFileTest, MissingOrUnreadableFileReadsAsEmpty) {
  ProfileFile missing(files, "C:\\Nowhere\\x.002");
  EXPECT_EQ(missing.ReadText("Set", "A", "d"), "d");
  files.addFile(kPath, "[Set]\r\nA=1\r\n");
  files.unreadable.insert(files.key(kPath));
  ProfileFile unreadable(files, kPath);
  EXPECT_EQ(unreadable.ReadText("Set", "A", "d"), "d");
}

// ---- Key listing -------------------------------------------------------------------------------

TEST_F(ProfileFileTest, ListSectionKeysGivesFileOrder) {
  // Keys come in file order, trimmed, with duplicates kept. The line without = and the empty key
  // are skipped, and only the first Flash section counts, whatever its case.
  ProfileFile ini = open(
      "[Flash]\r\nb.swf=1\r\n  a.swf  = 0\r\nnot an entry\r\nb.swf=0\r\n=x\r\n"
      "[Other]\r\nz=1\r\n[flash]\r\nlater=1\r\n");
  // The stale entry shows that the output vector is cleared rather than appended to.
  std::vector<std::string> keys = {"stale"};
  ini.ListSectionKeys("FLASH", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"b.swf", "a.swf", "b.swf"}));
  // A missing section leaves the vector empty rather than holding the previous listing.
  ini.ListSectionKeys("Missing", keys);
  EXPECT_TRUE(keys.empty());
}

TEST_F(ProfileFileTest, ListSectionKeysStopsAt16384Characters) {
  // Each name takes its length plus one; the list as a whole one more: 16,383 for the names.
  std::string file = "[S]\r\n";
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {  // 1000 names of 9 characters + terminator = 10 each
    char name[16];
    snprintf(name, sizeof name, "key%06d", i);
    names.push_back(name);
    file += std::string(name) + "=1\r\n";
  }
  ProfileFile ini = open(file);
  std::vector<std::string> keys;
  ini.ListSectionKeys("S", keys);
  ASSERT_EQ(keys.size(), 1000u);

  file = "[S]\r\n";
  // Names past the first 1000 repeat earlier ones and the listing keeps duplicates, so the count
  // depends only on the character budget.
  for (int i = 0; i < 1700; ++i) file += names[i % 1000] + std::to_string(i % 10) + "=1\r\n";
  // 10 characters + terminator = 11 each: 1489 names fill 16,379; 4 are left for a cut name of 3.
  ProfileFile full = open(file);
  // keys still holds the 1000 names from the first listing, so the count below also checks that it
  // was replaced.
  full.ListSectionKeys("S", keys);
  ASSERT_EQ(keys.size(), 1490u);
  // The last whole name keeps its 10 characters, and the 1490th is cut to its first 3.
  EXPECT_EQ(keys[1488].size(), 10u);
  EXPECT_EQ(keys[1489], "key");
}

TEST_F(ProfileFileTest, HundredThousandKeysAreAllReadable) {
  std::string file = "[Set]\r\n";
  for (int i = 0; i < 100000; ++i) file += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  ProfileFile ini = open(file);
  EXPECT_EQ(ini.ReadNumber("Set", "k0", -1), 0);
  // Lookup ignores key case even at the far end of a large section.
  EXPECT_EQ(ini.ReadNumber("Set", "K99999", -1), 99999);
  EXPECT_EQ(ini.ReadNumber("Set", "k100000", -1), -1);
  ASSERT_TRUE(ini.WriteNumber("Set", "k50000", 7));
  ASSERT_TRUE(ini.WriteNumber("Set", "new", 8));
  ASSERT_TRUE(ini.FlushFile());
  ProfileFile again(files, kPath);
  EXPECT_EQ(again.ReadNumber("Set", "k50000", -1), 7);
  EXPECT_EQ(again.ReadNumber("Set", "new", -1), 8);
  // k50000=50000 becomes k50000=7, four bytes shorter, and new=8 with its CRLF adds seven, so the
  // flush changes only those two lines.
  EXPECT_EQ(files.contents(kPath).size(), file.size() - 4 + 7);
}

// ---- Writing -----------------------------------------------------------------------------------

struct WriteCase {
  const char* name;
  const char* before;
  std::vector<std::vector<const char*>> writes;  // section, key, value
  const char* after;
};

// A replaced line is rewritten as key=value in the file's own key spelling, dropping its old
// blanks. A new key goes after the section's last non-blank line, and a new section goes at the
// end of the file. New lines end with CRLF whatever the file uses, and a missing final line break
// is added first.
TEST_F(ProfileFileTest, WritesChangeOnlyTheirLines) {
  const WriteCase cases[] = {
      {"replace in place keeps file's key spelling", "[Set]\r\n  MouseMove = 1 \r\nB=2\r\n",
       {{"set", "MOUSEMOVE", "0"}}, "[Set]\r\nMouseMove=0\r\nB=2\r\n"},
      {"new key at end of its section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", {{"A", "z", "3"}},
       "[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n"},
      {"new key before the blank lines that end a section", "[A]\r\nx=1\r\n\r\n  \r\n[B]\r\n",
       {{"A", "z", "3"}}, "[A]\r\nx=1\r\nz=3\r\n\r\n  \r\n[B]\r\n"},
      {"new key after a line without =", "[A]\r\nx=1\r\nnoise\r\n\r\n", {{"A", "z", "3"}},
       "[A]\r\nx=1\r\nnoise\r\nz=3\r\n\r\n"},
      {"new key in empty section", "[A]\r\n[B]\r\n", {{"A", "z", "3"}}, "[A]\r\nz=3\r\n[B]\r\n"},
      {"new section at end of file", "[A]\r\nx=1\r\n", {{"B", "y", "2"}, {"B", "z", "3"}},
       "[A]\r\nx=1\r\n[B]\r\ny=2\r\nz=3\r\n"},
      {"missing final line break is added", "[A]\r\nx=1", {{"A", "y", "2"}},
       "[A]\r\nx=1\r\ny=2\r\n"},
      {"final line break added before new section", "[A]\r\nx=1", {{"B", "y", "2"}},
       "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"header without line break", "[A]", {{"A", "y", "2"}}, "[A]\r\ny=2\r\n"},
      {"other line ends kept", "[A]\nx=1\ry=2\n[B]\rq=1\r", {{"A", "x", "5"}, {"B", "n", "6"}},
       "[A]\nx=5\ry=2\n[B]\rq=1\rn=6\r\n"},
      {"first of duplicate keys", "[A]\r\nx=1\r\nx=2\r\n", {{"A", "x", "9"}},
       "[A]\r\nx=9\r\nx=2\r\n"},
      {"first of duplicate sections", "[A]\r\nx=1\r\n[a]\r\ny=2\r\n", {{"A", "y", "9"}},
       "[A]\r\nx=1\r\ny=9\r\n[a]\r\ny=2\r\n"},
      {"entries before any section stay", "x=1\r\n", {{"A", "x", "2"}}, "x=1\r\n[A]\r\nx=2\r\n"},
      {"value cut at a line break", "", {{"A", "x", "one\r\ntwo"}}, "[A]\r\nx=one\r\n"},
      {"write reads back", "", {{"A", "x", "  spaced  "}}, "[A]\r\nx=  spaced  \r\n"},
  };
  for (const WriteCase& c : cases) {
    ProfileFile ini = open(c.before);
    // Every write in these cases is accepted. Serialize shows the pending text, and FlushFile must
    // then put that same text on disk.
    for (const auto& w : c.writes) EXPECT_TRUE(ini.WriteText(w[0], w[1], w[2])) << c.name;
    EXPECT_EQ(ini.Serialize(), c.after) << c.name;
    ASSERT_TRUE(ini.FlushFile()) << c.name;
    EXPECT_EQ(files.contents(kPath), c.after) << c.name;
  }
}

// Pending writes answer reads and key listings, with section and key case ignored, before anything
// reaches disk. The quotes written around q are stripped on read like those of any stored value.
TEST_F(ProfileFileTest, ReadsSeeEarlierWrites) {
  ProfileFile ini = open("[Set]\r\nA=1\r\n");
  ini.WriteNumber("Set", "A", -5);
  ini.WriteFlag("Set", "B", true);
  ini.WriteText("New", "C", "'q'");
  EXPECT_EQ(ini.ReadNumber("set", "a", 0), -5);
  EXPECT_TRUE(ini.ReadFlag("Set", "B", false));
  EXPECT_EQ(ini.ReadText("NEW", "c", ""), "q");
  std::vector<std::string> keys;
  ini.ListSectionKeys("Set", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(files.contents(kPath), "[Set]\r\nA=1\r\n");  // nothing on disk before the flush
}

// Names that could not be read back as written are refused: keys holding = or a line break, keys
// starting with [, empty names, and sections holding ]. A refused write leaves nothing pending, so
// the text stays empty.
TEST_F(ProfileFileTest, UnwritableNamesAreRefused) {
  ProfileFile ini = open("");
  EXPECT_FALSE(ini.WriteText("Set", "a=b", "1"));
  EXPECT_FALSE(ini.WriteText("Set", "", "1"));
  EXPECT_FALSE(ini.WriteText("Set", "a\nb", "1"));
  EXPECT_FALSE(ini.WriteText("Se]t", "a", "1"));
  EXPECT_FALSE(ini.WriteText("", "a", "1"));
  EXPECT_FALSE(ini.WriteText("Set", "[a", "1"));
  EXPECT_EQ(ini.Serialize(), "");
}

// With no pending change there is no replacement and no file is created. Writing the same text as
// stored adds no second replacement, so replaceCalls stays at 1.
TEST_F(ProfileFileTest, FlushCreatesAMissingFileAndSkipsWhenNothingChanged) {
  files.addFolder("C:\\Saver");
  ProfileFile ini(files, kPath);
  EXPECT_TRUE(ini.FlushFile());
  EXPECT_EQ(files.replaceCalls, 0);
  EXPECT_FALSE(files.hasFile(kPath));
  ini.WriteNumber("Set", "A", 1);
  EXPECT_TRUE(ini.FlushFile());
  EXPECT_EQ(files.contents(kPath), "[Set]\r\nA=1\r\n");
  ini.WriteNumber("Set", "A", 1);  // same text: nothing to write
  EXPECT_TRUE(ini.FlushFile());
  EXPECT_EQ(files.replaceCalls, 1);
}

// A failed replacement reports false, leaves the old bytes on disk and keeps the writes pending,
// so the next flush can succeed.
TEST_F(ProfileFileTest, FailedFlushLeavesTheFileWhole) {
  const std::string before = "[Set]\r\nA=1\r\n[Keep]\r\nx=y\r\n";
  ProfileFile ini = open(before);
  ini.WriteNumber("Set", "A", 2);
  files.failReplace = true;
  EXPECT_FALSE(ini.FlushFile());
  EXPECT_EQ(files.contents(kPath), before);
  files.failReplace = false;
  EXPECT_TRUE(ini.FlushFile());  // the writes are still pending
  EXPECT_EQ(files.contents(kPath), "[Set]\r\nA=2\r\n[Keep]\r\nx=y\r\n");
}

// The write is accepted in memory, but the flush is refused without touching the file. This file
// reads as empty, so saving it would drop A=1.
TEST_F(ProfileFileTest, AFileThatCouldNotBeReadIsNeverOverwritten) {
  files.addFile(kPath, "[Set]\r\nA=1\r\n");
  files.unreadable.insert(files.key(kPath));
  ProfileFile ini(files, kPath);
  ini.WriteNumber("Set", "B", 2);
  EXPECT_FALSE(ini.FlushFile());
  EXPECT_EQ(files.replaceCalls, 0);
}

// The third argument is the largest size read. A file one byte over reads as empty and, like an
// unreadable file, is not replaced, while a file of exactly the limit reads normally.
TEST_F(ProfileFileTest, AFileOverTheSizeLimitReadsEmptyAndIsKept) {
  const std::string before = "[Set]\r\nA=1\r\n";
  files.addFile(kPath, before);
  ProfileFile small(files, kPath, before.size() - 1);
  EXPECT_EQ(small.ReadText("Set", "A", "d"), "d");
  small.WriteText("Set", "B", "2");
  EXPECT_FALSE(small.FlushFile());
  EXPECT_EQ(files.contents(kPath), before);
  ProfileFile exact(files, kPath, before.size());
  EXPECT_EQ(exact.ReadText("Set", "A", "d"), "1");
}

TEST_F(ProfileFileTest, BadInputKeepsEveryLineItDoesNotOwn) {
  // Each file is written one key; everything but that key's line must come back byte for byte.
  std::string binary;
  // Multiplying by the odd 37 steps through every byte value once per 256, so the 512 bytes hold
  // each value twice in scattered order.
  for (int i = 0; i < 512; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  const std::string files_[] = {
      "",
      binary,
      "no line break at all",
      "[Set]\rA=1\r\rjunk\r",
      "[Set]\nA=1\n\nnoise line\n",
      "x=before\r\n[Set]\r\nA=1\r\n[Set]\r\nA=2\r\n",
      "[Set]\r\nA=" + std::string(100 * 1024, 'z') + "\r\n; comment\r\n",
  };
  for (const std::string& before : files_) {
    ProfileFile ini = open(before);
    ASSERT_TRUE(ini.WriteText("Set", "Owned", "v"));
    ASSERT_TRUE(ini.FlushFile());
    std::string after = files.contents(kPath);
    // Remove the one line we own; what is left is the old file plus at most one line break.
    size_t at = after.find("Owned=v\r\n");
    ASSERT_NE(at, std::string::npos);
    // 9 is the length of Owned=v plus CRLF.
    after.erase(at, 9);
    if (after != before) {
      // Only a missing final line break may have been added (and, for a new section, its header).
      std::string withHeader = after;
      size_t h = withHeader.rfind("[Set]\r\n");
      // Where the file had no Set section, the write also appended a 7-byte [Set] header; rfind
      // finds that last one.
      if (h != std::string::npos && before.find("[Set]") == std::string::npos) withHeader.erase(h, 7);
      if (withHeader != before) {
        // What remains may differ from the old file only by a CRLF appended to its end.
        ASSERT_GE(withHeader.size(), 2u);
        EXPECT_EQ(withHeader.substr(withHeader.size() - 2), "\r\n");
        EXPECT_EQ(withHeader.substr(0, withHeader.size() - 2), before);
      }
    }
    ProfileFile again(files, kPath);
    // The owned key must read back through a fresh reader whatever the rest of the file held.
    EXPECT_EQ(again.ReadText("Set", "Owned", ""), "v");
  }
}

}  // namespace
}  // namespace fs

namespace fs {
namespace {

// Folds only ASCII A to Z, so high bytes compare exactly. Names that match here are treated by the
// test as the same entry.
bool sameName(std::string a, std::string b) {
  for (std::string* t : {&a, &b})
    for (char& c : *t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return a == b;
}

// Files of random bytes drawn mostly from the format's own characters: whatever the file, reads
// do not crash, a write reads back after the save, and every entry nobody wrote reads as before.
TEST(ProfileFileRandom, SavesKeepWhatTheyDoNotOwn) {
  const char alphabet[] = "[]=\r\n \t\"';aAbB1$x-\xE9\xFF";
  uint32_t seed = 12345;
  // A fixed-seed linear congruential generator, so every run builds the same 1000 files. The low 8
  // bits are dropped because they cycle with short periods.
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  const std::vector<std::string> names = {"a", "A", "b", "ab", "Set", "x", "1", ""};
  int keptChecked = 0;
  for (int round = 0; round < 1000; ++round) {
    // Lines made of the format's pieces, with random line ends and stray bytes between them.
    std::string bytes;
    const char* ends[] = {"\r\n", "\n", "\r", ""};
    auto junk = [&] {
      std::string j;
      for (uint32_t i = next(4); i > 0; --i)
        j += next(4) == 0 ? static_cast<char>(next(256)) : alphabet[next(sizeof alphabet - 1)];
      return j;
    };
    for (uint32_t line = next(30); line > 0; --line) {
      const std::string& name = names[next(names.size())];
      switch (next(6)) {
        // A header may start with a blank, and one in four lacks its closing bracket, so broken
        // headers are common.
        case 0: bytes += (next(2) ? " [" : "[") + name + (next(4) ? "]" : "") + junk(); break;
        case 1: bytes += name + "=" + junk(); break;
        case 2: bytes += " " + name + "\t= " + junk() + " "; break;
        case 3: bytes += "k" + std::to_string(next(3)) + "=" + junk(); break;
        case 4: bytes += junk(); break;
        // Case 5 adds nothing, giving an empty line, or with the empty line end, joining two
        // lines.
        default: break;
      }
      // The empty end runs this line into the next one.
      bytes += ends[next(4)];
    }
    MemoryFileSystem files;
    files.addFile("C:\\f.ini", bytes);
    ProfileFile before(files, "C:\\f.ini");

    // Every key any section lists, as read before the save.
    struct Seen {
      std::string section, key, value;
    };
    std::vector<Seen> seen;
    std::vector<std::string> keys;
    // Sections are probed under every name, the empty one included, and ListSectionKeys replaces
    // keys each time.
    for (const std::string& section : names) {
      before.ListSectionKeys(section, keys);
      for (const std::string& key : keys) seen.push_back({section, key, before.ReadText(section, key, "<none>")});
      // The result is unused; the call only runs the number parser over the random file.
      before.ReadNumber(section, "a", 0);
    }

    ProfileFile edited(files, "C:\\f.ini");
    std::vector<Seen> written;
    for (int w = 0; w < 3; ++w) {
      // names.size() - 1 leaves out the empty name at the end, so every section is writable. Keys
      // k0 to k2 collide with the case 3 lines.
      Seen s{names[next(names.size() - 1)], "k" + std::to_string(next(3)), std::to_string(next(1000))};
      // A refused write has no value to check and is not recorded.
      if (!edited.WriteText(s.section, s.key, s.value)) continue;
      // A later write to the same section and key replaces the earlier expectation, since only the
      // last value reads back.
      written.erase(std::remove_if(written.begin(), written.end(),
                                   [&s](const Seen& o) {
                                     return sameName(o.section, s.section) && sameName(o.key, s.key);
                                   }),
                    written.end());
      written.push_back(s);
    }
    ASSERT_TRUE(edited.FlushFile());
    ProfileFile after(files, "C:\\f.ini");
    for (const Seen& s : written) EXPECT_EQ(after.ReadText(s.section, s.key, "<none>"), s.value) << round;
    for (const Seen& s : seen) {
      bool owned = false;
      // A seen entry whose section and key match a written one, with case ignored, is expected to
      // change and is not checked.
      for (const Seen& w : written) owned = owned || (sameName(s.section, w.section) && sameName(s.key, w.key));
      if (!owned) {
        EXPECT_EQ(after.ReadText(s.section, s.key, "<none>"), s.value) << round;
        ++keptChecked;
      }
    }
  }
  EXPECT_GT(keptChecked, 2000);  // the random files do hold entries
}

}  // namespace
}  // namespace fs
