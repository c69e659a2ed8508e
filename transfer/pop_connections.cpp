/*
 * Reads and writes the user's POP3 connections in the setup file. The default connection is
 * assembled from the main settings, while the others sit in numbered sections whose count is
 * stored in a section of its own. Loading walks the numbers from 1 to that count, and saving
 * erases and renumbers the sections. Passwords go through the password store, under a slot derived
 * from server, account and section, so those three must be set before a password is read or saved.
 */
#include "transfer/pop_connections.h"

#include <charconv>
#include <set>

#include "settings/root_files.h"
#include "settings/setup_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel {

namespace {

constexpr std::string_view kPasswordKey = "Password";
constexpr int kMaxUidlNumber = 1000;

bool IsDefaultSection(std::string_view sectionName) { return sectionName == section::kConnection; }

// The number before the first "." of an identifier file's name, or 0.
int UidlNumber(std::string_view fileName) {
  std::string_view stem = fileName.substr(0, fileName.find('.'));
  int number = 0;
  auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), number);
  // The whole stem must be a number that fits an int: "12.x" gives 12, while "12a.x", an empty
  // stem or an overflow gives 0.
  return error == std::errc() && end == stem.data() + stem.size() ? number : 0;
}

TOneConnection ReadConnection(const TSetupManager& setup, TPasswordStore& passwords,
                              const std::string& sectionName) {
  TOneConnection c;
  c.Section = sectionName;
  c.Name = setup.ReadText(sectionName, "Name");
  c.POP3Server = setup.ReadText(sectionName, "POP3Server");
  c.Account = setup.ReadText(sectionName, "Account");
  // With no flags stored, a connection keeps its messages on the server and is disabled.
  c.LeaveIt = setup.ReadFlag(sectionName, "LeaveIt", true);
  c.Enabled = setup.ReadFlag(sectionName, "Enabled", false);
  c.UidlFile = setup.ReadText(sectionName, "UidlFile");
  c.Endpoint = ReadPOP3Endpoint(setup, sectionName);
  c.Password = passwords.Read(c.PasswordSlot());
  return c;
}

}  // namespace

TPasswordSlot TOneConnection::PasswordSlot() const {
  std::string key(IsDefaultSection(Section) ? setting::kPOP3Password.key : kPasswordKey);
  return {POP3Server, Account, Section, std::move(key)};
}

std::string ConnectionSectionName(int number) {
  return kConnectionSectionPrefix + std::to_string(number);
}

TConnections::TConnections(TSetupManager& setup, TPasswordStore& passwords)
    : setup_(setup), passwords_(passwords) {}

const std::string& TConnections::FileName() const { return setup_.FileName(); }

void TConnections::Load() {
  items_.clear();
  const int32_t total = setup_.ReadNumber(section::kOtherConnections, kConnectionTotalKey, 0);
  for (int32_t i = 1; i <= total; ++i) {
    items_.push_back(ReadConnection(setup_, passwords_, ConnectionSectionName(i)));
  }
}

void TConnections::Save() {
  // The old count is read before the update overwrites it, so a shrunken list leaves no sections
  // behind: with 5 stored and 3 now, 1 to 5 are erased and 1 to 3 written.
  const int32_t stored = setup_.ReadNumber(section::kOtherConnections, kConnectionTotalKey, 0);
  setup_.Update([&](TIniDocument& ini) {
    for (int32_t i = 1; i <= stored; ++i) ini.EraseSection(ConnectionSectionName(i));
    ini.EraseSection(section::kOtherConnections);
    ini.WriteInteger(section::kOtherConnections, kConnectionTotalKey,
                     static_cast<int32_t>(items_.size()));
    for (size_t i = 0; i < items_.size(); ++i) {
      TOneConnection& c = items_[i];
      // Sections follow list order: once the second of three is removed, the former third gets
      // number 2.
      c.Section = ConnectionSectionName(static_cast<int>(i + 1));
      ini.WriteString(c.Section, "Name", c.Name);
      ini.WriteString(c.Section, "POP3Server", c.POP3Server);
      ini.WriteString(c.Section, "Account", c.Account);
      ini.WriteBool(c.Section, "LeaveIt", c.LeaveIt);
      ini.WriteBool(c.Section, "Enabled", c.Enabled);
      ini.WriteString(c.Section, "UidlFile", c.UidlFile);
    }
  });
  // Runs after the update because the endpoint and the password slot both depend on the section
  // number assigned there.
  for (const TOneConnection& c : items_) {
    WritePOP3Endpoint(setup_, c.Section, c.Endpoint);
    passwords_.Save(c.PasswordSlot(), c.Password);
  }
  Modified = false;
}

// Enabled and UidlFile are fixed here rather than read from the settings.
TOneConnection DefaultConnection(const TSetupManager& setup, TPasswordStore& passwords) {
  TOneConnection c;
  c.Section = std::string(section::kConnection);
  c.Name = std::string(LoadText(text::kListEntryDefaultConnection));
  c.POP3Server = setup.Read(setting::kPOP3Host);
  c.Account = setup.Read(setting::kPOP3Account);
  c.LeaveIt = setup.Read(setting::kLeaveInServer);
  c.Enabled = true;
  c.UidlFile = kDefaultUidlFile;
  c.Endpoint = ReadPOP3Endpoint(setup, c.Section);
  c.Password = passwords.Read(c.PasswordSlot());
  return c;
}

// The default connection comes first; disabled ones are included, so the caller must check
// Enabled.
std::vector<TOneConnection> BuildRunList(TSetupManager& setup, TPasswordStore& passwords) {
  TConnections others(setup, passwords);
  others.Load();
  std::vector<TOneConnection> list;
  list.reserve(others.Items().size() + 1);
  list.push_back(DefaultConnection(setup, passwords));
  for (TOneConnection& c : others.Items()) list.push_back(std::move(c));
  return list;
}

std::string NewUidlFileName(const std::vector<TOneConnection>& connections) {
  // Names without a number enter the set as 0, which the search from 1 never meets; with 1, 2 and
  // 4 taken, the result is 3.
  std::set<int> used;
  for (const TOneConnection& c : connections) used.insert(UidlNumber(c.UidlFile));
  for (int k = 1; k <= kMaxUidlNumber; ++k) {
    if (used.count(k) == 0) return UidFileName(k);
  }
  return UidFileName(kMaxUidlNumber);
}

void DeleteUidlFile(const TSetupManager& setup, const TOneConnection& connection) {
  if (!connection.UidlFile.empty()) DeleteRootFile(setup, connection.UidlFile);
}

}  // namespace kestrel
