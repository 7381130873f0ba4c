#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"

namespace fs {

// One private-profile ("INI") file, kept parsed in memory: reads see earlier writes, and
// FlushFile rewrites the whole file in one step (written beside it, then put in its place).
//
// Format: lines end in CR LF (a lone LF or CR is read as a line end too, and kept as it was). A
// line "[name]" (blanks allowed around it) opens a section; a line "key=value" is an entry of the
// section above it; section and key names compare without regard to ASCII letter case; blanks at
// either end of a key or value are not part of it, and a value between a matching pair of double
// or single quotes is read without them. Lines that are neither (no "=", an empty key, a "[" with
// no "]") and entries before the first section are kept as they are but never read. Where a
// section or key stands twice, the first one is read and written. Bytes are kept as they are.
class ProfileFile {
 public:
  static constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;  // larger files read as empty
  static constexpr size_t kMaxValueChars = 2047;               // longer values are cut
  static constexpr size_t kKeyListChars = 16384;                // names listed per section

  // Reads the file; one larger than `maxBytes` reads as empty and is never written.
  ProfileFile(FileSystem& files, std::string fileName, size_t maxBytes = kMaxFileBytes);

  const std::string& fileName() const { return fileName_; }

  std::string ReadText(std::string_view section, std::string_view key,
                       std::string_view defaultValue) const;
  int32_t ReadNumber(std::string_view section, std::string_view key, int32_t defaultValue) const;
  bool ReadFlag(std::string_view section, std::string_view key, bool defaultValue) const;
  // Empties `keys`, then adds the section's key names in file order (within kKeyListChars).
  void ListSectionKeys(std::string_view section, std::vector<std::string>& keys) const;
  // Whether the section holds the key.
  bool HasKey(std::string_view section, std::string_view key) const;

  // Writes in memory; FlushFile puts them on disk. A value is cut at its first CR or LF (a
  // value cannot span lines). False when the section or key cannot be written as a line: empty,
  // holding CR or LF, a key holding "=" or a section holding "]".
  bool WriteText(std::string_view section, std::string_view key, std::string_view value);
  bool WriteNumber(std::string_view section, std::string_view key, int32_t value);
  bool WriteFlag(std::string_view section, std::string_view key, bool value);

  // Writes the whole file when anything changed since it was read or last flushed. False when
  // the file could not be replaced, and always when the file existed but could not be read (so
  // that it is never overwritten by what little we know of it); the file on disk is then as it was.
  bool FlushFile();

  // The file's bytes as FlushFile would write them.
  std::string Serialize() const;

 private:
  enum class LineEnd : uint8_t { None, CrLf, Lf, Cr };
  // A line's text (without its line end) is a range of the bytes read from the file, or, once
  // written, one of the texts this object owns.
  struct Line {
    uint32_t start = 0;   // offset in the file's bytes, or index of an owned text
    uint32_t length = 0;  // of a range of the file's bytes
    LineEnd end = LineEnd::CrLf;
    bool owned = false;
  };
  // The entries of a section by key, without regard to letter case; the first of equal keys.
  // Open addressing over (hash, body line + 1) pairs, so that no key is copied.
  class KeyIndex {
   public:
    // The body line of the key, or -1.
    long find(const ProfileFile& file, const std::vector<Line>& body, std::string_view key,
              uint32_t hash) const;
    // Adds the line's key unless the key is there already.
    void add(const ProfileFile& file, const std::vector<Line>& body, std::string_view key,
             uint32_t hash, size_t line);

    // Makes room for `keys` keys without growing.
    void reserve(size_t keys);

   private:
    void grow();
    void rehash(size_t slots);
    std::vector<std::pair<uint32_t, uint32_t>> slots_;
    size_t used_ = 0;
  };
  struct Section {
    bool hasHeader = false;
    Line header;
    std::vector<Line> body;
    KeyIndex keys;
  };

  void parse();
  Line nextLine(size_t& pos) const;  // the line at pos; pos moves past its line end
  std::string_view text(const Line& line) const {
    return line.owned ? std::string_view(owned_[line.start])
                      : std::string_view(*bytes_).substr(line.start, line.length);
  }
  void setText(Line& line, std::string text);
  const Section* findSection(std::string_view section) const;
  const Line* findEntry(std::string_view section, std::string_view key) const;
  void terminateLastLine();

  FileSystem* files_;
  std::string fileName_;
  FileSystem::ReadResult readResult_;
  bool dirty_ = false;
  std::shared_ptr<const std::string> bytes_;  // the file as read
  std::vector<std::string> owned_;             // texts of written lines
  std::vector<Section> sections_;  // [0] holds the lines before the first section header
  std::unordered_map<std::string, size_t> sectionIndex_;  // lower-cased name -> first section
  static const char* endText(LineEnd end);
};

// The parts of an entry line; false for a line that is not an entry.
bool splitEntryLine(std::string_view line, std::string_view& key, std::string_view& value);
// A value as read: blanks trimmed, one matching pair of enclosing quotes removed.
std::string_view readableValue(std::string_view raw);

}  // namespace fs
