/*
 * Parses an INI file into sections of line records that point into the bytes read and edits it in
 * memory. A written line gets its own text in owned_, while untouched lines keep their byte range,
 * so they serialize as read. Each indexed section has a KeyIndex, an open-addressing table of
 * (hash, line + 1) pairs that confirms a match by re-reading the key from the line. sectionIndex_
 * maps lower-cased names to the first section of each name. Reads go through findSection and
 * findEntry; writes change or insert a line and set dirty_, which FlushFile checks before
 * replacing the file.
 */
#include "settings/ProfileFile.h"

#include <algorithm>
#include <cstring>

#include "settings/IntegerRule.h"

namespace fs {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The name of a section header line; false for any other line.
bool sectionHeaderName(std::string_view line, std::string_view& name) {
  std::string_view t = trimmed(line);
  if (t.empty() || t[0] != '[') return false;
  // The name ends at the first ], and anything after it on the line is ignored. For example, [a] x
  // opens section a.
  size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  name = trimmed(t.substr(1, close - 1));
  return true;
}

bool startsWithBracket(std::string_view line) {
  std::string_view t = trimmed(line);
  // Any line that opens with [ is not an entry, even without a closing ].
  return !t.empty() && t[0] == '[';
}

bool isBlankLine(std::string_view line) { return trimmed(line).empty(); }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the ASCII-lower-cased bytes.
uint32_t keyHash(std::string_view key) {
  uint32_t h = 2166136261u;
  for (char c : key) {
    h ^= static_cast<unsigned char>(lowerAscii(c));
    h *= 16777619u;
  }
  // Spread the bits: the table takes the low ones, and keys often differ only at their ends.
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// Re-splits a stored line to get its key. This is how KeyIndex compares keys without keeping
// copies of them.
std::string_view entryKey(std::string_view line) {
  std::string_view key, value;
  splitEntryLine(line, key, value);
  return key;
}

}  // namespace

bool splitEntryLine(std::string_view line, std::string_view& key, std::string_view& value) {
  if (startsWithBracket(line)) return false;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  // Only the first = splits the line, so a=b=c has key a and value b=c. The key is trimmed here;
  // the value is left raw for readableValue.
  key = trimmed(line.substr(0, eq));
  if (key.empty()) return false;
  value = line.substr(eq + 1);
  return true;
}

std::string_view readableValue(std::string_view raw) {
  std::string_view v = trimmed(raw);
  // Quotes are removed only when the same quote character both opens and closes the trimmed value.
  // For example, 'x' gives x, while "x' stays whole.
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    v = v.substr(1, v.size() - 2);
  return v;
}

const char* ProfileFile::endText(LineEnd end) {
  switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::None: break;
  }
  // None writes no line end, as for a last line that was read without one.
  return "";
}

long ProfileFile::KeyIndex::find(const ProfileFile& file, const std::vector<Line>& body,
                                 std::string_view key, uint32_t hash) const {
  // A table that was never filled has no slots and finds nothing.
  if (slots_.empty()) return -1;
  const size_t mask = slots_.size() - 1;
  // Probing is linear from the hash's low bits. add keeps at most three quarters of the slots
  // used, so an empty slot always ends the loop.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const auto& slot = slots_[i];
    // Slots hold the body line plus one, so 0 marks an empty slot.
    if (slot.second == 0) return -1;
    // A matching hash is confirmed by comparing the key re-read from the line, since different
    // keys can share a hash.
    if (slot.first == hash && sameKey(entryKey(file.text(body[slot.second - 1])), key))
      return static_cast<long>(slot.second - 1);
  }
}

void ProfileFile::KeyIndex::add(const ProfileFile& file, const std::vector<Line>& body,
                                std::string_view key, uint32_t hash, size_t line) {
  // Growth happens before inserting whenever one more key would fill more than three quarters of
  // the slots. With 16 slots, adding the 13th key doubles the table to 32.
  if ((used_ + 1) * 4 > slots_.size() * 3) grow();
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    auto& slot = slots_[i];
    if (slot.second == 0) {
      slot = {hash, static_cast<uint32_t>(line + 1)};
      ++used_;
      return;
    }
    // A key already present keeps its earlier line, so the first of duplicate keys is the one read
    // and written.
    if (slot.first == hash && sameKey(entryKey(file.text(body[slot.second - 1])), key)) return;
  }
}

