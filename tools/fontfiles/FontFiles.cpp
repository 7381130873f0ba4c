#include "FontFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "swf/Limits.h"
#include "text/TrueType.h"

namespace swftools {

namespace {

namespace fs = std::filesystem;

// The count runs over all folders together, so once it is reached, later folders contribute
// nothing.
constexpr size_t kMaxFontFiles = 512;  // files looked at in all folders

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // Files larger than swf::kMaxFontFileBytes are refused before reading. A read that yields a
    // different number of bytes than the reported size also counts as failure.
    if (ec || size > swf::kMaxFontFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out.size() == size;
}

// Names the system's text asks for, and the family of the same metrics that stands in for them.
const std::pair<const char*, const char*> kStandIns[] = {
    {"arial", "liberation sans"},        {"helvetica", "liberation sans"},
    {"times new roman", "liberation serif"}, {"times", "liberation serif"},
    {"courier new", "liberation mono"},  {"courier", "liberation mono"},
};

}  // namespace

std::vector<std::string> FontFiles::defaultFolders() {
    return {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2"};
}

FontFiles::FontFiles(const std::vector<std::string>& folders) {
    size_t seen = 0;
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::vector<std::string> paths;
        // A folder that cannot be opened, or that fails partway through listing, sets ec and ends
        // its loop without reporting an error.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end && seen < kMaxFontFiles; it.increment(ec)) {
            const std::string ext = lower(it->path().extension().string());
            if (ext != ".ttf" && ext != ".ttc") continue;
            paths.push_back(it->path().string());
            ++seen;
        }
        std::sort(paths.begin(), paths.end());  // the same choice on every run
        for (const std::string& path : paths) {
            std::vector<uint8_t> bytes;
            if (!readFile(path, bytes)) continue;
            auto font = swf::text::TrueTypeFont::read(std::move(bytes));
            // Files that do not parse, or that have no family name, are skipped silently.
            if (!font || font->family().empty()) continue;
            faces_.push_back({lower(font->family()), font->bold(), font->italic(), path});
        }
    }
}

std::vector<uint8_t> FontFiles::fontData(const std::string& face, bool bold, bool italic) {
    std::string family = lower(face);
    auto find = [&](const std::string& f) -> const Face* {
        for (const Face& x : faces_)
            if (x.family == f && x.bold == bold && x.italic == italic) return &x;
        return nullptr;
    };
    const Face* found = find(family);
    if (!found) {
        // For "Arial" with no such face, "arial" maps to "liberation sans", searched with the same
        // bold and italic flags.
        for (const auto& [name, standIn] : kStandIns)
            if (family == name) found = find(standIn);
    }
    std::vector<uint8_t> bytes;
    // An empty vector means either that no face matched or that the matched file could not be read
    // again.
    if (found) readFile(found->path, bytes);
    return bytes;
}

}  // namespace swftools
