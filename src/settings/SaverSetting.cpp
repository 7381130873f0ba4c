/*
 * Describes each stored field of TSaverSetting as a table of SettingKey entries. Each entry pairs
 * a section and key name with a member pointer and a default, so the settings store reads and
 * writes the file by looping over these tables. Each of the four helpers in the anonymous
 * namespace fills only the member pointer and default that fit its kind. writtenSettingKeys gives
 * the keys that are saved, in saving order, and readOnlySettingKeys gives keys that are loaded but
 * not saved. defaultTransitions gives the transition set that a load starts from.
 */
#include "settings/SaverSetting.h"

namespace fs {

namespace {

using K = SettingKey::Kind;
using R = TSaverSetting;

// Each helper builds one SettingKey with only the member pointer of its kind set; the other three
// stay null, so a user must dispatch on kind before dereferencing.
SettingKey flag(const char* section, const char* key, bool R::*field, bool def) {
  SettingKey k{section, key, K::Flag};
  k.flag = field;
  k.defaultFlag = def;
  return k;
}

SettingKey number(const char* section, const char* key, int32_t R::*field, int32_t def) {
  SettingKey k{section, key, K::Number};
  k.number = field;
  k.defaultNumber = def;
  return k;
}

// The default text pointer is stored as given, so it must outlive the table; the string literals
// passed below have static storage.
SettingKey text(const char* section, const char* key, std::string R::*field, const char* def = "") {
  SettingKey k{section, key, K::Text};
  k.text = field;
  k.defaultText = def;
  return k;
}

// A Position key carries no default: ReadSettingsRecord reads it with 0 and turns anything outside
// 1 to 5 into 0.
SettingKey position(const char* section, const char* key, uint8_t R::*field) {
  SettingKey k{section, key, K::Position};
  k.position = field;
  return k;
}

// Short names of the two sections the tables use.
constexpr const char* S = "Set";
constexpr const char* C = "Caption";

}  // namespace

// Sets bits 1 through 127 except 119 to 122, so 123 of the 128 bits are on and bit 0 is always
// off. A load starts from this set and then clears the bits that the file's Transitions section
// switches off.
std::bitset<128> defaultTransitions() {
  std::bitset<128> set;
  for (int n = 1; n <= 127; ++n)
    if (n < 119 || n > 122) set.set(n);
  return set;
}

// Built once, on the first call, as a function-local static, and shared by every later caller. The
// order matters: SaveSettings writes the keys in exactly this order and ReadSettingsRecord reads
// them in it. Each default is what a load puts into the field when the file lacks the key,
// replacing the field's initializer.
const std::vector<SettingKey>& writtenSettingKeys() {
  static const std::vector<SettingKey> keys = {
      flag(S, "StetchImage", &R::StetchImage, false),
      flag(S, "RandomImage", &R::RandomImage, true),
      flag(S, "AllowReverseTransition", &R::AllowReverseTransition, false),
      flag(S, "ClearOldImage", &R::ClearOldImage, false),
      flag(S, "PlayMusic", &R::PlayMusic, true),
      flag(S, "RandomMusic", &R::RandomMusic, false),
      flag(S, "LoopMusic", &R::LoopMusic, true),
      number(S, "ImageInterval", &R::ImageInterval, 3),
      number(S, "BackgroundColor", &R::BackgroundColor, 0),
      number(S, "EffectSpeed2", &R::EffectSpeed2, 3),
      text(S, "PicturePath", &R::PicturePath),
      text(S, "MusicPath", &R::MusicPath),
      flag(C, "ForceHide", &R::ForceHide, false),
      position(C, "Position", &R::Position),
      number(C, "X", &R::X, 10),
      number(C, "Y", &R::Y, 10),
      text(C, "FontName", &R::FontName, "MS Sans Serif"),
      number(C, "FontSize", &R::FontSize, 9),
      number(C, "FontColor", &R::FontColor, 16777215),
      flag(C, "FontBold", &R::FontBold, false),
      flag(C, "FontItalic", &R::FontItalic, false),
      flag(C, "FontUnderline", &R::FontUnderline, false),
      flag(C, "FontStrikeout", &R::FontStrikeout, false),
      flag(S, "MouseMove", &R::MouseMove, false),
      flag(S, "MousePress", &R::MousePress, true),
      flag(S, "KeyboardPress", &R::KeyboardPress, true),
      flag(S, "ShowCursor", &R::ShowCursor, false),
      flag(S, "OnlyEscKeyExit", &R::OnlyEscKeyExit, false),
      flag(S, "FlashRandom", &R::FlashRandom, false),
      flag(S, "FlashMute", &R::FlashMute, false),
      number(S, "FlashSize", &R::FlashSize, 0),
      number(S, "FlashQuality", &R::FlashQuality, 1),
      number(S, "FlashColor", &R::FlashColor, 0),
      number(S, "FlashStopTime", &R::FlashStopTime, 10),
      number(S, "FlashDownloadTime", &R::FlashDownloadTime, 20),
      flag(S, "VideoRandom", &R::VideoRandom, false),
      flag(S, "VideoMute", &R::VideoMute, false),
      number(S, "VideoSize", &R::VideoSize, 0),
      number(S, "VideoDownloadTime", &R::VideoDownloadTime, 20),
      flag(S, "VideoShowStatus", &R::VideoShowStatus, true),
      flag(S, "VideoPreview", &R::VideoPreview, false),
      flag(S, "FlashPreview", &R::FlashPreview, true),
      flag(S, "WebRandom", &R::WebRandom, true),
      flag(S, "WebImage", &R::WebImage, true),
      flag(S, "WebSound", &R::WebSound, true),
      flag(S, "WebVideo", &R::WebVideo, true),
      flag(S, "WebScript", &R::WebScript, true),
      flag(S, "WebActiveX", &R::WebActiveX, true),
      flag(S, "WebOffline", &R::WebOffline, false),
      flag(S, "WebHideScrollBar", &R::WebHideScrollBar, true),
      flag(S, "WebFlatBorder", &R::WebFlatBorder, true),
      flag(S, "WebStopPopup", &R::WebStopPopup, true),
      number(S, "WebInterval", &R::WebInterval, 10),
      number(S, "WebMaxInterval", &R::WebMaxInterval, 15),
      flag(S, "WebShowStatus", &R::WebShowStatus, true),
      flag(S, "RandomPosition", &R::RandomPosition, false),
      text(S, "ScrName", &R::ScrName, "Screensaver Setting"),
      text(S, "BuildName", &R::BuildName),
      text(S, "BuildAuthor", &R::BuildAuthor),
      text(S, "BuildWebsite", &R::BuildWebsite),
      text(S, "BuildEmail", &R::BuildEmail),
      text(S, "nagText", &R::nagText),
      text(S, "IconFile", &R::IconFile),
      flag(S, "ImageEncrypt", &R::ImageEncrypt, false),
      flag(S, "HideMaroviText", &R::HideMaroviText, false),
      flag(S, "Build_NotCreateIcons", &R::Build_NotCreateIcons, false),
      flag(S, "Build_DisableSetupPrompt", &R::Build_DisableSetupPrompt, false),
      flag(S, "Build_AddPassword", &R::Build_AddPassword, false),
      flag(S, "Build_AddNagWindow", &R::Build_AddNagWindow, false),
      flag(S, "NoUserSetting", &R::NoUserSetting, false),
      flag(S, "Back_Mode_UseColor", &R::Back_Mode_UseColor, true),
      flag(S, "Back_Image_UseTiled", &R::Back_Image_UseTiled, true),
      text(S, "Back_Image_Filename", &R::Back_Image_Filename),
      text(S, "Back_Image_Path", &R::Back_Image_Path),
      flag(S, "MediaPlayerMp3", &R::MediaPlayerMp3, false),
      flag(S, "TransparentMode", &R::TransparentMode, false),
      number(S, "TransparentModeColor", &R::TransparentModeColor, 0),
      flag(S, "ShowSplash", &R::ShowSplash, false),
      text(S, "SplashImage", &R::SplashImage),
  };
  return keys;
}

// ReadSettingsRecord loads these keys after the written ones, but SaveSettings never writes them,
// so their values come only from the file or these defaults.
const std::vector<SettingKey>& readOnlySettingKeys() {
  static const std::vector<SettingKey> keys = {
      flag(S, "resell", &R::resell, false),
      number(S, "FlashFrameDeadline", &R::FlashFrameDeadline, 1500),
      text(S, "Author", &R::Author),
      text(S, "Website", &R::Website),
      text(S, "ScrEmail", &R::ScrEmail),
  };
  return keys;
}

}  // namespace fs
