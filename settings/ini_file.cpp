/*
 * Ties a settings document to its file. Reads use the copy in memory, while every write goes
 * through Update, which edits a fresh copy from disk.
 */
#include "settings/ini_file.h"

#include "settings/exception.h"
#include "settings/file_io.h"

namespace kestrel {

TIniFile::TIniFile(std::string path) : path_(std::move(path)) { Reload(); }

TIniDocument TIniFile::Load(bool& usable) const {
  usable = true;
  try {
    const auto bytes = ReadFileBytes(path_, kMaxBytes);
    // A missing file still counts as usable, so the first Update creates it.
    return bytes ? TIniDocument::Parse(*bytes) : TIniDocument();
  } catch (const EFileException&) {
    usable = false;
    return TIniDocument();
  }
}

void TIniFile::Reload() {
  bool usable;
  document_ = Load(usable);
}

void TIniFile::Update(const std::function<void(TIniDocument&)>& edit) {
  bool usable;
  TIniDocument current = Load(usable);
  // Replacing a file we could not read would throw away whatever it holds.
  if (!usable) RaiseFileError(EFileException::kWrite, path_);
  edit(current);
  WriteFileAtomically(path_, current.Serialize());
  // Kept only after the write succeeded. If the edit or the write throws, the copy in memory stays
  // as it was, and readers do not see values that never reached the disk.
  document_ = std::move(current);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Update([&](TIniDocument& doc) { doc.WriteString(section, key, value); });
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  Update([&](TIniDocument& doc) { doc.WriteInteger(section, key, value); });
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  Update([&](TIniDocument& doc) { doc.WriteBool(section, key, value); });
}

void TIniFile::EraseSection(std::string_view section) {
  Update([&](TIniDocument& doc) { doc.EraseSection(section); });
}

}  // namespace kestrel
