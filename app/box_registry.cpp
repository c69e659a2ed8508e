/*
 * Turns the mail settings and the "UserBox" section of ubi.inf into mailbox names, paths and
 * entries, and edits that section when a user mailbox is made, renamed or deleted. Lookups build
 * the full list through BuildBoxList and scan it by name or path. BuildBoxList takes the fixed
 * mailboxes from GetBoxPath and the others from UserBoxes. Changes check the mail root first, then
 * write ubi.inf, and tell the window hub last, so a window that asks again finds the new list.
 */
#include "app/box_registry.h"

#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/ini_file.h"
#include "settings/setting_keys.h"
#include "settings/setup_manager.h"
#include "settings/window_hub.h"
#include "store/mailbox_cipher.h"
#include "text/text_bytes.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel {

namespace {
// With numbers up to 999, a base name has at most 5 + 3 = 8 characters.
constexpr size_t kBaseLetters = 5;
constexpr int kLastBaseNumber = 999;

// kUser has no key here and ends in the internal error: the base name of a user mailbox comes from
// ubi.inf.
const TTextKey& BoxKey(int kind) {
  switch (kind) {
    case boxkind::kInbox: return setting::kInbox;
    case boxkind::kOutbox: return setting::kOutbox;
    case boxkind::kTrash: return setting::kTrashbox;
    case boxkind::kAddressBook: return setting::kAddressbox;
    default: RaiseInternalError("no settings key for mailbox kind " + std::to_string(kind));
  }
}

// Refuses a name that ubi.inf could not hold as a key and give back unchanged: a line
// that starts with "[" is a section, one that starts with ";" a comment.
void CheckFitsAsKey(std::string_view name) {
  const auto refuse = [&](uint32_t why) { throw Exception(LoadFormat(why, {name})); };
  // Must stay ahead of the front() calls below, which need at least one character.
  if (name.empty()) refuse(text::kErrorMailboxNameMustNotEmpty);
  // An "=" would blur where the key ends and its value begins; a line end would split the entry in
  // two.
  if (name.find_first_of("=\r\n") != std::string_view::npos) refuse(text::kErrorMailboxNameLineEnd);
  if (name.front() == '[' || name.front() == ';') refuse(text::kErrorMailboxNameBracket);
  if (TrimBlanks(name).size() != name.size()) refuse(text::kErrorMailboxNameBlank);
}

}  // namespace

// --- TBoxObject ---

TBoxObject::TBoxObject(uint8_t kind, std::string name, std::string basePath)
    : kind_(kind), name_(std::move(name)), basePath_(std::move(basePath)) {}

TBoxObject::~TBoxObject() = default;

TMailBox& TBoxObject::Mailbox() {
  // Entries in a list hold only a path until someone asks for the mailbox. The reference returned
  // is good only as long as this entry lives.
  if (!mailbox_) mailbox_ = std::make_unique<TMailBox>(basePath_);
  return *mailbox_;
}

// --- TBoxRegistry ---

TBoxRegistry::TBoxRegistry(const TSetupManager& setup, TWindowHub& hub)
    : setup_(setup), hub_(hub) {}

std::string TBoxRegistry::MailRootChecked() const {
  std::string root = setup_.Read(setting::kMailRoot);
  if (!DirectoryExists(root)) throw Exception(LoadFormat(text::kErrorDirectoryNotFound, {root}));
  return root;
}

std::string TBoxRegistry::GetBoxPath(int kind) const {
  // Tested before MailRootChecked, so that an unset mail root gets its own message instead of
  // "directory not found" with an empty name.
  if (setup_.Read(setting::kMailRoot).empty())
    throw Exception(std::string(LoadText(text::kErrorMailDirectoryNotFound)));
  std::string root = MailRootChecked();
  return JoinPath(root, setup_.Read(BoxKey(kind)));
}

std::string TBoxRegistry::UserBoxFile(const std::string& mailRoot) const {
  return JoinPath(mailRoot, kUserBoxFile);
}

