#pragma once
#include <cstdint>
#include <string>

namespace fs {

// The Flash control as the player sees it: the installed ActiveX control or the built-in engine,
// each in a child window of the player. The player's decisions use only the property operations;
// each answers false when the control raised an error.
class FlashControl {
 public:
  virtual ~FlashControl() = default;

  // The control's own window (an HWND), for input and placement.
  virtual void* window() const = 0;
  // Places the control inside its parent's client area.
  virtual void setBounds(int left, int top, int width, int height) = 0;

  virtual bool setBackgroundColor(int32_t flashRgb) = 0;  // red in the third byte
  virtual bool setQuality(int32_t quality) = 0;
  virtual bool setAlignMode(int32_t alignMode) = 0;
  virtual bool setScaleMode(int32_t scaleMode) = 0;
  virtual bool getMovie(std::string& movie) = 0;
  virtual bool setMovie(const std::string& movie) = 0;
  virtual bool getFrameNum(int32_t& frame) = 0;
  virtual bool getTotalFrames(int32_t& frames) = 0;
  virtual bool rewind() = 0;
  virtual bool play() = 0;
};

}  // namespace fs
