// The store swfrender and the engine's tests give a movie's shared objects (--shared-objects
// DIR): each movie's objects in a folder of its own, DIR/<movie name escaped>, one file an
// object, named by swf::sharedObjectFileName(key) + ".sol". A write goes to a file beside it
// first, then takes its place.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "swf/Player.h"

namespace swftools {

// Every method finds its file through fileOf(key), so read, write and remove on one key meet the
// same file; the folder is created only by write.
class SharedObjectFolder : public swf::SharedObjectStore {
public:
    SharedObjectFolder(const std::filesystem::path& root, const std::string& movieName)
        : dir_(root / swf::sharedObjectFileName(movieName)) {}

    const std::filesystem::path& folder() const { return dir_; }
    std::filesystem::path fileOf(const std::string& key) const { return dir_ / (swf::sharedObjectFileName(key) + ".sol"); }

    // False when the file is missing, not a regular file, over limit, unreadable or read short. An
    // empty file gives empty bytes and true, without calling fread.
    bool read(const std::string& key, size_t limit, std::string& bytes) override {
        std::error_code ec;
        const std::filesystem::path file = fileOf(key);
        if (!std::filesystem::is_regular_file(file, ec)) return false;
        const auto size = std::filesystem::file_size(file, ec);
        if (ec || size > limit) return false;
        FILE* f = std::fopen(file.string().c_str(), "rb");
        if (!f) return false;
        bytes.assign(static_cast<size_t>(size), '\0');
        const size_t got = bytes.empty() ? 0 : std::fread(&bytes[0], 1, bytes.size(), f);
        std::fclose(f);
        return got == bytes.size();
    }

    bool write(const std::string& key, const std::string& bytes) override {
        std::error_code ec;
        // The error is ignored here: if the folder cannot be made, fopen fails below and write
        // returns false.
        std::filesystem::create_directories(dir_, ec);
        const std::filesystem::path file = fileOf(key);
        const std::filesystem::path part = file.string() + ".new";
        FILE* f = std::fopen(part.string().c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose flushes the buffered bytes, so its result counts too; on either failure the
        // partial ".new" file is removed rather than left beside the object.
        if (std::fclose(f) != 0 || !ok) {
            std::filesystem::remove(part, ec);
            return false;
        }
        // rename replaces an existing object file, so the old bytes are not truncated before the
        // new ones are complete.
        std::filesystem::rename(part, file, ec);
        if (ec) std::filesystem::remove(part, ec);
        return !ec;
    }

    // Errors are ignored, so removing a key with no file does nothing.
    void remove(const std::string& key) override {
        std::error_code ec;
        std::filesystem::remove(fileOf(key), ec);
    }

    // Sums only the regular files directly in the folder, including any leftover ".new" files;
    // sizes that cannot be read are skipped, and a missing folder gives 0.
    uint64_t totalBytes() override {
        uint64_t total = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code sizeError;
            if (it->is_regular_file(sizeError)) {
                const auto size = it->file_size(sizeError);
                if (!sizeError) total += size;
            }
        }
        return total;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace swftools
