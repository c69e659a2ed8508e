#pragma once
// The logic of the remote mailbox window: for each connection the list of the messages
// waiting on its server (from a header listing), the marks the user sets on them, the
// checks before the marks are carried out (by TPOP3 with SetMarks), and the list after.
// The window draws these lists; TRemoteMailboxRun runs the sessions; nothing here is
// stored.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "transfer/pop3_marks.h"

namespace kestrel {

class TMailMessage;

// One connection of the server list and the messages listed from its server.
struct TConnData {
  std::string name;      // shown in the server list
  std::string uidlFile;  // the connection's identifier file
  std::vector<TMsgHeader> headers;
};

class TRemoteMailbox {
 public:
  enum class TMarkResult { kMarked, kNoUidl };
  enum class TExecuteCheck { kReady, kNothingListed, kUnsupported };

  void AddServer(std::string name, std::string uidlFile);
  std::vector<TConnData>& Servers() { return servers_; }
  const std::vector<TConnData>& Servers() const { return servers_; }

  // Empties the server's list before a header listing; `knownUidls` are the lines of its
  // identifier file, which decide the first marks.
  void BeginListing(size_t server, const std::vector<std::string>& knownUidls);
  // The handler of a header listing: one entry for a TOP answer, marked 0 when its
  // identifier was fetched before and 2 otherwise.
  void AddHeader(size_t server, const TMailMessage& message);

  // Gives the selected rows (indexes into the server's list, in list order) the mark.
  // Stops at the first row without an identifier: kNoUidl, and the rows before it keep
  // the new mark, the rest their old one.
  TMarkResult Mark(size_t server, const std::vector<size_t>& selected, uint8_t mark);
  // Whether the marks of the server can be carried out: nothing listed, a server without
  // identifiers (text::kErrorServerDoesNotSupportOperation), or ready.
  TExecuteCheck CheckExecute(size_t server) const;
  // The list to give TPOP3::SetMarks for the server.
  std::vector<TMsgHeader>& MarkList(size_t server) { return servers_.at(server).headers; }
  // After the marks were carried out (also after a failure part-way): the entries that
  // are gone from the server leave the list; those the server still holds stay, with
  // their marks.
  void RemoveDeleted(size_t server);

 private:
  std::vector<TConnData> servers_;
  std::unordered_set<std::string> knownUidls_;  // of the listing under way, compared exactly
};

}  // namespace kestrel
