#pragma once
// What an MDI child window answers. The main window and the window hub reach every child
// through this interface only: a child overrides the notifications it handles, and every
// other one keeps its "not answered" default (no, nothing, no message). The notifications
// after the first group go to the one mailbox window alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/window_hub.h"

namespace kestrel::ui {

enum class TChildKind { kMailbox, kViewer, kCompose, kOther };

class TChildWindow {
 public:
  virtual ~TChildWindow() = default;
  virtual TChildKind ChildKind() const = 0;

  // To the active child, or to every child.
  // QueryCommand: whether that command is enabled here.
  virtual bool QueryCommand(TCommandQuery /*query*/) { return false; }
  // GetSelectedMsgs: fills `numbers`; the mailbox when messages are selected.
  virtual std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& /*numbers*/) {
    return std::nullopt;
  }
  virtual void UpdateMsgsDisplay(TMsgsChange /*change*/, const TMsgsIdentify& /*messages*/) {}
  virtual void SettingChanged(TSettingChange /*change*/) {}
  // ShowsBox: whether this child shows a message of the mailbox with that file name.
  virtual bool ShowsBox(std::string_view /*boxFileName*/) { return false; }
  // StepMsg to a viewer: show that message instead.
  virtual void StepMsg(const TMsgIdentify& /*message*/) {}

  // To the mailbox window.
  virtual void RefreshMsg(const TMsgIdentify& /*message*/) {}
  virtual void BoxListChanged() {}
  virtual void BoxStateChanged() {}
  // GetCurrentBox: the display name of the mailbox selected in the outline.
  virtual std::optional<std::string> GetCurrentBox() { return std::nullopt; }
  virtual void TransferMenuChanged() {}
  // NeighbourMsg: replaces message.number by its neighbour in the window's order (or
  // kNoMessage); false when not answered.
  virtual bool NeighbourMsg(bool /*forward*/, TMsgIdentify& /*message*/) { return false; }
  // StepMsg to the mailbox window: moves the focus to the next or previous row; -1 when
  // there is none.
  virtual int StepMsg(bool /*forward*/) { return -1; }
  // Posted to the mailbox window: they run on the event loop, after the sender returned.
  virtual void FindNext() {}
  virtual void OpenCurrentMsg() {}
  // sortKey as in the header list's sort keys (sortkey::kNone .. kLabel).
  virtual void SetSortOrder(int /*sortKey*/, bool /*ascending*/) {}
  virtual void SetMsgLabel() {}
};

}  // namespace kestrel::ui
