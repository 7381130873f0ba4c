/*
 * Runs the Win32 file system and system environment against the real operating system: the module
 * path, default values of machine registry keys, shell display names for short file names, the UTC
 * clock, whole-file reads with a size limit and file replacement through a ".tmp" file beside the
 * target. Registry keys and folders are created per test and removed afterwards, the registry
 * through the MachineKey guard. The last test runs LoadSettings end to end with a registry key
 * named after the test executable.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Win32TestFolder.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32SystemEnvironment.h"
#include "settings/SettingsStore.h"

namespace fs {
namespace {

// Only ASCII letters are folded, which is enough to compare the executable name whatever its case
// on disk.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Creates a key under HKEY_LOCAL_MACHINE for one test and deletes it afterwards.
class MachineKey {
 public:
  // KEY_ALL_ACCESS under HKEY_LOCAL_MACHINE needs administrative rights. EXPECT reports a failure
  // to create the key but lets the test go on.
  explicit MachineKey(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key_, nullptr),
              ERROR_SUCCESS)
        << path_;
  }
  ~MachineKey() {
    RegCloseKey(key_);
    // RegDeleteKeyA removes only a key that has no subkeys; these tests create none.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path_.c_str());
  }
  void setDefault(DWORD type, const void* data, DWORD size) {
    // ASSERT in a void function returns from it early, so a failure here stops only this call.
    ASSERT_EQ(RegSetValueExA(key_, nullptr, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  void setDefaultText(const std::string& text, DWORD type = REG_SZ) {
    // The size includes the terminating NUL, as REG_SZ data normally does.
    setDefault(type, text.c_str(), static_cast<DWORD>(text.size() + 1));
  }

 private:
  std::string path_;
  HKEY key_ = nullptr;
};

const std::string kKeyBase = "Software\\Kelvara\\";

TEST(Win32SystemEnvironment, ModuleFileNameIsThisProgram) {
  std::string path = Win32SystemEnvironment::instance().moduleFileName();
  char expected[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, expected, MAX_PATH);
  EXPECT_EQ(path, expected);
  EXPECT_NE(lowerAscii(path).find("settings_win32_tests.exe"), std::string::npos) << path;
  EXPECT_EQ(std::string(FolderPart(path)).back(), '\\');
}

TEST(Win32SystemEnvironment, MachineKeyDefaultValueReadsOnlyStrings) {
  Win32SystemEnvironment& env = Win32SystemEnvironment::instance();
  // The process id keeps the key name apart from other runs of these tests.
  const std::string name = kKeyBase + "SettingsTest" + std::to_string(GetCurrentProcessId());
  std::string value = "stale";
  // With no key at all the read fails and clears the value.
  EXPECT_FALSE(env.readMachineKeyDefault(name, value));
  EXPECT_EQ(value, "");

  MachineKey key(name);
  value = "stale";
  // An existing key without a default value still reads successfully, as an empty text.
  EXPECT_TRUE(env.readMachineKeyDefault(name, value));  // no default value: empty
  EXPECT_EQ(value, "");

  // Each case stores raw bytes so the read can be checked on data without a NUL, with an early NUL
  // and with types other than strings. Expandable strings are read without expansion, and numbers,
  // binary data and multi-strings read as empty even though the call succeeds.
  struct Case {
    const char* name;
    DWORD type;
    std::string data;  // bytes as stored
    const char* expected;
  } cases[] = {
      {"string", REG_SZ, std::string("D:\\Tools\\Builder\0", 17), "D:\\Tools\\Builder"},
      {"expandable string is not expanded", REG_EXPAND_SZ, std::string("%WINDIR%\\x\0", 11),
       "%WINDIR%\\x"},
      {"text up to the first NUL", REG_SZ, std::string("D:\\A\0B\0", 7), "D:\\A"},
      {"string without a NUL", REG_SZ, std::string("D:\\NoNul"), "D:\\NoNul"},
      {"empty string", REG_SZ, std::string("\0", 1), ""},
      {"number reads as absent", REG_DWORD, std::string("\x05\0\0\0", 4), ""},
      {"binary reads as absent", REG_BINARY, std::string("C:\\x"), ""},
      {"multi-string reads as absent", REG_MULTI_SZ, std::string("C:\\x\0\0", 6), ""},
  };
  for (const Case& c : cases) {
    key.setDefault(c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    value = "stale";
    EXPECT_TRUE(env.readMachineKeyDefault(name, value)) << c.name;
    EXPECT_EQ(value, c.expected) << c.name;
  }
}

TEST(Win32SystemEnvironment, ShortNameGivesTheShellDisplayName) {
  Win32TestFolder folder;
  folder.write("Sunset Movies Saver.scr", "MZ");
  const std::string longPath = folder.path() + "Sunset Movies Saver.scr";
  char shortPath[MAX_PATH + 1] = {};
  // The short path only contains "~" when the volume keeps short names; the ASSERT stops the test
  // otherwise.
  ASSERT_NE(GetShortPathNameA(longPath.c_str(), shortPath, MAX_PATH), 0u);
  ASSERT_NE(std::string(FileNamePart(shortPath)).find('~'), std::string::npos) << shortPath;

  std::string display;
  ASSERT_TRUE(Win32SystemEnvironment::instance().shellDisplayName(shortPath, display));
  // The shell may show the name with or without ".scr", so both are accepted; SaverNameFromPath
  // gives the bare name either way.
  EXPECT_TRUE(display == "Sunset Movies Saver.scr" || display == "Sunset Movies Saver") << display;
  EXPECT_EQ(SaverNameFromPath(Win32SystemEnvironment::instance(), shortPath), "Sunset Movies Saver");
}

TEST(Win32SystemEnvironment, ClockGivesMillisecondsOfTheDay) {
  SYSTEMTIME before;
  GetSystemTime(&before);
  uint32_t ms = Win32SystemEnvironment::instance().utcMillisecondsOfDay();
  EXPECT_LT(ms, 86400000u);
  uint32_t expected = ((before.wHour * 60u + before.wMinute) * 60u + before.wSecond) * 1000u +
                      before.wMilliseconds;
  // Adding a full day before the modulo covers midnight: with expected = 86399990 and ms = 5, (5 +
  // 86400000 - 86399990) % 86400000 = 15.
  EXPECT_LT((ms + 86400000u - expected) % 86400000u, 60000u);
}

TEST(Win32FileSystem, ReadsWholeFilesAndReportsWhatIsMissing) {
  Win32TestFolder folder;
  Win32FileSystem& files = Win32FileSystem::instance();
  std::string bytes;
  // A missing file and a missing folder are both reported as Missing.
  EXPECT_EQ(files.readFile(folder.path() + "none.002", 100, bytes), FileSystem::ReadResult::Missing);
  EXPECT_EQ(files.readFile(folder.path() + "nofolder\\x.002", 100, bytes),
            FileSystem::ReadResult::Missing);
  std::string content(70000, '\0');
  // Multiplying by 7 gives bytes that include NULs, so the read must not stop at one.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  folder.write("a.002", content);
  EXPECT_EQ(files.readFile(folder.path() + "a.002", 70000, bytes), FileSystem::ReadResult::Ok);
  EXPECT_EQ(bytes, content);
  // A limit one byte below the file's size gives TooLarge and leaves the buffer empty.
  EXPECT_EQ(files.readFile(folder.path() + "a.002", 69999, bytes), FileSystem::ReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
}

TEST(Win32FileSystem, ReplaceFileSwapsInTheWholeNewFile) {
  Win32TestFolder folder;
  Win32FileSystem& files = Win32FileSystem::instance();
  const std::string path = folder.path() + "Saver.002";
  EXPECT_TRUE(files.replaceFile(path, "first\r\n"));  // a missing file is created
  EXPECT_EQ(folder.read("Saver.002"), "first\r\n");
  std::string big(300000, 'b');
  EXPECT_TRUE(files.replaceFile(path, big));
  EXPECT_EQ(folder.read("Saver.002"), big);
  // Writing a shorter file after a longer one checks that no old bytes remain at the end.
  EXPECT_TRUE(files.replaceFile(path, "short"));
  EXPECT_EQ(folder.read("Saver.002"), "short");
  // No ".tmp" file is left beside the target after a successful replace.
  EXPECT_EQ(GetFileAttributesA((path + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32FileSystem, FailedReplaceLeavesTheOldFileAndNoLeftovers) {
  Win32TestFolder folder;
  Win32FileSystem& files = Win32FileSystem::instance();
  // The target is a folder: the new file is written beside it but cannot take its place.
  const std::string asFolder = folder.path() + "Taken.002";
  ASSERT_TRUE(CreateDirectoryA(asFolder.c_str(), nullptr));
  EXPECT_FALSE(files.replaceFile(asFolder, "new"));
  EXPECT_TRUE(files.folderExists(asFolder));
  EXPECT_EQ(GetFileAttributesA((asFolder + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  // No folder to write into.
  EXPECT_FALSE(files.replaceFile(folder.path() + "missing\\Saver.002", "new"));
  // A read-only file is kept.
  folder.write("ReadOnly.002", "old");
  const std::string readOnly = folder.path() + "ReadOnly.002";
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(files.replaceFile(readOnly, "new"));
  EXPECT_EQ(folder.read("ReadOnly.002"), "old");
  EXPECT_EQ(GetFileAttributesA((readOnly + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

  // Through the settings store: a failing save keeps the file as it was.
  folder.write("Keep.002", "[Set]\r\nMouseMove=0\r\n");
  const std::string keep = folder.path() + "Keep.002";
  // A folder named like the temporary file stops the new file from being written beside the
  // target.
  ASSERT_TRUE(CreateDirectoryA((keep + ".tmp").c_str(), nullptr));  // blocks the file beside it
  ProfileFile ini(files, keep);
  ini.WriteFlag("Set", "MouseMove", true);
  // The flush fails and the file keeps its old text, while the ProfileFile keeps the pending write
  // in memory.
  EXPECT_FALSE(ini.FlushFile());
  EXPECT_EQ(folder.read("Keep.002"), "[Set]\r\nMouseMove=0\r\n");
  RemoveDirectoryA((keep + ".tmp").c_str());
  // Once the blocking folder is gone, the same object writes the change it still holds.
  EXPECT_TRUE(ini.FlushFile());
  EXPECT_EQ(folder.read("Keep.002"), "[Set]\r\nMouseMove=1\r\n");
}

TEST(Win32Settings, LoadSettingsFindsTheFileBesideTheProgramAndTheBuilderFolder) {
  Win32SystemEnvironment& env = Win32SystemEnvironment::instance();
  const std::string exe = env.moduleFileName();
  // The registry key is named after the test executable's base name, the same name LoadSettings
  // derives.
  const std::string saverName = ExtractBaseName(exe);
  MachineKey key(kKeyBase + saverName);
  // The value has no trailing backslash, so the store adds one, and the background path is built
  // on the result.
  key.setDefaultText("D:\\Tools\\Builder");
  SettingsStore store(Win32FileSystem::instance(), env);
  LoadSettings(store);
  EXPECT_EQ(store.AppFolder, std::string(FolderPart(exe)));
  EXPECT_EQ(store.SaverName, saverName);
  EXPECT_EQ(store.SettingsFileName, store.AppFolder + saverName + ".002");
  EXPECT_EQ(store.InstallFolder, "D:\\Tools\\Builder\\");
  EXPECT_EQ(store.SaverSetting.Back_Image_Path, "D:\\Tools\\Builder\\background\\");
}

}  // namespace
}  // namespace fs
