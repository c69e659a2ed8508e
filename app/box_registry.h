#pragma once
// The mailboxes of the mail directory: the three fixed ones named by the settings and the
// user mailboxes listed in "ubi.inf" (section "UserBox", display name = base file name, in
// creation order). Nothing is cached: every request reads the settings and ubi.inf again,
// and whoever builds a list of entries owns it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/idx_file.h"

namespace kestrel {

class TSetupManager;
class TWindowHub;

namespace boxkind {
inline constexpr uint8_t kInbox = 0;
inline constexpr uint8_t kOutbox = 1;
inline constexpr uint8_t kTrash = 2;
inline constexpr uint8_t kAddressBook = 3;  // a path kind only, never a registry entry
inline constexpr uint8_t kUser = 4;
}  // namespace boxkind

inline constexpr const char* kUserBoxFile = "ubi.inf";
inline constexpr const char* kUserBoxSection = "UserBox";

// One registry entry. Its mailbox object is made on first use and goes with the entry.
class TBoxObject {
 public:
  TBoxObject(uint8_t kind, std::string name, std::string basePath);
  ~TBoxObject();

  uint8_t Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  const std::string& BasePath() const { return basePath_; }
  TMailBox& Mailbox();
  // Whether the mailbox is encrypted, as its index header said when the entry's mailbox
  // object was made or last refreshed: asking opens no file.
  bool IsEncrypted() { return Mailbox().Header().Encrypted(); }
  // Reads the header again: this or another program may have encrypted or decrypted it.
  void RefreshState() { Mailbox().ReadHeader(); }

 private:
  uint8_t kind_;
  std::string name_;
  std::string basePath_;
  std::unique_ptr<TMailBox> mailbox_;
};

using TBoxList = std::vector<std::unique_ptr<TBoxObject>>;

class TBoxRegistry {
 public:
  TBoxRegistry(const TSetupManager& setup, TWindowHub& hub);

  // The mail root joined with the base file name of the kind (boxkind::kInbox ..
  // kAddressBook). Raises Exception: text::kErrorMailDirectoryNotFound when the mail-root setting
  // is empty, text::kErrorDirectoryNotFound when it is missing, an internal error for another kind.
  std::string GetBoxPath(int kind) const;
  // The mail-root setting; text::kErrorDirectoryNotFound when that directory is missing.
  std::string MailRootChecked() const;
  // Appends the fixed mailboxes, then one entry per user mailbox in ubi.inf order.
  void BuildBoxList(TBoxList& list) const;
  // The base path of the last mailbox whose display name equals `name` ignoring ASCII
  // case; empty when none.
  std::string PathOfName(std::string_view name) const;
  // The entry PathOfName finds, or nullptr.
  std::unique_ptr<TBoxObject> FindBox(std::string_view name) const;
  // The display name of the last mailbox whose base path equals `path` ignoring ASCII
  // case; empty when none.
  std::string NameOfPath(std::string_view path) const;
  bool BoxExists(std::string_view name) const;
  // Exactly one of the fixed names (letter case counts).
  static bool IsSystemBox(std::string_view name);
  static TMailBox& MailboxOf(TBoxObject& entry) { return entry.Mailbox(); }

  // Creates the files of a new user mailbox, lists it in ubi.inf and returns its base file
  // name. The name has been checked by the caller (not empty, not an existing mailbox);
  // a name that ubi.inf cannot hold as a key ("=", a line end, blanks at either end, or a
  // leading "[" or ";") raises Exception saying why.
  std::string NewBox(std::string_view name);
  // Gives a user mailbox a new display name; its files keep their names and its place in
  // the list.
  void RenameBox(std::string_view oldName, std::string_view newName);
  // Removes a user mailbox from ubi.inf and deletes its files (the enciphered box file of
  // an encrypted one too).
  void DeleteBox(std::string_view name);
  // Up to five ASCII letters of the name in upper case, padded with "A", and the first
  // number 1..999 for which directory + base + extension does not exist; when all exist,
  // EFileException kCreate (a number in use would share another mailbox's files).
  static std::string MakeBaseName(std::string_view directory, std::string_view name,
                                  std::string_view extension);

  // The display names the "Transfer To" menus offer, in BuildBoxList order.
  std::vector<std::string> BuildTransferMenu() const;

  // Window helpers.
  // A fresh entry for the mailbox selected in the mailbox window; nullptr when none is
  // selected or it is no longer registered.
  std::unique_ptr<TBoxObject> CurrentBox() const;
  void NotifyBoxListChanged() const;
  void NotifyTransferMenuChanged() const;
  void NotifyUpdateCommands() const;

 private:
  // Display name and base file name of each user mailbox, in file order.
  std::vector<std::pair<std::string, std::string>> UserBoxes(const std::string& mailRoot) const;
  std::string UserBoxFile(const std::string& mailRoot) const;

  const TSetupManager& setup_;
  TWindowHub& hub_;
};

}  // namespace kestrel
