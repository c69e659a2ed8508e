#pragma once
// The pictures of the mailbox window: the state, priority and attachment marks of a
// message row, the header's two pictures and the mailbox kinds of the outline. All are
// SVG, so they stay sharp at every scale.

#include <QIcon>

namespace kestrel::ui {

enum class TPicture {
  kRead,
  kUnread,
  kSent,
  kWaitSend,
  kComposing,
  kHighPriority,
  kLowPriority,
  kAttach,
  kAttachSelect,
  kHeader,
  kLabel,
  kBoxIn,
  kBoxOut,
  kBoxTrash,
  kBoxUser,
  kLock,
};

// Loaded once, on first use.
const QIcon& MailboxPicture(TPicture picture);

}  // namespace kestrel::ui
