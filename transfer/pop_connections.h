#pragma once
// The POP3 accounts of a receive run. The default connection is built from the main
// settings for every run; further connections live in the settings file as [OtherConnections]
// Total and one [Connection<n>] section each. Every connection names the file of the mail
// directory that holds the identifiers of the messages already fetched from it.

#include <string>
#include <string_view>
#include <vector>

#include "settings/password_store.h"
#include "transfer/connection_security.h"

namespace kestrel {

class TSetupManager;
inline constexpr const char* kDefaultUidlFile = "uidl";
inline constexpr const char* kConnectionSectionPrefix = "Connection";
inline constexpr std::string_view kConnectionTotalKey = "Total";

struct TOneConnection {
  std::string Name;
  std::string POP3Server;
  std::string Account;
  std::string Password;  // plain in memory; empty: the user is asked
  bool Enabled = false;
  bool LeaveIt = true;
  std::string UidlFile;
  // The settings section it was read from ("Connection" for the default connection); its
  // POP3Security, POP3Port and CAFile keys say how it is protected.
  std::string Section;
  TSecureEndpoint Endpoint;

  // Where its password is kept between runs.
  TPasswordSlot PasswordSlot() const;
};

// "Connection<n>".
std::string ConnectionSectionName(int number);

// The further connections of a settings file, loaded and saved as a whole.
class TConnections {
 public:
  TConnections(TSetupManager& setup, TPasswordStore& passwords);

  // Total from [OtherConnections], then every [Connection<i>] with the defaults of a
  // missing key; each password read through the password store.
  void Load();
  // Erases the sections stored so far, then writes Total and the list renumbered from 1,
  // each password through the password store.
  void Save();

  std::vector<TOneConnection>& Items() { return items_; }
  const std::vector<TOneConnection>& Items() const { return items_; }
  const std::string& FileName() const;
  bool Modified = false;

 private:
  TSetupManager& setup_;
  TPasswordStore& passwords_;
  std::vector<TOneConnection> items_;
};

// The default connection: host, account and password of [Connection], LeaveInServer of
// [Receive], always enabled, identifiers in "uidl".
TOneConnection DefaultConnection(const TSetupManager& setup, TPasswordStore& passwords);
// The default connection first, then the further ones in their order.
std::vector<TOneConnection> BuildRunList(TSetupManager& setup, TPasswordStore& passwords);
// "<k>.uid" for the smallest k in 1..1000 that no connection of the list uses before the
// first "." of its file name; 1000 when all are taken.
std::string NewUidlFileName(const std::vector<TOneConnection>& connections);
// Removes the identifier file of a connection that is being removed.
void DeleteUidlFile(const TSetupManager& setup, const TOneConnection& connection);

}  // namespace kestrel
