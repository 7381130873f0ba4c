// Sound: event sounds in every coding the engine plays, the sound info record (in and out points,
// loops, envelopes, sync stop and no-multiple), stream sound and the frames it asks for, and bad
// sound data. Movies carry sines of known frequency and level; the mixed output is measured
// (Goertzel filter, level, onset), not compared sample by sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SoundFixtures.h"
#include "TestUtil.h"

using namespace swftest;

namespace {

constexpr double kFps = 20;  // 2205 output frames a movie frame
constexpr size_t kFrame = 2205;
constexpr size_t kSecond = 44100;

MovieSpec smallMovie(int frames, float fps = float(kFps)) {
    MovieSpec s;
    s.width = 10;
    s.height = 10;
    s.frameCount = frames;
    s.frameRate = fps;
    return s;
}

// A movie of `frames` empty frames, with `extra` tags placed in the frames named.
Bytes soundMovie(int frames, const Bytes& defs, const std::vector<std::pair<int, Bytes>>& inFrames, float fps = float(kFps)) {
    std::vector<Bytes> tags{defs};
    for (int f = 0; f < frames; ++f) {
        for (const auto& [at, t] : inFrames)
            if (at == f) tags.push_back(t);
        tags.push_back(showFrame());
    }
    return movie(smallMovie(frames, fps), tags);
}

size_t lastLoud(const Samples& st, int channel, double threshold) {
    const int limit = int(threshold * 32768);
    for (size_t i = st.size() / 2; i-- > 0;)
        if (std::abs(int(st[i * 2 + channel])) > limit) return i;
    return size_t(-1);
}

const double kRateOf[4] = {5512.5, 11025, 22050, 44100};

struct CodingCase {
    const char* name;
    int coding;  // 0, 3 uncompressed; 1 ADPCM; 2 MP3
    int rateCode;
    bool is16Bit, stereo;
    int bits;  // ADPCM code size; MP3 bit rate in kbit/s
    double freq, amp, tolerance;
    size_t onsetSlack;  // output frames (ADPCM takes a few ms to adapt to the sine's rise)
};

class EventCoding : public ::testing::TestWithParam<CodingCase> {};

// A one-second sine started on the third frame plays at its frequency and level from that frame
// and ends a second later, in both channels.
TEST_P(EventCoding, SineAtItsFrequencyLevelAndFrame) {
    const CodingCase& c = GetParam();
    const double rate = kRateOf[c.rateCode];
    const int ch = c.stereo ? 2 : 1;
    const size_t n = size_t(rate);
    Samples s = sine(c.freq, c.amp, rate, n, ch);
    Bytes data;
    if (c.coding == 1) {
        data = adpcm(s, ch, c.bits);
    } else if (c.coding == 2) {
        Bytes m;
        if (!mp3(s, ch, int(c.rateCode == 0 ? 5512 : rate), c.bits, m)) GTEST_SKIP() << "lame is not available";
        data = {0x51, 0x04};  // seek samples 1105: the encoder's and decoder's delay
        data.insert(data.end(), m.begin(), m.end());
    } else {
        data = c.is16Bit ? pcm16(s) : pcm8(s);
    }
    const uint8_t fmt = soundFormatByte(c.coding, c.rateCode, c.is16Bit || c.coding == 2, c.stereo);
    auto p = load(soundMovie(40, defineSound(1, fmt, uint32_t(n), data), {{2, startSound(1)}}));
    ASSERT_TRUE(p);
    Samples out = playFrames(*p, 40);
    const size_t start = 2 * kFrame;
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel ? "right" : "left");
        const size_t at = onset(out, channel, c.amp / 4);
        EXPECT_GE(at + c.onsetSlack, start);
        EXPECT_LE(at, start + c.onsetSlack);
        EXPECT_NEAR(tone(out, channel, start + kSecond / 5, kSecond / 2, c.freq), c.amp, c.amp * c.tolerance);
        EXPECT_LT(tone(out, channel, start + kSecond / 5, kSecond / 2, c.freq * 1.37), c.amp * 0.05);
        EXPECT_LT(rms(out, channel, start + kSecond + kSecond / 10, kSecond / 5), 0.01) << "plays past its end";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sound, EventCoding,
    ::testing::Values(CodingCase{"pcm16_mono_44k", 3, 3, true, false, 0, 1000, 0.5, 0.03, 2},
                      CodingCase{"pcm16_native_stereo_22k", 0, 2, true, true, 0, 800, 0.4, 0.03, 3},
                      CodingCase{"pcm8_mono_11k", 3, 1, false, false, 0, 440, 0.5, 0.05, 5},
                      CodingCase{"pcm16_mono_5k", 3, 0, true, false, 0, 300, 0.5, 0.05, 9},
                      CodingCase{"adpcm2_mono_22k", 1, 2, true, false, 2, 500, 0.5, 0.25, 60},
                      CodingCase{"adpcm3_stereo_11k", 1, 1, true, true, 3, 700, 0.5, 0.15, 60},
                      CodingCase{"adpcm4_mono_44k", 1, 3, true, false, 4, 1000, 0.5, 0.08, 60},
                      CodingCase{"adpcm5_stereo_22k", 1, 2, true, true, 5, 1200, 0.5, 0.05, 60},
                      CodingCase{"mp3_mpeg1_stereo_44k", 2, 3, true, true, 128, 1000, 0.5, 0.1, 300},
                      CodingCase{"mp3_mpeg2_mono_22k", 2, 2, true, false, 64, 600, 0.5, 0.1, 300},
                      CodingCase{"mp3_mpeg25_mono_11k", 2, 1, true, false, 32, 400, 0.5, 0.1, 300}),
    [](const auto& info) { return std::string(info.param.name); });

