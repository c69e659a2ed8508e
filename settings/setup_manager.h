#pragma once
// The settings object: typed reads and writes of the settings file and the values derived
// from it. Reads come from the copy loaded at creation (Reopen loads the file again);
// writes go to the file at once.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "settings/ini_file.h"
#include "settings/setting_keys.h"
#include "settings/setting_values.h"

namespace kestrel {

// Fonts of the settings file, by kind.
enum class TFontKind { kMessage = 0, kMailList = 1, kPrint = 2 };

class TSetupManager {
 public:
  explicit TSetupManager(std::string settingsPath);

  const std::string& FileName() const { return ini_.FileName(); }

  // Reads and writes of the keys of setting_keys.h, with their defaults.
  std::string Read(const TTextKey& k) const { return ReadText(k.section, k.key, k.defaultValue); }
  int32_t Read(const TNumberKey& k) const { return ReadNumber(k.section, k.key, k.defaultValue); }
  bool Read(const TFlagKey& k) const { return ReadFlag(k.section, k.key, k.defaultValue); }
  void Write(const TTextKey& k, std::string_view text) { WriteText(k.section, k.key, text); }
  void Write(const TNumberKey& k, int32_t value) { WriteNumber(k.section, k.key, value); }
  void Write(const TFlagKey& k, bool value) { WriteFlag(k.section, k.key, value); }

  std::string ReadText(std::string_view sect, std::string_view key,
                       std::string_view defaultValue = {}) const;
  void WriteText(std::string_view sect, std::string_view key, std::string_view text);
  int32_t ReadNumber(std::string_view sect, std::string_view key, int32_t defaultValue) const;
  void WriteNumber(std::string_view sect, std::string_view key, int32_t value);
  bool ReadFlag(std::string_view sect, std::string_view key, bool defaultValue) const;
  void WriteFlag(std::string_view sect, std::string_view key, bool value);
  bool SectionExists(std::string_view sect) const;
  std::vector<std::string> SectionKeys(std::string_view sect) const;
  void EraseSection(std::string_view sect);
  // Several writes as one replacement of the file.
  void Update(const std::function<void(TIniDocument&)>& edit);

  // Discards the loaded copy and reads the settings file again.
  void Reopen();

  // Derived values.
  std::string MailRoot() const;
  std::string SMTPHost() const;
  bool Subject8bit() const;
  // Kind 1: "AutoTextEncode", kind 2: "Subject8bit" (both default true); any other kind
  // raises Exception "Err in SysMan.GetSendOptions".
  bool GetSendOptions(int kind) const;
  // The font of `kind` applied to `font` (the caller's current font).
  void ApplyFont(TFontSpec& font, TFontKind kind) const;
  std::string FontValue(TFontKind kind) const;
  // Kind 0 "HTTP", 1 "FTP", 2 "GOPHER", 3 "MailTo" in section "URL"; another kind reads
  // as empty and writes nothing.
  std::string GetUrlProgram(int kind) const;
  void SetUrlProgram(int kind, std::string_view program);

 private:
  TIniFile ini_;
};

}  // namespace kestrel
