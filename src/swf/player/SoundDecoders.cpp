/*
 * Turns SWF sound data into interleaved signed 16-bit samples, with decoders for PCM, ADPCM and
 * MP3 (the last through libmpg123). createSoundDecoder picks a decoder by the format's coding and
 * reports through error when it can't. Each decoder appends at most maxSamples values to out, in
 * whole sample frames, and reports its channel count and rate. decodeDefineSound runs one decoder
 * over a whole DefineSound block, then cuts the result to the tag's sample count and to the MP3
 * seek count at its start.
 */
#include "player/SoundDecoders.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace swf {

namespace {

class PcmDecoder : public SoundDecoder {
public:
    explicit PcmDecoder(const SoundFormat& f) : is16Bit_(f.is16Bit) {
        channels_ = f.stereo ? 2 : 1;
        rate_ = soundRate(f);
    }
    bool decode(const uint8_t* data, size_t size, std::vector<int16_t>& out, size_t maxSamples) override {
        // Whole sample frames only; a trailing partial one is dropped. Both codings are read
        // little-endian: the "native" one was written on little-endian machines in practice.
        const size_t bytesPerValue = is16Bit_ ? 2 : 1;
        const size_t frame = bytesPerValue * size_t(channels_);
        // Only whole sample frames count: stereo 16-bit data of 10 bytes has 4-byte frames, so 2
        // frames give 4 values and the last 2 bytes are dropped.
        size_t values = (size / frame) * size_t(channels_);
        // The cap is rounded down to whole frames too: a maxSamples of 5 in stereo allows 4
        // values.
        values = std::min(values, maxSamples - maxSamples % size_t(channels_));
        const size_t start = out.size();
        out.resize(start + values);
        int16_t* dst = out.data() + start;
        if (is16Bit_) {
            // Low byte first: bytes 255 and 255 give -1.
            for (size_t i = 0; i < values; ++i) dst[i] = int16_t(uint16_t(data[2 * i] | (data[2 * i + 1] << 8)));
        } else {
            // 8-bit data is unsigned around 128: byte 0 gives -32768, 128 gives 0 and 255 gives
            // 32512.
            for (size_t i = 0; i < values; ++i) dst[i] = int16_t((int(data[i]) - 128) * 256);
        }
        return true;
    }

private:
    bool is16Bit_;
};

// ADPCM as the format describes it: a 2-bit code size, then packets of up to 4096 sample frames.
// Each packet starts, for each channel, with a 16-bit sample and a 6-bit step index; then each
// further sample frame holds one code a channel.
class AdpcmDecoder : public SoundDecoder {
public:
    explicit AdpcmDecoder(const SoundFormat& f) {
        channels_ = f.stereo ? 2 : 1;
        rate_ = soundRate(f);
    }
    bool decode(const uint8_t* data, size_t size, std::vector<int16_t>& out, size_t maxSamples) override {
        data_ = data;
        bitsLeft_ = uint64_t(size) * 8;
        pos_ = 0;
        // Only empty data has fewer than 2 bits; it succeeds with no samples.
        if (bitsLeft_ < 2) return size == 0;
        // The code size is 2 to 5 bits.
        const unsigned bits = readBits(2) + 2;
        const int ch = channels_;
        // Room is counted in sample frames, each of which adds one value a channel.
        size_t room = maxSamples / size_t(ch);
        // A packet header holds 16 + 6 = 22 bits a channel; a packet is started only when a whole
        // header remains.
        const uint64_t headerBits = uint64_t(ch) * 22;
        const uint64_t frameBits = uint64_t(ch) * bits;
        while (room > 0 && bitsLeft_ >= headerBits) {
            int sample[2] = {0, 0}, index[2] = {0, 0};
            for (int c = 0; c < ch; ++c) {
                sample[c] = int16_t(readBits(16));
                index[c] = int(readBits(6));
                // The header's sample is also the packet's first output frame, so the inner loop
                // adds at most 4095 more.
                out.push_back(int16_t(sample[c]));
            }
            --room;
            // A frame is read only when a code for every channel remains, so the last packet may
            // end short; sample and index carry each channel's state from code to code within the
            // packet.
            for (int n = 1; n < 4096 && room > 0 && bitsLeft_ >= frameBits; ++n, --room)
                for (int c = 0; c < ch; ++c) out.push_back(step(readBits(bits), bits, sample[c], index[c]));
        }
        return true;
    }

private:
    // Reads n bits, most significant first within each byte; callers check bitsLeft_ before
    // reading.
    uint32_t readBits(unsigned n) {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            v = (v << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
            ++pos_;
        }
        bitsLeft_ -= n;
        return v;
    }

