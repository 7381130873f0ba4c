/*
 * Mixes event sounds and timeline stream sounds into interleaved 16-bit stereo at kOutputRate.
 * Each event voice decodes its DefineSound once into a shared cache bounded by a per-sound and a
 * per-movie sample cap. It is then resampled linearly with 32.32 fixed-point positions, looped and
 * shaped by its envelope. Streams are tied to their timeline by a weak pointer: timelineFrame
 * creates one, or restarts it when the frame jumps; fillStream decodes the blocks of the frames
 * ahead into a PCM queue, and mixStream consumes it. mix sums everything in chunks into 32-bit
 * accumulators and clamps the result. streamFramesDue tells the timeline how far the sound runs
 * ahead of its frames.
 */
#include "player/Mixer.h"

#include <algorithm>
#include <cmath>

#include "player/Character.h"
#include "player/Timeline.h"

namespace swf {

namespace {

// Chunks keep acc_ at kChunk * 2 values, whatever the size of the request.
constexpr size_t kChunk = 1024;        // output frames mixed at a time

// Source frames per output frame, in 32.32 fixed point: a rate of half kOutputRate gives 2^31,
// half a source frame each. Rates that are not positive, NaN included, play at 1, and the step is
// capped at 64.
uint64_t stepFor(double rate) {
    double s = rate / kOutputRate;
    if (!(s > 0)) s = 1;
    if (s > 64) s = 64;
    return uint64_t(s * 4294967296.0);
}

// The envelope's levels (0..32768) at output frame `at` of a voice.
void envelopeAt(const std::vector<SoundEnvelopePoint>& env, uint64_t at, int32_t& left, int32_t& right) {
    if (env.empty()) {
        left = right = 32768;
        return;
    }
    // Before the first point its levels hold, and past the last point the last point's levels
    // hold. Points whose position does not increase are skipped. With points at 0 (level 0) and
    // 1000 (level 32768), frame 250 gets 8192.
    if (at <= env.front().pos44) {
        left = env.front().leftLevel;
        right = env.front().rightLevel;
        return;
    }
    for (size_t i = 1; i < env.size(); ++i) {
        const SoundEnvelopePoint& a = env[i - 1];
        const SoundEnvelopePoint& b = env[i];
        if (at < b.pos44 && b.pos44 > a.pos44) {
            const double t = double(at - a.pos44) / double(b.pos44 - a.pos44);
            left = int32_t(a.leftLevel + (int(b.leftLevel) - int(a.leftLevel)) * t);
            right = int32_t(a.rightLevel + (int(b.rightLevel) - int(a.rightLevel)) * t);
            return;
        }
    }
    left = env.back().leftLevel;
    right = env.back().rightLevel;
}

// Linear interpolation between frames i and i + 1 of interleaved samples.
inline void sampleAt(const int16_t* s, int channels, size_t i, size_t last, uint32_t frac, int32_t& l, int32_t& r) {
    // j is clamped to last so the final frame never reads past the end. Only the top 16 bits of
    // frac are used: with l0 = 100, l1 = 200 and frac = 0x80000000, f = 32768 and l = 150.
    const size_t j = i < last ? i + 1 : last;
    const int64_t f = frac >> 16;  // 16 bits of fraction are plenty
    if (channels == 2) {
        const int32_t l0 = s[2 * i], l1 = s[2 * j], r0 = s[2 * i + 1], r1 = s[2 * j + 1];
        l = l0 + int32_t(((l1 - l0) * f) >> 16);
        r = r0 + int32_t(((r1 - r0) * f) >> 16);
    } else {
        const int32_t a = s[i], b = s[j];
        l = r = a + int32_t(((b - a) * f) >> 16);
    }
}

}  // namespace

void Mixer::problem(const std::string& text) {
    // Keeps at most 16 distinct messages.
    if (problems_.size() >= 16) return;
    if (std::find(problems_.begin(), problems_.end(), text) == problems_.end()) problems_.push_back(text);
}

void Mixer::startSound(uint16_t soundId, const SoundInfo& info) {
    // syncStop stops every voice of that sound.
    if (info.syncStop) {
        stopSound(soundId);
        return;
    }
    const Character* c = movie_.find(soundId);
    if (!c || !c->is<DefineSound>()) return;
    // With syncNoMultiple, the sound is not started while a voice of it is still playing.
    if (info.syncNoMultiple)
        for (const Voice& v : voices_)
            if (v.soundId == soundId && !v.done) return;
    // At the cap, the oldest voice is dropped to make room.
    if (voices_.size() >= kMaxEventVoices) voices_.erase(voices_.begin());
    Voice v;
    v.soundId = soundId;
    v.info = info;
    voices_.push_back(std::move(v));
}

void Mixer::stopSound(uint16_t soundId) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.soundId == soundId; }),
                  voices_.end());
}

