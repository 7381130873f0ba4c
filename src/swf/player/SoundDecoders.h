// Sound decoders: uncompressed, ADPCM and MP3 data of DefineSound and of stream blocks into 16-bit
// samples, interleaved when stereo. A decoder keeps the state that runs from one stream block to
// the next (MP3); its rate and channel count may change after the first MP3 frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Limits.h"
#include "format/Sounds.h"

namespace swf {

class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;
    // Decodes one piece of data (a whole DefineSound, or one stream block), appending at most
    // maxSamples values to out. False when the data is bad: the sound ends there, with what was
    // decoded before the fault kept.
    virtual bool decode(const uint8_t* data, size_t size, std::vector<int16_t>& out, size_t maxSamples) = 0;
    int channels() const { return channels_; }
    double rate() const { return rate_; }  // samples a second a channel

protected:
    int channels_ = 1;
    double rate_ = 44100;
};

// Null (with a reason) for codings the engine does not decode (Nellymoser, Speex, unknown).
std::unique_ptr<SoundDecoder> createSoundDecoder(const SoundFormat& format, std::string& error);

// The rate a format's two-bit rate code stands for (5512 is 5512.5).
double soundRate(const SoundFormat& format);

// A whole event sound, decoded.
struct DecodedSound {
    std::vector<int16_t> samples;  // interleaved when stereo
    int channels = 1;
    double rate = 44100;
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Decodes a DefineSound's data: what the data holds, cut at the declared sample count when that
// is smaller (MP3 decoders pad the end), never more than maxSamples values. MP3 data starts with
// its seek samples, which are skipped. False with a reason when nothing could be decoded.
bool decodeDefineSound(const DefineSound& sound, const uint8_t* data, size_t size, size_t maxSamples,
                       DecodedSound& out, std::string& error);

}  // namespace swf