// A 0.2 s sine of 1000 Hz at half level, 44.1 kHz mono, started on the first frame.
Bytes shortSine() { return defineSound(1, soundFormatByte(3, 3, true, false), 8820, pcm16(sine(1000, 0.5, 44100, 8820, 1))); }

struct InfoCase {
    const char* name;
    SoundInfoSpec info;
    size_t end;           // output frame where the sound ends
    double left, right;   // tone levels while it plays (over its first 0.1 s)
};

class EventInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(EventInfo, PlaysTheSpanLoopsAndLevels) {
    const InfoCase& c = GetParam();
    auto p = load(soundMovie(30, shortSine(), {{0, startSound(1, c.info)}}));
    ASSERT_TRUE(p);
    Samples out = playFrames(*p, 30);
    const double levels[2] = {c.left, c.right};
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel ? "right" : "left");
        EXPECT_NEAR(tone(out, channel, 0, 4410, 1000), levels[channel], 0.02);
        if (levels[channel] > 0) {
            EXPECT_NEAR(double(lastLoud(out, channel, 0.05)), double(c.end), 30.0);
        }
    }
}

SoundInfoSpec infoOf(int64_t in, int64_t out, int loops, std::vector<SoundInfoSpec::Point> env = {}) {
    SoundInfoSpec s;
    s.inPoint = in;
    s.outPoint = out;
    s.loopCount = loops;
    s.envelope = std::move(env);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Sound, EventInfo,
    ::testing::Values(InfoCase{"plain", infoOf(-1, -1, -1), 8820, 0.5, 0.5},
                      InfoCase{"loops_three_times", infoOf(-1, -1, 3), 3 * 8820, 0.5, 0.5},
                      InfoCase{"loop_count_zero_plays_once", infoOf(-1, -1, 0), 8820, 0.5, 0.5},
                      InfoCase{"out_point", infoOf(-1, 4410, -1), 4410, 0.5, 0.5},
                      InfoCase{"in_point", infoOf(4410, -1, -1), 4410, 0.5, 0.5},
                      InfoCase{"in_and_out_points_looped", infoOf(2205, 4410, 4), 4 * 2205, 0.5, 0.5},
                      InfoCase{"out_point_past_the_end", infoOf(-1, 100000, -1), 8820, 0.5, 0.5},
                      InfoCase{"envelope_right_only", infoOf(-1, -1, -1, {{0, 0, 32768}}), 8820, 0, 0.5},
                      InfoCase{"envelope_half_left", infoOf(-1, -1, -1, {{0, 16384, 32768}}), 8820, 0.25, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sound, EnvelopeRampsBetweenItsPoints) {
    auto p = load(soundMovie(10, shortSine(), {{0, startSound(1, infoOf(-1, -1, -1, {{0, 0, 0}, {8820, 32768, 32768}}))}}));
    ASSERT_TRUE(p);
    Samples out = playFrames(*p, 10);
    // A linear ramp: the mean level over a window is the level at its middle.
    EXPECT_NEAR(tone(out, 0, 0, 2205, 1000), 0.5 * 0.125, 0.01);
    EXPECT_NEAR(tone(out, 1, 4410, 2205, 1000), 0.5 * 0.625, 0.01);
    EXPECT_NEAR(tone(out, 0, 6615, 2205, 1000), 0.5 * 0.875, 0.01);
}

// The same sound started on two frames 2205 samples apart (whole periods of 1000 Hz): both
// play, in phase, unless the second says no-multiple; a sync stop ends it.
TEST(Sound, SyncNoMultipleAndSyncStop) {
    SoundInfoSpec noMultiple;
    noMultiple.noMultiple = true;
    SoundInfoSpec stop;
    stop.syncStop = true;
    Bytes longSine = defineSound(1, soundFormatByte(3, 3, true, false), 44100, pcm16(sine(1000, 0.3, 44100, 44100, 1)));
    struct Case {
        const char* name;
        Bytes second;
        double level;  // between 0.1 and 0.3 s
        size_t end;
    } cases[] = {
        {"twice", startSound(1), 0.6, 44100 + 2205},
        {"no_multiple", startSound(1, noMultiple), 0.3, 44100},
        {"sync_stop", startSound(1, stop), 0.0, 2205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = load(soundMovie(30, longSine, {{0, startSound(1)}, {1, c.second}}));
        ASSERT_TRUE(p);
        Samples out = playFrames(*p, 30);
        EXPECT_NEAR(tone(out, 0, 4410, 4410, 1000), c.level, 0.01);
        EXPECT_NEAR(double(lastLoud(out, 0, 0.05)), double(c.end), 60.0);
    }
}

TEST(Sound, LoudSoundsClipInsteadOfWrapping) {
    Bytes loud = defineSound(1, soundFormatByte(3, 3, true, false), 8820, pcm16(sine(1000, 0.9, 44100, 8820, 1)));
    auto p = load(soundMovie(5, loud, {{0, concat({startSound(1), startSound(1), startSound(1)})}}));
    ASSERT_TRUE(p);
    Samples out = playFrames(*p, 5);
    int top = 0, bottom = 0, jump = 0;
    for (size_t i = 0; i + 2 < 8000 * 2; i += 2) {
        top += out[i] == 32767;
        bottom += out[i] == -32768;
        jump = std::max(jump, std::abs(int(out[i + 2]) - int(out[i])));
    }
    EXPECT_GT(top, 100);
    EXPECT_GT(bottom, 100);
    EXPECT_LT(jump, 20000) << "a sum past the 16-bit range wrapped around";
}

// Stream sound: 25 frames a second, a continuous 600 Hz sine cut into one block a frame.
constexpr float kStreamFps = 25;
constexpr size_t kStreamFrame = 1764;  // output frames a movie frame

// adpcmBits 0: uncompressed; 2..5: ADPCM blocks (each block starts its own packet).
Bytes pcmStreamMovie(int frames, const std::vector<std::pair<int, Bytes>>& extra = {}, int adpcmBits = 0) {
    const uint8_t fmt = soundFormatByte(adpcmBits ? 1 : 3, 2, true, false);  // 22 kHz mono, 882 samples a frame
    Samples s = sine(600, 0.5, 22050, size_t(frames) * 882, 1);
    std::vector<std::pair<int, Bytes>> inFrames = extra;
    for (int f = 0; f < frames; ++f) {
        Samples part(s.begin() + f * 882, s.begin() + (f + 1) * 882);
        inFrames.push_back({f, soundStreamBlock(adpcmBits ? adpcm(part, 1, adpcmBits) : pcm16(part))});
    }
    return soundMovie(frames, soundStreamHead(fmt, 882), inFrames, kStreamFps);
}

// The lowest tone level over windows of 0.05 s across a span: a gap or a jump in phase shows.
double weakestWindow(const Samples& out, size_t from, size_t to, double freq) {
    double weakest = 1;
    for (size_t at = from; at + 2205 <= to; at += 1102) weakest = std::min(weakest, tone(out, 0, at, 2205, freq));
    return weakest;
}

TEST(Sound, StreamPlaysContinuouslyWithItsFrames) {
    struct Case {
        const char* name;
        int adpcmBits;
        double tolerance;
    } cases[] = {{"uncompressed", 0, 0.03}, {"adpcm_4_bits", 4, 0.05}, {"adpcm_5_bits", 5, 0.04}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = load(pcmStreamMovie(50, {}, c.adpcmBits));
        ASSERT_TRUE(p);
        Samples out = playFrames(*p, 50);
        EXPECT_LE(onset(out, 0, 0.1), 10u);
        EXPECT_NEAR(weakestWindow(out, 0, 48 * kStreamFrame, 600), 0.5, c.tolerance);
        EXPECT_EQ(p->soundFramesDue(0), 1) << "frames and sound went at the same pace: the next frame is due";
    }
}

TEST(Sound, StreamAsksForTheFramesDrawingMissed) {
    auto p = load(pcmStreamMovie(60));
    ASSERT_TRUE(p);
    // Ten frames' time of sound is heard while the movie stays on its first frame.
    Samples out(10 * kStreamFrame * 2);
    p->mixAudio(out.data(), 10 * kStreamFrame);
    EXPECT_EQ(p->soundFramesDue(0), 10);
    EXPECT_EQ(p->soundFramesDue(3 * kStreamFrame), 7) << "sound still in the device is not yet heard";
    for (int i = 0; i < 10; ++i) p->advance();
    EXPECT_EQ(p->currentFrame(), 10);
    EXPECT_EQ(p->soundFramesDue(0), 0);
    // The sound carried on through the skipped frames without starting over.
    Samples rest(20 * kStreamFrame * 2);
    for (int f = 0; f < 20; ++f) {
        p->mixAudio(rest.data() + f * kStreamFrame * 2, kStreamFrame);
        p->advance();
    }
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_NEAR(weakestWindow(out, 0, 30 * kStreamFrame, 600), 0.5, 0.03);
}

TEST(Sound, StreamEndsWhenItsTimelineStops) {
    auto p = load(pcmStreamMovie(50, {{10, doAction(actStop())}}));
    ASSERT_TRUE(p);
    Samples out = playFrames(*p, 30);
    EXPECT_NEAR(tone(out, 0, 5 * kStreamFrame, 2205, 600), 0.5, 0.03);
    EXPECT_LT(rms(out, 0, 12 * kStreamFrame, 10 * kStreamFrame), 0.001);
    EXPECT_EQ(p->soundFramesDue(0), -1) << "a stopped movie keeps no sound clock";
}

TEST(Sound, Mp3StreamInBlocks) {
    Samples s = sine(1000, 0.5, 44100, 44100 * 2, 2);
    Bytes m;
    if (!mp3(s, 2, 44100, 128, m)) GTEST_SKIP() << "lame is not available";
    int perFrame = 0;
    std::vector<Bytes> frames = mp3Frames(m, perFrame);
    ASSERT_GT(frames.size(), 50u);
    const int movieFrames = 45;
    std::vector<std::pair<int, Bytes>> blocks;
    size_t next = 0, emitted = 0;
    for (int f = 0; f < movieFrames; ++f) {
        BitWriter w;
        size_t before = emitted;
        Bytes data;
        while (next < frames.size() && emitted < size_t(f + 1) * kStreamFrame) {
            data.insert(data.end(), frames[next].begin(), frames[next].end());
            emitted += size_t(perFrame);
            ++next;
        }
        w.u16(uint16_t(emitted - before));
        w.u16(0);
        w.bytes(data);
        blocks.push_back({f, soundStreamBlock(w.data())});
    }
    const uint8_t fmt = soundFormatByte(2, 3, true, true);
    auto p = load(soundMovie(movieFrames, soundStreamHead(fmt, uint16_t(kStreamFrame), true), blocks, kStreamFps));
    ASSERT_TRUE(p);
    Samples out = playFrames(*p, movieFrames);
    EXPECT_NEAR(weakestWindow(out, kStreamFrame * 2, kStreamFrame * 40, 1000), 0.5, 0.05);
    EXPECT_NEAR(tone(out, 1, kStreamFrame * 10, 22050, 1000), 0.5, 0.05);
}

TEST(Sound, SoundOffDecodesNothingAndMixesSilence) {
    Bytes junk(4000, 0x5a);
    junk[0] = junk[1] = 0;
    auto p = load(soundMovie(10, defineSound(1, soundFormatByte(2, 3, true, true), 1000, junk), {{1, startSound(1)}}));
    ASSERT_TRUE(p);
    p->setSoundEnabled(false);
    Samples out = playFrames(*p, 10);
    EXPECT_EQ(rms(out, 0, 0, out.size() / 2), 0.0);
    EXPECT_TRUE(p->notes().empty()) << "the sound was decoded: " << p->notes().front();
    p->setSoundEnabled(true);
    p->gotoFrame(0);
    p->gotoFrame(1);
    playFrames(*p, 2);
    ASSERT_FALSE(p->notes().empty()) << "turned on again, the sound is decoded";
    EXPECT_NE(p->notes().back().find("sound 1"), std::string::npos);
}

// Bad sound data plays what it holds or nothing, and says so; nothing reads past the data.
TEST(Sound, BadSoundDataPlaysWhatItCan) {
    Samples second = sine(1000, 0.5, 44100, 44100, 1);
    Bytes pcm = pcm16(second);
    Bytes ad = adpcm(second, 1, 4);
    struct Case {
        const char* name;
        Bytes define;
        size_t end;  // output frames of sound; 0 for none
        const char* note;
    } cases[] = {
        {"count_larger_than_data", defineSound(1, soundFormatByte(3, 3, true, false), 1000000, pcm), 44100, nullptr},
        {"count_smaller_than_data", defineSound(1, soundFormatByte(3, 3, true, false), 4410, pcm), 4410, nullptr},
        {"one_byte_of_16_bit", defineSound(1, soundFormatByte(3, 3, true, false), 100, Bytes{1}), 0, "sound 1"},
        {"no_data", defineSound(1, soundFormatByte(1, 3, true, false), 100, Bytes{}), 0, "sound 1"},
        {"adpcm_cut_short", defineSound(1, soundFormatByte(1, 3, true, false), 44100, Bytes(ad.begin(), ad.begin() + long(ad.size() / 2))),
         22050, nullptr},
        {"mp3_garbage", defineSound(1, soundFormatByte(2, 3, true, false), 44100, Bytes(3000, 0x33)), 0, "sound 1"},
        {"mp3_only_seek_samples", defineSound(1, soundFormatByte(2, 3, true, false), 44100, Bytes{0xff, 0x7f}), 0, "sound 1"},
        {"nellymoser", defineSound(1, soundFormatByte(6, 3, true, false), 44100, Bytes(1000, 1)), 0, "Nellymoser"},
        {"speex", defineSound(1, soundFormatByte(11, 3, true, false), 44100, Bytes(1000, 1)), 0, "Speex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = load(soundMovie(30, c.define, {{0, concat({startSound(1), startSound(7)})}}));
        ASSERT_TRUE(p);
        Samples out = playFrames(*p, 30);
        if (c.end == 0) EXPECT_EQ(lastLoud(out, 0, 0.01), size_t(-1));
        else EXPECT_NEAR(double(lastLoud(out, 0, 0.05)), double(c.end), 40.0);
        if (c.note) {
            bool found = false;
            for (const std::string& n : p->notes()) found = found || n.find(c.note) != std::string::npos;
            EXPECT_TRUE(found) << "no note names " << c.note;
        }
    }
}

TEST(Sound, BadStreamBlocksEndTheStreamOnly) {
    Bytes loud = defineSound(1, soundFormatByte(3, 3, true, false), 44100, pcm16(sine(1000, 0.5, 44100, 44100, 1)));
    std::vector<std::pair<int, Bytes>> inFrames{{0, startSound(1)}};
    for (int f = 0; f < 20; ++f) inFrames.push_back({f, soundStreamBlock(Bytes(f % 2 ? 7 : 400, uint8_t(0x21 * f)))});
    auto p = load(soundMovie(20, concat({loud, soundStreamHead(soundFormatByte(2, 3, true, true), 1764)}), inFrames, kStreamFps));
    ASSERT_TRUE(p);
    Samples out = playFrames(*p, 20);
    EXPECT_NEAR(tone(out, 0, 4410, 8820, 1000), 0.5, 0.03) << "the event sound plays on";
}

}  // namespace
