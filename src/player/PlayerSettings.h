#pragma once
#include <cstdint>
#include <string>

namespace fs {

// The settings the player and its exit rules read (defaults as in the settings record).
struct PlayerSettings {
  bool FlashRandom = false;
  int32_t FlashSize = 0;
  int32_t FlashQuality = 1;
  int32_t FlashColor = 0;
  bool FlashMute = false;
  int32_t FlashStopTime = 10;
  int32_t FlashDownloadTime = 20;
  bool ShowCursor = false;
  std::string nagText;
  bool MouseMove = false;
  bool MousePress = true;
  bool KeyboardPress = true;
  bool OnlyEscKeyExit = false;
};

}  // namespace fs
