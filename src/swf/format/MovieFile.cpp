#include "format/MovieFile.h"
#include "Limits.h"

#include <cstring>
#include <zlib.h>
#if FLASHSAVER_SWF_HAVE_LZMA
#include <lzma.h>
#endif

namespace swf {

namespace {

bool inflateBody(const uint8_t* src, size_t srcSize, size_t wanted, std::vector<uint8_t>& out,
                 std::string& error) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) {
        error = "zlib could not start";
        return false;
    }
    size_t start = out.size();
    out.resize(start + wanted);
    zs.next_in = const_cast<Bytef*>(src);
    zs.avail_in = static_cast<uInt>(srcSize);
    zs.next_out = out.data() + start;
    zs.avail_out = static_cast<uInt>(wanted);
    int rc = inflate(&zs, Z_FINISH);
    size_t got = wanted - zs.avail_out;
    inflateEnd(&zs);
    out.resize(start + got);
    if (rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) {
        // A truncated stream still gives what was decoded; the tag reader judges the rest.
        if (got == 0) {
            error = "compressed movie data is corrupt (zlib)";
            return false;
        }
    }
    return true;
}

#if FLASHSAVER_SWF_HAVE_LZMA
bool unlzmaBody(const uint8_t* src, size_t srcSize, size_t wanted, std::vector<uint8_t>& out,
                std::string& error) {
    // ZWS: after the 8-byte header come the 4-byte compressed length, 5 bytes of LZMA
    // properties, then the raw stream. Rebuild the classic .lzma header for liblzma.
    if (srcSize < 9) {
        error = "LZMA movie header is truncated";
        return false;
    }
    uint8_t hdr[13];
    std::memcpy(hdr, src + 4, 5);
    uint64_t len = wanted;
    for (int i = 0; i < 8; ++i) hdr[5 + i] = static_cast<uint8_t>(len >> (8 * i));
    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&ls, 1u << 30) != LZMA_OK) {
        error = "LZMA decoder could not start";
        return false;
    }
    size_t start = out.size();
    out.resize(start + wanted);
    ls.next_out = out.data() + start;
    ls.avail_out = wanted;
    ls.next_in = hdr;
    ls.avail_in = sizeof hdr;
    lzma_ret rc = lzma_code(&ls, LZMA_RUN);
    if (rc == LZMA_OK) {
        ls.next_in = src + 9;
        ls.avail_in = srcSize - 9;
        rc = lzma_code(&ls, LZMA_FINISH);
    }
    size_t got = wanted - ls.avail_out;
    lzma_end(&ls);
    out.resize(start + got);
    if (rc != LZMA_STREAM_END && rc != LZMA_OK && got == 0) {
        error = "compressed movie data is corrupt (LZMA)";
        return false;
    }
    return true;
}
#endif

}  // namespace

bool readTags(Reader& r, size_t base, std::vector<Tag>& out, std::string& error) {
    while (r.remaining() >= 2) {
        uint16_t codeAndLength = r.readU16();
        Tag t;
        t.code = codeAndLength >> 6;
        uint32_t len = codeAndLength & 0x3f;
        if (len == 0x3f) {
            if (r.remaining() < 4) {
                error = "tag header is truncated";
                return false;
            }
            len = r.readU32();
        }
        if (len > r.remaining()) {
            error = "tag " + std::to_string(t.code) + " runs past the end of the data";
            return false;
        }
        t.offset = static_cast<uint32_t>(base + r.pos());
        t.length = len;
        r.skip(len);
        if (t.code == kTagEnd) break;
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
    if (out.header.fileLength < 8) {
        error = "movie header gives a length smaller than the header";
        return false;
    }
    size_t wanted = out.header.fileLength;
    if (wanted > kMaxMovieBytes) {
        error = "movie is larger than the engine accepts";
        return false;
    }
    out.body.reserve(sig0 == 'F' ? size : wanted);
    out.body.assign(data, data + 8);
    if (sig0 == 'F') {
        size_t n = size < wanted ? size : wanted;
        out.body.insert(out.body.end(), data + 8, data + n);
    } else if (sig0 == 'C') {
        if (!inflateBody(data + 8, size - 8, wanted - 8, out.body, error)) return false;
    } else {
#if FLASHSAVER_SWF_HAVE_LZMA
        if (!unlzmaBody(data + 8, size - 8, wanted - 8, out.body, error)) return false;
#else
        error = "LZMA-compressed movies (ZWS) are not supported in this build";
        return false;
#endif
    }
    Reader r(out.body.data(), out.body.size());
    r.skip(8);
    out.header.frameSize = r.readRect();
    out.header.frameRate = r.readU16() / 256.0f;
    out.header.frameCount = r.readU16();
    if (!r.ok()) {
        error = "movie header is truncated";
        return false;
    }
    Reader tags = r.sub(r.remaining());
    if (!readTags(tags, r.pos() - tags.size(), out.tags, error)) return false;
    return true;
}

}  // namespace swf
