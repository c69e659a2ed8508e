#pragma once
// The notifications through which the system manager and the windows keep each other
// current. The core never looks for windows: it calls this hub, which the window layer
// implements and tests replace with a recording double. Sent notifications are direct
// calls whose answer is returned; posted ones are queued on the window layer's event loop
// and run after their caller has returned, finding their target only then.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/msg_identify.h"

namespace kestrel {

// What UpdateMsgsDisplay says about the messages it names.
enum class TMsgsChange : uint8_t { kChanged, kRemoved, kAdded };

// What SettingChanged says changed.
enum class TSettingChange : uint8_t {
  kMessageFont,
  kListFont,
  kWordwrapOn,
  kWordwrapOff,
  kMailTitleShown,
  kMailTitleHidden,
};

// The commands QueryCommand asks about.
enum class TCommandQuery : uint8_t { kUndo, kCopy, kPaste, kCut, kSelected };

class TWindowHub {
 public:
  virtual ~TWindowHub() = default;

  // Sent notifications. Each does nothing (and answers "no") when its target window does
  // not exist.

  // To the active child: whether that command is enabled there.
  virtual bool QueryCommand(TCommandQuery query) = 0;
  // To the active child: fills `numbers`; returns the mailbox when one is selected.
  virtual std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) = 0;
  // To every child, from the last to the first.
  virtual void UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) = 0;
  // To the main window, then to every child.
  virtual void SettingChanged(TSettingChange change) = 0;
  // To the mailbox window: preview the message again if it is the previewed one.
  virtual void RefreshMsg(const TMsgIdentify& message) = 0;
  // To the mailbox window: rebuild the outline; a mailbox was encrypted or decrypted.
  virtual void BoxListChanged() = 0;
  virtual void BoxStateChanged() = 0;
  // To the mailbox window: the display name of the mailbox selected in the outline.
  virtual std::optional<std::string> GetCurrentBox() = 0;
  // To the main window and the mailbox window: rebuild the "Transfer To" menus.
  virtual void TransferMenuChanged() = 0;
  // To the mailbox window: replaces message.number by its neighbour in the window's order
  // (or kNoMessage); false when the window did not answer.
  virtual bool NeighbourMsg(bool forward, TMsgIdentify& message) = 0;
  // To every child but the mailbox window: whether one shows a message of the mailbox
  // whose file name is given.
  virtual bool ShowsBox(std::string_view boxFileName) = 0;

  // Posted notifications.

  // To the main window: re-evaluate the enabled commands.
  virtual void UpdateCommands() = 0;
  // To the main window, from the automatic check: start a receive run.
  virtual void CheckRequest() = 0;
  // To the main window, from a compose window: send the outbox message `outboxNumber` now.
  virtual void SendOne(int32_t outboxNumber) = 0;
  // To the mailbox window: search on from the focused row with the find dialog's choices.
  virtual void FindNext() = 0;
  // To the mailbox window: open the focused message.
  virtual void OpenCurrentMsg() = 0;
  // To the mailbox window: sort by `sortKey` (sortkey::kNone .. kLabel) and reload.
  virtual void SetSortOrder(int sortKey, bool ascending) = 0;
  // To the mailbox window: relabel the label sub-menu of its message popup.
  virtual void SetMsgLabel() = 0;
};

// For callers that have no windows to tell (the command-line front end, benchmarks):
// every notification is dropped and every question answered "no".
class TNullWindowHub final : public TWindowHub {
 public:
  bool QueryCommand(TCommandQuery) override { return false; }
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>&) override {
    return std::nullopt;
  }
  void UpdateMsgsDisplay(TMsgsChange, const TMsgsIdentify&) override {}
  void SettingChanged(TSettingChange) override {}
  void RefreshMsg(const TMsgIdentify&) override {}
  void BoxListChanged() override {}
  void BoxStateChanged() override {}
  std::optional<std::string> GetCurrentBox() override { return std::nullopt; }
  void TransferMenuChanged() override {}
  bool NeighbourMsg(bool, TMsgIdentify&) override { return false; }
  bool ShowsBox(std::string_view) override { return false; }
  void UpdateCommands() override {}
  void CheckRequest() override {}
  void SendOne(int32_t) override {}
  void FindNext() override {}
  void OpenCurrentMsg() override {}
  void SetSortOrder(int, bool) override {}
  void SetMsgLabel() override {}
};

}  // namespace kestrel