void ProfileFile::KeyIndex::reserve(size_t keys) {
  // Picks the smallest power of two, at least 16, whose three quarters holds the keys. For
  // example, 20 keys need 32 slots.
  size_t slots = 16;
  while (slots * 3 < keys * 4) slots *= 2;
  // The table only grows and stays a power of two, which the probe masks rely on.
  if (slots > slots_.size()) rehash(slots);
}

void ProfileFile::KeyIndex::grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }

void ProfileFile::KeyIndex::rehash(size_t slots) {
  std::vector<std::pair<uint32_t, uint32_t>> old;
  old.swap(slots_);
  slots_.assign(slots, {0, 0});
  const size_t mask = slots_.size() - 1;
  for (const auto& slot : old) {
    if (slot.second == 0) continue;
    // Entries are placed by their stored hash alone; no key comparison is needed because each key
    // is already unique in the table.
    size_t i = slot.first & mask;
    while (slots_[i].second != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

ProfileFile::ProfileFile(FileSystem& files, std::string fileName, size_t maxBytes)
    : files_(&files), fileName_(std::move(fileName)) {
  auto bytes = std::make_shared<std::string>();
  // The cap is the smaller of the caller's limit and kMaxFileBytes. Any result but Ok leaves the
  // bytes empty, and readResult_ is kept so that FlushFile can refuse to write.
  readResult_ = files_->readFile(fileName_, std::min(maxBytes, kMaxFileBytes), *bytes);
  if (readResult_ != FileSystem::ReadResult::Ok) bytes->clear();
  bytes_ = std::move(bytes);
  parse();
}

void ProfileFile::setText(Line& line, std::string text) {
  // An owned line's text is replaced in place. A line still pointing into the read bytes gets a
  // new owned text, and start becomes that text's index.
  if (line.owned) {
    owned_[line.start] = std::move(text);
  } else {
    line.owned = true;
    line.start = static_cast<uint32_t>(owned_.size());
    line.length = 0;
    owned_.push_back(std::move(text));
  }
}

ProfileFile::Line ProfileFile::nextLine(size_t& pos) const {
  const std::string& bytes = *bytes_;
  const size_t n = bytes.size();
  const char* data = bytes.data();
  // Finds the next LF, then the first CR before it, so the line ends at whichever comes first. For
  // example, a CR b LF gives line a with a lone CR end, then line b with an LF end.
  const void* lf = std::memchr(data + pos, '\n', n - pos);
  const size_t lfAt = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : n;
  const void* cr = std::memchr(data + pos, '\r', lfAt - pos);
  const size_t end = cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : lfAt;
  Line line;
  line.start = static_cast<uint32_t>(pos);
  line.length = static_cast<uint32_t>(end - pos);
  // A last line with no line end is marked None so it is written back without one.
  if (end == n) {
    line.end = LineEnd::None;
    pos = end;
  } else if (data[end] == '\r' && end + 1 < n && data[end + 1] == '\n') {
    line.end = LineEnd::CrLf;
    pos = end + 2;
  } else {
    line.end = data[end] == '\r' ? LineEnd::Cr : LineEnd::Lf;
    pos = end + 1;
  }
  return line;
}

void ProfileFile::parse() {
  // Section 0 always exists and has no header; it holds the lines before the first header.
  sections_.assign(1, Section());
  sectionIndex_.clear();
  owned_.clear();
  const size_t n = bytes_->size();

  // Two passes: the first counts each section's lines, so that the second stores every
  // section's lines and keys without growing anything.
  std::vector<size_t> counts(1, 0);
  std::string_view name;
  for (size_t pos = 0; pos < n;) {
    Line line = nextLine(pos);
    if (sectionHeaderName(text(line), name))
      counts.push_back(0);
    else
      ++counts.back();
  }

  // counts has one entry per section, so emplace_back below never reallocates.
  sections_.reserve(counts.size());
  sections_[0].body.reserve(counts[0]);
  Section* s = &sections_[0];
  bool indexed = false;  // only the first section of a name is read and written
  for (size_t pos = 0; pos < n;) {
    Line line = nextLine(pos);
    const std::string_view lineText = text(line);
    if (sectionHeaderName(lineText, name)) {
      sections_.emplace_back();
      s = &sections_.back();
      s->hasHeader = true;
      s->header = line;
      s->body.reserve(counts[sections_.size() - 1]);
      // emplace fails for a repeated name, so only the first section of a name is indexed. Later
      // sections of that name keep their lines for Serialize, but findSection never returns them.
      indexed = sectionIndex_.emplace(lowered(name), sections_.size() - 1).second;
      if (indexed) s->keys.reserve(counts[sections_.size() - 1]);
      continue;
    }
    // indexed starts false, so lines before any header are never indexed.
    if (indexed) {
      std::string_view key, value;
      // body.size() is the position this line is about to take.
      if (splitEntryLine(lineText, key, value)) s->keys.add(*this, s->body, key, keyHash(key), s->body.size());
    }
    s->body.push_back(line);
  }
}

const ProfileFile::Section* ProfileFile::findSection(std::string_view section) const {
  // The name is trimmed and ASCII lower-cased to match the way parse stored it.
  auto it = sectionIndex_.find(lowered(trimmed(section)));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const ProfileFile::Line* ProfileFile::findEntry(std::string_view section, std::string_view key) const {
  const Section* s = findSection(section);
  if (!s) return nullptr;
  key = trimmed(key);
  long line = s->keys.find(*this, s->body, key, keyHash(key));
  return line < 0 ? nullptr : &s->body[static_cast<size_t>(line)];
}

std::string ProfileFile::ReadText(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
  const Line* line = findEntry(section, key);
  if (!line) return std::string(defaultValue);
  std::string_view k, raw;
  // A found line is always an entry line, so this split gives its raw value.
  splitEntryLine(text(*line), k, raw);
  std::string_view v = readableValue(raw);
  // For example, a 3000-character value reads as its first 2047 characters.
  if (v.size() > kMaxValueChars) v = v.substr(0, kMaxValueChars);
  return std::string(v);
}

int32_t ProfileFile::ReadNumber(std::string_view section, std::string_view key,
                                int32_t defaultValue) const {
  const Line* line = findEntry(section, key);
  if (!line) return defaultValue;
  int32_t value = defaultValue;
  // The value is taken through ReadText so that quotes, blanks and the length cut apply before
  // parsing. An empty or non-numeric value gives the default.
  if (!parseInteger(ReadText(section, key, std::string_view()), value)) return defaultValue;
  return value;
}

bool ProfileFile::ReadFlag(std::string_view section, std::string_view key, bool defaultValue) const {
  // Any non-zero number is true; a missing or unparsable value gives the default.
  return ReadNumber(section, key, defaultValue ? 1 : 0) != 0;
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
  return findEntry(section, key) != nullptr;
}

void ProfileFile::ListSectionKeys(std::string_view section, std::vector<std::string>& keys) const {
  keys.clear();
  const Section* s = findSection(section);
  if (!s) return;
  // Room for the names, each with its terminator; the list's own terminator takes one more.
  size_t room = kKeyListChars - 1;
  for (const Line& line : s->body) {
    std::string_view key, value;
    if (!splitEntryLine(text(line), key, value)) continue;
    // For example, with 10 characters of room, abc uses 4. A name that does not fit whole is cut
    // to room - 1 characters and ends the list, and nothing is added when only one character is
    // left.
    if (key.size() + 1 <= room) {
      keys.emplace_back(key);
      room -= key.size() + 1;
    } else {
      if (room > 1) keys.emplace_back(key.substr(0, room - 1));
      return;
    }
  }
}

void ProfileFile::terminateLastLine() {
  // Walks back to the last line actually present and gives it CR LF if it had no line end, so
  // anything appended starts on a line of its own.
  for (size_t i = sections_.size(); i-- > 0;) {
    Section& s = sections_[i];
    Line* last = !s.body.empty() ? &s.body.back() : (s.hasHeader ? &s.header : nullptr);
    if (!last) continue;
    if (last->end == LineEnd::None) last->end = LineEnd::CrLf;
    return;
  }
}

bool ProfileFile::WriteText(std::string_view section, std::string_view key, std::string_view value) {
  section = trimmed(section);
  key = trimmed(key);
  // Names are trimmed first. A key opening with [ is refused because its line would not read back
  // as an entry.
  if (section.empty() || key.empty() || section.find_first_of("]\r\n") != std::string_view::npos ||
      key.find_first_of("=\r\n") != std::string_view::npos || key[0] == '[')
    return false;
  size_t cut = value.find_first_of("\r\n");
  if (cut != std::string_view::npos) value = value.substr(0, cut);

  std::string lowerSection = lowered(section);
  auto found = sectionIndex_.find(lowerSection);
  // A missing section is appended at the end of the file with its own header, after the file's
  // last line is given a line end.
  if (found == sectionIndex_.end()) {
    terminateLastLine();
    Section s;
    s.hasHeader = true;
    setText(s.header, "[" + std::string(section) + "]");
    s.header.end = LineEnd::CrLf;
    sections_.push_back(std::move(s));
    found = sectionIndex_.emplace(lowerSection, sections_.size() - 1).first;
  }
  Section& s = sections_[found->second];
  const uint32_t hash = keyHash(key);
  long entry = s.keys.find(*this, s.body, key, hash);
  // For an existing entry, the key keeps its spelling from the file and the text after = is
  // replaced. Blanks around the key and any old quoting are dropped.
  if (entry >= 0) {
    Line& line = s.body[static_cast<size_t>(entry)];
    std::string_view fileKey, oldValue;
    splitEntryLine(text(line), fileKey, oldValue);
    std::string newText;
    newText.reserve(fileKey.size() + 1 + value.size());
    newText.append(fileKey).append("=").append(value);
    // An unchanged line leaves dirty_ as it is, so writing the same value again causes no write to
    // disk.
    if (newText != text(line)) {
      setText(line, std::move(newText));
      dirty_ = true;
    }
    return true;
  }

  // A new key goes after the section's last line that is not blank.
  size_t at = s.body.size();
  while (at > 0 && isBlankLine(text(s.body[at - 1]))) --at;
  // When the body has no non-blank line, the entry goes right after the header, which gets CR LF
  // if it had no line end.
  Line& before = at > 0 ? s.body[at - 1] : s.header;
  if (before.end == LineEnd::None) before.end = LineEnd::CrLf;
  std::string newText;
  newText.reserve(key.size() + 1 + value.size());
  newText.append(key).append("=").append(value);
  Line line;
  // A new Line defaults to a CR LF end.
  setText(line, std::move(newText));
  s.body.insert(s.body.begin() + static_cast<std::ptrdiff_t>(at), line);
  s.keys.add(*this, s.body, key, hash, at);  // lines after `at` are blank: no key moved
  dirty_ = true;
  return true;
}

bool ProfileFile::WriteNumber(std::string_view section, std::string_view key, int32_t value) {
  // std::to_string writes plain decimal with an optional minus sign, which parseInteger reads back
  // exactly.
  return WriteText(section, key, std::to_string(value));
}

bool ProfileFile::WriteFlag(std::string_view section, std::string_view key, bool value) {
  return WriteText(section, key, value ? "1" : "0");
}

std::string ProfileFile::Serialize() const {
  // Each line end is counted as two bytes, the most any end takes, so out is reserved once.
  size_t size = 0;
  for (const Section& s : sections_) {
    if (s.hasHeader) size += text(s.header).size() + 2;
    for (const Line& l : s.body) size += text(l).size() + 2;
  }
  std::string out;
  out.reserve(size);
  for (const Section& s : sections_) {
    if (s.hasHeader) out.append(text(s.header)).append(endText(s.header.end));
    for (const Line& l : s.body) out.append(text(l)).append(endText(l.end));
  }
  return out;
}

bool ProfileFile::FlushFile() {
  // Only a Failed or TooLarge read refuses the write; any other read result lets the file be
  // written.
  if (readResult_ == FileSystem::ReadResult::Failed ||
      readResult_ == FileSystem::ReadResult::TooLarge)
    return false;
  if (!dirty_) return true;
  if (!files_->replaceFile(fileName_, Serialize())) return false;
  dirty_ = false;
  // Once the file on disk holds what is in memory, the read result is recorded as Ok.
  readResult_ = FileSystem::ReadResult::Ok;
  return true;
}

}  // namespace fs