void Mixer::stopAll() {
    voices_.clear();
    streams_.clear();
}

const DecodedSound* Mixer::decoded(Voice& v) {
    if (v.sound) return v.sound.get();
    auto hit = cache_.find(v.soundId);
    if (hit != cache_.end()) {
        v.sound = hit->second;
        return v.sound.get();
    }
    // Failures are remembered, so a bad sound is not decoded again for every chunk.
    if (failedSounds_.count(v.soundId)) return nullptr;
    const Character* c = movie_.find(v.soundId);
    std::string error;
    auto d = std::make_shared<DecodedSound>();
    const auto& body = movie_.file.body;
    const DefineSound& s = *c->as<DefineSound>();
    // The lesser of the per-sound cap and what is left of the movie's cap.
    const size_t room = std::min(kMaxSoundSamples, kMaxMovieSoundSamples - cachedSamples_);
    if (size_t(s.dataOffset) + s.dataLength > body.size()) {
        error = "its data lies outside the movie";
    } else if (room == 0) {
        error = "the movie's sounds exceed what the engine keeps";
    } else if (decodeDefineSound(s, body.data() + s.dataOffset, s.dataLength, room, *d, error)) {
        cachedSamples_ += d->samples.size();
        cache_[v.soundId] = d;
        v.sound = d;
        return d.get();
    }
    failedSounds_[v.soundId] = error;
    problem("sound " + std::to_string(v.soundId) + ": " + error);
    return nullptr;
}

void Mixer::mixVoice(Voice& v, int32_t* acc, size_t frames) {
    const DecodedSound* s = decoded(v);
    if (!s || s->frames() == 0) {
        v.done = true;
        return;
    }
    const uint64_t total = s->frames();
    // The in and out points and the loop count are read on the first mix and clamped to the
    // sound's frames. The loop count is at least 1 pass.
    if (!v.started) {
        v.started = true;
        v.begin = std::min<uint64_t>(v.info.inPoint.value_or(0), total);
        v.end = v.info.outPoint ? std::min<uint64_t>(*v.info.outPoint, total) : total;
        v.passesLeft = v.info.loopCount ? std::max<int>(1, *v.info.loopCount) : 1;
        v.pos = v.begin << 32;
        if (v.begin >= v.end) {
            v.done = true;
            return;
        }
    }
    const uint64_t step = stepFor(s->rate);
    const int16_t* data = s->samples.data();
    const bool flat = v.info.envelope.empty();
    int32_t envL = 32768, envR = 32768;
    for (size_t k = 0; k < frames; ++k) {
        uint64_t i = v.pos >> 32;
        if (i >= v.end) {
            if (--v.passesLeft <= 0) {
                v.done = true;
                return;
            }
            // The overshoot past the end carries into the next pass: with begin 0 and end 100,
            // position 100.5 becomes 0.5.
            v.pos = (v.begin << 32) + (v.pos - (v.end << 32));
            i = v.pos >> 32;
            // An overshoot of more than a whole pass restarts at begin.
            if (i >= v.end) v.pos = v.begin << 32, i = v.begin;
        }
        int32_t l, r;
        // last is end - 1, so interpolation never reads past the out point.
        sampleAt(data, s->channels, size_t(i), size_t(v.end - 1), uint32_t(v.pos), l, r);
        if (!flat) {
            // The envelope is sampled every 32 frames, at output frames counted from the voice's
            // start. A level of 32768 is unity, hence the shift by 15.
            if ((k & 31) == 0) envelopeAt(v.info.envelope, v.played44 + k, envL, envR);
            l = int32_t((int64_t(l) * envL) >> 15);
            r = int32_t((int64_t(r) * envR) >> 15);
        }
        acc[2 * k] += l;
        acc[2 * k + 1] += r;
        v.pos += step;
    }
    v.played44 += frames;
}

