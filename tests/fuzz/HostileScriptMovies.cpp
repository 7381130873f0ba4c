// Writes the hostile script movies (tests/swf/HostileScriptMovies.h) into a folder:
//   swf_hostile_script_movies --out tests/fuzz/regressions
// and prints each file's outcome line for tests/fuzz/regressions/outcomes.txt.
#include <cstdio>
#include <fstream>
#include <string>

#include "HostileScriptMovies.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--out") {
        std::fprintf(stderr, "usage: swf_hostile_script_movies --out DIR\n");
        return 2;
    }
    for (const swftest::HostileMovie& m : swftest::hostileScriptMovies()) {
        const std::string path = std::string(argv[2]) + "/" + m.file;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(m.bytes.data()), std::streamsize(m.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %s\n", m.file.c_str(), m.outcome.c_str());
    }
    return 0;
}
