#include "flash/GdiFonts.h"

#include <map>

namespace fs {

namespace {

// The tables the engine reads; a face's other tables (hinting, bitmaps) are left out.
const char* const kTables[] = {"cmap", "head", "hhea", "hmtx", "maxp", "loca", "glyf", "OS/2", "kern", "name"};
// Bytes of one face taken at most (the engine refuses larger fonts anyway).
const DWORD kMaxFaceBytes = 48u << 20;

// One memory device context with a font selected, freed with it.
class FontDc {
 public:
  explicit FontDc(const LOGFONTW& lf) : dc_(CreateCompatibleDC(nullptr)), font_(CreateFontIndirectW(&lf)) {
    if (dc_ && font_) old_ = SelectObject(dc_, font_);
  }
  ~FontDc() {
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
    if (dc_) DeleteDC(dc_);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  HDC dc() const { return old_ ? dc_ : nullptr; }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

std::vector<uint8_t> GdiFonts::fontData(const std::string& face, bool bold, bool italic) {
  std::vector<uint8_t> none;
  LOGFONTW lf = {};
  if (face.empty()) return none;
  const int n = MultiByteToWideChar(CP_UTF8, 0, face.c_str(), -1, lf.lfFaceName, LF_FACESIZE);
  if (n <= 1) return none;  // empty, or longer than a face name may be
  lf.lfHeight = -64;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  FontDc font(lf);
  if (!font.dc()) return none;
  // GDI answers an unknown name with another face: only the face asked for is given (the
  // engine then falls back to its sans-serif face), except for the faces the engine asks for
  // its generic families, where the system's own stand-in is taken (as Wine's Liberation fonts).
  wchar_t chosen[LF_FACESIZE] = {};
  if (!GetTextFaceW(font.dc(), LF_FACESIZE, chosen)) return none;
  bool generic = false;
  for (const wchar_t* name : {L"Arial", L"Times New Roman", L"Courier New"})
    generic = generic || lstrcmpiW(name, lf.lfFaceName) == 0;
  if (!generic && lstrcmpiW(chosen, lf.lfFaceName) != 0) return none;
  std::map<std::string, std::vector<uint8_t>> tables;
  DWORD total = 0;
  for (const char* tag : kTables) {
    const DWORD key = DWORD(uint8_t(tag[0])) | (DWORD(uint8_t(tag[1])) << 8) | (DWORD(uint8_t(tag[2])) << 16) |
                      (DWORD(uint8_t(tag[3])) << 24);
    const DWORD size = GetFontData(font.dc(), key, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0) continue;
    if (size > kMaxFaceBytes - total) return none;
    std::vector<uint8_t> bytes(size);
    if (GetFontData(font.dc(), key, 0, bytes.data(), size) != size) continue;
    total += size;
    tables[tag] = std::move(bytes);
  }
  if (tables.find("glyf") == tables.end()) return none;  // not a TrueType outline face
  return swf::buildSfnt(tables);
}

}  // namespace fs
