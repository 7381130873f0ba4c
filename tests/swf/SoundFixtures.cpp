/*
 * Builds sounds of known content, encodes them as SWF sound tags carry them, and measures the
 * player's mixed output. sine gives interleaved 16-bit samples; pcm16, pcm8, adpcm and mp3 turn
 * them into payloads, adpcm picking each code by running every candidate through the same step a
 * decoder runs, and mp3 calling the external lame command through temporary files. mp3Frames
 * splits an MP3 stream at its frame headers. playFrames drives a Player frame by frame, collecting
 * its stereo mix, and tone, rms and onset analyse one channel of that buffer.
 */
#include "SoundFixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace swftest {

Samples sine(double freq, double amplitude, double rate, size_t frames, int channels) {
    Samples out;
    out.reserve(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        // One period spans rate / freq samples: 441 Hz at 44100 repeats every 100 samples.
        const int16_t v = int16_t(std::lround(32767.0 * amplitude * std::sin(2 * M_PI * freq * double(i) / rate)));
        for (int c = 0; c < channels; ++c) out.push_back(v);
    }
    return out;
}

Bytes pcm16(const Samples& s) {
    Bytes b;
    for (int16_t v : s) {
        // Little-endian, low byte first: -2 (0xFFFE) is written FE FF.
        b.push_back(uint8_t(uint16_t(v)));
        b.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return b;
}

Bytes pcm8(const Samples& s) {
    Bytes b;
    // Unsigned 8-bit from the high byte plus 128: -32768 gives 0, 0 gives 128, 32767 gives 255.
    for (int16_t v : s) b.push_back(uint8_t((v >> 8) + 128));
    return b;
}

namespace {

// Step sizes indexed by the predictor's index; predict keeps the index in 0..88 so every lookup
// stays in the table.
const int kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Index changes by the code's magnitude bits (sign stripped), one table per code width from 2 to 5
// bits, each of 2^(bits-1) entries.
const int kIndex2[] = {-1, 2};
const int kIndex3[] = {-1, -1, 2, 4};
const int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
const int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};

// The decoder's step, as the format describes it, for the encoder to predict with.
void predict(uint32_t code, int bits, int& sample, int& index) {
    const int* table[] = {kIndex2, kIndex3, kIndex4, kIndex5};
    const uint32_t sign = 1u << (bits - 1);
    int s = kSteps[index];
    // With bits 4, step 16 and code 0b0101: diff starts at 16 >> 3 = 2, bit 4 adds 16, bit 2 adds
    // nothing, bit 1 adds 4, so diff is 22; the sign bit is clear, so the sample rises by 22 and
    // the index by kIndex4[5] = 4.
    int diff = s >> (bits - 1);
    for (uint32_t k = sign >> 1; k; k >>= 1) {
        if (code & k) diff += s;
        s >>= 1;
    }
    // The new sample is clamped to the 16-bit range.
    sample = std::clamp(sample + ((code & sign) ? -diff : diff), -32768, 32767);
    index = std::clamp(index + table[bits - 2][code & (sign - 1)], 0, 88);
}

}  // namespace

Bytes adpcm(const Samples& s, int channels, int bits) {
    BitWriter w;
    // The stream opens with the code width less 2, in 2 bits.
    w.ub(uint32_t(bits - 2), 2);
    const size_t frames = s.size() / size_t(channels);
    // Two slots hold the state, so channels may be 1 or 2.
    int sample[2] = {0, 0}, index[2] = {0, 0};
    for (size_t i = 0; i < frames; ++i) {
        // Every 4096 sample frames a packet starts: each channel writes its sample raw in 16 bits
        // and an index of 20 in 6 bits, with no code for that frame.
        if (i % 4096 == 0) {
            for (int c = 0; c < channels; ++c) {
                sample[c] = s[i * channels + c];
                index[c] = 20;
                w.sb(sample[c], 16);
                w.ub(uint32_t(index[c]), 6);
            }
            continue;
        }
        for (int c = 0; c < channels; ++c) {
            // The code whose prediction lands nearest the next sample.
            uint32_t best = 0;
            long bestErr = -1;
            // Tries all 2^bits codes (at most 32) on a copy of the state.
            for (uint32_t code = 0; code < (1u << bits); ++code) {
                int sm = sample[c], ix = index[c];
                predict(code, bits, sm, ix);
                const long err = std::labs(long(sm) - s[i * channels + c]);
                // The comparison is strict, so on a tie the lowest code is kept.
                if (bestErr < 0 || err < bestErr) bestErr = err, best = code;
            }
            // The state advances with the chosen code, so the encoder tracks exactly what the
            // decoder will rebuild and its error does not build up.
            predict(best, bits, sample[c], index[c]);
            w.ub(best, bits);
        }
    }
    return w.data();
}

