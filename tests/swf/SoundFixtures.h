// Sounds of known content for the sound tests: sines, their uncompressed, ADPCM and MP3 (through
// the `lame` command) codings, and measures of mixed output (tone level by Goertzel, onset).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "SwfWriter.h"
#include "swf/Player.h"

namespace swftest {

using Samples = std::vector<int16_t>;

// A sine of `amplitude` (0..1 of full scale) at `freq` Hz; interleaved, the same in every channel.
Samples sine(double freq, double amplitude, double rate, size_t frames, int channels);

Bytes pcm16(const Samples& s);
Bytes pcm8(const Samples& s);
// ADPCM with `bits` (2..5) a code, packets of 4096 sample frames, as DefineSound holds it.
Bytes adpcm(const Samples& s, int channels, int bits);
// MP3 from `lame`; false (and the test skips) when the command is missing or fails.
bool mp3(const Samples& s, int channels, int rate, int kbps, Bytes& out);
// The frames of an MP3 stream and the sample frames each one holds.
std::vector<Bytes> mp3Frames(const Bytes& mp3, int& samplesPerFrame);

// Runs `frames` frames of the movie (the first is the one shown on load) and mixes each frame's
// share of sound while it shows: 44.1 kHz stereo, interleaved.
Samples playFrames(swf::Player& p, int frames);

// The amplitude (0..1 of full scale) of the tone at `freq` in one channel of stereo output, over
// `count` sample frames from `start`, by the Goertzel filter.
double tone(const Samples& stereo, int channel, size_t start, size_t count, double freq);
// The root mean square level (0..1) of one channel over a window.
double rms(const Samples& stereo, int channel, size_t start, size_t count);
// The first sample frame whose magnitude in a channel exceeds `threshold` (0..1); npos if none.
size_t onset(const Samples& stereo, int channel, double threshold);

}  // namespace swftest
