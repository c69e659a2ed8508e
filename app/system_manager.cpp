/*
 * Joins the settings, the mailbox registry, the message operations, the rule assistant and the
 * address book in one object and carries them from start-up to shutdown. The constructor loads the
 * settings and tries to open the assistant and the address book; their accessors create whichever
 * is still absent and afterwards hand out the same instance. Notifications and selection queries
 * are passed on to the hub, and the destructor writes back what changed.
 */
#include "app/system_manager.h"

#include "settings/file_io.h"
#include "settings/prompt.h"
#include "settings/root_files.h"
#include "settings/window_hub.h"
#include "assistant/assist_file.h"
#include "assistant/mail_assistant.h"
#include "message/mail_address.h"
#include "message/msg_encode.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "store/msg_notify.h"

namespace kestrel {

// Members are initialised in the order the class declares them, not in the order listed here. The
// settings are loaded through setup_, and operations_ receives registry_ and attachments_, so
// those fields must stay declared ahead of their users.
TSystemManager::TSystemManager(std::string settingsPath, TWindowHub& hub, TPrompt& prompt)
    : hub_(hub),
      prompt_(prompt),
      setup_(std::move(settingsPath)),
      settings_(TCachedSettings::Load(setup_)),
      loadedSettings_(settings_),
      registry_(setup_, hub_),
      operations_(registry_, attachments_, hub_, prompt_) {
  OpenSharedParts();
}

void TSystemManager::OpenSharedParts() {
  // Opened now, so that their files are made at start-up and a damaged rule file is
  // reported then, not in the middle of a receive. Without a mail directory (start-up
  // makes one) they wait for their first use, which reports it.
  const std::string root = setup_.Read(setting::kMailRoot);
  if (root.empty() || !DirectoryExists(root)) return;
  // When Assistant() throws, the address book is not opened here either; its pointer stays null,
  // so the next call of DefaultAddressBook() tries again.
  try {
    Assistant();
    DefaultAddressBook();
  } catch (const Exception& e) {
    prompt_.Ask(e.Message(), TMsgKind::kError, msgbtn::kOK);
  }
}

TSystemManager::~TSystemManager() {
  // An exception leaving a destructor would end the program, so failures are shown here instead.
  try {
    // A run that changed nothing leaves the file alone (it may be read-only, or shared).
    if (!(settings_ == loadedSettings_)) settings_.Save(setup_);
    // Tests the pointer rather than calling Assistant(), which would open the rule file at
    // shutdown merely to find nothing to save.
    if (assistant_) assistant_->SaveIfModified();
  } catch (const Exception& e) {
    prompt_.Ask(e.Message(), TMsgKind::kError, msgbtn::kOK);
  }
}

TMailAssistant& TSystemManager::Assistant() {
  if (!assistant_)
    assistant_ = std::make_unique<TMailAssistant>(RootFilePath(setup_, kAssistFileName), prompt_);
  return *assistant_;
}

TAddressBox& TSystemManager::DefaultAddressBook() {
  if (!addressBook_)
    addressBook_ = std::make_unique<TAddressBox>(registry_.GetBoxPath(boxkind::kAddressBook));
  return *addressBook_;
}

std::string TSystemManager::SenderAddress() const {
  return FormatAddress({setup_.Read(setting::kName), setup_.Read(setting::kMailAddress)},
                       ReadOutgoingSet(setup_));
}

bool TSystemManager::RequireSMTPHost() {
  if (!setup_.SMTPHost().empty()) return true;
  prompt_.Ask(LoadText(text::kErrorNoSmtpServerName), TMsgKind::kError, msgbtn::kOK);
  return false;
}

void TSystemManager::NotifyMessages(std::string_view mailboxName,
                                    const std::vector<int32_t>& numbers, TMsgsChange change) {
  // The qualification is needed: inside the class the plain name finds this member, which hides
  // the free function.
  kestrel::NotifyMessages(hub_, mailboxName, numbers, change);
}

void TSystemManager::NotifyRefresh(std::string_view mailboxName, int32_t number) {
  kestrel::NotifyRefresh(hub_, mailboxName, number);
}

void TSystemManager::NotifySetting(TSettingChange change) { kestrel::NotifySetting(hub_, change); }

bool TSystemManager::HasSelection() { return kestrel::HasSelection(hub_); }

std::optional<std::string> TSystemManager::GetSelection(std::vector<int32_t>& numbers) {
  return kestrel::GetSelection(hub_, numbers);
}

int32_t TSystemManager::NeighbourMessage(std::string_view mailboxName, int32_t number,
                                         bool forward) {
  TMsgIdentify message{std::string(mailboxName), number};
  if (hub_.NeighbourMsg(forward, message)) return message.number;
  std::string path = registry_.PathOfName(mailboxName);
  // A name without a path ends here, before a mailbox would be opened on an empty path.
  if (path.empty()) return kNoMessage;
  return TMailBox(path).Neighbour(number, forward);
}

}  // namespace kestrel
