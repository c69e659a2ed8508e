#pragma once
// The operations on stored messages named by mailbox display name and message numbers:
// moving them between mailboxes (which is also how they are deleted), emptying the trash
// box, and changing a summary field. Each opens the mailbox files it needs, reads each
// index once however many messages it is given, closes them, and then tells the windows
// which messages changed. File errors and EIdxFileError pass to the caller; what was done
// before them stays done, and the windows hear of the messages that did move.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class TBoxRegistry;
class TMailBox;
class TMsgAttachList;
class TPrompt;
class TWindowHub;

class TMessageOperations {
 public:
  TMessageOperations(const TBoxRegistry& registry, TMsgAttachList& attachments, TWindowHub& hub,
                     TPrompt& prompt);

  // Moves the messages to the target mailbox, or deletes them for good when both names are
  // the trash box; the same mailbox otherwise changes nothing. A target that is encrypted
  // is refused with a warning (text::kErrorMailCannotMovedIntoEncrypted) and nothing moves. The
  // source's windows hear that the messages were removed; extracted attachments follow their
  // messages.
  void TransferMessages(std::string_view fromName, const std::vector<int32_t>& numbers,
                        std::string_view toName);
  // TransferMessages into the trash box, without asking.
  void DeleteMessages(std::string_view fromName, const std::vector<int32_t>& numbers);
  // Marks every message of the trash box deleted.
  void EmptyTrash();
  // value 1 = unread, 0 = read.
  void SetUnread(std::string_view boxName, const std::vector<int32_t>& numbers, uint8_t value);
  // label 0..7.
  void SetLabel(std::string_view boxName, const std::vector<int32_t>& numbers, uint16_t label);
  // sendstate:: values; the send queue marks sent messages with kSent.
  // `durable` flushes the mark to disk before returning; a caller that marks many messages
  // in a row may flush only every few and sync the mailbox at the end.
  void SetSendState(std::string_view boxName, const std::vector<int32_t>& numbers, uint8_t state,
                    bool durable = true);

 private:
  // The base path of a display name; Exception "Mailbox not found: " + name when there is
  // none (rather than making a mailbox of an empty path).
  std::string BoxPath(std::string_view name) const;
  // After a move that failed half way: tells the windows which of the messages have left
  // the source, so that they do not show messages that are no longer there.
  void NotifyGone(TMailBox& source, std::string_view name,
                  const std::vector<int32_t>& numbers) noexcept;
  template <typename Field>
  void SetField(std::string_view boxName, const std::vector<int32_t>& numbers, bool durable,
                Field field);

  const TBoxRegistry& registry_;
  TMsgAttachList& attachments_;
  TWindowHub& hub_;
  TPrompt& prompt_;
};

}  // namespace kestrel
