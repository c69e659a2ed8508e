#include "ui/shared/ui_window_hub.h"

#include "ui/shared/child_window.h"
#include "ui/shared/frame_window.h"

namespace kestrel::ui {
namespace {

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

bool TUiWindowHub::QueryCommand(int code) {
  TChildWindow* child = frame_ ? frame_->ActiveChild() : nullptr;
  return child && child->QueryCommand(code);
}

std::optional<TMsgIdentify> TUiWindowHub::GetSelectedMsgs(std::vector<int32_t>& numbers) {
  TChildWindow* child = frame_ ? frame_->ActiveChild() : nullptr;
  if (!child) return std::nullopt;
  return child->GetSelectedMsgs(numbers);
}

void TUiWindowHub::UpdateMsgsDisplay(int code, const TMsgsIdentify& messages) {
  // From the last child to the first, as the children were always told.
  const std::vector<TChildWindow*> children = ChildrenOf(frame_);
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    (*it)->UpdateMsgsDisplay(code, messages);
}

void TUiWindowHub::SettingChanged(int code) {
  if (!frame_) return;
  frame_->SettingChanged(code);
  for (TChildWindow* child : ChildrenOf(frame_)) child->SettingChanged(code);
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

TBoxObject* TUiWindowHub::GetCurrentBox() {
  TChildWindow* box = MailboxWindow();
  return box ? box->GetCurrentBox() : nullptr;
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
    if (child->ChildKind() != TChildKind::kMailbox && child->ShowsBox(boxFileName)) return true;
  }
  return false;
}

void TUiWindowHub::Post(uint16_t number, uint16_t wParam, int32_t lParam) {
  QMetaObject::invokeMethod(
      this, [this, number, wParam, lParam] { Deliver(number, wParam, lParam); },
      Qt::QueuedConnection);
}

void TUiWindowHub::Deliver(uint16_t number, uint16_t wParam, int32_t lParam) {
  if (!frame_) return;
  switch (number) {
    case notify::kUpdateCommands: frame_->UpdateCommands(); return;
    case notify::kCheckRequest: frame_->CheckRequest(); return;
    case notify::kSendOne: frame_->SendOne(lParam); return;
    default: break;
  }
  TChildWindow* box = MailboxWindow();
  if (!box) return;
  switch (number) {
    case notify::kFindNext: box->FindNext(); return;
    case notify::kOpenCurrentMsg: box->OpenCurrentMsg(); return;
    case notify::kSetSortOrder: box->SetSortOrder(wParam & 0xFF, (lParam & 0xFF) != 0); return;
    case notify::kSetMsgLabel: box->SetMsgLabel(); return;
    default: return;  // a number no window handles by post
  }
}

}  // namespace kestrel::ui
