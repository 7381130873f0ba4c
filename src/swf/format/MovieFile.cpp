/*
 * Turns a SWF file into its uncompressed body and a list of tags. readMovieFile checks the 8-byte
 * header, then copies an uncompressed body or decodes a zlib or LZMA one. The result always begins
 * with the original 8 header bytes. It reads the frame size, rate and count, then passes the rest
 * to readTags, which records each tag's code, offset and length without reading its contents. Both
 * decoders grow their output one kDecodeChunk at a time. A zlib body may come out short, but an
 * LZMA body must match its declared length.
 */
#include "format/MovieFile.h"
#include "Limits.h"

#include <cstring>
#include <zlib.h>
#include <lzma.h>

#include <algorithm>

namespace swf {

namespace {

// Output grows as the stream delivers it, so a short file that claims a large movie costs only
// what it really decodes.
constexpr size_t kDecodeChunk = 1u << 20;

bool inflateBody(const uint8_t* src, size_t srcSize, size_t wanted, std::vector<uint8_t>& out,
                 std::string& error) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) {
        error = "zlib could not start";
        return false;
    }
    // Decoded bytes are appended after what out already holds, here the 8 header bytes, so got
    // counts only this stream's output.
    const size_t start = out.size();
    size_t got = 0;
    zs.next_in = const_cast<Bytef*>(src);
    zs.avail_in = static_cast<uInt>(srcSize);
    int rc = Z_OK;
    // Ends once wanted bytes have arrived, or as soon as inflate returns anything but Z_OK (stream
    // end or an error).
    while (got < wanted && rc == Z_OK) {
        size_t step = std::min(kDecodeChunk, wanted - got);
        out.resize(start + got + step);
        zs.next_out = out.data() + start + got;
        zs.avail_out = static_cast<uInt>(step);
        rc = inflate(&zs, Z_NO_FLUSH);
        got += step - zs.avail_out;
        // With no input left, Z_BUF_ERROR means no further progress is possible.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // the file ends early
    }
    inflateEnd(&zs);
    out.resize(start + got);
    // A truncated stream still gives what was decoded; the tag reader judges the rest.
    if (got == 0 && wanted > 0) {
        error = "compressed movie data is corrupt (zlib)";
        return false;
    }
    return true;
}

// ZWS: after the 8-byte header come the 4-byte compressed length, 5 bytes of LZMA properties, then
// the raw stream. Unlike zlib movies, an LZMA movie must decode to exactly the length its header
// declares: a short or corrupt stream is refused.
bool unlzmaBody(const uint8_t* src, size_t srcSize, size_t wanted, std::vector<uint8_t>& out,
                std::string& error) {
    if (srcSize < 9) {
        error = "LZMA movie header is truncated";
        return false;
    }
    uint32_t compressed = uint32_t(src[0]) | (uint32_t(src[1]) << 8) | (uint32_t(src[2]) << 16) |
                          (uint32_t(src[3]) << 24);
    // srcSize is at least 9 here, so the subtraction cannot wrap.
    if (compressed > srcSize - 9) {
        error = "LZMA movie is shorter than its compressed length says (" + std::to_string(compressed) +
                " bytes declared, " + std::to_string(srcSize - 9) + " present)";
        return false;
    }
    // liblzma reads the classic .lzma layout: the properties, the 64-bit uncompressed size, the stream.
    std::vector<uint8_t> in(src + 4, src + 9);
    // Writes the expected size as eight little-endian bytes after the five property bytes. A
    // fileLength of 1000 gives wanted 992, written as E0 03 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i) in.push_back(static_cast<uint8_t>(uint64_t(wanted) >> (8 * i)));
    in.insert(in.end(), src + 9, src + srcSize);
    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&ls, kMaxLzmaDecoderMemory) != LZMA_OK) {
        error = "LZMA decoder could not start";
        return false;
    }
    const size_t start = out.size();
    size_t got = 0;
    ls.next_in = in.data();
    ls.avail_in = in.size();
    lzma_ret rc = LZMA_OK;
    while (rc == LZMA_OK) {
        size_t step = std::min(kDecodeChunk, wanted - got);
        out.resize(start + got + step);
        ls.next_out = out.data() + start + got;
        ls.avail_out = step;
        rc = lzma_code(&ls, LZMA_FINISH);
        got += step - ls.avail_out;
        // LZMA_OK with no output and no input left would repeat forever; LZMA_BUF_ERROR ends the
        // loop as a failure instead.
        if (rc == LZMA_OK && step == ls.avail_out && ls.avail_in == 0) rc = LZMA_BUF_ERROR;
    }
    lzma_end(&ls);
    out.resize(start + got);
    // Succeeds only when the stream has ended and exactly wanted bytes were produced.
    if (rc == LZMA_STREAM_END && got == wanted) return true;
    switch (rc) {
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
            error = "LZMA movie needs more decoder memory than the engine allows";
            break;
        case LZMA_FORMAT_ERROR:
        case LZMA_OPTIONS_ERROR:
            error = "LZMA movie has invalid compression properties";
            break;
        default:
            // The counts add the 8 header bytes back, so they compare with the header's file
            // length.
            error = "LZMA movie data is corrupt or shorter than its header declares (decoded " +
                    std::to_string(got + 8) + " of " + std::to_string(wanted + 8) + " bytes)";
            break;
    }
    return false;
}

}  // namespace

