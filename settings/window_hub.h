#pragma once
// The numbered notifications through which the system manager and the windows keep each
// other current. The core never looks for windows: it calls this hub, which the window
// layer implements (sent notifications as direct calls whose result is returned, posted
// ones queued on its event loop) and tests replace with a recording double.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "store/msg_identify.h"

namespace kestrel {

class TBoxObject;

// The notification numbers, kept as the system's own.
namespace notify {
inline constexpr uint16_t kJobStart = 1244;
inline constexpr uint16_t kSendOne = 1824;
inline constexpr uint16_t kQueryCommand = 1834;
inline constexpr uint16_t kGetSelectedMsgs = 1874;
inline constexpr uint16_t kUpdateMsgsDisplay = 1875;
inline constexpr uint16_t kSettingChanged = 1884;
inline constexpr uint16_t kRefreshMsg = 1886;
inline constexpr uint16_t kBoxListChanged = 1894;
inline constexpr uint16_t kGetCurrentBox = 1895;
inline constexpr uint16_t kBoxStateChanged = 1897;
inline constexpr uint16_t kTransferMenuChanged = 1914;
inline constexpr uint16_t kUpdateCommands = 1915;
inline constexpr uint16_t kShowStatusText = 1916;
inline constexpr uint16_t kFindNext = 2034;
inline constexpr uint16_t kNeighbourMsg = 2035;
inline constexpr uint16_t kOpenCurrentMsg = 2044;
inline constexpr uint16_t kStepMsg = 2045;
inline constexpr uint16_t kSetSortOrder = 2046;
inline constexpr uint16_t kShowsBox = 2047;
inline constexpr uint16_t kCheckRequest = 2064;
inline constexpr uint16_t kBoxCommand = 2066;
inline constexpr uint16_t kSetMsgLabel = 2068;
inline constexpr uint16_t kGetColumnWidths = 2069;

// UpdateMsgsDisplay codes.
inline constexpr int kMsgsChanged = 10;
inline constexpr int kMsgsRemoved = 11;
inline constexpr int kMsgsAdded = 12;

// SettingChanged codes.
inline constexpr int kMessageFont = 10;
inline constexpr int kListFont = 11;
inline constexpr int kWordwrapOn = 12;
inline constexpr int kWordwrapOff = 13;
inline constexpr int kMailTitleShown = 14;
inline constexpr int kMailTitleHidden = 15;

// QueryCommand codes.
inline constexpr int kQueryUndo = 10;
inline constexpr int kQueryCopy = 11;
inline constexpr int kQueryPaste = 12;
inline constexpr int kQueryCut = 13;
inline constexpr int kQuerySelected = 20;
}  // namespace notify

class TWindowHub {
 public:
  virtual ~TWindowHub() = default;

  // Sent notifications. Each does nothing (and answers "no") when its target window does
  // not exist.

  // 1834 to the active child: whether the command `code` is enabled there.
  virtual bool QueryCommand(int code) = 0;
  // 1874 to the active child: fills `numbers`; returns the mailbox when one is selected.
  virtual std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) = 0;
  // 1875 to every child, from the last to the first.
  virtual void UpdateMsgsDisplay(int code, const TMsgsIdentify& messages) = 0;
  // 1884 to the main window, then to every child.
  virtual void SettingChanged(int code) = 0;
  // 1886 to the mailbox window.
  virtual void RefreshMsg(const TMsgIdentify& message) = 0;
  // 1894, 1897 to the mailbox window.
  virtual void BoxListChanged() = 0;
  virtual void BoxStateChanged() = 0;
  // 1895 to the mailbox window: the selected mailbox entry, or none.
  virtual TBoxObject* GetCurrentBox() = 0;
  // 1914 to the main window and the mailbox window.
  virtual void TransferMenuChanged() = 0;
  // 2035 to the mailbox window: replaces message.number by its neighbour in the window's
  // order (or kNoMessage); false when the window did not answer.
  virtual bool NeighbourMsg(bool forward, TMsgIdentify& message) = 0;
  // 2047 to every child but the mailbox window: whether one shows a message of the mailbox
  // whose file name is given.
  virtual bool ShowsBox(std::string_view boxFileName) = 0;

  // Posted notifications: queued, handled later on the window layer's loop.
  virtual void Post(uint16_t number, uint16_t wParam, int32_t lParam) = 0;
};

// For callers that have no windows to tell (the command-line front end, benchmarks):
// every notification is dropped and every question answered "no".
class TNullWindowHub final : public TWindowHub {
 public:
  bool QueryCommand(int) override { return false; }
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>&) override {
    return std::nullopt;
  }
  void UpdateMsgsDisplay(int, const TMsgsIdentify&) override {}
  void SettingChanged(int) override {}
  void RefreshMsg(const TMsgIdentify&) override {}
  void BoxListChanged() override {}
  void BoxStateChanged() override {}
  TBoxObject* GetCurrentBox() override { return nullptr; }
  void TransferMenuChanged() override {}
  bool NeighbourMsg(bool, TMsgIdentify&) override { return false; }
  bool ShowsBox(std::string_view) override { return false; }
  void Post(uint16_t, uint16_t, int32_t) override {}
};

}  // namespace kestrel
