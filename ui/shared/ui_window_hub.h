#pragma once
// The windows' side of the core's notification hub. Sent notifications are direct calls
// on the frame and its children (found afresh at each call, so a closed window is never
// reached); posted ones are queued on the event loop and find their target only when they
// run, so a window closed in between is simply not told. Before the frame is attached,
// and for a target that does not exist, nothing happens and every question is answered
// "no".

#include <QObject>

#include <functional>

#include "settings/window_hub.h"

namespace kestrel::ui {

class TChildWindow;
class TFrameWindow;

class TUiWindowHub final : public QObject, public TWindowHub {
  Q_OBJECT

 public:
  explicit TUiWindowHub(QObject* parent = nullptr) : QObject(parent) {}

  // The frame whose children receive the notifications; nullptr detaches it.
  void SetFrame(TFrameWindow* frame) { frame_ = frame; }
  TFrameWindow* Frame() const { return frame_; }
  // The one mailbox window among the children, or nullptr.
  TChildWindow* MailboxWindow() const;

  bool QueryCommand(TCommandQuery query) override;
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) override;
  void UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) override;
  void SettingChanged(TSettingChange change) override;
  void RefreshMsg(const TMsgIdentify& message) override;
  void BoxListChanged() override;
  void BoxStateChanged() override;
  std::optional<std::string> GetCurrentBox() override;
  void TransferMenuChanged() override;
  bool NeighbourMsg(bool forward, TMsgIdentify& message) override;
  bool ShowsBox(std::string_view boxFileName) override;

  void UpdateCommands() override;
  void CheckRequest() override;
  void SendOne(int32_t outboxNumber) override;
  void FindNext() override;
  void OpenCurrentMsg() override;
  void SetSortOrder(int sortKey, bool ascending) override;
  void SetMsgLabel() override;

 private:
  // Queues `deliver` on the event loop; when its turn comes it gets the frame, or the
  // mailbox window, as they are then, and is dropped when that target is gone.
  void ToFrameLater(std::function<void(TFrameWindow&)> deliver);
  void ToMailboxWindowLater(std::function<void(TChildWindow&)> deliver);

  TFrameWindow* frame_ = nullptr;
};

}  // namespace kestrel::ui