bool readTags(Reader& r, size_t base, std::vector<Tag>& out, std::string& error, std::string& truncation,
              bool* ended) {
    if (ended) *ended = false;
    truncation.clear();
    while (!r.atEnd()) {
        if (r.remaining() < 2) {
            truncation = "the data ends inside a tag header";
            break;
        }
        uint16_t codeAndLength = r.readU16();
        Tag t;
        // The top ten bits hold the code and the low six the length. 0x3f in the low six means a
        // 32-bit length follows, so 0x0043 is tag 1 with 3 bytes.
        t.code = codeAndLength >> 6;
        uint32_t len = codeAndLength & 0x3f;
        if (len == 0x3f) {
            if (r.remaining() < 4) {
                truncation = "the data ends inside the header of tag " + std::to_string(t.code);
                break;
            }
            len = r.readU32();
        }
        // A tag whose length passes the end is a truncation, not an error: the tags before it are
        // kept.
        if (len > r.remaining()) {
            truncation = "tag " + std::to_string(t.code) + " runs past the end of the data (" +
                         std::to_string(len) + " bytes declared, " + std::to_string(r.remaining()) +
                         " present); it and what would follow are skipped";
            break;
        }
        // base places the offset within the whole body, not within the reader's own range.
        t.offset = static_cast<uint32_t>(base + r.pos());
        t.length = len;
        r.skip(len);
        // The End tag stops reading and is not added to out.
        if (t.code == kTagEnd) {
            if (ended) *ended = true;
            break;
        }
        // Exceeding kMaxTags is the only way readTags fails.
        if (out.size() >= kMaxTags) {
            error = "too many tags";
            return false;
        }
        out.push_back(t);
    }
    return true;
}

bool readMovieFile(const uint8_t* data, size_t size, MovieFile& out, std::string& error) {
    out = MovieFile();
    if (data == nullptr || size < 8) {
        error = "not a SWF movie: file is too short";
        return false;
    }
    char sig0 = static_cast<char>(data[0]);
    if ((sig0 != 'F' && sig0 != 'C' && sig0 != 'Z') || data[1] != 'W' || data[2] != 'S') {
        error = "not a SWF movie: unknown signature";
        return false;
    }
    std::memcpy(out.header.signature, data, 3);
    out.header.version = data[3];
    out.header.fileLength =
        uint32_t(data[4]) | (uint32_t(data[5]) << 8) | (uint32_t(data[6]) << 16) | (uint32_t(data[7]) << 24);
    // fileLength counts the header, so anything under 8 cannot describe a movie.
    if (out.header.fileLength < 8) {
        error = "movie header gives a length smaller than the header";
        return false;
    }
    size_t wanted = out.header.fileLength;
    if (wanted > kMaxMovieBytes) {
        error = "movie is larger than the engine accepts";
        return false;
    }
    // For a compressed movie only one chunk plus the header is reserved; the decoder grows the
    // body from there.
    out.body.reserve(sig0 == 'F' ? std::min(size, wanted) : std::min(wanted, kDecodeChunk + 8));
    out.body.assign(data, data + 8);
    if (sig0 == 'F') {
        // An uncompressed body is cut at the declared length, or ends sooner when the file does.
        size_t n = size < wanted ? size : wanted;
        out.body.insert(out.body.end(), data + 8, data + n);
    } else if (sig0 == 'C') {
        if (!inflateBody(data + 8, size - 8, wanted - 8, out.body, error)) return false;
    } else {
        if (!unlzmaBody(data + 8, size - 8, wanted - 8, out.body, error)) return false;
    }
    Reader r(out.body.data(), out.body.size());
    r.skip(8);
    out.header.frameSize = r.readRect();
    // The rate is 8.8 fixed point, so 0x1800 gives 24.0.
    out.header.frameRate = r.readU16() / 256.0f;
    out.header.frameCount = r.readU16();
    if (!r.ok()) {
        error = "movie header is truncated";
        return false;
    }
    Reader tags = r.sub(r.remaining());
    // A movie cut short plays the tags that made it.
    if (!readTags(tags, r.pos() - tags.size(), out.tags, error, out.truncation, &out.ended)) return false;
    return true;
}

}  // namespace swf
