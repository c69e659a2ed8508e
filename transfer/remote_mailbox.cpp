/*
 * Keeps, for each server, the listed messages and the user's marks. A listing starts with
 * BeginListing(), then AddHeader() adds one entry per message; Mark() changes marks,
 * CheckExecute() tells whether they can be carried out, and RemoveDeleted() clears up afterwards.
 * One set of known identifiers serves all servers, so a listing has to end before the next one
 * begins.
 */
#include "transfer/remote_mailbox.h"

#include <algorithm>

#include "message/header_words.h"
#include "transfer/pop3_message.h"

namespace kestrel {

void TRemoteMailbox::AddServer(std::string name, std::string uidlFile) {
  servers_.push_back({std::move(name), std::move(uidlFile), {}});
}

void TRemoteMailbox::BeginListing(size_t server, const std::vector<std::string>& knownUidls) {
  servers_.at(server).headers.clear();
  knownUidls_.clear();
  knownUidls_.insert(knownUidls.begin(), knownUidls.end());
}

void TRemoteMailbox::AddHeader(size_t server, const TMailMessage& message) {
  TMsgHeader header;
  header.From = DecodeHeaderWord(message.From);
  header.Subject = DecodeHeaderWord(message.Subject);
  header.Size = message.Size;
  header.Date = message.Date;
  header.Priority = message.Priority;
  header.Uidl = message.Uidl;
  bool known = knownUidls_.count(message.Uidl) != 0;
  header.Mark = known ? remotemark::kFetched : remotemark::kFetchDelete;
  servers_.at(server).headers.push_back(std::move(header));
}

TRemoteMailbox::TMarkResult TRemoteMailbox::Mark(size_t server, const std::vector<size_t>& selected,
                                                 uint8_t mark) {
  std::vector<TMsgHeader>& headers = servers_.at(server).headers;
  // For rows 0, 3 and 5 with no identifier at 3, row 0 has the new mark and row 5 is not reached.
  for (size_t row : selected) {
    TMsgHeader& header = headers.at(row);
    if (header.Uidl.empty()) return TMarkResult::kNoUidl;
    header.Mark = mark;
  }
  return TMarkResult::kMarked;
}

TRemoteMailbox::TExecuteCheck TRemoteMailbox::CheckExecute(size_t server) const {
  const std::vector<TMsgHeader>& headers = servers_.at(server).headers;
  if (headers.empty()) return TExecuteCheck::kNothingListed;
  // The first entry stands for the whole server.
  if (headers.front().Uidl.empty()) return TExecuteCheck::kUnsupported;
  return TExecuteCheck::kReady;
}

void TRemoteMailbox::RemoveDeleted(size_t server) {
  std::vector<TMsgHeader>& headers = servers_.at(server).headers;
  // Later entries move up, so row indexes taken before this call may no longer fit.
  std::erase_if(headers, [](const TMsgHeader& header) { return header.Gone; });
}

}  // namespace kestrel
