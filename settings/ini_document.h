#pragma once
// The settings file's form: "[section]" lines and "key=value" lines. Section and key
// names compare ignoring ASCII case; a value starts after the first "=", and blanks
// around names and values are dropped. Editing keeps every other line, comment, order and
// line end as it was; a missing section is appended at the end. Any bytes parse to a
// defined result: lines that are neither a section nor a key are kept and ignored, a
// duplicate section or key reads as its first occurrence.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class TIniDocument {
 public:
  TIniDocument() = default;
  static TIniDocument Parse(std::string_view bytes);
  std::string Serialize() const;

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  bool SectionExists(std::string_view section) const;
  // The key names of the section's first occurrence, in file order, each once.
  std::vector<std::string> SectionKeys(std::string_view section) const;
  // Removes every occurrence of the section with its keys.
  void EraseSection(std::string_view section);
  void EraseKey(std::string_view section, std::string_view key);

 private:
  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n" or "" for a last line without one
  };
  // Index of the first "[section]" line, or npos.
  size_t FindSection(std::string_view section) const;
  // End of the section that starts at `header` (the next section line, or the end).
  size_t SectionEnd(size_t header) const;
  size_t FindKey(size_t header, std::string_view key) const;
  const std::string& NewLineEnd() const;

  std::vector<Line> lines_;
};

}  // namespace kestrel
