#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/SystemEnvironment.h"
#include "settings/ProfileFile.h"
#include "settings/SaverSetting.h"

namespace fs {

// Where the settings live and what they hold: the values LocateSettings finds, the one access
// object of the settings file and the settings record. The program has one (Settings()); tests
// make their own over fakes.
struct SettingsStore {
  SettingsStore(FileSystem& fileSystem, SystemEnvironment& environment)
      : files(&fileSystem), system(&environment) {}

  FileSystem* files;
  SystemEnvironment* system;

  std::string AppFolder;         // folder of the executable, ending with "\"
  std::string SaverName;         // "Sunset Movies" for "...\Sunset Movies.scr"
  std::string SettingsFileName;  // AppFolder + SaverName + ".002"
  std::string InstallFolder;     // the builder's folder, ending with "\"
  std::unique_ptr<ProfileFile> SettingsIni;
  TSaverSetting SaverSetting;
  std::vector<std::string> KeyList;  // scratch list of key names
  uint32_t RandomSeed = 0;           // what LoadSettings seeded the random generator with
};

// The fixed places of the builder when the registry names none.
inline constexpr const char* kInstallFolderPro = "C:\\Program Files\\marovi\\Screensaver Pro\\";
inline constexpr const char* kInstallFolderPlain = "C:\\Program Files\\marovi\\Screensaver\\";

// The text after the last "\" or ":" of a path.
std::string_view FileNamePart(std::string_view path);
// The text up to and including the last "\" or ":" of a path.
std::string_view FolderPart(std::string_view path);
// The file name without its extension, cut at the first occurrence of the extension.
std::string ExtractBaseName(std::string_view path);
// The shell's display name of a file, or the path itself when the shell gives none (or an empty one).
std::string ShellDisplayName(SystemEnvironment& system, const std::string& path);
// The screensaver's name for an executable path (the display name where the file name has "~").
std::string SaverNameFromPath(SystemEnvironment& system, const std::string& exePath);

void LocateSettings(SettingsStore& store);
// Fills the whole store: seeds the random generator, locates the file, builds the media lists and
// reads the record. Never fails on any content of the settings file.
void LoadSettings(SettingsStore& store);
void ReadSettingsRecord(SettingsStore& store);
// Writes the record back in one step. False when the file could not be written; the file on disk
// is then unchanged. Shows nothing either way.
bool SaveSettings(SettingsStore& store);

// The program's one store. LoadSettings(files, system) creates it over the given platform (the
// Win32 implementations in the program) and loads it; Settings() then gives it.
void LoadSettings(FileSystem& files, SystemEnvironment& system);
SettingsStore& Settings();

}  // namespace fs
