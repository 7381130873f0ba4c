#include "settings/ProfileFile.h"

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
  size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  name = trimmed(t.substr(1, close - 1));
  return true;
}

bool startsWithBracket(std::string_view line) {
  std::string_view t = trimmed(line);
  return !t.empty() && t[0] == '[';
}

bool isBlankLine(std::string_view line) { return trimmed(line).empty(); }

}  // namespace

bool splitEntryLine(std::string_view line, std::string_view& key, std::string_view& value) {
  if (startsWithBracket(line)) return false;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = trimmed(line.substr(0, eq));
  if (key.empty()) return false;
  value = line.substr(eq + 1);
  return true;
}

std::string_view readableValue(std::string_view raw) {
  std::string_view v = trimmed(raw);
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    v = v.substr(1, v.size() - 2);
  return v;
}

ProfileFile::ProfileFile(FileSystem& files, std::string fileName)
    : files_(&files), fileName_(std::move(fileName)) {
  std::string bytes;
  readResult_ = files_->readFile(fileName_, kMaxFileBytes, bytes);
  if (readResult_ != FileSystem::ReadResult::Ok) bytes.clear();
  parse(bytes);
}

void ProfileFile::parse(const std::string& bytes) {
  sections_.assign(1, Section());
  sectionIndex_.clear();
  Section* current = &sections_[0];
  bool indexed = false;  // whether the current section is the first of its name
  size_t pos = 0;
  const size_t n = bytes.size();
  while (pos < n) {
    size_t end = pos;
    while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    Line line;
    line.text.assign(bytes, pos, end - pos);
    if (end < n) {
      size_t endLen = (bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n') ? 2 : 1;
      line.end.assign(bytes, end, endLen);
      pos = end + endLen;
    } else {
      pos = end;
    }

    std::string_view name;
    if (sectionHeaderName(line.text, name)) {
      std::string lower = lowered(name);
      sections_.emplace_back();
      current = &sections_.back();
      current->hasHeader = true;
      indexed = sectionIndex_.emplace(std::move(lower), sections_.size() - 1).second;
      current->header = std::move(line);
      continue;
    }
    if (indexed) {
      std::string_view key, value;
      if (splitEntryLine(line.text, key, value)) current->keys.emplace(lowered(key), current->body.size());
    }
    current->body.push_back(std::move(line));
  }
}

const ProfileFile::Section* ProfileFile::findSection(std::string_view section) const {
  auto it = sectionIndex_.find(lowered(trimmed(section)));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const ProfileFile::Line* ProfileFile::findEntry(std::string_view section, std::string_view key) const {
  const Section* s = findSection(section);
  if (!s) return nullptr;
  auto it = s->keys.find(lowered(trimmed(key)));
  return it == s->keys.end() ? nullptr : &s->body[it->second];
}

std::string ProfileFile::ReadText(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
  const Line* line = findEntry(section, key);
  if (!line) return std::string(defaultValue);
  std::string_view k, raw;
  splitEntryLine(line->text, k, raw);
  std::string_view v = readableValue(raw);
  if (v.size() > kMaxValueChars) v = v.substr(0, kMaxValueChars);
  return std::string(v);
}

int32_t ProfileFile::ReadNumber(std::string_view section, std::string_view key,
                                int32_t defaultValue) const {
  const Line* line = findEntry(section, key);
  if (!line) return defaultValue;
  int32_t value = defaultValue;
  if (!parseInteger(ReadText(section, key, std::string_view()), value)) return defaultValue;
  return value;
}

bool ProfileFile::ReadFlag(std::string_view section, std::string_view key, bool defaultValue) const {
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
    if (!splitEntryLine(line.text, key, value)) continue;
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
  for (size_t i = sections_.size(); i-- > 0;) {
    Section& s = sections_[i];
    Line* last = !s.body.empty() ? &s.body.back() : (s.hasHeader ? &s.header : nullptr);
    if (!last) continue;
    if (last->end.empty()) last->end = "\r\n";
    return;
  }
}

bool ProfileFile::WriteText(std::string_view section, std::string_view key, std::string_view value) {
  section = trimmed(section);
  key = trimmed(key);
  if (section.empty() || key.empty() || section.find_first_of("]\r\n") != std::string_view::npos ||
      key.find_first_of("=\r\n") != std::string_view::npos || key[0] == '[')
    return false;
  size_t cut = value.find_first_of("\r\n");
  if (cut != std::string_view::npos) value = value.substr(0, cut);

  std::string lowerSection = lowered(section);
  auto found = sectionIndex_.find(lowerSection);
  if (found == sectionIndex_.end()) {
    terminateLastLine();
    Section s;
    s.hasHeader = true;
    s.header.text = "[" + std::string(section) + "]";
    s.header.end = "\r\n";
    sections_.push_back(std::move(s));
    found = sectionIndex_.emplace(lowerSection, sections_.size() - 1).first;
  }
  Section& s = sections_[found->second];
  std::string lowerKey = lowered(key);
  auto entry = s.keys.find(lowerKey);
  if (entry != s.keys.end()) {
    Line& line = s.body[entry->second];
    std::string_view fileKey, oldValue;
    splitEntryLine(line.text, fileKey, oldValue);
    std::string text;
    text.reserve(fileKey.size() + 1 + value.size());
    text.append(fileKey).append("=").append(value);
    if (text != line.text) {
      line.text = std::move(text);
      dirty_ = true;
    }
    return true;
  }

  // A new key goes after the section's last line that is not blank.
  size_t at = s.body.size();
  while (at > 0 && isBlankLine(s.body[at - 1].text)) --at;
  Line& before = at > 0 ? s.body[at - 1] : s.header;
  if (before.end.empty()) before.end = "\r\n";
  Line line;
  line.text.reserve(key.size() + 1 + value.size());
  line.text.append(key).append("=").append(value);
  line.end = "\r\n";
  s.body.insert(s.body.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  s.keys.emplace(std::move(lowerKey), at);  // lines after `at` are blank: no key moved
  dirty_ = true;
  return true;
}

bool ProfileFile::WriteNumber(std::string_view section, std::string_view key, int32_t value) {
  return WriteText(section, key, std::to_string(value));
}

bool ProfileFile::WriteFlag(std::string_view section, std::string_view key, bool value) {
  return WriteText(section, key, value ? "1" : "0");
}

std::string ProfileFile::Serialize() const {
  size_t size = 0;
  for (const Section& s : sections_) {
    if (s.hasHeader) size += s.header.text.size() + s.header.end.size();
    for (const Line& l : s.body) size += l.text.size() + l.end.size();
  }
  std::string out;
  out.reserve(size);
  for (const Section& s : sections_) {
    if (s.hasHeader) out.append(s.header.text).append(s.header.end);
    for (const Line& l : s.body) out.append(l.text).append(l.end);
  }
  return out;
}

bool ProfileFile::FlushFile() {
  if (readResult_ == FileSystem::ReadResult::Failed ||
      readResult_ == FileSystem::ReadResult::TooLarge)
    return false;
  if (!dirty_) return true;
  if (!files_->replaceFile(fileName_, Serialize())) return false;
  dirty_ = false;
  readResult_ = FileSystem::ReadResult::Ok;
  return true;
}

}  // namespace fs
