// Seeds and regression movies for the script fuzzer (swf_script_fuzz).
//   swf_action_seeds OUTDIR MOVIE...   writes each action block of each (uncompressed or zlib)
//       movie, top-level and in sprites, as an input: the movie's version byte, then the block.
//   swf_action_seeds --wrap IN OUT     writes the movie the fuzzer makes of input IN, to keep a
//       finding in tests/fuzz/regressions.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "ScriptMovie.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The movie's tags from `pos` (just past the header) as it is when uncompressed; empty on
// anything else.
Bytes uncompressed(const Bytes& file) {
    if (file.size() < 8 || file[1] != 'W' || file[2] != 'S') return {};
    if (file[0] == 'F') return file;
    if (file[0] != 'C') return {};
    const unsigned long declared = file[4] | (file[5] << 8) | (file[6] << 16) | (unsigned long)file[7] << 24;
    if (declared < 8 || declared > (64ul << 20)) return {};
    Bytes out(declared);
    std::copy(file.begin(), file.begin() + 8, out.begin());
    uLongf size = declared - 8;
    if (uncompress(out.data() + 8, &size, file.data() + 8, uLong(file.size() - 8)) != Z_OK) return {};
    out.resize(8 + size);
    return out;
}

// Action blocks of the tags in [pos, end), sprites' included.
void collect(const Bytes& m, size_t pos, size_t end, std::vector<Bytes>& blocks) {
    while (pos + 2 <= end) {
        const unsigned code = (m[pos] | (m[pos + 1] << 8)) >> 6;
        size_t length = m[pos] & 0x3f;
        pos += 2;
        if (length == 0x3f) {
            if (pos + 4 > end) return;
            length = m[pos] | (m[pos + 1] << 8) | (m[pos + 2] << 16) | (size_t(m[pos + 3]) << 24);
            pos += 4;
        }
        if (length > end - pos) return;
        if (code == 0) return;
        if (code == 12) blocks.emplace_back(m.begin() + pos, m.begin() + pos + length);
        if (code == 59 && length > 2) blocks.emplace_back(m.begin() + pos + 2, m.begin() + pos + length);
        if (code == 39 && length > 4) collect(m, pos + 4, pos + length, blocks);
        pos += length;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--wrap") {
        const Bytes input = readFile(argv[2]);
        return writeFile(argv[3], swffuzz::scriptMovie(input.data(), input.size())) ? 0 : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: swf_action_seeds OUTDIR MOVIE... | --wrap IN OUT\n");
        return 2;
    }
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        const Bytes m = uncompressed(readFile(argv[i]));
        if (m.size() < 9) continue;
        // Past the frame rectangle (its size is in its first five bits), rate and count.
        const size_t rectBits = 5 + 4 * (m[8] >> 3);
        const size_t pos = 8 + (rectBits + 7) / 8 + 4;
        if (pos > m.size()) continue;
        std::vector<Bytes> blocks;
        collect(m, pos, m.size(), blocks);
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (blocks[b].size() > 65536) continue;
            Bytes seed{m[3]};
            seed.insert(seed.end(), blocks[b].begin(), blocks[b].end());
            if (writeFile(std::string(argv[1]) + "/" + name + "." + std::to_string(b) + ".act", seed)) ++written;
        }
    }
    std::printf("action seeds: %d blocks\n", written);
    return 0;
}