std::vector<std::pair<std::string, std::string>> TBoxRegistry::UserBoxes(
    const std::string& mailRoot) const {
  TIniFile file(UserBoxFile(mailRoot));
  std::vector<std::pair<std::string, std::string>> boxes;
  for (const std::string& name : file.Document().SectionKeys(kUserBoxSection)) {
    boxes.emplace_back(name, file.ReadString(kUserBoxSection, name, ""));
  }
  return boxes;
}

void TBoxRegistry::BuildBoxList(TBoxList& list) const {
  // Indexed by kind, so the order must follow boxkind: 0 inbox, 1 outbox, 2 trash.
  const uint32_t names[] = {text::kInbox, text::kOutbox, text::kTrashBox};
  for (uint8_t kind = boxkind::kInbox; kind <= boxkind::kTrash; ++kind) {
    list.push_back(
        std::make_unique<TBoxObject>(kind, std::string(LoadText(names[kind])), GetBoxPath(kind)));
  }
  std::string root = MailRootChecked();
  for (auto& [name, base] : UserBoxes(root)) {
    list.push_back(std::make_unique<TBoxObject>(boxkind::kUser, name, JoinPath(root, base)));
  }
}

std::string TBoxRegistry::PathOfName(std::string_view name) const {
  const std::unique_ptr<TBoxObject> entry = FindBox(name);
  return entry ? entry->BasePath() : std::string();
}

// The scan does not stop at a match, and a later one replaces the earlier: with "Work" and "WORK"
// both listed, "work" finds the second. The entry is moved out, so it outlives the list.
std::unique_ptr<TBoxObject> TBoxRegistry::FindBox(std::string_view name) const {
  TBoxList list;
  BuildBoxList(list);
  std::unique_ptr<TBoxObject> found;
  for (auto& entry : list) {
    if (EqualsNoCase(entry->Name(), name)) found = std::move(entry);
  }
  return found;
}

std::string TBoxRegistry::NameOfPath(std::string_view path) const {
  TBoxList list;
  BuildBoxList(list);
  std::string name;
  // Paths are compared as text, so `path` has to be spelled the way BuildBoxList joins it.
  for (const auto& entry : list) {
    if (EqualsNoCase(entry->BasePath(), path)) name = entry->Name();
  }
  return name;
}

bool TBoxRegistry::BoxExists(std::string_view name) const {
  TBoxList list;
  BuildBoxList(list);
  for (const auto& entry : list) {
    if (EqualsNoCase(entry->Name(), name)) return true;
  }
  return false;
}

bool TBoxRegistry::IsSystemBox(std::string_view name) {
  for (uint32_t fixedName : {text::kInbox, text::kOutbox, text::kTrashBox}) {
    if (name == LoadText(fixedName)) return true;
  }
  return false;
}

// `directory` is put in front as it stands and must end with its separator. "My box 2" gives
// "MYBOX1", or "MYBOX2" if the first is taken; "R2" gives "RAAAA1".
std::string TBoxRegistry::MakeBaseName(std::string_view directory, std::string_view name,
                                       std::string_view extension) {
  std::string letters;
  // Steps by whole characters, so that a later byte of a multibyte character is not taken for a
  // letter.
  for (size_t i = 0; i < name.size() && letters.size() < kBaseLetters; i += CharLength(name, i)) {
    char c = AsciiUpper(name[i]);
    if (CharLength(name, i) == 1 && c >= 'A' && c <= 'Z') letters += c;
  }
  letters.resize(kBaseLetters, 'A');
  for (int n = 1; n <= kLastBaseNumber; ++n) {
    std::string base = letters + std::to_string(n);
    if (!FileExists(std::string(directory) + base + std::string(extension))) return base;
  }
  // Taking a number in use would give two mailboxes the same files.
  RaiseFileError(
      EFileException::kCreate,
      std::string(directory) + letters + std::to_string(kLastBaseNumber) + std::string(extension));
}

