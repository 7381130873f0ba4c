// The system's fonts for the built-in engine's device text: the tables of a face, read through
// GDI by its name and style and handed over as one font file. No file is opened.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "swf/HostFonts.h"

namespace fs {

class GdiFonts : public swf::HostFonts {
 public:
  // Nothing when the system has no TrueType face of that name (GDI would draw another one).
  std::vector<uint8_t> fontData(const std::string& face, bool bold, bool italic) override;
};

}  // namespace fs
