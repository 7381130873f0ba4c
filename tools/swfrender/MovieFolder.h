// The loader swfrender and the engine's test runners give a movie: files beside it, under the
// engine's path rule (swf::fileBesideMovie), no more than kMaxLoadedFileBytes of each. Network
// addresses are refused; everything else the rule turns down reads as not found.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "swf/Limits.h"
#include "swf/Player.h"

namespace swftools {

inline swf::LoadedFile loadBesideMovie(const std::filesystem::path& folder, const std::string& url) {
    namespace fs = std::filesystem;
    swf::LoadedFile out;
    const swf::FileUrl where = swf::fileBesideMovie(url);
    if (where.refused) {
        out.status = swf::LoadedFile::Refused;
        return out;
    }
    if (where.path.empty()) return out;
    std::error_code ec;
    const fs::path base = fs::canonical(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return out;
    // A link inside the folder may point out of it: the file's real place must be inside too.
    const fs::path file = fs::canonical(base / fs::u8path(where.path), ec);
    if (ec || !fs::is_regular_file(file, ec)) return out;
    const fs::path rel = file.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return out;
    const auto size = fs::file_size(file, ec);
    if (ec || size > swf::kMaxLoadedFileBytes) return out;
    FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f) return out;
    std::string data(static_cast<size_t>(size), '\0');
    const size_t got = data.empty() ? 0 : std::fread(&data[0], 1, data.size(), f);
    std::fclose(f);
    if (got != data.size()) return out;
    out.status = swf::LoadedFile::Loaded;
    out.data = std::move(data);
    return out;
}

}  // namespace swftools
