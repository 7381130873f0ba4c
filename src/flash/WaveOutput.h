// Sound output of the built-in engine's control: the default wave-out device at 44.1 kHz stereo
// 16-bit, fed from a small ring of buffers on the engine's thread. The device sets an event as
// each buffer is played; that thread then refills it.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fs {

class WaveOutput {
 public:
  static constexpr int kRate = 44100;
  static constexpr size_t kBuffers = 4;
  static constexpr size_t kBufferFrames = 2048;  // 46 ms a buffer, 186 ms in all

  // Null when the device cannot be opened: the movie then plays without sound.
  static std::unique_ptr<WaveOutput> open(HANDLE playedEvent);
  // Stops at once: the buffers still queued are dropped.
  ~WaveOutput();

  // Fills every buffer the device has finished with (at first, all) and queues it again.
  void pump(const std::function<void(int16_t* samples, size_t frames)>& fill);
  // Sample frames queued but not yet played: how far the mixed sound runs ahead of what is heard.
  size_t unheard() const;

 private:
  WaveOutput() = default;
  HWAVEOUT device_ = nullptr;
  std::vector<int16_t> memory_;
  WAVEHDR headers_[kBuffers]{};
  bool queued_[kBuffers]{};
  uint64_t framesQueued_ = 0;
};

}  // namespace fs
