// Sound records: DefineSound, StartSound and StartSound2, the stream head and its blocks, and the
// SoundInfo record they share. Records hold what the bytes say; the sample data stays in the movie
// body and is named by offset and length.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/Reader.h"

namespace swf {

// The sound tags (the other tag codes are in MovieFile.h).
constexpr uint16_t kTagDefineSound = 14;
constexpr uint16_t kTagStartSound = 15;
constexpr uint16_t kTagDefineButtonSound = 17;
constexpr uint16_t kTagSoundStreamHead = 18;
constexpr uint16_t kTagSoundStreamBlock = 19;
constexpr uint16_t kTagSoundStreamHead2 = 45;
constexpr uint16_t kTagStartSound2 = 89;

enum class SoundCoding : uint8_t {
    PcmNative = 0,  // uncompressed, in the byte order of the machine that made the movie
    Adpcm = 1,
    Mp3 = 2,
    PcmLittle = 3,  // uncompressed, little-endian
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    Speex = 11,
};

// The rate, size and channels every sound record carries; rate is in samples a second
// (5512, 11025, 22050 or 44100; 5512 stands for 5512.5).
struct SoundFormat {
    SoundCoding coding = SoundCoding::PcmLittle;
    uint32_t rate = 44100;
    bool is16Bit = true;
    bool stereo = false;
};

struct DefineSound {
    uint16_t soundId = 0;
    SoundFormat format;
    uint32_t sampleCount = 0;  // as declared: samples a channel
    uint32_t dataOffset = 0;   // the sound data, in the buffer the tag was read from
    uint32_t dataLength = 0;
};

struct SoundEnvelopePoint {
    uint32_t pos44 = 0;  // in samples at 44 kHz
    uint16_t leftLevel = 0, rightLevel = 0;  // 0..32768
};

struct SoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    std::optional<uint32_t> inPoint, outPoint;  // in samples of the sound
    std::optional<uint16_t> loopCount;
    std::vector<SoundEnvelopePoint> envelope;
};

struct StartSound {
    uint16_t soundId = 0;     // StartSound
    std::string className;    // StartSound2: the sound is named by its exported class
    SoundInfo info;
};

struct SoundStreamHead {
    SoundFormat playback;     // what the player should output (a hint)
    SoundFormat stream;       // what the blocks hold
    uint16_t sampleCount = 0; // samples a frame, a channel
    int16_t latencySeek = 0;  // MP3 only
};

struct ButtonSound {
    uint16_t soundId = 0;  // 0: no sound for this transition
    SoundInfo info;
};

// DefineButtonSound: the sounds of the four transitions (over to up, up to over, over to down,
// down to over).
struct DefineButtonSound {
    uint16_t buttonId = 0;
    ButtonSound sounds[4];
};

// One stream block: where its data lies in the movie body.
struct StreamBlock {
    int frame = 0;
    uint32_t offset = 0, length = 0;
};

// A timeline's stream sound: its head and its blocks by frame.
struct StreamDef {
    SoundStreamHead head;
    std::vector<StreamBlock> blocks;  // ascending frames, at most one a frame
};

// The byte that starts DefineSound and SoundStreamHead. False for a rate or size the format has
// no code for.
bool readSoundFormat(Reader& r, SoundFormat& out);
// base: the offset of the tag body in its buffer, so that the data offset names the buffer.
bool readDefineSound(Reader& r, uint32_t base, DefineSound& out);
bool readSoundInfo(Reader& r, SoundInfo& out);
bool readStartSound(Reader& r, int version, StartSound& out);
bool readSoundStreamHead(Reader& r, SoundStreamHead& out);
bool readDefineButtonSound(Reader& r, DefineButtonSound& out);

// A name for the load notes: "MP3", "ADPCM", "Nellymoser", ...
const char* soundCodingName(SoundCoding c);

}  // namespace swf
