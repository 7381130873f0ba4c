// Writes small movies with sound in every coding the engine decodes, as fuzzing seeds: event
// sounds (8- and 16-bit uncompressed, ADPCM of 2 to 5 bits, MP3 of MPEG 1, 2 and 2.5) and streams
// (uncompressed, ADPCM, MP3), each with a sound info record that has every field.
//
//   swf_sound_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "SoundFixtures.h"

using namespace swftest;

namespace {

// Gives the stream's state after the write, false when the file could not be opened or written;
// the caller folds it into ok and still writes the other seeds.
bool save(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(f);
}

// One event sound, id 1, started in the first frame with in and out points, a loop count and a
// two-point envelope, so every optional field of the info record is written.
Bytes eventMovie(uint8_t format, uint32_t count, const Bytes& data) {
    SoundInfoSpec info;
    info.inPoint = 10;
    info.outPoint = 2000;
    info.loopCount = 2;
    info.envelope = {{0, 0, 32768}, {1000, 32768, 0}};
    MovieSpec header;
    header.frameCount = 3;
    return movie(header, {defineSound(1, format, count, data), startSound(1, info), showFrame(), showFrame(), showFrame()});
}

// Each block sits in its own frame before a ShowFrame, so frameCount equals the block count.
Bytes streamMovie(uint8_t format, uint16_t perFrame, const std::vector<Bytes>& blocks) {
    MovieSpec header;
    header.frameCount = int(blocks.size());
    std::vector<Bytes> tags{soundStreamHead(format, perFrame, true)};
    for (const Bytes& b : blocks) {
        tags.push_back(soundStreamBlock(b));
        tags.push_back(showFrame());
    }
    return movie(header, tags);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: swf_sound_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    Samples mono = sine(700, 0.5, 11025, 2205, 1), stereo = sine(700, 0.5, 11025, 2205, 2);
    ok &= save(dir + "/sound-pcm8.swf", eventMovie(soundFormatByte(3, 1, false, false), 2205, pcm8(mono)));
    ok &= save(dir + "/sound-pcm16-stereo.swf", eventMovie(soundFormatByte(0, 1, true, true), 2205, pcm16(stereo)));
    // Even bit counts take the stereo tone and two channels, odd ones the mono tone: 2 and 4 bits
    // are stereo, 3 and 5 mono.
    for (int bits = 2; bits <= 5; ++bits) {
        ok &= save(dir + "/sound-adpcm" + std::to_string(bits) + ".swf",
                   eventMovie(soundFormatByte(1, 1, true, bits % 2 == 0), 2205, adpcm(bits % 2 == 0 ? stereo : mono, bits % 2 == 0 ? 2 : 1, bits)));
    }
    const int rates[3][2] = {{44100, 3}, {22050, 2}, {11025, 1}};
    for (const auto& r : rates) {
        Bytes m;
        // When encoding fails at a rate, that rate's event and stream files are both skipped and
        // ok is unchanged; the event sound's count is r[0] / 10, 4410 at 44100.
        if (!mp3(sine(700, 0.5, r[0], size_t(r[0] / 10), 1), 1, r[0], 32, m)) continue;
        Bytes data{0x10, 0x00};
        data.insert(data.end(), m.begin(), m.end());
        ok &= save(dir + "/sound-mp3-" + std::to_string(r[0]) + ".swf",
                   eventMovie(soundFormatByte(2, r[1], true, false), uint32_t(r[0] / 10), data));
        int per = 0;
        std::vector<Bytes> frames = mp3Frames(m, per), blocks;
        // Two frames per block, each block headed by per * 2 and 0; with five frames the blocks
        // start at 0, 2 and 4 and the last holds one frame.
        for (size_t i = 0; i < frames.size(); i += 2) {
            BitWriter w;
            w.u16(uint16_t(per * 2));
            w.u16(0);
            w.bytes(frames[i]);
            if (i + 1 < frames.size()) w.bytes(frames[i + 1]);
            blocks.push_back(w.data());
        }
        ok &= save(dir + "/stream-mp3-" + std::to_string(r[0]) + ".swf",
                   streamMovie(soundFormatByte(2, r[1], true, false), uint16_t(per * 2), blocks));
    }
    std::vector<Bytes> pcmBlocks, adpcmBlocks;
    for (int f = 0; f < 4; ++f) {
        // Four consecutive 900-element slices, so the stereo tone must hold at least 3600.
        Samples part(stereo.begin() + f * 900, stereo.begin() + (f + 1) * 900);
        pcmBlocks.push_back(pcm16(part));
        adpcmBlocks.push_back(adpcm(part, 2, 4));
    }
    ok &= save(dir + "/stream-pcm.swf", streamMovie(soundFormatByte(3, 1, true, true), 450, pcmBlocks));
    ok &= save(dir + "/stream-adpcm.swf", streamMovie(soundFormatByte(1, 1, true, true), 450, adpcmBlocks));
    return ok ? 0 : 1;
}
