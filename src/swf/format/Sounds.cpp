/*
 * Decodes sound tags into the records of Sounds.h. Each function reads from a Reader already
 * placed at the tag body and reports success through the reader's ok() flag. Sample data is not
 * copied: readDefineSound stores its offset and length in the original buffer.
 */
#include "format/Sounds.h"

namespace swf {

namespace {
// The envelope has at most 255 points by its 8-bit count.
constexpr uint32_t kRates[4] = {5512, 11025, 22050, 44100};
}  // namespace

// Bit layout: coding in the top four bits, rate index in bits 3..2, 16-bit in bit 1, stereo in bit
// 0. For example, 0x2E gives coding 2 (Mp3), rate index 3 (44100), 16-bit and mono.
bool readSoundFormat(Reader& r, SoundFormat& out) {
    uint8_t b = r.readU8();
    if (!r.ok()) return false;
    out.coding = static_cast<SoundCoding>(b >> 4);
    out.rate = kRates[(b >> 2) & 3];
    out.is16Bit = (b >> 1) & 1;
    out.stereo = b & 1;
    return true;
}

bool readDefineSound(Reader& r, uint32_t base, DefineSound& out) {
    out.soundId = r.readU16();
    if (!readSoundFormat(r, out.format)) return false;
    out.sampleCount = r.readU32();
    if (!r.ok()) return false;
    // Everything after the fixed fields is sample data. With base 100, the 7 bytes of id, format
    // and count put the data at offset 107.
    out.dataOffset = static_cast<uint32_t>(base + r.pos());
    out.dataLength = static_cast<uint32_t>(r.remaining());
    return true;
}

bool readSoundInfo(Reader& r, SoundInfo& out) {
    uint8_t flags = r.readU8();
    out.syncStop = flags & 0x20;
    out.syncNoMultiple = flags & 0x10;
    // Each optional part is present only when its flag bit is set, and they are read in the order
    // in, out, loops, envelope.
    if (flags & 0x01) out.inPoint = r.readU32();
    if (flags & 0x02) out.outPoint = r.readU32();
    if (flags & 0x04) out.loopCount = r.readU16();
    if (flags & 0x08) {
        uint8_t points = r.readU8();
        for (unsigned i = 0; i < points && r.ok(); ++i) {
            SoundEnvelopePoint p;
            p.pos44 = r.readU32();
            p.leftLevel = r.readU16();
            p.rightLevel = r.readU16();
            // A point that ran past the end is dropped, so the envelope keeps only complete
            // points.
            if (r.ok()) out.envelope.push_back(p);
        }
    }
    return r.ok();
}

bool readStartSound(Reader& r, int version, StartSound& out) {
    if (version == 2) out.className = r.readString();
    else out.soundId = r.readU16();
    return r.ok() && readSoundInfo(r, out.info);
}

bool readSoundStreamHead(Reader& r, SoundStreamHead& out) {
    // Reserved bits, then the playback format (4 bits of the first byte), then the stream format.
    uint8_t b0 = r.readU8();
    // The playback half has no coding field, so it is always treated as little-endian PCM.
    out.playback.coding = SoundCoding::PcmLittle;
    out.playback.rate = kRates[(b0 >> 2) & 3];
    out.playback.is16Bit = (b0 >> 1) & 1;
    out.playback.stereo = b0 & 1;
    if (!readSoundFormat(r, out.stream)) return false;
    out.sampleCount = r.readU16();
    // Present only for MP3, and only when two bytes remain. Otherwise latencySeek stays 0.
    if (out.stream.coding == SoundCoding::Mp3 && r.remaining() >= 2) out.latencySeek = r.readS16();
    return r.ok();
}

bool readDefineButtonSound(Reader& r, DefineButtonSound& out) {
    out.buttonId = r.readU16();
    for (ButtonSound& s : out.sounds) {
        s.soundId = r.readU16();
        // A zero id means no sound for that transition, and no SoundInfo follows it in the bytes.
        if (s.soundId != 0 && !readSoundInfo(r, s.info)) return false;
    }
    return r.ok();
}

const char* soundCodingName(SoundCoding c) {
    switch (c) {
    case SoundCoding::PcmNative:
    case SoundCoding::PcmLittle: return "uncompressed";
    case SoundCoding::Adpcm: return "ADPCM";
    case SoundCoding::Mp3: return "MP3";
    case SoundCoding::Nellymoser16k:
    case SoundCoding::Nellymoser8k:
    case SoundCoding::Nellymoser: return "Nellymoser";
    case SoundCoding::Speex: return "Speex";
    }
    // Reached for coding values that are not named in SoundCoding, such as 7 read from the 4-bit
    // field.
    return "unknown";
}

}  // namespace swf
