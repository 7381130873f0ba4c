// Writes a zlib-compressed movie ("CWS") as the same movie uncompressed ("FWS"), so that the
// fuzzer's mutations reach the tags instead of breaking the zlib stream. Usage: IN OUT.
// Exit code 1 when IN is not a complete zlib movie.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <zlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: swf_seed_inflate IN.swf OUT.swf\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 8 || file[0] != 'C' || file[1] != 'W' || file[2] != 'S') return 1;
    const unsigned long declared = file[4] | (file[5] << 8) | (file[6] << 16) | (unsigned long)file[7] << 24;
    if (declared < 8 || declared > (64ul << 20)) return 1;
    std::vector<unsigned char> out(declared);
    std::copy(file.begin(), file.begin() + 8, out.begin());
    out[0] = 'F';
    uLongf size = declared - 8;
    if (uncompress(out.data() + 8, &size, file.data() + 8, uLong(file.size() - 8)) != Z_OK) return 1;
    out.resize(8 + size);
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return 0;
}
