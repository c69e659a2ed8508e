#pragma once
// The main window as the window hub and the children see it: where the children are, and
// the notifications that go to the main window itself. Every handler defaults to doing
// nothing, so a test can stand in for the frame with a few overrides.

#include <QString>

#include <cstdint>
#include <vector>

#include "settings/window_hub.h"

namespace kestrel::ui {

// The mailbox popup's commands, as BoxCommand hands them to the frame.
inline constexpr int kBoxProperties = 1;
inline constexpr int kBoxCompress = 2;
inline constexpr int kBoxLock = 3;

class TChildWindow;

class TFrameWindow {
 public:
  virtual ~TFrameWindow() = default;

  // The active MDI child, or nullptr.
  virtual TChildWindow* ActiveChild() = 0;
  // Every MDI child, the first opened first.
  virtual std::vector<TChildWindow*> Children() = 0;

  // SettingChanged and TransferMenuChanged also reach the main window (before the
  // children); the others are its alone.
  virtual void SettingChanged(TSettingChange /*change*/) {}
  virtual void TransferMenuChanged() {}
  // Posted: re-evaluate the enabled commands.
  virtual void UpdateCommands() {}
  // Posted by the automatic check: start a receive run.
  virtual void CheckRequest() {}
  // Posted by a compose window: send the outbox message `outboxNumber` now.
  virtual void SendOne(int32_t /*outboxNumber*/) {}
  // From the mailbox window.
  virtual void ShowStatusText(const QString& /*text*/) {}
  // kBoxProperties, kBoxCompress, or kBoxLock: encrypt (encrypt true) or decrypt.
  virtual void BoxCommand(int /*command*/, bool /*encrypt*/) {}
};

}  // namespace kestrel::ui