bool mp3(const Samples& s, int channels, int rate, int kbps, Bytes& out) {
    char dir[] = "/tmp/fs-sound-XXXXXX";
    if (!mkdtemp(dir)) return false;
    const std::string raw = std::string(dir) + "/in.raw", enc = std::string(dir) + "/out.mp3";
    {
        std::ofstream f(raw, std::ios::binary);
        Bytes b = pcm16(s);
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    char rateText[16];
    // The rate in kHz with three decimals: 44100 gives "44.100", 11025 gives "11.025".
    std::snprintf(rateText, sizeof rateText, "%.3f", rate / 1000.0);
    // -t: no info frame; the stream holds audio frames only.
    const std::string cmd = "lame --quiet -r --signed --little-endian --bitwidth 16 -t -s " + std::string(rateText) +
                            (channels == 2 ? " -m j" : " -m m") + " -b " + std::to_string(kbps) + " " + raw + " " + enc + " 2>/dev/null";
    // Any nonzero status, a missing lame included, counts as failure.
    const bool ok = std::system(cmd.c_str()) == 0;
    if (ok) {
        std::ifstream f(enc, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // The files and then the directory are removed whether or not the encoding worked.
    std::remove(raw.c_str());
    std::remove(enc.c_str());
    rmdir(dir);
    return ok && !out.empty();
}

std::vector<Bytes> mp3Frames(const Bytes& m, int& samplesPerFrame) {
    // Bitrates in kbps by the header's 4-bit field, row 0 for MPEG 1 and row 1 for MPEG 2 and 2.5;
    // entries 0 and 15 are 0 and are rejected below.
    static const int kBitrates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    std::vector<Bytes> frames;
    size_t i = 0;
    samplesPerFrame = 0;
    while (i + 4 <= m.size()) {
        // No sync (0xFF, then the top three bits of the next byte set): move on one byte.
        if (m[i] != 0xFF || (m[i + 1] & 0xE0) != 0xE0) {
            ++i;
            continue;
        }
        const int version = (m[i + 1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
        const int br = kBitrates[version == 3 ? 0 : 1][m[i + 2] >> 4];
        const int rate = kRates[version][(m[i + 2] >> 2) & 3];
        const int pad = (m[i + 2] >> 1) & 1;
        // A zero bitrate or rate is not taken as a header: the scan moves on one byte.
        if (br == 0 || rate == 0) {
            ++i;
            continue;
        }
        // MPEG 1 at 128 kbps and 44100 Hz without padding: 144000 * 128 / 44100 = 417 bytes by
        // integer division.
        const size_t len = version == 3 ? size_t(144000 * br / rate + pad) : size_t(72000 * br / rate + pad);
        // Holds the value of the last frame found, and stays 0 if none is.
        samplesPerFrame = version == 3 ? 1152 : 576;
        // A last frame cut short is dropped.
        if (i + len > m.size()) break;
        frames.emplace_back(m.begin() + long(i), m.begin() + long(i + len));
        i += len;
    }
    return frames;
}

Samples playFrames(swf::Player& p, int frames) {
    Samples out;
    const double rate = p.frameRate();
    size_t mixed = 0;
    for (int f = 1; f <= frames; ++f) {
        // The first frame is mixed as loaded; each later one advances the player first.
        if (f > 1) p.advance();
        // The end is taken from the total so far, so rounding does not accumulate: at 24 fps frame
        // 1 ends at 1838 and frame 2 at 3675.
        const size_t until = size_t(double(f) * swf::Player::kSoundRate / rate + 0.5);
        // Two samples a frame for stereo; mixAudio fills only the part added by this frame.
        out.resize(until * 2);
        p.mixAudio(out.data() + mixed * 2, until - mixed);
        mixed = until;
    }
    return out;
}

double tone(const Samples& st, int channel, size_t start, size_t count, double freq) {
    const size_t frames = st.size() / 2;
    if (start >= frames) return 0;
    // The window is clipped to the end of the buffer.
    count = std::min(count, frames - start);
    const double w = 2 * M_PI * freq / swf::Player::kSoundRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        // Samples scaled to -1..1 run through the filter's recurrence at the chosen frequency.
        const double s0 = st[(start + i) * 2 + channel] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Scaling the bin's magnitude by 2 / count gives a sine's amplitude: a full-scale tone at freq
    // reads near 1; max guards a slightly negative power from rounding.
    return 2 * std::sqrt(std::max(0.0, power)) / double(count);
}

double rms(const Samples& st, int channel, size_t start, size_t count) {
    const size_t frames = st.size() / 2;
    if (start >= frames) return 0;
    count = std::min(count, frames - start);
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double v = st[(start + i) * 2 + channel] / 32768.0;
        sum += v * v;
    }
    // An empty window gives 0 rather than dividing by zero.
    return count ? std::sqrt(sum / double(count)) : 0;
}

size_t onset(const Samples& st, int channel, double threshold) {
    // A threshold of 0.5 gives a limit of 16384.
    const int limit = int(threshold * 32768);
    for (size_t i = 0; i * 2 + channel < st.size(); ++i)
        if (std::abs(int(st[i * 2 + channel])) > limit) return i;
    // size_t(-1) is the npos returned when no sample passes.
    return size_t(-1);
}

}  // namespace swftest
