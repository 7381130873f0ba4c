#pragma once
#include <cstdint>
#include <string>

namespace fs {

// The Flash control as the player sees it: the few properties and methods it uses. Each
// operation answers false when the control raised an error.
class MovieControl {
 public:
  virtual ~MovieControl() = default;
  virtual bool setBackgroundColor(int32_t flashRgb) = 0;
  virtual bool setQuality(int32_t quality) = 0;
  virtual bool setAlignMode(int32_t alignMode) = 0;
  virtual bool setScaleMode(int32_t scaleMode) = 0;
  // The movie last written (an 8-bit path or address; the control holds it as a wide string).
  virtual bool getMovie(std::string& movie) = 0;
  // Starts loading the file or address; the control plays it when loaded.
  virtual bool setMovie(const std::string& movie) = 0;
  // Negative while no frame of the movie is available.
  virtual bool getFrameNum(int32_t& frame) = 0;
  virtual bool getTotalFrames(int32_t& frames) = 0;
  virtual bool rewind() = 0;
  virtual bool play() = 0;
};

}  // namespace fs
