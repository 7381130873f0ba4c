// The native hosts' device fonts: the TrueType files of some folders (by default the Liberation
// fonts the system has), served by the family and style their name tables give. "Arial",
// "Times New Roman" and "Courier New" (and a few older names) are served by the Liberation
// face with the same metrics when the folders lack them.
#pragma once
#include <string>
#include <vector>

#include "swf/HostFonts.h"

namespace swftools {

class FontFiles : public swf::HostFonts {
public:
    // The folders searched when none are given: where Debian puts the Liberation fonts.
    static std::vector<std::string> defaultFolders();
    explicit FontFiles(const std::vector<std::string>& folders = defaultFolders());

    std::vector<uint8_t> fontData(const std::string& face, bool bold, bool italic) override;
    // Faces found (for messages and tests).
    size_t faceCount() const { return faces_.size(); }

private:
    struct Face {
        std::string family;  // lower case
        bool bold, italic;
        std::string path;
    };
    std::vector<Face> faces_;
};

}  // namespace swftools