void Mixer::timelineFrame(Timeline& timeline, const TimelineDef& def, int frame) {
    if (!def.stream) return;
    Stream* s = nullptr;
    // Finds the timeline's stream, if it has one.
    for (auto& st : streams_)
        if (st->owner.lock().get() == &timeline) s = st.get();
    if (!s) {
        if (streams_.size() >= kMaxStreams) return;
        streams_.push_back(std::make_unique<Stream>());
        s = streams_.back().get();
        s->owner = timeline.weak_from_this();
        s->def = &def;
        s->stream = def.stream.get();
        restartStream(*s, frame);
    } else if (frame != s->nextTimelineFrame) {
        restartStream(*s, frame);
    }
    ++s->framesRun;
    // The next expected frame wraps to 0 after the last frame. framesRun counts the frames the
    // timeline has shown.
    s->nextTimelineFrame = frame + 1 >= def.frameCount ? 0 : frame + 1;
}

void Mixer::restartStream(Stream& s, int frame) {
    std::string error;
    // A fresh decoder and an empty queue; reading starts at this frame.
    s.decoder = createSoundDecoder(s.stream->head.stream, error);
    if (!s.decoder) problem("stream sound: " + error);
    s.failed = !s.decoder;
    s.pcm.clear();
    s.readPos = 0;
    s.frac = 0;
    s.readFrame = frame;
    s.framesRun = 0;
    s.framesRead = 0;
    s.played44 = 0;
    s.nextTimelineFrame = frame;
    if (s.decoder) {
        s.channels = s.decoder->channels();
        s.rate = s.decoder->rate();
    }
}

bool Mixer::fillStream(Stream& s, size_t framesWanted) {
    const auto& blocks = s.stream->blocks;
    const auto& body = movie_.file.body;
    const SoundStreamHead& head = s.stream->head;
    const bool mp3 = head.stream.coding == SoundCoding::Mp3;
    // Decodes at most kMaxBlocksPerFill frames per call. True once framesWanted + 1 frames are
    // queued, the extra one for interpolation.
    for (int n = 0; n < kMaxBlocksPerFill && !s.failed; ++n) {
        const size_t have = s.pcm.size() / size_t(s.channels) - s.readPos;
        if (have >= framesWanted + 1) return true;
        const int frame = s.readFrame;
        s.readFrame = frame + 1 >= s.def->frameCount ? 0 : frame + 1;
        ++s.framesRead;
        // lower_bound is a binary search, which relies on the blocks being in frame order.
        auto it = std::lower_bound(blocks.begin(), blocks.end(), frame,
                                   [](const StreamBlock& b, int f) { return b.frame < f; });
        const size_t room = kMaxSoundSamples > s.pcm.size() ? kMaxSoundSamples - s.pcm.size() : 0;
        if (it == blocks.end() || it->frame != frame) {
            // A frame without a block is a frame of silence: the stream keeps its place.
            const size_t silence = std::min<size_t>(size_t(head.sampleCount) * size_t(s.channels), room);
            // Silence is rounded down to whole frames. With a sample count of 0 nothing can be
            // added, so filling stops.
            s.pcm.insert(s.pcm.end(), silence - silence % size_t(s.channels), int16_t(0));
            if (head.sampleCount == 0) return false;
            continue;
        }
        if (size_t(it->offset) + it->length > body.size()) {
            s.failed = true;
            break;
        }
        const uint8_t* data = body.data() + it->offset;
        size_t size = it->length;
        if (mp3) {  // sample count and seek samples, then the frames
            if (size < 4) continue;
            data += 4;
            size -= 4;
        }
        const int channelsBefore = s.channels;
        std::vector<int16_t> piece;
        // On failure the stream stops, but whatever the decoder returned is still queued below.
        if (!s.decoder->decode(data, size, piece, room)) {
            problem("stream sound: the data could not be decoded");
            s.failed = true;
        }
        const int ch = s.decoder->channels();
        if (ch != channelsBefore) {
            // The first MP3 frame tells the real layout; what was queued is dropped.
            s.pcm.clear();
            s.readPos = 0;
            s.channels = ch;
        }
        s.rate = s.decoder->rate();
        // A trailing partial frame is trimmed.
        s.pcm.insert(s.pcm.end(), piece.begin(), piece.end() - piece.size() % size_t(ch));
    }
    return false;
}

