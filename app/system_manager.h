#pragma once
// The single application object: created when the main window is made and destroyed with
// it. It owns the settings and their cached values (read at creation, written back at
// destruction when they changed), the remembered passwords, the attachment cache, the mailbox
// registry and the message operations, and the state of the automatic mail check. Further shared
// parts (the name list, the assistant, the default address book) are added as members beside these.
// It reaches the windows only through the hub and asks the user only through the prompt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "app/box_registry.h"
#include "settings/cached_settings.h"
#include "app/message_operations.h"
#include "settings/password_list.h"
#include "settings/setup_manager.h"
#include "settings/window_hub.h"
#include "message/runtime_address.h"
#include "store/msg_attach_list.h"

namespace kestrel {

class TAddressBox;
class TMailAssistant;
class TPrompt;

// The automatic mail check's clock and the flags that keep a check from starting while
// a transfer is open.
struct TCheckState {
  static constexpr uint32_t kTimerIntervalMs = 200;
  uint32_t ticks = 0;
  bool receiving = false;
  bool sending = false;
};

class TSystemManager {
 public:
  TSystemManager(std::string settingsPath, TWindowHub& hub, TPrompt& prompt);
  // Writes the cached settings back when they changed; a failure is shown through the
  // prompt.
  ~TSystemManager();
  TSystemManager(const TSystemManager&) = delete;
  TSystemManager& operator=(const TSystemManager&) = delete;

  TSetupManager& Setup() { return setup_; }
  TCachedSettings& Settings() { return settings_; }
  TPasswordList& Passwords() { return passwords_; }
  TMsgAttachList& Attachments() { return attachments_; }
  TBoxRegistry& Registry() { return registry_; }
  TMessageOperations& Operations() { return operations_; }
  TCheckState& CheckState() { return checkState_; }
  TRuntimeAddress& Names() { return names_; }
  // The mail assistant and the default address book, opened when the manager is made (a
  // missing rule file or book is created then) or, without a mail directory, on first use
  // (Exception with text::kErrorMailDirectoryNotFound when it is not set). A damaged rule file is
  // reported and the assistant starts without rules.
  TMailAssistant& Assistant();
  TAddressBox& DefaultAddressBook();

  // The sender as an outgoing address item: "name <address>", the name quoted when it
  // holds a special character and as encoded words when it holds an 8-bit byte; the bare
  // address when no name is set.
  std::string SenderAddress() const;
  // True when an SMTP server is set; otherwise says so (text::kErrorNoSmtpServerName) and gives
  // false.
  bool RequireSMTPHost();
  TWindowHub& Hub() { return hub_; }
  TPrompt& Prompt() { return prompt_; }

  // Notifications and questions to the windows.
  void NotifyMessages(std::string_view mailboxName, const std::vector<int32_t>& numbers,
                      TMsgsChange change);
  void NotifyRefresh(std::string_view mailboxName, int32_t number);
  void NotifySetting(TSettingChange change);
  bool HasSelection();
  // nullopt without a selection; otherwise the mailbox name (empty, with `numbers`
  // emptied, when the active child named no mailbox).
  std::optional<std::string> GetSelection(std::vector<int32_t>& numbers);
  // The neighbour in the mailbox window's order when it answers, else in file order.
  int32_t NeighbourMessage(std::string_view mailboxName, int32_t number, bool forward);

 private:
  // Opens the assistant and the default address book when the mail directory exists.
  void OpenSharedParts();

  TWindowHub& hub_;
  TPrompt& prompt_;
  TSetupManager setup_;
  TCachedSettings settings_;
  TCachedSettings loadedSettings_;  // as read, to tell whether there is anything to write
  TPasswordList passwords_;
  TMsgAttachList attachments_;
  TBoxRegistry registry_;
  TMessageOperations operations_;
  TCheckState checkState_;
  TRuntimeAddress names_;
  std::unique_ptr<TMailAssistant> assistant_;
  std::unique_ptr<TAddressBox> addressBook_;
};

}  // namespace kestrel
