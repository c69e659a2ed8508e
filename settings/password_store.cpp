/*
 * Reads and saves account passwords, in the keyring or as a scrambled settings value. Read takes a
 * non-empty settings value before it asks the keyring, so Save must blank that value whenever the
 * keyring takes the password. The scrambling key comes from its file, or is made there, when first
 * needed, and then stays in the store.
 */
#include "settings/password_store.h"

#include <sys/random.h>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/keyring_password_store.h"
#include "settings/password_scramble.h"
#include "settings/setup_manager.h"

namespace kestrel {
namespace {

constexpr size_t kScrambleKeyBytes = 8;

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

// Takes lowercase digits only, as ToHex writes them: "1f" gives 1 * 16 + 15 = 31. Empty input
// gives an empty string, which the caller's length check must reject.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    for (char c : hex.substr(i, 2)) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(d);
    }
    out += static_cast<char>(value);
  }
  return out;
}

std::string NewScrambleKey() {
  std::string key(kScrambleKeyBytes, '\0');
  size_t got = 0;
  // getrandom may return fewer bytes than asked for, or -1 when interrupted, so the loop goes on
  // until the key is full.
  while (got < key.size()) {
    const ssize_t n = getrandom(key.data() + got, key.size() - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return key;
}

}  // namespace

std::string AccountOnServer(std::string_view account, std::string_view host) {
  return LoadFormat(text::kAccountOnServer, {host, account});
}

std::string InstallationScrambleKey(const std::string& settingsDirectory) {
  const std::string path = JoinPath(settingsDirectory, kScrambleKeyFileName);
  if (const auto stored = ReadFileBytes(path, 64)) {
    // Only the first 16 characters are decoded, which leaves out the newline written after them; a
    // file with 10 digits gives 5 bytes and is reported as damaged.
    const auto key = FromHex(std::string_view(*stored).substr(0, kScrambleKeyBytes * 2));
    // A damaged key cannot read the stored passwords back; making a new one would hide
    // that, so it is reported.
    if (!key || key->size() != kScrambleKeyBytes) RaiseFileError(EFileException::kRead, path);
    return *key;
  }
  const std::string key = NewScrambleKey();
  WriteFileAtomically(path, ToHex(key) + "\n");
  return key;
}

TSettingsPasswordStore::TSettingsPasswordStore(TSetupManager& setup, std::string settingsDirectory,
                                               std::unique_ptr<TKeyring> keyring)
    : setup_(setup),
      settingsDirectory_(std::move(settingsDirectory)),
      keyring_(std::move(keyring)) {}

// Defined here because deleting the keyring needs the complete TKeyring, which the header only
// declares.
TSettingsPasswordStore::~TSettingsPasswordStore() = default;

const std::string& TSettingsPasswordStore::ScrambleKey() {
  // Empty means not loaded yet; if loading raises, it stays empty and the next call tries again.
  if (scrambleKey_.empty()) scrambleKey_ = InstallationScrambleKey(settingsDirectory_);
  return scrambleKey_;
}

std::string TSettingsPasswordStore::Read(const TPasswordSlot& slot) {
  const std::string stored = setup_.ReadText(slot.section, slot.key);
  // A value that does not unscramble reads as empty, and the keyring is not asked.
  if (!stored.empty()) return UnscramblePassword(stored, ScrambleKey());
  if (keyring_)
    return keyring_->Lookup(slot.host, slot.account, slot.protocol).value_or(std::string());
  return {};
}

void TSettingsPasswordStore::Save(const TPasswordSlot& slot, std::string_view password) {
  if (keyring_) {
    if (password.empty()) {
      keyring_->Clear(slot.host, slot.account, slot.protocol);
      setup_.WriteText(slot.section, slot.key, "");
      return;
    }
    if (keyring_->Store(slot.host, slot.account, slot.protocol, password)) {
      // The keyring holds it now: the settings file keeps no copy, not even scrambled.
      setup_.WriteText(slot.section, slot.key, "");
      return;
    }
  }
  // Reached without a keyring or when it refused the password. An empty password is written as it
  // is, so removing one never creates a key file.
  setup_.WriteText(slot.section, slot.key,
                   password.empty() ? "" : ScramblePassword(password, ScrambleKey()));
}

}  // namespace kestrel
