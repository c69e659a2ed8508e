#pragma once
// The identifier file of one connection while its session runs, and its pending list.
//
// A message with an identifier is written down in the pending list ("<file>.pending": the
// record's identity, offset and length, the identifier and the mailbox, one a line) once
// its text is in the mailbox and before its record is, so a session killed at any moment
// leaves each message it filed named there. The identifiers go to the file in batches (512
// messages, or those of 200 ms, whichever is first: each batch costs a few flushes, which a
// busy disk makes slow), each in this order: the pending list
// flushed to disk, the mailboxes it names flushed (`beforeWrite`, told whether the session
// is done), the identifiers appended and flushed, the pending list emptied. The connection's next
// session first confirms every pending entry against its mailbox (a present record of that
// identity, offset and length) and records it: a run killed at any moment fetches nothing twice and
// never records a message that is not on disk.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transfer/identifier_list.h"

namespace kestrel {

class TFileHandle;
struct TIdxRecord;
class TSetupManager;

struct TIdentifierBatch {
  size_t messages = 512;
  std::chrono::milliseconds interval{200};
};

class TIdentifierLog {
 public:
  TIdentifierLog(const TSetupManager& setup, std::string fileName, TIdentifierBatch batch = {},
                 std::function<void(bool sessionDone)> beforeWrite = {});
  ~TIdentifierLog();
  TIdentifierLog(const TIdentifierLog&) = delete;
  TIdentifierLog& operator=(const TIdentifierLog&) = delete;

  // The pending list a killed session of `fileName` left: each entry whose message is in
  // its mailbox is added to `known` and to the file (unless known already), and the list
  // is removed. Returns how many identifiers were added.
  static size_t RecoverPending(const TSetupManager& setup, const std::string& fileName,
                               TIdentifierList& known);
  // The identifiers recorded in `fileName` (none when it does not exist).
  static TIdentifierList Load(const TSetupManager& setup, const std::string& fileName);

  // Where the message with `uidl` is going in the mailbox `basePath` (told by the store
  // before its record is written).
  void NotePending(const std::string& uidl, const std::string& basePath, const TIdxRecord& record);
  // The identifier of a message now filed; a full or old enough batch is flushed.
  void Add(std::string uidl);
  // Flushes the identifiers not yet written.
  void Flush();
  // The connection's session completed: the file is replaced by `all` (deleted when it
  // is empty), which holds every identifier added here, and the pending list removed.
  void Rewrite(const TIdentifierList& all);

  const std::string& FileName() const { return fileName_; }
  size_t Pending() const { return pending_.size(); }

 private:
  void ClearPendingList();

  const TSetupManager& setup_;
  std::string fileName_;
  TIdentifierBatch batch_;
  std::function<void(bool sessionDone)> beforeWrite_;
  std::vector<std::string> pending_;
  std::chrono::steady_clock::time_point firstPendingAt_;
  std::unique_ptr<TFileHandle> pendingList_;  // open once the first entry is noted
  int64_t pendingListSize_ = 0;
};

}  // namespace kestrel