    // The code's top bit is the sign and the rest its magnitude. With 4 bits, index 0 and code 5:
    // s is 7, diff starts at 7 >> 3 = 0, bit 4 adds 7 and bit 1 adds 7 >> 2 = 1, so the sample
    // rises by 8 and the index moves by kIndex4[5] = 4 to 4.
    static int16_t step(uint32_t code, unsigned bits, int& sample, int& index) {
        static const int kSteps[89] = {
            7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
            31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
            130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
            544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
            2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
            9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
        static const int kIndex2[2] = {-1, 2};
        static const int kIndex3[4] = {-1, -1, 2, 4};
        static const int kIndex4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
        static const int kIndex5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
        static const int* const kIndex[4] = {kIndex2, kIndex3, kIndex4, kIndex5};
        const uint32_t sign = 1u << (bits - 1);
        int s = kSteps[index];
        int diff = s >> (bits - 1);
        for (uint32_t k = sign >> 1; k; k >>= 1) {
            if (code & k) diff += s;
            s >>= 1;
        }
        sample += (code & sign) ? -diff : diff;
        sample = std::clamp(sample, -32768, 32767);
        // The clamp keeps the index inside the 89 steps of kSteps.
        index = std::clamp(index + kIndex[bits - 2][code & (sign - 1)], 0, 88);
        return int16_t(sample);
    }

    const uint8_t* data_ = nullptr;
    uint64_t bitsLeft_ = 0;
    uint64_t pos_ = 0;
};

// MP3 through libmpg123 in feed mode, so that the decoder carries frames split across blocks.
class Mp3Decoder : public SoundDecoder {
public:
    explicit Mp3Decoder(const SoundFormat& f) {
        channels_ = f.stereo ? 2 : 1;
        rate_ = soundRate(f);
        // The library is set up once for the process, even when decoders are made on several
        // threads.
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int err = MPG123_OK;
        handle_ = mpg123_new(nullptr, &err);
        if (!handle_) return;
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
        // 16-bit output at the stream's own rate and channel count; the mixer resamples.
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // On any failure handle_ is left null, which ok() reports and decode answers with false.
        if (mpg123_open_feed(handle_) != MPG123_OK) {
            mpg123_delete(handle_);
            handle_ = nullptr;
        }
    }
    ~Mp3Decoder() override {
        if (handle_) mpg123_delete(handle_);
    }
    bool ok() const { return handle_ != nullptr; }

