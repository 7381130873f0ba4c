/*
 * Finds, loads and saves the screensaver's settings. LocateSettings derives the executable's
 * folder, the saver's name, the settings file name and the install folder, and it creates the
 * settings file object. LoadSettings then builds the five media lists and has ReadSettingsRecord
 * fill the record, so the file must be located before anything reads it. SaveSettings writes the
 * record back through a staged copy of the file object. The process-wide store made by
 * LoadSettings(files, system) is what Settings() returns.
 */
#include "settings/SettingsStore.h"

#include <cstdlib>

#include "settings/IntegerRule.h"
#include "settings/MediaLists.h"

namespace fs {

namespace {

constexpr const char* kRegistryRoot = "Software\\Kelvara\\";
constexpr const char* kRegistryProduct = "Software\\Kelvara\\MaroviPro";

// Empties the five media lists and the scratch key list, so a repeated load starts from empty
// lists.
void clearLists(SettingsStore& store) {
  TSaverSetting& r = store.SaverSetting;
  for (MediaList* list : {&r.PictureList, &r.MusicList, &r.FlashList, &r.VideoList, &r.WebList})
    list->clear();
  store.KeyList.clear();
}

// Tries the default value under the saver's own key first, then the one under the product key. A
// value that is found gets a trailing backslash. A result shorter than three characters is
// replaced by a fixed folder: the Pro folder when it exists, else the plain one. That covers no
// value (""), and an empty value, which becomes "\".
std::string locateInstallFolder(SettingsStore& store) {
  std::string folder;
  std::string value;
  if (store.system->readMachineKeyDefault(kRegistryRoot + store.SaverName, value) ||
      store.system->readMachineKeyDefault(kRegistryProduct, value))
    folder = value + "\\";
  if (folder.size() < 3)
    folder = store.files->folderExists(kInstallFolderPro) ? kInstallFolderPro : kInstallFolderPlain;
  return folder;
}

}  // namespace

// Example: "C:\Savers\Sunset Movies.scr" gives "Sunset Movies.scr", and "C:x.scr" gives "x.scr"
// because ':' also counts as a separator. A path with neither separator comes back whole.
std::string_view FileNamePart(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view FolderPart(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

// Example: "Sunset Movies.scr" has the extension ".scr" and gives "Sunset Movies"; a name without
// a dot comes back whole.
std::string ExtractBaseName(std::string_view path) {
  std::string_view name = FileNamePart(path);
  size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return std::string(name);
  std::string_view ext = name.substr(dot);
  return std::string(name.substr(0, name.find(ext)));
}

std::string ShellDisplayName(SystemEnvironment& system, const std::string& path) {
  std::string name;
  if (system.shellDisplayName(path, name) && !name.empty()) return name;
  return path;  // no name, or an empty one, which would name no file
}

// When the file name holds '~', the shell's display name is taken first and the extension is cut
// from that.
std::string SaverNameFromPath(SystemEnvironment& system, const std::string& exePath) {
  if (FileNamePart(exePath).find('~') != std::string_view::npos)
    return ExtractBaseName(ShellDisplayName(system, exePath));
  return ExtractBaseName(exePath);
}

// Must run before ReadSettingsRecord and SaveSettings, which use SettingsIni. The file object is
// made only when none exists yet.
void LocateSettings(SettingsStore& store) {
  clearLists(store);
  const std::string exePath = store.system->moduleFileName();
  store.AppFolder = std::string(FolderPart(exePath));
  store.SaverName = SaverNameFromPath(*store.system, exePath);
  store.SettingsFileName = store.AppFolder + store.SaverName + ".002";
  store.InstallFolder = locateInstallFolder(store);
  if (!store.SettingsIni)
    store.SettingsIni = std::make_unique<ProfileFile>(*store.files, store.SettingsFileName);
}

void ReadSettingsRecord(SettingsStore& store) {
  const ProfileFile& ini = *store.SettingsIni;
  TSaverSetting& r = store.SaverSetting;

  // Starts from the default set. Each Transitions key read as false clears bit key/3, using
  // integer division: "12" and "13" both clear 4. A key of "384" (giving 128), or one parseInteger
  // rejects, changes nothing.
  r.EnabledTransitions = defaultTransitions();
  ini.ListSectionKeys("Transitions", store.KeyList);
  for (const std::string& key : store.KeyList) {
    if (ini.ReadFlag("Transitions", key, false)) continue;
    int32_t number = 0;
    if (!parseInteger(key, number)) continue;
    int32_t n = number / 3;
    if (n >= 0 && n <= 127) r.EnabledTransitions.reset(static_cast<size_t>(n));
  }

  for (const auto* keys : {&writtenSettingKeys(), &readOnlySettingKeys()}) {
    for (const SettingKey& k : *keys) {
      switch (k.kind) {
        case SettingKey::Kind::Flag:
          r.*k.flag = ini.ReadFlag(k.section, k.key, k.defaultFlag);
          break;
        case SettingKey::Kind::Number:
          r.*k.number = ini.ReadNumber(k.section, k.key, k.defaultNumber);
          break;
        case SettingKey::Kind::Text:
          r.*k.text = ini.ReadText(k.section, k.key, k.defaultText);
          break;
        case SettingKey::Kind::Position: {
          int32_t p = ini.ReadNumber(k.section, k.key, 0);
          // Only 1 to 5 are kept; for example, a stored 7 or -1 becomes 0.
          r.*k.position = static_cast<uint8_t>(p >= 1 && p <= 5 ? p : 0);
          break;
        }
      }
    }
  }

  // A name without ':' is taken relative to the install folder: "sky.jpg" becomes InstallFolder +
  // "sky.jpg".
  if (!r.Back_Image_Filename.empty() && r.Back_Image_Filename.find(':') == std::string::npos)
    r.Back_Image_Filename = store.InstallFolder + r.Back_Image_Filename;
  // Only an absent key gets the default folder; a key that is present but empty stays empty.
  if (!ini.HasKey("Set", "Back_Image_Path")) r.Back_Image_Path = store.InstallFolder + "background\\";
}

void LoadSettings(SettingsStore& store) {
  store.RandomSeed = store.system->utcMillisecondsOfDay();
  std::srand(store.RandomSeed);
  LocateSettings(store);
  TSaverSetting& r = store.SaverSetting;
  BuildMediaList(store, "Pictures", r.PictureList);
  BuildMediaList(store, "Music", r.MusicList);
  BuildMediaList(store, "Flash", r.FlashList);
  BuildMediaList(store, "Video", r.VideoList);
  BuildMediaList(store, "Web", r.WebList);
  ReadSettingsRecord(store);
}

// Returns false when no file was located, or at the first failed write before any flush. The
// store's SettingsIni takes the staged copy only after FlushFile succeeds.
bool SaveSettings(SettingsStore& store) {
  if (!store.SettingsIni) return false;
  // The writes go to a copy; only a save that reached the disk becomes the file's known state.
  ProfileFile staged = *store.SettingsIni;
  const TSaverSetting& r = store.SaverSetting;
  for (const SettingKey& k : writtenSettingKeys()) {
    bool ok = true;
    switch (k.kind) {
      case SettingKey::Kind::Flag:
        ok = staged.WriteFlag(k.section, k.key, r.*k.flag);
        break;
      case SettingKey::Kind::Number:
        ok = staged.WriteNumber(k.section, k.key, r.*k.number);
        break;
      case SettingKey::Kind::Text:
        ok = staged.WriteText(k.section, k.key, r.*k.text);
        break;
      case SettingKey::Kind::Position:
        ok = staged.WriteNumber(k.section, k.key, r.*k.position);
        break;
    }
    if (!ok) return false;
  }
  if (!staged.FlushFile()) return false;
  *store.SettingsIni = std::move(staged);
  return true;
}

namespace {
std::unique_ptr<SettingsStore>& processStore() {
  static std::unique_ptr<SettingsStore> store;
  return store;
}
}  // namespace

// Replaces any earlier store, so references taken from Settings() before this call refer to the
// destroyed one.
void LoadSettings(FileSystem& files, SystemEnvironment& system) {
  processStore() = std::make_unique<SettingsStore>(files, system);
  LoadSettings(*processStore());
}

SettingsStore& Settings() {
  // Before LoadSettings there is nothing to give; fail loudly rather than read garbage.
  if (!processStore()) std::abort();
  return *processStore();
}

}  // namespace fs
