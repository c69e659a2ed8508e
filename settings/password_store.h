#pragma once
// Where the password of an account is kept between runs. When the desktop keyring answers
// it holds the password and the settings file holds none for that account; without a
// keyring the settings key holds the scrambled form, made with a random key created once
// per installation and kept in an owner-only file beside the settings.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "settings/password_list.h"

namespace kestrel {

class TSetupManager;
class TKeyring;

// One account's password: the server and account that name it in the keyring, and the
// settings key that holds its scrambled form without one.
struct TPasswordSlot {
  std::string host;
  std::string account;
  std::string section;                                // e.g. "Connection"
  std::string key;                                    // e.g. "POP3Password"
  std::string protocol = std::string(kPop3Protocol);  // keyring entries differ by it
};

// How an account is named to the user where a password is asked for or kept: the server
// and the account on it, in the system's character set.
std::string AccountOnServer(std::string_view account, std::string_view host);

class TPasswordStore {
 public:
  virtual ~TPasswordStore() = default;
  // The stored password; empty when none is stored or it cannot be read back.
  virtual std::string Read(const TPasswordSlot& slot) = 0;
  // Stores the password (an empty one removes it).
  virtual void Save(const TPasswordSlot& slot, std::string_view password) = 0;
};

// The file beside the settings that holds the installation's scrambling key.
inline constexpr const char* kScrambleKeyFileName = "kestrel.key";

// The installation's 8-byte scrambling key, made (from the system's random source) and
// saved owner-only on first use. Raises EFileException when it cannot be read or made.
std::string InstallationScrambleKey(const std::string& settingsDirectory);

// The store over the settings: the keyring when `keyring` is given, the scrambled
// settings key otherwise.
class TSettingsPasswordStore final : public TPasswordStore {
 public:
  TSettingsPasswordStore(TSetupManager& setup, std::string settingsDirectory,
                         std::unique_ptr<TKeyring> keyring);
  ~TSettingsPasswordStore() override;
  std::string Read(const TPasswordSlot& slot) override;
  void Save(const TPasswordSlot& slot, std::string_view password) override;
  bool UsesKeyring() const { return keyring_ != nullptr; }

 private:
  const std::string& ScrambleKey();

  TSetupManager& setup_;
  std::string settingsDirectory_;
  std::unique_ptr<TKeyring> keyring_;
  std::string scrambleKey_;
};

}  // namespace kestrel
