/*
 * Gives typed access to one settings file, with each read and write passing through `ini_`. The
 * Read and Write overloads unpack a key constant and call ReadText, ReadNumber, ReadFlag or their
 * writing partners, which other code can also call with free section and key names. Fonts and URL
 * programs are chosen by kind, which is first mapped to a key. What another object writes to the
 * same file shows up here only after Reopen.
 */
#include "settings/setup_manager.h"

#include "settings/exception.h"

namespace kestrel {
namespace {

// The returned reference stays valid, since the keys are constants of namespace scope. kMessage
// leaves the switch and shares the last return with any value outside the enum, so a key always
// comes back.
const TTextKey& FontKey(TFontKind kind) {
  switch (kind) {
    case TFontKind::kMailList: return setting::kMailListFont;
    case TFontKind::kPrint: return setting::kPrintFont;
    case TFontKind::kMessage: break;
  }
  return setting::kMessageFont;
}

// The position in the array is the kind number, so the order must stay; a further key also needs
// the bound of 4 raised. The empty view for other kinds is what both callers test.
std::string_view UrlKey(int kind) {
  static constexpr std::string_view kKeys[] = {"HTTP", "FTP", "GOPHER", "MailTo"};
  return kind >= 0 && kind < 4 ? kKeys[kind] : std::string_view();
}

}  // namespace

TSetupManager::TSetupManager(std::string settingsPath) : ini_(std::move(settingsPath)) {}

std::string TSetupManager::ReadText(std::string_view sect, std::string_view key,
                                    std::string_view defaultValue) const {
  return ini_.ReadString(sect, key, defaultValue);
}

void TSetupManager::WriteText(std::string_view sect, std::string_view key, std::string_view text) {
  ini_.WriteString(sect, key, text);
}

int32_t TSetupManager::ReadNumber(std::string_view sect, std::string_view key,
                                  int32_t defaultValue) const {
  return ini_.ReadInteger(sect, key, defaultValue);
}

void TSetupManager::WriteNumber(std::string_view sect, std::string_view key, int32_t value) {
  ini_.WriteInteger(sect, key, value);
}

bool TSetupManager::ReadFlag(std::string_view sect, std::string_view key, bool defaultValue) const {
  return ini_.ReadBool(sect, key, defaultValue);
}

void TSetupManager::WriteFlag(std::string_view sect, std::string_view key, bool value) {
  ini_.WriteBool(sect, key, value);
}

bool TSetupManager::SectionExists(std::string_view sect) const {
  return ini_.Document().SectionExists(sect);
}

std::vector<std::string> TSetupManager::SectionKeys(std::string_view sect) const {
  return ini_.Document().SectionKeys(sect);
}

void TSetupManager::EraseSection(std::string_view sect) { ini_.EraseSection(sect); }

// Separate writes each go to the file, so keys that must agree with each other belong in one
// Update.
void TSetupManager::Update(const std::function<void(TIniDocument&)>& edit) { ini_.Update(edit); }

void TSetupManager::Reopen() { ini_.Reload(); }

std::string TSetupManager::MailRoot() const { return Read(setting::kMailRoot); }

std::string TSetupManager::SMTPHost() const { return Read(setting::kSMTPHost); }

bool TSetupManager::Subject8bit() const { return Read(setting::kSubject8bit); }

// Kinds count from 1 here, unlike the font and URL kinds, so 0 raises too.
bool TSetupManager::GetSendOptions(int kind) const {
  switch (kind) {
    case 1: return Read(setting::kAutoTextEncode);
    case 2: return Read(setting::kSubject8bit);
    default: RaiseInternalError("no send option " + std::to_string(kind));
  }
}

std::string TSetupManager::FontValue(TFontKind kind) const { return Read(FontKey(kind)); }

// `font` supplies what the setting lacks: with "Arial,big" and a current size of 12, the result is
// Arial at 12.
void TSetupManager::ApplyFont(TFontSpec& font, TFontKind kind) const {
  ApplyFontValue(FontValue(kind), font);
}

// No default is passed, so an unset program and an unknown kind both come back empty.
std::string TSetupManager::GetUrlProgram(int kind) const {
  const std::string_view key = UrlKey(kind);
  return key.empty() ? std::string() : ReadText(section::kURL, key);
}

void TSetupManager::SetUrlProgram(int kind, std::string_view program) {
  const std::string_view key = UrlKey(kind);
  if (!key.empty()) WriteText(section::kURL, key, program);
}

}  // namespace kestrel
