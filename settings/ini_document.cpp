/*
 * Keeps an INI file as a list of lines, each with its own line end, so that an edit leaves the
 * other lines as they were. Parse splits the bytes and Serialize joins them again, giving back the
 * same bytes if nothing was changed. Reads and writes find a section header first and then a key
 * between it and the next header, ignoring case. Nothing is indexed: each lookup scans the lines,
 * so positions found earlier are stale once lines are inserted or erased.
 */
#include "settings/ini_document.h"

#include "settings/setting_values.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

constexpr size_t npos = std::string::npos;

// The name of a "[name]" line, or nullopt for any other line. Text after "]" is ignored;
// a "[" without "]" is not a section.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // For "[ab]" the bracket closes at index 3, so two characters are taken from index 1. "[]" gives
  // an empty name, which still counts as a section.
  return TrimBlanks(line.substr(1, close - 1));
}

// The key of a "key=value" line, or nullopt. Comment lines (";") are not keys.
std::optional<std::string_view> KeyName(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view trimmed = TrimBlanks(line);
  if (!trimmed.empty() && trimmed.front() == ';') return std::nullopt;
  const std::string_view key = TrimBlanks(line.substr(0, eq));
  // A line such as "=5" has no key and is passed over by lookups, though it stays in the document.
  if (key.empty()) return std::nullopt;
  return key;
}

std::string_view ValueOf(std::string_view line) {
  // The first "=" divides the line, so "a=b=c" has the value "b=c".
  return TrimBlanks(line.substr(line.find('=') + 1));
}

std::string KeyLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  line += value;
  return line;
}

}  // namespace

TIniDocument TIniDocument::Parse(std::string_view bytes) {
  TIniDocument doc;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t lf = bytes.find('\n', pos);
    Line line;
    // The last line has no line feed; its empty end records that, so Serialize adds none.
    if (lf == std::string_view::npos) {
      line.text.assign(bytes.substr(pos));
      pos = bytes.size();
    } else {
      size_t end = lf;
      // The carriage return goes into the line end, not the text: "a=1\r\nb=2" yields "a=1" with
      // "\r\n", then "b=2" with an empty end. A carriage return elsewhere stays in the text.
      if (end > pos && bytes[end - 1] == '\r') --end;
      line.text.assign(bytes.substr(pos, end - pos));
      line.end = std::string(bytes.substr(end, lf + 1 - end));
      pos = lf + 1;
    }
    doc.lines_.push_back(std::move(line));
  }
  return doc;
}

std::string TIniDocument::Serialize() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.end;
  }
  return out;
}

size_t TIniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i].text);
    // The first header of that name wins; a later section with the same name is not searched by
    // the lookups.
    if (name && EqualsNoCase(*name, TrimBlanks(section))) return i;
  }
  return npos;
}

// Returns the index just past the section's last line: that of the next header, or the number of
// lines if there is none.
size_t TIniDocument::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && !SectionName(lines_[i].text)) ++i;
  return i;
}

size_t TIniDocument::FindKey(size_t header, std::string_view key) const {
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    const auto name = KeyName(lines_[i].text);
    if (name && EqualsNoCase(*name, TrimBlanks(key))) return i;
  }
  return npos;
}

// New lines take the first line end found in the document, so a file with bare line feeds keeps
// them; CR LF serves a document that has none.
const std::string& TIniDocument::NewLineEnd() const {
  static const std::string kCrLf = "\r\n";
  for (const Line& line : lines_) {
    if (!line.end.empty()) return line.end;
  }
  return kCrLf;
}

std::optional<std::string> TIniDocument::Find(std::string_view section,
                                              std::string_view key) const {
  const size_t header = FindSection(section);
  if (header == npos) return std::nullopt;
  const size_t at = FindKey(header, key);
  if (at == npos) return std::nullopt;
  return std::string(ValueOf(lines_[at].text));
}

std::string TIniDocument::ReadString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const {
  auto value = Find(section, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

int32_t TIniDocument::ReadInteger(std::string_view section, std::string_view key,
                                  int32_t defaultValue) const {
  const auto value = Find(section, key);
  if (!value) return defaultValue;
  // A value that does not parse as an integer gives the default, just like a missing key.
  return ParseSettingInteger(*value).value_or(defaultValue);
}

bool TIniDocument::ReadBool(std::string_view section, std::string_view key,
                            bool defaultValue) const {
  // Every integer other than 0 reads as true, not just the 1 that WriteBool stores.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniDocument::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  // A line end inside a value would make it two lines, the second a key of its own.
  std::string clean(value);
  for (char& c : clean) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // Copied, because NewLineEnd can return a reference into lines_, which the insertions below may
  // reallocate.
  const std::string end = NewLineEnd();
  size_t header = FindSection(section);
  if (header == npos) {
    // A last line without an end would otherwise run together with the new header.
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = end;
    std::string title = "[";
    lines_.push_back({title.append(section).append("]"), end});
    lines_.push_back({KeyLine(key, clean), end});
    return;
  }
  const size_t at = FindKey(header, key);
  if (at != npos) {
    const std::string_view existing = lines_[at].text;
    // The key keeps the spelling it has in the file, and the line keeps its end. KeyLine builds a
    // new string before the assignment, so the view into the old text is still valid while it is
    // read.
    lines_[at].text = KeyLine(TrimBlanks(existing.substr(0, existing.find('='))), clean);
    return;
  }
  // After the section's last key, so that blank lines and comments between sections stay
  // where they are.
  size_t insertAt = header + 1;
  const size_t sectionEnd = SectionEnd(header);
  for (size_t i = header + 1; i < sectionEnd; ++i) {
    // Ends just past the last key; in a section without keys the new line goes directly below the
    // header.
    if (KeyName(lines_[i].text)) insertAt = i + 1;
  }
  // Appending after an unterminated last line needs that line ended first, or the two would become
  // one.
  if (insertAt == lines_.size() && lines_.back().end.empty()) lines_.back().end = end;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                Line{KeyLine(key, clean), end});
}

void TIniDocument::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniDocument::SectionExists(std::string_view section) const {
  return FindSection(section) != npos;
}

std::vector<std::string> TIniDocument::SectionKeys(std::string_view section) const {
  std::vector<std::string> keys;
  const size_t header = FindSection(section);
  if (header == npos) return keys;
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    const auto name = KeyName(lines_[i].text);
    if (!name) continue;
    bool seen = false;
    // Keys that differ only in case are listed once, in the spelling of the first, which is also
    // the one FindKey finds.
    for (const std::string& k : keys) seen = seen || EqualsNoCase(k, *name);
    if (!seen) keys.emplace_back(*name);
  }
  return keys;
}

void TIniDocument::EraseSection(std::string_view section) {
  // Repeated until no header of that name is left, so duplicate sections go too. Each pass removes
  // at least the header line, so the loop ends; the search starts afresh because erasing shifts
  // the indexes.
  for (size_t header = FindSection(section); header != npos; header = FindSection(section)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
  }
}

void TIniDocument::EraseKey(std::string_view section, std::string_view key) {
  const size_t header = FindSection(section);
  if (header == npos) return;
  const size_t at = FindKey(header, key);
  if (at != npos) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace kestrel
