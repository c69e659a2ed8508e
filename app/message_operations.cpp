/*
 * Opens mailboxes by display name, moves their messages or edits their index entries, and then
 * tells the hub what changed. Deleting is a transfer into the trash box, and a transfer from the
 * trash box to itself marks the records deleted. The setters for the unread mark, the label and
 * the send state share SetField, which reports only the messages that really changed.
 */
#include "app/message_operations.h"

#include <algorithm>

#include "app/box_registry.h"
#include "settings/exception.h"
#include "settings/prompt.h"
#include "settings/window_hub.h"
#include "text/text_bytes.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "store/msg_attach_list.h"
#include "store/msg_notify.h"

namespace kestrel {

TMessageOperations::TMessageOperations(const TBoxRegistry& registry, TMsgAttachList& attachments,
                                       TWindowHub& hub, TPrompt& prompt)
    : registry_(registry), attachments_(attachments), hub_(hub), prompt_(prompt) {}

std::string TMessageOperations::BoxPath(std::string_view name) const {
  std::string path = registry_.PathOfName(name);
  if (path.empty()) throw Exception(LoadFormat(text::kErrorMailboxNotFound, {name}));
  return path;
}

void TMessageOperations::TransferMessages(std::string_view fromName,
                                          const std::vector<int32_t>& numbers,
                                          std::string_view toName) {
  if (numbers.empty()) return;
  // The target is opened and tested before the source is touched, so an unknown name or an
  // encrypted target ends the call with nothing moved.
  TMailBox target(BoxPath(toName));
  if (target.IsEncrypted()) {
    prompt_.Ask(LoadText(text::kErrorMailCannotMovedIntoEncrypted), TMsgKind::kWarning,
                msgbtn::kOK);
    return;
  }
  const std::string_view trash = LoadText(text::kTrashBox);
  // Names are compared without regard to case. Equal names other than the trash box match neither
  // branch, so the call ends without a change or a notice.
  if (!EqualsNoCase(fromName, toName)) {
    TMailBox source(BoxPath(fromName));
    std::vector<int32_t> moved;
    try {
      moved = source.MoveMessages(numbers, target);
    } catch (const Exception&) {
      NotifyGone(source, fromName, numbers);
      throw;
    }
    // The viewer looks attachments up by the mailbox's own display name.
    const std::string targetName = registry_.NameOfPath(target.BasePath());
    // `moved` runs parallel to `numbers` and holds each message's number in the target, or
    // kNoMessage for one that was not moved. For numbers {4, 9} and moved {12, kNoMessage}, `left`
    // becomes {4} and `arrived` {12}.
    std::vector<int32_t> left, arrived;
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (moved[i] == kNoMessage) continue;
      attachments_.Rename(fromName, numbers[i], targetName, moved[i]);
      left.push_back(numbers[i]);
      arrived.push_back(moved[i]);
    }
    if (left.empty()) return;
    NotifyMessages(hub_, fromName, left, TMsgsChange::kRemoved);
    // The target's windows and its count learn of the messages as of received ones.
    NotifyMessages(hub_, targetName, arrived, TMsgsChange::kAdded);
  } else if (EqualsNoCase(fromName, trash)) {
    // Both names are the trash box here, so `target` is also the mailbox that holds the messages.
    target.EditRecords(numbers, [](TIdxRecord& record) {
      record.SetDeleted(true);
      return true;
    });
    for (int32_t number : numbers) attachments_.Rename(fromName, number, "", kNoMessage);
    NotifyMessages(hub_, fromName, numbers, TMsgsChange::kRemoved);
  }
}

// Finds out what has left by reading the source's numbers again: asked for {3, 5, 8} with {1, 5,
// 8} present, it reports {3}. A number that was not there before the move counts as gone too. The
// sort is needed by the binary search.
void TMessageOperations::NotifyGone(TMailBox& source, std::string_view name,
                                    const std::vector<int32_t>& numbers) noexcept {
  try {
    std::vector<int32_t> present;
    source.LoadIdentities(present);
    std::sort(present.begin(), present.end());
    std::vector<int32_t> gone;
    for (int32_t number : numbers) {
      if (!std::binary_search(present.begin(), present.end(), number)) gone.push_back(number);
    }
    if (!gone.empty()) NotifyMessages(hub_, name, gone, TMsgsChange::kRemoved);
  } catch (const Exception&) {
    // The first error is the one to report; the windows catch up when the list is rebuilt.
  }
}

void TMessageOperations::DeleteMessages(std::string_view fromName,
                                        const std::vector<int32_t>& numbers) {
  // The name comes from the same table text that TransferMessages compares with, so deleting from
  // the trash box reaches its branch for good.
  TransferMessages(fromName, numbers, LoadText(text::kTrashBox));
}

// The mailbox is found by its kind, the windows are told by its display name, and they are told
// even when no message was there.
void TMessageOperations::EmptyTrash() {
  TMailBox trash(registry_.GetBoxPath(boxkind::kTrash));
  std::vector<int32_t> numbers = trash.DeleteAll();
  NotifyMessages(hub_, LoadText(text::kTrashBox), numbers, TMsgsChange::kRemoved);
}

// `field` edits one head and returns whether it altered it; the windows hear nothing when no head
// was altered.
template <typename Field>
void TMessageOperations::SetField(std::string_view boxName, const std::vector<int32_t>& numbers,
                                  bool durable, Field field) {
  if (numbers.empty()) return;
  TMailBox box(BoxPath(boxName));
  std::vector<int32_t> changed = box.EditHeads(numbers, field, durable);
  if (!changed.empty()) NotifyMessages(hub_, boxName, changed, TMsgsChange::kChanged);
}

void TMessageOperations::SetUnread(std::string_view boxName, const std::vector<int32_t>& numbers,
                                   uint8_t value) {
  SetField(boxName, numbers, false, [value](TMailHead& head) {
    // Returning false for an equal value keeps the message out of the notice: marking one read and
    // one unread message as read reports only the second.
    if (head.unread == value) return false;
    head.unread = value;
    return true;
  });
}

void TMessageOperations::SetLabel(std::string_view boxName, const std::vector<int32_t>& numbers,
                                  uint16_t label) {
  SetField(boxName, numbers, false, [label](TMailHead& head) {
    if (head.label == label) return false;
    head.label = label;
    return true;
  });
}

void TMessageOperations::SetSendState(std::string_view boxName, const std::vector<int32_t>& numbers,
                                      uint8_t state, bool durable) {
  // A sent mark that did not reach the disk would send the message again.
  SetField(boxName, numbers, durable, [state](TMailHead& head) {
    if (head.state == state) return false;
    head.state = state;
    return true;
  });
}

}  // namespace kestrel
