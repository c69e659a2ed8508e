/*
 * Passes the core's notifications on to the frame and its child windows. Questions about commands
 * and selection go to the active child, changes of messages and settings go to all children, and
 * the rest goes to the mailbox window or the frame. The commands at the end do not run at once but
 * go through ToFrameLater and ToMailboxWindowLater. The frame pointer is the only state, and a
 * null one is allowed in each method.
 */
#include "ui/shared/ui_window_hub.h"

#include "ui/shared/child_window.h"
#include "ui/shared/frame_window.h"

namespace kestrel::ui {
namespace {

// Without a frame the list is empty, so callers can loop over it without a test of their own.
std::vector<TChildWindow*> ChildrenOf(TFrameWindow* frame) {
  return frame ? frame->Children() : std::vector<TChildWindow*>{};
}

}  // namespace

TChildWindow* TUiWindowHub::MailboxWindow() const {
  for (TChildWindow* child : ChildrenOf(frame_)) {
    if (child->ChildKind() == TChildKind::kMailbox) return child;
  }
  return nullptr;
}

bool TUiWindowHub::QueryCommand(TCommandQuery query) {
  TChildWindow* child = frame_ ? frame_->ActiveChild() : nullptr;
  return child && child->QueryCommand(query);
}

std::optional<TMsgIdentify> TUiWindowHub::GetSelectedMsgs(std::vector<int32_t>& numbers) {
  TChildWindow* child = frame_ ? frame_->ActiveChild() : nullptr;
  if (!child) return std::nullopt;
  return child->GetSelectedMsgs(numbers);
}

void TUiWindowHub::UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) {
  // From the last child to the first, as the children were always told.
  const std::vector<TChildWindow*> children = ChildrenOf(frame_);
  // Both iterators must come from one container, hence the named list instead of two calls of
  // ChildrenOf.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    (*it)->UpdateMsgsDisplay(change, messages);
}

void TUiWindowHub::SettingChanged(TSettingChange change) {
  if (!frame_) return;
  frame_->SettingChanged(change);
  for (TChildWindow* child : ChildrenOf(frame_)) child->SettingChanged(change);
}

void TUiWindowHub::RefreshMsg(const TMsgIdentify& message) {
  if (TChildWindow* box = MailboxWindow()) box->RefreshMsg(message);
}

void TUiWindowHub::BoxListChanged() {
  if (TChildWindow* box = MailboxWindow()) box->BoxListChanged();
}

void TUiWindowHub::BoxStateChanged() {
  if (TChildWindow* box = MailboxWindow()) box->BoxStateChanged();
}

std::optional<std::string> TUiWindowHub::GetCurrentBox() {
  TChildWindow* box = MailboxWindow();
  // No mailbox window and a mailbox window without a current box give the same empty answer.
  return box ? box->GetCurrentBox() : std::nullopt;
}

void TUiWindowHub::TransferMenuChanged() {
  if (!frame_) return;
  frame_->TransferMenuChanged();
  if (TChildWindow* box = MailboxWindow()) box->TransferMenuChanged();
}

bool TUiWindowHub::NeighbourMsg(bool forward, TMsgIdentify& message) {
  TChildWindow* box = MailboxWindow();
  return box && box->NeighbourMsg(forward, message);
}

bool TUiWindowHub::ShowsBox(std::string_view boxFileName) {
  for (TChildWindow* child : ChildrenOf(frame_)) {
    // The mailbox window is passed over: the answer says whether a child of some other kind shows
    // the box.
    if (child->ChildKind() != TChildKind::kMailbox && child->ShowsBox(boxFileName)) return true;
  }
  return false;
}

void TUiWindowHub::ToFrameLater(std::function<void(TFrameWindow&)> deliver) {
  // The hub is the context object of the queued call, so Qt drops the call if the hub is destroyed
  // before it runs.
  QMetaObject::invokeMethod(
      this,
      [this, deliver = std::move(deliver)] {
        if (frame_) deliver(*frame_);
      },
      Qt::QueuedConnection);
}

void TUiWindowHub::ToMailboxWindowLater(std::function<void(TChildWindow&)> deliver) {
  QMetaObject::invokeMethod(
      this,
      [this, deliver = std::move(deliver)] {
        // The children are searched when the call runs, so no window pointer is kept across the
        // event loop.
        if (TChildWindow* box = MailboxWindow()) deliver(*box);
      },
      Qt::QueuedConnection);
}

void TUiWindowHub::UpdateCommands() {
  ToFrameLater([](TFrameWindow& frame) { frame.UpdateCommands(); });
}

void TUiWindowHub::CheckRequest() {
  ToFrameLater([](TFrameWindow& frame) { frame.CheckRequest(); });
}

void TUiWindowHub::SendOne(int32_t outboxNumber) {
  // Captured by value, because the queued call runs after this function has returned.
  ToFrameLater([outboxNumber](TFrameWindow& frame) { frame.SendOne(outboxNumber); });
}

void TUiWindowHub::FindNext() {
  ToMailboxWindowLater([](TChildWindow& box) { box.FindNext(); });
}

void TUiWindowHub::OpenCurrentMsg() {
  ToMailboxWindowLater([](TChildWindow& box) { box.OpenCurrentMsg(); });
}

void TUiWindowHub::SetSortOrder(int sortKey, bool ascending) {
  ToMailboxWindowLater(
      [sortKey, ascending](TChildWindow& box) { box.SetSortOrder(sortKey, ascending); });
}

void TUiWindowHub::SetMsgLabel() {
  ToMailboxWindowLater([](TChildWindow& box) { box.SetMsgLabel(); });
}

}  // namespace kestrel::ui
