/*
 * Keeps the extracted attachment files in a plain list in the order they were added, searched from
 * the front by mailbox name, message number and position.
 */
#include "store/msg_attach_list.h"

#include <unistd.h>

namespace kestrel {

TMsgAttachList::~TMsgAttachList() {
  // The result of unlink is ignored, so a file that is already gone does not keep the rest from
  // being deleted.
  for (const TMsgAttach& entry : entries_) ::unlink(entry.fileName.c_str());
}

void TMsgAttachList::Add(std::string_view mailboxName, int32_t number, uint16_t position,
                         std::string_view fileName) {
  entries_.push_back({{std::string(mailboxName), number}, position, std::string(fileName)});
}

std::string TMsgAttachList::Find(std::string_view mailboxName, int32_t number,
                                 uint16_t position) const {
  for (const TMsgAttach& entry : entries_) {
    if (entry.message.mailboxName == mailboxName && entry.message.number == number &&
        entry.position == position) {
      return entry.fileName;
    }
  }
  return {};
}

void TMsgAttachList::Rename(std::string_view oldName, int32_t number, std::string_view newName,
                            int32_t newNumber) {
  // Runs through the whole list, as one message may have several attachments.
  for (TMsgAttach& entry : entries_) {
    if (entry.message.mailboxName == oldName && entry.message.number == number) {
      entry.message = {std::string(newName), newNumber};
    }
  }
}

}  // namespace kestrel
