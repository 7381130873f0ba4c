#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace fs {

using MediaList = std::vector<std::string>;

// Every setting of the screensaver: one field per key of the settings file, named after its key,
// the enabled picture transitions and the five media lists.
struct TSaverSetting {
  MediaList PictureList;
  bool StetchImage = false;
  bool RandomImage = true;
  bool AllowReverseTransition = false;
  bool ClearOldImage = false;
  int32_t ImageInterval = 3;
  int32_t BackgroundColor = 0;
  std::string PicturePath;
  MediaList MusicList;
  bool PlayMusic = true;
  bool RandomMusic = false;
  bool LoopMusic = true;
  std::string MusicPath;
  int32_t EffectSpeed2 = 3;
  std::bitset<128> EnabledTransitions;  // bit n: transition n
  bool ForceHide = false;
  uint8_t Position = 0;  // 0 to 5
  int32_t X = 10;
  int32_t Y = 10;
  std::string FontName = "MS Sans Serif";
  int32_t FontSize = 9;
  int32_t FontColor = 16777215;
  bool FontBold = false;
  bool FontItalic = false;
  bool FontUnderline = false;
  bool FontStrikeout = false;
  bool MouseMove = false;
  bool MousePress = true;
  bool KeyboardPress = true;
  bool ShowCursor = false;
  bool OnlyEscKeyExit = false;
  MediaList FlashList;
  bool FlashRandom = false;
  int32_t FlashSize = 0;
  int32_t FlashQuality = 1;
  int32_t FlashColor = 0;  // 0x00BBGGRR
  bool FlashMute = false;
  int32_t FlashStopTime = 10;
  int32_t FlashDownloadTime = 20;
  // Milliseconds the built-in engine may spend on one frame before it abandons it; read, never
  // written (the builder does not know it).
  int32_t FlashFrameDeadline = 1500;
  bool FlashPreview = true;
  MediaList VideoList;
  bool VideoRandom = false;
  int32_t VideoSize = 0;
  bool VideoMute = false;
  int32_t VideoDownloadTime = 20;
  bool VideoShowStatus = true;
  bool VideoPreview = false;
  MediaList WebList;
  bool WebRandom = true;
  bool WebImage = true;
  bool WebSound = true;
  bool WebVideo = true;
  bool WebScript = true;
  bool WebActiveX = true;
  bool WebOffline = false;
  bool WebHideScrollBar = true;
  bool WebFlatBorder = true;
  bool WebStopPopup = true;
  int32_t WebInterval = 10;
  int32_t WebMaxInterval = 15;
  bool WebShowStatus = true;
  std::string ScrName = "Screensaver Setting";
  bool RandomPosition = false;
  bool resell = false;
  std::string BuildName;
  std::string BuildAuthor;
  std::string BuildWebsite;
  std::string BuildEmail;
  std::string nagText;  // "$$" stands for a line break
  std::string IconFile;
  bool ImageEncrypt = false;
  bool HideMaroviText = false;
  bool Build_NotCreateIcons = false;
  bool Build_DisableSetupPrompt = false;
  bool Build_AddPassword = false;
  bool Build_AddNagWindow = false;
  bool NoUserSetting = false;
  bool Back_Mode_UseColor = true;
  bool Back_Image_UseTiled = true;
  std::string Back_Image_Filename;
  std::string Back_Image_Path;  // default: InstallFolder + "background\"
  std::string Author;
  std::string Website;
  std::string ScrEmail;
  bool MediaPlayerMp3 = false;
  bool TransparentMode = false;
  int32_t TransparentModeColor = 0;
  bool ShowSplash = false;
  std::string SplashImage;
};

// The transitions enabled when the file switches none off: 1 to 127 but 119 to 122.
std::bitset<128> defaultTransitions();

// One key of the record: its section, key name, type, field and default.
struct SettingKey {
  enum class Kind { Flag, Number, Text, Position };
  const char* section;
  const char* key;
  Kind kind;
  bool TSaverSetting::*flag = nullptr;
  int32_t TSaverSetting::*number = nullptr;
  std::string TSaverSetting::*text = nullptr;
  uint8_t TSaverSetting::*position = nullptr;
  bool defaultFlag = false;
  int32_t defaultNumber = 0;
  const char* defaultText = "";
};

// The keys that SaveSettings writes, in the order it writes them.
const std::vector<SettingKey>& writtenSettingKeys();
// The keys that are read but never written.
const std::vector<SettingKey>& readOnlySettingKeys();

}  // namespace fs
