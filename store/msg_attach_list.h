#pragma once
// Which attachments the viewer has already written to temporary files: one entry per
// extracted attachment, naming its message and its position in it. The list lives for the
// whole run; destroying it deletes every entry's file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/msg_identify.h"

namespace kestrel {

struct TMsgAttach {
  TMsgIdentify message;
  uint16_t position = 0;
  std::string fileName;
};

class TMsgAttachList {
 public:
  TMsgAttachList() = default;
  ~TMsgAttachList();
  TMsgAttachList(const TMsgAttachList&) = delete;
  TMsgAttachList& operator=(const TMsgAttachList&) = delete;

  void Add(std::string_view mailboxName, int32_t number, uint16_t position,
           std::string_view fileName);
  // The file of the first entry with exactly this mailbox name (letter case counts), number
  // and position; empty when there is none.
  std::string Find(std::string_view mailboxName, int32_t number, uint16_t position) const;
  // Every entry of (oldName, number) now belongs to (newName, newNumber): the message was
  // transferred, and its extracted attachments stay found.
  void Rename(std::string_view oldName, int32_t number, std::string_view newName,
              int32_t newNumber);

  size_t Count() const { return entries_.size(); }

 private:
  std::vector<TMsgAttach> entries_;
};

}  // namespace kestrel
