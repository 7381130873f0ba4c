// The processor share of decoding and mixing a movie's sound as it plays: a 44.1 kHz stereo MP3
// stream (128 kbit/s, made with `lame` at run time) plus four looping event sounds (22 kHz PCM,
// 11 kHz 4-bit ADPCM, 22 kHz mono MP3, 44.1 kHz stereo PCM), over a minute of a 25 frame-a-second
// movie. Frames advance and sound is mixed in the control's 2,048-frame buffers; nothing is drawn.
// The share is the process's processor time over the minute the sound lasts; the aim is under 2%
// of one core.
//
//   bench_sound [SECONDS]
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "SoundFixtures.h"

using namespace swftest;

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A chord rather than one sine, so that the MP3 encoder has something to code.
Samples chord(double rate, size_t frames, int channels) {
    Samples a = sine(440, 0.2, rate, frames, channels), b = sine(554.37, 0.15, rate, frames, channels),
            c = sine(659.25, 0.1, rate, frames, channels);
    for (size_t i = 0; i < a.size(); ++i) a[i] = int16_t(a[i] + b[i] + c[i]);
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "usage: bench_sound [SECONDS]\n");
        return 2;
    }
    constexpr int kFps = 25;
    constexpr size_t kPerFrame = 44100 / kFps;
    const int frames = seconds * kFps;

    Bytes stream;
    Bytes eventMp3;
    if (!mp3(chord(44100, size_t(seconds) * 44100 + 44100, 2), 2, 44100, 128, stream) ||
        !mp3(chord(22050, 22050 * 2, 1), 1, 22050, 64, eventMp3)) {
        std::printf("bench_sound: lame is not available; nothing measured\n");
        return 0;
    }
    int perMp3Frame = 0;
    std::vector<Bytes> mp3Frames_ = mp3Frames(stream, perMp3Frame);

    std::vector<Bytes> tags;
    tags.push_back(soundStreamHead(soundFormatByte(2, 3, true, true), uint16_t(kPerFrame)));
    Bytes seek0{0, 0};
    eventMp3.insert(eventMp3.begin(), seek0.begin(), seek0.end());
    tags.push_back(defineSound(1, soundFormatByte(3, 2, true, false), 22050 * 3, pcm16(chord(22050, 22050 * 3, 1))));
    tags.push_back(defineSound(2, soundFormatByte(1, 1, true, false), 11025 * 2, adpcm(chord(11025, 11025 * 2, 1), 1, 4)));
    tags.push_back(defineSound(3, soundFormatByte(2, 2, true, false), 22050 * 2, eventMp3));
    tags.push_back(defineSound(4, soundFormatByte(3, 3, true, true), 44100 * 2, pcm16(chord(44100, 44100 * 2, 2))));
    SoundInfoSpec looping;
    looping.loopCount = 1000;
    for (uint16_t id = 1; id <= 4; ++id) tags.push_back(startSound(id, looping));
    size_t next = 0, emitted = 0;
    for (int f = 0; f < frames; ++f) {
        BitWriter w;
        const size_t before = emitted;
        Bytes data;
        while (next < mp3Frames_.size() && emitted < size_t(f + 1) * kPerFrame) {
            data.insert(data.end(), mp3Frames_[next].begin(), mp3Frames_[next].end());
            emitted += size_t(perMp3Frame);
            ++next;
        }
        w.u16(uint16_t(emitted - before));
        w.u16(0);
        w.bytes(data);
        tags.push_back(soundStreamBlock(w.data()));
        tags.push_back(showFrame());
    }
    MovieSpec header;
    header.frameRate = kFps;
    header.frameCount = frames;
    Bytes bytes = movie(header, tags);

    auto loaded = swf::Player::load(bytes.data(), bytes.size());
    if (!loaded.player) {
        std::fprintf(stderr, "bench_sound: %s\n", loaded.error.c_str());
        return 1;
    }
    swf::Player& p = *loaded.player;
    constexpr size_t kBuffer = 2048;
    std::vector<int16_t> out(kBuffer * 2);
    const size_t total = size_t(seconds) * 44100;
    double peak = 0, energy = 0;
    long advanced = 0;
    const double start = cpuSeconds();
    for (size_t mixed = 0; mixed < total; mixed += kBuffer) {
        const double before = cpuSeconds();
        p.mixAudio(out.data(), kBuffer);
        for (int due = p.soundFramesDue(0); due > 0; --due, ++advanced) p.advance();
        peak = std::max(peak, cpuSeconds() - before);
        energy += double(out[kBuffer]) * out[kBuffer];  // one sample a buffer: is anything playing?
    }
    const double cpu = cpuSeconds() - start;
    std::printf("sound of %d s (MP3 stream 44.1 kHz stereo + 4 event sounds): %.3f s of processor time\n", seconds, cpu);
    std::printf("processor share: %.2f%% of one core (aim: under 2%%)\n", 100.0 * cpu / seconds);
    std::printf("slowest %zu-frame buffer: %.2f ms (it plays for %.1f ms)\n", kBuffer, peak * 1000, kBuffer * 1000.0 / 44100);
    std::printf("frames run by the sound's clock: %ld of %d; output level (rms of samples taken): %.3f\n", advanced + 1,
                frames, std::sqrt(energy / double(total / kBuffer)) / 32768);
    for (const std::string& n : p.notes()) std::printf("note: %s\n", n.c_str());
    return 0;
}