std::string TBoxRegistry::NewBox(std::string_view name) {
  CheckFitsAsKey(name);
  std::string root = MailRootChecked();
  std::string base = MakeBaseName(root + "/", name, kIndexExtension);
  // Made before the name is listed: if this throws, ubi.inf stays as it was.
  TMailBox(JoinPath(root, base));
  TIniFile(UserBoxFile(root)).WriteString(kUserBoxSection, name, base);
  NotifyTransferMenuChanged();
  NotifyBoxListChanged();
  return base;
}

void TBoxRegistry::RenameBox(std::string_view oldName, std::string_view newName) {
  CheckFitsAsKey(newName);
  std::string root = MailRootChecked();
  // Rewrites the whole section so that the renamed mailbox keeps its place: with A, B, C, renaming
  // B to X gives A, X, C. The old name must match in letter case too; without a match, the same
  // lines are written back.
  TIniFile(UserBoxFile(root)).Update([&](TIniDocument& doc) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& key : doc.SectionKeys(kUserBoxSection)) {
      lines.emplace_back(key == oldName ? std::string(newName) : key,
                         doc.ReadString(kUserBoxSection, key, ""));
    }
    // The values were read into `lines` beforehand, because erasing the section drops them from
    // the document.
    doc.EraseSection(kUserBoxSection);
    for (const auto& [key, value] : lines) doc.WriteString(kUserBoxSection, key, value);
  });
  NotifyBoxListChanged();
  NotifyTransferMenuChanged();
}

void TBoxRegistry::DeleteBox(std::string_view name) {
  std::string root = MailRootChecked();
  std::vector<std::string> doomed;
  TIniFile(UserBoxFile(root)).Update([&](TIniDocument& doc) {
    std::vector<std::pair<std::string, std::string>> kept;
    // `doomed` lives outside the callback, so it is emptied at the start of each run; otherwise a
    // repeated run would add the same paths twice.
    doomed.clear();
    for (const std::string& key : doc.SectionKeys(kUserBoxSection)) {
      std::string value = doc.ReadString(kUserBoxSection, key, "");
      if (key == name) {
        doomed.push_back(JoinPath(root, value));
      } else {
        kept.emplace_back(key, value);
      }
    }
    doc.EraseSection(kUserBoxSection);
    for (const auto& [key, value] : kept) doc.WriteString(kUserBoxSection, key, value);
  });
  // The files go only once the list no longer names them.
  for (const std::string& base : doomed) {
    // An encrypted mailbox keeps its texts in the enciphered file instead.
    for (const char* extension : {kIndexExtension, kBoxExtension, kEncipheredExtension}) {
      // Caught for each file, so that one failure does not keep the remaining extensions from
      // being tried.
      try {
        DeleteFileIfPresent(base + extension);
      } catch (const EFileException&) {
        // A file that cannot be deleted stays behind; the mailbox is gone from the list.
      }
    }
  }
  NotifyBoxListChanged();
  NotifyTransferMenuChanged();
}

std::vector<std::string> TBoxRegistry::BuildTransferMenu() const {
  TBoxList list;
  BuildBoxList(list);
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry->Name());
  return names;
}

std::unique_ptr<TBoxObject> TBoxRegistry::CurrentBox() const {
  const std::optional<std::string> name = hub_.GetCurrentBox();
  if (!name) return nullptr;
  TBoxList list;
  BuildBoxList(list);
  std::unique_ptr<TBoxObject> current;
  for (auto& entry : list) {
    // Letter case counts here, unlike in FindBox; again the last match wins.
    if (entry->Name() == *name) current = std::move(entry);
  }
  return current;
}

// Callable from const methods because hub_ is a reference: constness of the registry does not
// extend to the hub.
void TBoxRegistry::NotifyBoxListChanged() const { hub_.BoxListChanged(); }

void TBoxRegistry::NotifyTransferMenuChanged() const { hub_.TransferMenuChanged(); }

void TBoxRegistry::NotifyUpdateCommands() const { hub_.UpdateCommands(); }

}  // namespace kestrel