void Mixer::mixStream(Stream& s, int32_t* acc, size_t frames) {
    // played44 advances even without a decoder, so the stream's timing goes on.
    s.played44 += frames;
    if (!s.decoder) return;
    const uint64_t step = stepFor(s.rate);
    // The source frames this chunk consumes, plus one for interpolation.
    const size_t need = size_t((uint64_t(frames) * step + s.frac) >> 32) + 1;
    fillStream(s, need);
    const size_t avail = s.pcm.size() / size_t(s.channels);
    if (avail == 0 || s.readPos >= avail) return;
    uint64_t pos = (uint64_t(s.readPos) << 32) | s.frac;
    const int16_t* data = s.pcm.data();
    for (size_t k = 0; k < frames; ++k) {
        const size_t i = size_t(pos >> 32);
        // When the queue runs out, the rest of the chunk stays silent.
        if (i >= avail) break;
        int32_t l, r;
        sampleAt(data, s.channels, i, avail - 1, uint32_t(pos), l, r);
        acc[2 * k] += l;
        acc[2 * k + 1] += r;
        pos += step;
    }
    s.readPos = std::min(size_t(pos >> 32), avail);
    s.frac = uint32_t(pos);
    // Consumed samples are erased only past 65536 frames, so the queue is not shifted on every
    // chunk.
    if (s.readPos > 65536) {
        s.pcm.erase(s.pcm.begin(), s.pcm.begin() + s.readPos * size_t(s.channels));
        s.readPos = 0;
    }
}

void Mixer::mix(int16_t* out, size_t frames) {
    // Streams of timelines that are gone or stopped end.
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                  [](const std::unique_ptr<Stream>& s) {
                                      auto t = s->owner.lock();
                                      return !t || !t->playing();
                                  }),
                   streams_.end());
    acc_.resize(kChunk * 2);
    while (frames > 0) {
        const size_t n = std::min(frames, kChunk);
        std::fill(acc_.begin(), acc_.begin() + n * 2, 0);
        for (Voice& v : voices_)
            if (!v.done) mixVoice(v, acc_.data(), n);
        for (auto& s : streams_) mixStream(*s, acc_.data(), n);
        // The accumulators are 32-bit, so sums of many voices clip here rather than wrapping.
        for (size_t i = 0; i < n * 2; ++i) out[i] = int16_t(std::clamp(acc_[i], -32768, 32767));
        out += n * 2;
        frames -= n;
    }
    // Voices that finished in any chunk are removed only after all chunks are mixed.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.done; }), voices_.end());
}

bool Mixer::hasStream(const Timeline& timeline) const {
    for (const auto& s : streams_)
        if (s->owner.lock().get() == &timeline) return true;
    return false;
}

int Mixer::streamFramesDue(const Timeline& timeline, float frameRate, size_t unheard) const {
    for (const auto& s : streams_) {
        if (s->owner.lock().get() != &timeline) continue;
        if (!(frameRate > 0)) return 0;
        // heard is the output frames mixed, less those still buffered. expected = heard ×
        // frameRate / kOutputRate + 1. At frameRate 12, one second heard gives 13, and with
        // framesRun 10 three frames are due.
        const uint64_t heard = s->played44 > unheard ? s->played44 - unheard : 0;
        const int64_t expected = int64_t(double(heard) * frameRate / kOutputRate) + 1;
        return int(std::clamp<int64_t>(expected - s->framesRun, 0, 1 << 20));
    }
    return 0;
}

}  // namespace swf
