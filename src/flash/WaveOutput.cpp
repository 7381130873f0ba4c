/*
 * Opens the default wave-out device as 16-bit stereo PCM, with the caller's event set by the
 * device as each buffer finishes, and splits one sample block into kBuffers headers. pump refills
 * every buffer that is idle or marked done and queues it again, adding to a running count of
 * queued frames. unheard subtracts the device's played position from that count. Only open builds
 * a WaveOutput, so pump and unheard always have an opened device.
 */
#include "flash/WaveOutput.h"

namespace fs {

std::unique_ptr<WaveOutput> WaveOutput::open(HANDLE playedEvent) {
  std::unique_ptr<WaveOutput> out(new WaveOutput());
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = kRate;
  format.wBitsPerSample = 16;
  // Four bytes a frame (2 channels x 2 bytes), so 44,100 x 4 = 176,400 bytes a second.
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = kRate * 4;
  if (waveOutOpen(&out->device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(playedEvent), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    // A null handle lets the destructor skip reset and close when out is dropped here.
    out->device_ = nullptr;
    return nullptr;
  }
  // Each buffer holds kBufferFrames x 2 int16 samples (4,096), which is the 8,192 bytes given as
  // dwBufferLength.
  out->memory_.assign(kBuffers * kBufferFrames * 2, 0);
  for (size_t i = 0; i < kBuffers; ++i) {
    WAVEHDR& h = out->headers_[i];
    h.lpData = reinterpret_cast<LPSTR>(out->memory_.data() + i * kBufferFrames * 2);
    h.dwBufferLength = static_cast<DWORD>(kBufferFrames * 4);
    if (waveOutPrepareHeader(out->device_, &h, sizeof h) != MMSYSERR_NOERROR) return nullptr;
  }
  return out;
}

WaveOutput::~WaveOutput() {
  if (!device_) return;
  waveOutReset(device_);  // marks every queued buffer done
  for (WAVEHDR& h : headers_)
    if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device_, &h, sizeof h);
  waveOutClose(device_);
}

void WaveOutput::pump(const std::function<void(int16_t*, size_t)>& fill) {
  for (size_t i = 0; i < kBuffers; ++i) {
    WAVEHDR& h = headers_[i];
    // Skips buffers the device still holds; buffers never queued are filled on the first call.
    if (queued_[i] && !(h.dwFlags & WHDR_DONE)) continue;
    fill(reinterpret_cast<int16_t*>(h.lpData), kBufferFrames);
    h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    if (waveOutWrite(device_, &h, sizeof h) != MMSYSERR_NOERROR) {
      // The buffer stays unqueued so the next pump tries it again.
      queued_[i] = false;
      continue;
    }
    queued_[i] = true;
    framesQueued_ += kBufferFrames;
  }
}

size_t WaveOutput::unheard() const {
  MMTIME time{};
  time.wType = TIME_SAMPLES;
  if (waveOutGetPosition(device_, &time, sizeof time) == MMSYSERR_NOERROR && time.wType == TIME_SAMPLES &&
      time.u.sample <= framesQueued_)
    return static_cast<size_t>(framesQueued_ - time.u.sample);
  // Coarse fallback when the position cannot be had in samples or exceeds the count queued: whole
  // buffers not yet done.
  size_t pending = 0;
  for (size_t i = 0; i < kBuffers; ++i)
    if (queued_[i] && !(headers_[i].dwFlags & WHDR_DONE)) pending += kBufferFrames;
  return pending;
}

}  // namespace fs
