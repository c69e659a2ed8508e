#pragma once
// A settings file on disk. Reads come from the copy loaded when the object was made (or
// last reloaded) and never fail: a missing or unreadable file reads as empty, so every
// key gives its default. Each write re-reads the file, applies the change and replaces
// the file atomically, so that other objects' writes to the same file are kept.

#include <functional>
#include <string>

#include "settings/ini_document.h"

namespace kestrel {

class TIniFile {
 public:
  // A settings file larger than this is not a settings file; it reads as empty and is
  // never overwritten.
  static constexpr size_t kMaxBytes = 16u << 20;

  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }
  const TIniDocument& Document() const { return document_; }

  // Loads the file again.
  void Reload();
  // Applies `edit` to the file as it is on disk now and replaces the file. Raises
  // EFileException kWrite naming the file when the system refuses the write.
  void Update(const std::function<void(TIniDocument&)>& edit);

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const {
    return document_.ReadString(section, key, defaultValue);
  }
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    return document_.ReadInteger(section, key, defaultValue);
  }
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return document_.ReadBool(section, key, defaultValue);
  }
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void EraseSection(std::string_view section);

 private:
  // The document on disk; `usable` is false when the file exists but cannot be used
  // (unreadable or too large), which forbids replacing it.
  TIniDocument Load(bool& usable) const;

  std::string path_;
  TIniDocument document_;
};

}  // namespace kestrel
