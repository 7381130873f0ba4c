// The engine's sound: event sounds started by StartSound, one stream a timeline, mixed into
// 44,100 Hz stereo 16-bit. Decoding happens only while mixing: a movie that nobody listens to
// costs no decoding. Not thread-safe: the owner mixes on the thread that advances the movie.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/Sounds.h"
#include "player/SoundDecoders.h"

namespace swf {

struct MovieDef;
struct TimelineDef;
class Timeline;

constexpr int kOutputRate = 44100;

class Mixer {
public:
    explicit Mixer(const MovieDef& movie) : movie_(movie) {}

    // Event sounds. The script Sound object (attachSound, start, stop) starts and stops sounds
    // through these two as well.
    void startSound(uint16_t soundId, const SoundInfo& info);
    void stopSound(uint16_t soundId);
    void stopAll();

    // A timeline ran one of its frames (in play, not while a goto passed over it). Its stream, if
    // it has one, carries on when this is the frame after the last, and starts again at this
    // frame otherwise.
    void timelineFrame(Timeline& timeline, const TimelineDef& def, int frame);

    // Mixes `frames` sample frames of 44.1 kHz stereo into out (interleaved left, right).
    void mix(int16_t* out, size_t frames);

    // The frames the timeline must run now for its stream to keep pace with what was heard:
    // `unheard` counts the sample frames mixed but not yet played by the device. 0 when the
    // timeline has no stream playing.
    int streamFramesDue(const Timeline& timeline, float frameRate, size_t unheard) const;
    bool hasStream(const Timeline& timeline) const;

    size_t eventVoices() const { return voices_.size(); }
    // What could not be played and why (each reason once), for the caller's notes.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct Voice {
        uint16_t soundId = 0;
        std::shared_ptr<const DecodedSound> sound;  // null until first mixed
        SoundInfo info;
        bool started = false;
        uint64_t pos = 0;    // 32.32 fixed point, in source frames
        uint64_t end = 0;    // source frame where a pass ends
        uint64_t begin = 0;  // source frame where a pass starts
        int passesLeft = 1;
        uint64_t played44 = 0;  // output frames since the start, for the envelope
        bool done = false;
    };
    struct Stream {
        std::weak_ptr<Timeline> owner;
        const TimelineDef* def = nullptr;
        const StreamDef* stream = nullptr;
        std::unique_ptr<SoundDecoder> decoder;
        int nextTimelineFrame = 0;  // the frame the timeline runs next if it plays on
        int framesRun = 0;          // frames the timeline ran since the stream (re)started
        int readFrame = 0;          // the next frame whose block is decoded
        int framesRead = 0;
        std::vector<int16_t> pcm;   // decoded, not yet mixed
        size_t readPos = 0;         // in frames, into pcm
        uint32_t frac = 0;          // 0.32 fixed point between readPos and readPos + 1
        int channels = 1;
        double rate = 44100;
        uint64_t played44 = 0;
        bool failed = false;
    };

    const DecodedSound* decoded(Voice& v);
    void mixVoice(Voice& v, int32_t* acc, size_t frames);
    void mixStream(Stream& s, int32_t* acc, size_t frames);
    bool fillStream(Stream& s, size_t framesWanted);
    void restartStream(Stream& s, int frame);
    void problem(const std::string& text);

    const MovieDef& movie_;
    std::vector<Voice> voices_;
    std::vector<std::unique_ptr<Stream>> streams_;
    std::map<uint16_t, std::shared_ptr<const DecodedSound>> cache_;
    std::map<uint16_t, std::string> failedSounds_;
    size_t cachedSamples_ = 0;
    std::vector<int32_t> acc_;
    std::vector<std::string> problems_;
};

}  // namespace swf