    bool decode(const uint8_t* data, size_t size, std::vector<int16_t>& out, size_t maxSamples) override {
        if (!handle_ || failed_) return false;
        // Fed bytes stay in the decoder; a frame split across two calls is decoded once its rest
        // arrives.
        if (size > 0 && mpg123_feed(handle_, data, size) != MPG123_OK) return fail();
        size_t room = maxSamples;
        for (;;) {
            off_t frameNumber = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            int r = mpg123_decode_frame(handle_, &frameNumber, &audio, &bytes);
            // A format change updates the channel count and rate reported to callers and decoding
            // goes on.
            if (r == MPG123_NEW_FORMAT) {
                long rate = 0;
                int ch = 0, enc = 0;
                mpg123_getformat(handle_, &rate, &ch, &enc);
                if (ch == 1 || ch == 2) channels_ = ch;
                if (rate > 0) rate_ = double(rate);
                continue;
            }
            // Running out of input is not an error: the next call's data continues the stream.
            if (r == MPG123_NEED_MORE || r == MPG123_DONE) return true;
            if (r != MPG123_OK) {
                // A damaged frame: the decoder resyncs on the next one when it can, but a stream
                // that keeps failing ends.
                if (++errors_ > 8) return fail();
                continue;
            }
            size_t values = bytes / 2;
            values -= values % size_t(channels_);
            // Values past the remaining room are dropped, not kept for a later call.
            values = std::min(values, room - room % size_t(channels_));
            const size_t start = out.size();
            out.resize(start + values);
            if (values) std::memcpy(out.data() + start, audio, values * 2);
            room -= values;
            if (room < size_t(channels_)) return true;
        }
    }

private:
    // Once failed, every later decode returns false.
    bool fail() {
        failed_ = true;
        return false;
    }
    mpg123_handle* handle_ = nullptr;
    bool failed_ = false;
    int errors_ = 0;
};

}  // namespace

// The 5512 rate code stands for 5512.5 Hz, a quarter of 22050.
double soundRate(const SoundFormat& f) { return f.rate == 5512 ? 5512.5 : double(f.rate); }

// Returns null with error set for codings that have no decoder or when the MP3 decoder can't
// start.
std::unique_ptr<SoundDecoder> createSoundDecoder(const SoundFormat& f, std::string& error) {
    switch (f.coding) {
    case SoundCoding::PcmNative:
    case SoundCoding::PcmLittle:
        return std::make_unique<PcmDecoder>(f);
    case SoundCoding::Adpcm:
        return std::make_unique<AdpcmDecoder>(f);
    case SoundCoding::Mp3: {
        auto d = std::make_unique<Mp3Decoder>(f);
        if (!d->ok()) {
            error = "the MP3 decoder could not be started";
            return nullptr;
        }
        return d;
    }
    default:
        error = std::string(soundCodingName(f.coding)) + " sound is not played";
        return nullptr;
    }
}

bool decodeDefineSound(const DefineSound& sound, const uint8_t* data, size_t size, size_t maxSamples,
                       DecodedSound& out, std::string& error) {
    auto decoder = createSoundDecoder(sound.format, error);
    if (!decoder) return false;
    size_t skip = 0;
    if (sound.format.coding == SoundCoding::Mp3) {
        if (size < 2) {
            error = "MP3 sound has no data";
            return false;
        }
        // MP3 data opens with a little-endian signed 16-bit count of sample frames to skip; zero
        // or negative skips none.
        const int16_t seek = int16_t(uint16_t(data[0] | (data[1] << 8)));
        skip = seek > 0 ? size_t(seek) : 0;
        data += 2;
        size -= 2;
    }
    out.samples.clear();
    const bool whole = decoder->decode(data, size, out.samples, maxSamples);
    out.channels = decoder->channels();
    out.rate = decoder->rate();
    const size_t ch = size_t(out.channels);
    size_t frames = out.samples.size() / ch;
    // The tag's sample count, when nonzero, limits the frames counted from the very start, skipped
    // ones included.
    if (sound.sampleCount > 0 && sound.sampleCount < frames) frames = sound.sampleCount;
    skip = std::min(skip, frames);
    out.samples.erase(out.samples.begin() + frames * ch, out.samples.end());
    // The end is cut before the start so the offsets above stay valid. With 1152 frames decoded, a
    // sample count of 1100 and a seek of 576, frames 576 to 1099 remain, 524 in all.
    out.samples.erase(out.samples.begin(), out.samples.begin() + skip * ch);
    out.samples.shrink_to_fit();
    if (out.samples.empty()) {
        // A false return from the decoder means the data could not be decoded; otherwise it simply
        // held no samples.
        error = whole ? "the sound holds no samples" : "the sound's data could not be decoded";
        return false;
    }
    return true;
}

}  // namespace swf
