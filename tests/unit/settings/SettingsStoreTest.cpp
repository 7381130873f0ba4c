/*
 * Checks how the settings store finds its names and folders, reads the settings record from a
 * profile file and saves it back, using an in-memory file system and a scripted system
 * environment. The fixture sets the module path and the program folder, and each test then calls
 * LocateSettings or LoadSettings before reading the record or calling SaveSettings. A hand-written
 * key table gives each key's section, type, default and write position, so reads and writes are
 * checked against it and not only against the store's own table. Saved files are read back either
 * as raw text or through a new ProfileFile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fakes/FakeSystemEnvironment.h"
#include "platform/fakes/MemoryFileSystem.h"
#include "settings/SettingsStore.h"

namespace fs {
namespace {

const char* kExe = "C:\\Windows\\System32\\Sunset Movies.scr";
// The settings file sits in the executable's folder and is named after the saver's base name with
// ".002" in place of ".scr".
const char* kIni = "C:\\Windows\\System32\\Sunset Movies.002";
// The default value of this machine key names the install folder; the second key is asked only
// when this one can't be opened or is absent.
const char* kSaverKey = "Software\\Kelvara\\Sunset Movies";
const char* kProductKey = "Software\\Kelvara\\MaroviPro";

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The store is declared after files and system, so both are already constructed when they are
  // passed to it here.
  SettingsStoreTest() : store(files, system) {
    // Setting the path after construction works because the store reads it only when
    // LocateSettings or LoadSettings runs.
    system.modulePath = kExe;
    // Without this folder a save has nowhere to write and fails, as SaveIntoAMissingFolderFails
    // shows for another folder.
    files.addFolder("C:\\Windows\\System32");
  }

  // The file has to exist before LoadSettings runs, because the record is filled from it during
  // that call.
  void load(const std::string& ini) {
    files.addFile(kIni, ini);
    LoadSettings(store);
  }
  // Every line of the saved file, for order checks.
  std::vector<std::string> savedKeys(const std::string& section) {
    // A new ProfileFile reads the file as it is on disk, not as the store's own access object
    // holds it.
    ProfileFile ini(files, kIni);
    std::vector<std::string> keys;
    ini.ListSectionKeys(section, keys);
    return keys;
  }

  MemoryFileSystem files;
  FakeSystemEnvironment system;
  SettingsStore store;
};

// ---- Names and folders -------------------------------------------------------------------------

TEST(ExtractBaseName, CutsAtTheFirstOccurrenceOfTheExtension) {
  // The name part starts after the last backslash or drive colon. The first ".scr" there, matched
  // case-sensitively, ends the name; with no ".scr" the last dot ends it. So "x.y.z" gives "x.y",
  // "a.SCR.scr" gives "a.SCR", and "C:\dir.v2\name" gives "name" because the folder's dot is not
  // in the name part.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Windows\\System32\\Sunset Movies.scr", "Sunset Movies"},
      {"C:\\a\\a.scr.scr", "a"},
      {"C:\\a\\noext", "noext"},
      {"C:noext.scr", "noext"},
      {"C:\\dir.v2\\name", "name"},
      {"Sunset Movies", "Sunset Movies"},
      {"my.scr.old.scr", "my"},
      {"a.SCR.scr", "a.SCR"},
      {"x.y.z", "x.y"},
      {".scr", ""},
      {"C:\\folder\\", ""},
      {"", ""},
  };
  // Streaming the input into the failure message shows which case failed.
  for (const auto& c : cases) EXPECT_EQ(ExtractBaseName(c.first), c.second) << c.first;
}

// No "~" in the file name, so the shell display name is never asked for.
TEST_F(SettingsStoreTest, NamesComeFromTheExecutablePath) {
  LocateSettings(store);
  EXPECT_EQ(store.AppFolder, "C:\\Windows\\System32\\");
  EXPECT_EQ(store.SaverName, "Sunset Movies");
  EXPECT_EQ(store.SettingsFileName, kIni);
  EXPECT_TRUE(system.displayNamesAsked.empty());
  ASSERT_TRUE(store.SettingsIni);
  EXPECT_EQ(store.SettingsIni->fileName(), kIni);
}

// A "~" in the file name part makes the store ask the shell for a display name and drop a trailing
// ".scr". A missing or empty display name falls back to the short base name "SUNSET~1", and the
// settings file name follows whichever name wins.
TEST_F(SettingsStoreTest, ShortNameTakesTheShellDisplayName) {
  struct Case {
    const char* display;  // nullptr: the shell gives none
    const char* saverName;
  } cases[] = {{"Sunset Movies.scr", "Sunset Movies"},
               {"Sunset Movies", "Sunset Movies"},
               {nullptr, "SUNSET~1"},
               {"", "SUNSET~1"}};
  for (const Case& c : cases) {
    // Each case gets a new store, but the environment is shared, so its display names are cleared
    // for each case.
    SettingsStore s(files, system);
    system.modulePath = "C:\\WINDOWS\\SYSTEM32\\SUNSET~1.SCR";
    system.displayNames.clear();
    if (c.display) system.displayNames[system.modulePath] = c.display;
    LocateSettings(s);
    EXPECT_EQ(s.SaverName, c.saverName);
    EXPECT_EQ(s.SettingsFileName, std::string("C:\\WINDOWS\\SYSTEM32\\") + c.saverName + ".002");
  }
  // A "~" in a folder name does not count.
  SettingsStore s(files, system);
  // Only the folder holds a "~", so the name comes from the path and the shell is not asked.
  system.modulePath = "C:\\PROGRA~1\\Saver.scr";
  system.displayNamesAsked.clear();
  LocateSettings(s);
  EXPECT_EQ(s.SaverName, "Saver");
  EXPECT_TRUE(system.displayNamesAsked.empty());
}

// The saver key is asked first. If it opens, the search stops there even when its value can't be
// used: an empty or one-letter value falls through to the fixed folders without asking the product
// key. The product key is asked only when the saver key is absent or can't be opened. A usable
// value gets a "\" appended, so "D:" gives "D:\" and "D:\B\" gives "D:\B\\". With no usable value,
// the Pro folder is used if it exists and the plain folder otherwise.
TEST_F(SettingsStoreTest, InstallFolderFromRegistryOrFixedFolders) {
  struct Case {
    const char* name;
    const char* saverValue;    // nullptr: no key
    const char* productValue;  // nullptr: no key
    bool saverUnopenable;
    bool proFolderExists;
    const char* expected;
    size_t keysAsked;
  } cases[] = {
      {"saver key", "D:\\Tools\\Builder", "E:\\Other", false, false, "D:\\Tools\\Builder\\", 1},
      {"value ending in \\ gets a second", "D:\\B\\", nullptr, false, false, "D:\\B\\\\", 1},
      {"empty saver value skips the product key", "", "E:\\Other", false, false,
       "C:\\Program Files\\marovi\\Screensaver\\", 1},
      {"one-letter value", "D", nullptr, false, true, "C:\\Program Files\\marovi\\Screensaver Pro\\", 1},
      {"two letters are enough", "D:", nullptr, false, false, "D:\\", 1},
      {"product key", nullptr, "E:\\Other", false, false, "E:\\Other\\", 2},
      {"unopenable saver key counts as absent", "D:\\X", "E:\\Other", true, false, "E:\\Other\\", 2},
      {"neither key, pro folder", nullptr, nullptr, false, true,
       "C:\\Program Files\\marovi\\Screensaver Pro\\", 2},
      {"neither key nor folder", nullptr, nullptr, false, false,
       "C:\\Program Files\\marovi\\Screensaver\\", 2},
  };
  for (const Case& c : cases) {
    // Fresh fakes for each case, since keysAsked collects every key asked for over an
    // environment's life.
    MemoryFileSystem f;
    FakeSystemEnvironment env;
    env.modulePath = kExe;
    if (c.saverValue) env.machineKeys[kSaverKey] = c.saverValue;
    if (c.productValue) env.machineKeys[kProductKey] = c.productValue;
    if (c.saverUnopenable) env.unopenableKeys.insert(kSaverKey);
    if (c.proFolderExists) f.addFolder("C:\\Program Files\\marovi\\Screensaver Pro\\");
    SettingsStore s(f, env);
    LocateSettings(s);
    EXPECT_EQ(s.InstallFolder, c.expected) << c.name;
    // ASSERT first, so indexing keysAsked[0] below never reads an empty vector.
    ASSERT_EQ(env.keysAsked.size(), c.keysAsked) << c.name;
    EXPECT_EQ(env.keysAsked[0], kSaverKey) << c.name;
  }
}

// ---- The record --------------------------------------------------------------------------------

TEST_F(SettingsStoreTest, NoFileGivesEveryDefault) {
  // A value without a trailing backslash makes the install folder "C:\B\", and the background path
  // default builds on it.
  system.machineKeys[kSaverKey] = "C:\\B";
  // The last millisecond of a day, 86399999, becomes the random seed unchanged.
  system.millisecondsOfDay = 86399999;
  LoadSettings(store);
  const TSaverSetting& r = store.SaverSetting;
  EXPECT_EQ(store.RandomSeed, 86399999u);
  EXPECT_TRUE(r.MousePress);
  EXPECT_TRUE(r.KeyboardPress);
  EXPECT_FALSE(r.MouseMove);
  EXPECT_EQ(r.FlashStopTime, 10);
  EXPECT_EQ(r.FlashDownloadTime, 20);
  EXPECT_EQ(r.ScrName, "Screensaver Setting");
  EXPECT_EQ(r.FontName, "MS Sans Serif");
  EXPECT_EQ(r.FontColor, 16777215);
  EXPECT_EQ(r.Back_Image_Path, "C:\\B\\background\\");
  EXPECT_EQ(r.Back_Image_Filename, "");
  EXPECT_EQ(r.EnabledTransitions, defaultTransitions());
  EXPECT_TRUE(r.FlashList.empty());
  // Every field equals the default the key table gives it.
  TSaverSetting defaults;
  defaults.Back_Image_Path = r.Back_Image_Path;
  for (const auto* keys : {&writtenSettingKeys(), &readOnlySettingKeys()}) {
    for (const SettingKey& k : *keys) {
      switch (k.kind) {
        case SettingKey::Kind::Flag:
          EXPECT_EQ(r.*k.flag, k.defaultFlag) << k.key;
          EXPECT_EQ(defaults.*k.flag, k.defaultFlag) << k.key;
          break;
        case SettingKey::Kind::Number:
          EXPECT_EQ(r.*k.number, k.defaultNumber) << k.key;
          EXPECT_EQ(defaults.*k.number, k.defaultNumber) << k.key;
          break;
        case SettingKey::Kind::Text:
          // Back_Image_Path is left out because its default is the install folder plus
          // "background\", not a fixed text.
          if (std::string(k.key) != "Back_Image_Path") {
            EXPECT_EQ(r.*k.text, k.defaultText) << k.key;
            EXPECT_EQ(defaults.*k.text, k.defaultText) << k.key;
          }
          break;
        case SettingKey::Kind::Position:
          // A missing Position loads as 0; the default record is not checked for this kind.
          EXPECT_EQ(r.*k.position, 0) << k.key;
          break;
      }
    }
  }
}

// 79 written keys in all; the indexes checked are the first and last of each group, and the double
// loop makes 3081 comparisons to show no key name repeats.
TEST(SaverSettingKeys, WriteOrderHasEveryWrittenKeyOnce) {
  const auto& keys = writtenSettingKeys();
  ASSERT_EQ(keys.size(), 79u);
  EXPECT_STREQ(keys[0].key, "StetchImage");
  EXPECT_STREQ(keys[12].key, "ForceHide");
  EXPECT_STREQ(keys[13].key, "Position");
  EXPECT_STREQ(keys[23].key, "MouseMove");
  EXPECT_STREQ(keys[29].key, "FlashMute");
  EXPECT_STREQ(keys[30].key, "FlashSize");
  EXPECT_STREQ(keys[41].key, "FlashPreview");
  EXPECT_STREQ(keys[55].key, "RandomPosition");
  EXPECT_STREQ(keys[56].key, "ScrName");
  EXPECT_STREQ(keys[78].key, "SplashImage");
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_STRNE(keys[i].key, keys[j].key);
}

// ---- The key table, written out by hand -------------------------------------------------------
// Every key of the settings record as the settings format defines it: its place in the write order
// (0: never written), key, section, type and default as written. The tests below check the store
// against this table by what it reads and writes, not against the store's own table.
enum KeyType { kFlag, kNumber, kText, kPosition };
// One row per key; rows are listed in a different order from write order, which writtenInOrder
// restores.
struct KeyRow {
  // 1-based place in the write order; 0 marks a key that is read but never written.
  int write;
  const char* key;
  const char* section;
  KeyType type;
  const char* written;  // the default, as a save writes it (InstallFolder C:\B\)
};
const KeyRow kKeyTable[] = {
    {1, "StetchImage", "Set", kFlag, "0"},
    {2, "RandomImage", "Set", kFlag, "1"},
    {3, "AllowReverseTransition", "Set", kFlag, "0"},
    {4, "ClearOldImage", "Set", kFlag, "0"},
    {8, "ImageInterval", "Set", kNumber, "3"},
    {9, "BackgroundColor", "Set", kNumber, "0"},
    {11, "PicturePath", "Set", kText, ""},
    {5, "PlayMusic", "Set", kFlag, "1"},
    {6, "RandomMusic", "Set", kFlag, "0"},
    {7, "LoopMusic", "Set", kFlag, "1"},
    {12, "MusicPath", "Set", kText, ""},
    {10, "EffectSpeed2", "Set", kNumber, "3"},
    {13, "ForceHide", "Caption", kFlag, "0"},
    {14, "Position", "Caption", kPosition, "0"},
    {15, "X", "Caption", kNumber, "10"},
    {16, "Y", "Caption", kNumber, "10"},
    {17, "FontName", "Caption", kText, "MS Sans Serif"},
    {18, "FontSize", "Caption", kNumber, "9"},
    {19, "FontColor", "Caption", kNumber, "16777215"},
    {20, "FontBold", "Caption", kFlag, "0"},
    {21, "FontItalic", "Caption", kFlag, "0"},
    {22, "FontUnderline", "Caption", kFlag, "0"},
    {23, "FontStrikeout", "Caption", kFlag, "0"},
    {24, "MouseMove", "Set", kFlag, "0"},
    {25, "MousePress", "Set", kFlag, "1"},
    {26, "KeyboardPress", "Set", kFlag, "1"},
    {27, "ShowCursor", "Set", kFlag, "0"},
    {28, "OnlyEscKeyExit", "Set", kFlag, "0"},
    {29, "FlashRandom", "Set", kFlag, "0"},
    {31, "FlashSize", "Set", kNumber, "0"},
    {32, "FlashQuality", "Set", kNumber, "1"},
    {33, "FlashColor", "Set", kNumber, "0"},
    {30, "FlashMute", "Set", kFlag, "0"},
    {34, "FlashStopTime", "Set", kNumber, "10"},
    {35, "FlashDownloadTime", "Set", kNumber, "20"},
    {42, "FlashPreview", "Set", kFlag, "1"},
    {36, "VideoRandom", "Set", kFlag, "0"},
    {38, "VideoSize", "Set", kNumber, "0"},
    {37, "VideoMute", "Set", kFlag, "0"},
    {39, "VideoDownloadTime", "Set", kNumber, "20"},
    {40, "VideoShowStatus", "Set", kFlag, "1"},
    {41, "VideoPreview", "Set", kFlag, "0"},
    {43, "WebRandom", "Set", kFlag, "1"},
    {44, "WebImage", "Set", kFlag, "1"},
    {45, "WebSound", "Set", kFlag, "1"},
    {46, "WebVideo", "Set", kFlag, "1"},
    {47, "WebScript", "Set", kFlag, "1"},
    {48, "WebActiveX", "Set", kFlag, "1"},
    {49, "WebOffline", "Set", kFlag, "0"},
    {50, "WebHideScrollBar", "Set", kFlag, "1"},
    {51, "WebFlatBorder", "Set", kFlag, "1"},
    {52, "WebStopPopup", "Set", kFlag, "1"},
    {53, "WebInterval", "Set", kNumber, "10"},
    {54, "WebMaxInterval", "Set", kNumber, "15"},
    {55, "WebShowStatus", "Set", kFlag, "1"},
    {57, "ScrName", "Set", kText, "Screensaver Setting"},
    {56, "RandomPosition", "Set", kFlag, "0"},
    {0, "resell", "Set", kFlag, "0"},
    {0, "FlashFrameDeadline", "Set", kNumber, "1500"},
    {58, "BuildName", "Set", kText, ""},
    {59, "BuildAuthor", "Set", kText, ""},
    {60, "BuildWebsite", "Set", kText, ""},
    {61, "BuildEmail", "Set", kText, ""},
    {62, "nagText", "Set", kText, ""},
    {63, "IconFile", "Set", kText, ""},
    {64, "ImageEncrypt", "Set", kFlag, "0"},
    {65, "HideMaroviText", "Set", kFlag, "0"},
    {66, "Build_NotCreateIcons", "Set", kFlag, "0"},
    {67, "Build_DisableSetupPrompt", "Set", kFlag, "0"},
    {68, "Build_AddPassword", "Set", kFlag, "0"},
    {69, "Build_AddNagWindow", "Set", kFlag, "0"},
    {70, "NoUserSetting", "Set", kFlag, "0"},
    {71, "Back_Mode_UseColor", "Set", kFlag, "1"},
    {72, "Back_Image_UseTiled", "Set", kFlag, "1"},
    {73, "Back_Image_Filename", "Set", kText, ""},
    {74, "Back_Image_Path", "Set", kText, "C:\\B\\background\\"},
    {0, "Author", "Set", kText, ""},
    {0, "Website", "Set", kText, ""},
    {0, "ScrEmail", "Set", kText, ""},
    {75, "MediaPlayerMp3", "Set", kFlag, "0"},
    {76, "TransparentMode", "Set", kFlag, "0"},
    {77, "TransparentModeColor", "Set", kNumber, "0"},
    {78, "ShowSplash", "Set", kFlag, "0"},
    {79, "SplashImage", "Set", kText, ""},
};

// Positions are distinct (the next test checks this), so std::sort, although not stable, gives
// exactly one order.
std::vector<KeyRow> writtenInOrder() {
  std::vector<KeyRow> rows;
  for (const KeyRow& k : kKeyTable)
    if (k.write > 0) rows.push_back(k);
  std::sort(rows.begin(), rows.end(), [](const KeyRow& a, const KeyRow& b) { return a.write < b.write; });
  return rows;
}

TEST(SaverSettingKeyTable, WritePositionsRunFromOneToSeventyNine) {
  std::vector<KeyRow> rows = writtenInOrder();
  ASSERT_EQ(rows.size(), 79u);
  // With 79 sorted rows, each equal to its index plus one, every position from 1 to 79 is used
  // exactly once.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].write, int(i) + 1) << rows[i].key;
}

// A save over no file writes every key of the table with its default, in write order: "Set" opens
// at the first key, "Caption" at the thirteenth, and later keys join the end of their section.
TEST_F(SettingsStoreTest, SaveOfNoFileWritesTheKeyTableDefaultsInOrder) {
  // No settings file exists here, so LoadSettings gives every default and the save creates the
  // file from scratch.
  system.machineKeys[kSaverKey] = "C:\\B";
  LoadSettings(store);
  ASSERT_TRUE(SaveSettings(store));
  std::string set = "[Set]\r\n", caption = "[Caption]\r\n";
  for (const KeyRow& k : writtenInOrder())
    (std::string(k.section) == "Set" ? set : caption) += std::string(k.key) + "=" + k.written + "\r\n";
  EXPECT_EQ(files.contents(kIni), set + caption);
}

// Every key holds "0x3" in its own section: a flag reads it as true and writes "1", an integer and
// the position read 3, a text keeps it as it is (the background image becomes absolute). A key
// read from the wrong section, or of the wrong type, changes the saved text.
TEST_F(SettingsStoreTest, EveryKeyIsReadFromItsSectionByItsType) {
  // Each input key gets "0x3" in its own section. Written keys are expected back converted: a flag
  // as "1", a number or position as "3", Back_Image_Filename with "C:\B\" in front. Keys with
  // write position 0 keep "0x3" because a save leaves them as they are in the file.
  system.machineKeys[kSaverKey] = "C:\\B";
  std::string in[2] = {"[Set]\r\n", "[Caption]\r\n"}, out[2] = {in[0], in[1]};
  for (const KeyRow& k : kKeyTable) {
    const int s = std::string(k.section) == "Set" ? 0 : 1;
    in[s] += std::string(k.key) + "=0x3\r\n";
    std::string value = "0x3";
    if (k.write > 0) {
      if (k.type == kFlag) value = "1";
      if (k.type == kNumber || k.type == kPosition) value = "3";
      if (std::string(k.key) == "Back_Image_Filename") value = "C:\\B\\0x3";
    }
    out[s] += std::string(k.key) + "=" + value + "\r\n";
  }
  load(in[0] + in[1]);
  const TSaverSetting& r = store.SaverSetting;
  // The keys that are read and never written.
  EXPECT_TRUE(r.resell);
  EXPECT_EQ(r.Author, "0x3");
  EXPECT_EQ(r.Website, "0x3");
  EXPECT_EQ(r.ScrEmail, "0x3");
  ASSERT_TRUE(SaveSettings(store));
  EXPECT_EQ(files.contents(kIni), out[0] + out[1]);
}

// Numbers take a "0x" or "$" hex prefix, so "0x1F" gives 31 and "$FF" gives 255. A value that
// doesn't parse, such as "12abc" or "yes", gives the key's default, so FlashDownloadTime stays 20
// and MousePress stays true. A present empty text stays empty, surrounding quotes and spaces are
// removed, any nonzero number such as resell=2 is true, and "true" gives false, which is also
// FontBold's default.
TEST_F(SettingsStoreTest, FileValuesAreReadLeniently) {
  load(
      "[Set]\r\nMouseMove=1\r\nMousePress=yes\r\nKeyboardPress=0\r\nFlashStopTime=0x1F\r\n"
      "FlashDownloadTime=12abc\r\nFlashColor=$FF\r\nScrName=\r\nnagText=\"Bye$$now\"\r\n"
      "resell=2\r\nAuthor= Someone \r\n"
      "[Caption]\r\nX=-5\r\nFontName=Arial\r\nFontBold=true\r\n");
  const TSaverSetting& r = store.SaverSetting;
  EXPECT_TRUE(r.MouseMove);
  EXPECT_TRUE(r.MousePress);  // malformed: the default
  EXPECT_FALSE(r.KeyboardPress);
  EXPECT_EQ(r.FlashStopTime, 31);
  EXPECT_EQ(r.FlashDownloadTime, 20);
  EXPECT_EQ(r.FlashColor, 255);
  EXPECT_EQ(r.ScrName, "");  // present and empty: empty
  EXPECT_EQ(r.nagText, "Bye$$now");
  EXPECT_TRUE(r.resell);
  EXPECT_EQ(r.Author, "Someone");
  EXPECT_EQ(r.X, -5);
  EXPECT_EQ(r.FontName, "Arial");
  EXPECT_FALSE(r.FontBold);
}

// Only 1 to 5 are kept; any other value, or text that doesn't parse, becomes 0. "261" gives 0, not
// the 5 it would give if cut to a byte. The kept value is what the save writes back.
TEST_F(SettingsStoreTest, PositionKeepsOneToFiveOnly) {
  const std::pair<const char*, int> cases[] = {{"0", 0}, {"1", 1}, {"3", 3}, {"5", 5},   {"6", 0},
                                               {"7", 0}, {"-1", 0}, {"x", 0}, {"$3", 3}, {"261", 0}};
  for (const auto& c : cases) {
    MemoryFileSystem f;
    SettingsStore s(f, system);
    f.addFile(kIni, std::string("[Caption]\r\nPosition=") + c.first + "\r\n");
    LoadSettings(s);
    EXPECT_EQ(s.SaverSetting.Position, c.second) << c.first;
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_EQ(ProfileFile(f, kIni).ReadText("Caption", "Position", ""), std::to_string(c.second));
  }
}

// A key n in "Transitions" names transition n/3, truncated toward zero, so "$F" (15) names 5 and
// "383" names 127. A value of "0", an empty value or a malformed value switches the transition
// off, a later key set to 1 doesn't switch it back on, any other nonzero value leaves it on, and
// names outside 0 to 127, such as 384/3 = 128, are ignored. "-2" and "1" both name 0, which is off
// by default, so nothing changes.
TEST_F(SettingsStoreTest, TransitionsSwitchOffByKeyDividedByThree) {
  struct Case {
    const char* name;
    const char* section;
    std::vector<int> removed;
  } cases[] = {
      {"30=0 removes 10; 31=1 does not bring it back; abc skipped", "30=0\r\n31=1\r\nabc=0\r\n",
       {10}},
      {"negative and out-of-range keys ignored", "-3=0\r\n357=0\r\n1=0\r\n", {}},
      {"3, 4 and 5 all name 1", "4=0\r\n", {1}},
      {"empty or malformed value counts as off", "6=\r\n9=no\r\n12=2\r\n", {2, 3}},
      {"hex keys", "$F=0\r\n", {5}},
      {"-2 truncates to 0", "-2=0\r\n", {}},
      {"127 * 3 + 2", "383=0\r\n", {127}},
      {"128 * 3", "384=0\r\n", {}},
  };
  for (const Case& c : cases) {
    MemoryFileSystem f;
    SettingsStore s(f, system);
    f.addFile(kIni, std::string("[Transitions]\r\n") + c.section);
    LoadSettings(s);
    std::bitset<128> expected = defaultTransitions();
    for (int n : c.removed) expected.reset(n);
    EXPECT_EQ(s.SaverSetting.EnabledTransitions, expected) << c.name;
  }
  EXPECT_FALSE(defaultTransitions().test(0));
  EXPECT_TRUE(defaultTransitions().test(118));
  EXPECT_FALSE(defaultTransitions().test(119));
  EXPECT_FALSE(defaultTransitions().test(122));
  EXPECT_TRUE(defaultTransitions().test(123));
  // The defaults switch on 123 of the 128 transitions.
  EXPECT_EQ(defaultTransitions().count(), 123u);
}

// A relative Back_Image_Filename gets the install folder "C:\B\" in front and is saved in that
// form. Reloading it gives the same text, with no second prefix added.
TEST_F(SettingsStoreTest, BackgroundImagePathsAreMadeAbsolute) {
  system.machineKeys[kSaverKey] = "C:\\B";
  load("[Set]\r\nBack_Image_Filename=pics\\sky.jpg\r\nBack_Image_Path=\r\n");
  EXPECT_EQ(store.SaverSetting.Back_Image_Filename, "C:\\B\\pics\\sky.jpg");
  EXPECT_EQ(store.SaverSetting.Back_Image_Path, "");  // present and empty stays empty
  ASSERT_TRUE(SaveSettings(store));
  SettingsStore again(files, system);
  LoadSettings(again);
  EXPECT_EQ(again.SaverSetting.Back_Image_Filename, "C:\\B\\pics\\sky.jpg");
  EXPECT_EQ(ProfileFile(files, kIni).ReadText("Set", "Back_Image_Filename", ""), "C:\\B\\pics\\sky.jpg");
}

// ---- Saving ------------------------------------------------------------------------------------

TEST_F(SettingsStoreTest, SaveToAnEmptyFileWritesEveryKeyInOrder) {
  system.machineKeys[kSaverKey] = "C:\\B";
  LoadSettings(store);
  ASSERT_TRUE(SaveSettings(store));
  std::string saved = files.contents(kIni);
  // "Set" opens first (StetchImage), "Caption" second; later "Set" keys join the first section.
  std::vector<std::string> set, caption;
  for (const SettingKey& k : writtenSettingKeys())
    (std::string(k.section) == "Set" ? set : caption).push_back(k.key);
  EXPECT_EQ(savedKeys("Set"), set);
  EXPECT_EQ(savedKeys("Caption"), caption);
  // The file starts with "Set" because key 1 (StetchImage) is in that section; all later "Set"
  // keys, up to SplashImage, go before the "Caption" block.
  EXPECT_EQ(saved.find("[Set]\r\nStetchImage=0\r\nRandomImage=1\r\n"), 0u);
  EXPECT_NE(saved.find("\r\nMusicPath=\r\nMouseMove=0\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nSplashImage=\r\n[Caption]\r\nForceHide=0\r\nPosition=0\r\nX=10\r\n"),
            std::string::npos);
  EXPECT_NE(saved.find("\r\nFontColor=16777215\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nScrName=Screensaver Setting\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nBack_Image_Path=C:\\B\\background\\\r\n"), std::string::npos);
  // "FontStrikeout=0\r\n" is 17 characters and the last Caption key, so the file ends with it.
  EXPECT_EQ(saved.substr(saved.size() - 17), "FontStrikeout=0\r\n");
  // Read-only keys are not written into a new file. "\nAuthor" is searched instead of "Author"
  // because BuildAuthor contains "Author".
  EXPECT_EQ(saved.find("resell"), std::string::npos);
  EXPECT_EQ(saved.find("\nAuthor"), std::string::npos);
}

// Sections and keys that are already present keep their place, so "Caption" stays first. Missing
// keys go after the last key line of their section, before its blank line, in write order.
TEST_F(SettingsStoreTest, SaveAddsMissingKeysAfterThePresentOnesInWriteOrder) {
  load("[Caption]\r\nY=3\r\n\r\n[Set]\r\nFlashMute=1\r\nMouseMove=1\r\n");
  ASSERT_TRUE(SaveSettings(store));
  std::vector<std::string> set = {"FlashMute", "MouseMove"}, caption = {"Y"};
  for (const SettingKey& k : writtenSettingKeys()) {
    std::vector<std::string>& keys = std::string(k.section) == "Set" ? set : caption;
    if (std::find(keys.begin(), keys.end(), k.key) == keys.end()) keys.push_back(k.key);
  }
  EXPECT_EQ(savedKeys("Set"), set);
  EXPECT_EQ(savedKeys("Caption"), caption);
  const std::string saved = files.contents(kIni);
  EXPECT_EQ(saved.find("[Caption]\r\nY=3\r\nForceHide=0\r\n"), 0u);
  EXPECT_NE(saved.find("FontStrikeout=0\r\n\r\n[Set]\r\nFlashMute=1\r\nMouseMove=1\r\nStetchImage=0\r\n"),
            std::string::npos);
}

TEST_F(SettingsStoreTest, SaveEqualsThePerKeyWrites) {
  // A comment line, an unknown section, an unknown key, a line without "=" and the read-only keys
  // all have to survive the save unchanged.
  const std::string before =
      "; builder's notes\r\n"
      "[Flash]\r\nC:\\a.swf=1\r\n\r\n"
      "[Set]\r\nAuthor= Jo \r\nFlashRandom=yes\r\nFlashSize=0x2\r\nWebsite=\"w\"\r\nresell=1\r\n"
      "Unknown=keep me\r\nScrEmail=\r\n\r\n"
      "[Transitions]\r\n30=0\r\n"
      "[Caption]\r\nPosition=7\r\nnoise without equals\r\n";
  load(before);
  // FlashRandom read "yes" as the default false; setting it true makes the save write "1".
  // FlashColor is absent from the file, so -5 is added as a new line.
  store.SaverSetting.FlashRandom = true;
  store.SaverSetting.FlashColor = -5;

  // What one write per key, then one flush, gives through the same file class.
  ProfileFile perKey(files, kIni);
  const TSaverSetting& r = store.SaverSetting;
  for (const SettingKey& k : writtenSettingKeys()) {
    switch (k.kind) {
      case SettingKey::Kind::Flag: perKey.WriteFlag(k.section, k.key, r.*k.flag); break;
      case SettingKey::Kind::Number: perKey.WriteNumber(k.section, k.key, r.*k.number); break;
      case SettingKey::Kind::Text: perKey.WriteText(k.section, k.key, r.*k.text); break;
      case SettingKey::Kind::Position: perKey.WriteNumber(k.section, k.key, r.*k.position); break;
    }
  }
  const std::string expected = perKey.Serialize();

  ASSERT_TRUE(SaveSettings(store));
  const std::string saved = files.contents(kIni);
  EXPECT_EQ(saved, expected);
  // Lines nobody owns come through exactly.
  for (const char* kept : {"; builder's notes\r\n[Flash]\r\nC:\\a.swf=1\r\n\r\n[Set]\r\n",
                           "\r\nAuthor= Jo \r\nFlashRandom=1\r\nFlashSize=2\r\nWebsite=\"w\"\r\n"
                           "resell=1\r\nUnknown=keep me\r\nScrEmail=\r\n",
                           "\r\n\r\n[Transitions]\r\n30=0\r\n[Caption]\r\nPosition=0\r\n"
                           "noise without equals\r\n"})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept;
  EXPECT_NE(saved.find("FlashColor=-5\r\n"), std::string::npos);
  // The first and last matches fall at the same place, so FlashColor was written exactly once.
  EXPECT_EQ(saved.find("FlashColor"), saved.rfind("FlashColor"));
}

TEST_F(SettingsStoreTest, FailedSaveLeavesTheFileAndShowsNothing) {
  const std::string before = "[Set]\r\nMouseMove=0\r\n";
  load(before);
  store.SaverSetting.MouseMove = true;
  // Replacing the file now fails, which shows whether a failed save leaves the file, the record
  // and the access object alone.
  files.failReplace = true;
  EXPECT_FALSE(SaveSettings(store));
  EXPECT_EQ(files.contents(kIni), before);
  EXPECT_TRUE(store.SaverSetting.MouseMove);  // the record is unchanged
  // The access object still knows the file as it is on disk.
  EXPECT_FALSE(store.SettingsIni->ReadFlag("Set", "MouseMove", true));
  files.failReplace = false;
  // The same store saves once replacing works again, so the failed attempt left nothing blocking a
  // retry.
  EXPECT_TRUE(SaveSettings(store));
  EXPECT_TRUE(ProfileFile(files, kIni).ReadFlag("Set", "MouseMove", false));
}

TEST_F(SettingsStoreTest, SaveIntoAMissingFolderFails) {
  // "C:\Gone\" was never added to the file system, so the save must fail and leave no file behind.
  system.modulePath = "C:\\Gone\\Saver.scr";
  LoadSettings(store);
  EXPECT_FALSE(SaveSettings(store));
  EXPECT_FALSE(files.hasFile("C:\\Gone\\Saver.002"));
}

TEST_F(SettingsStoreTest, LoadingTwiceEmptiesTheListsAndKeepsTheAccessObject) {
  load("[Set]\r\n");
  store.SaverSetting.FlashList = {"x"};
  // The pointer is kept so the second load can be checked to reuse the same access object rather
  // than build a new one.
  const ProfileFile* ini = store.SettingsIni.get();
  LoadSettings(store);
  EXPECT_TRUE(store.SaverSetting.FlashList.empty());
  EXPECT_EQ(store.SettingsIni.get(), ini);
}

TEST_F(SettingsStoreTest, BadFilesLoadWithoutHarm) {
  std::string binary;
  // A fixed pattern of 4096 bytes with no section or key structure.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) & 0xFF);
  std::string manyKeys = "[Set]\r\n";
  // 100000 unknown keys before MouseMove, so a known key comes at the end of a very long section.
  for (int i = 0; i < 100000; ++i) manyKeys += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  manyKeys += "MouseMove=1\r\n";
  // The inputs cover an empty file, a section header with no line end, lines ending only in CR or
  // only in LF, a key before any section and a ScrName of 100 KiB.
  const std::string inputs[] = {
      "", binary, "[Set]", "[Set]\rMouseMove=1\r", "[Set]\nMouseMove=1",
      "MouseMove=1\r\n[Set]\r\n", "[Set]\r\nScrName=" + std::string(100 * 1024, 'n') + "\r\n",
      manyKeys,
  };
  for (const std::string& in : inputs) {
    MemoryFileSystem f;
    SettingsStore s(f, system);
    f.addFile(kIni, in);
    LoadSettings(s);
    // A loaded text is at most 2047 characters, however long the line in the file.
    EXPECT_LE(s.SaverSetting.ScrName.size(), 2047u);
    EXPECT_TRUE(SaveSettings(s));
    SettingsStore again(f, system);
    LoadSettings(again);
    // Saving and loading again must give the same values as the first load, whatever the input
    // was.
    EXPECT_EQ(again.SaverSetting.MouseMove, s.SaverSetting.MouseMove);
    EXPECT_EQ(again.SaverSetting.ScrName, s.SaverSetting.ScrName);
  }
}

}  // namespace
}  // namespace fs
