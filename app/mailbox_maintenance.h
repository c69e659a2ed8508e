#pragma once
// The maintenance of mailboxes as the windows and the command line offer it: the
// measurements of the properties box as display texts, compressing and checking one
// mailbox, and compressing them all with the address books.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kestrel {

class TBoxObject;
class TBoxRegistry;
class TPump;

struct TMailboxProperties {
  std::string name;
  std::string created;  // the index header's creation time (DateText, TDateForm::kSecond)
  int64_t count = 0;    // present messages
  std::string size;     // of the box file, "%.1fK"
  std::string waste;    // bytes no present message uses, "%.1fK"
};
TMailboxProperties MailboxProperties(TBoxObject& box);

// Kilobytes with one decimal: 1536 bytes are "1.5K".
std::string KilobyteText(int64_t bytes);

// Rewrites the mailbox without its deleted messages and dead bytes (Compress). An
// encrypted one is refused with EOperateOnEncrypted and left alone.
void CompressMailbox(TBoxObject& box, TPump& pump);

struct TCheckResult {
  int32_t badRecords = 0;
  std::string text;  // text 1541 "无错误", or 1542 with the count
};
// CheckIndex of the mailbox; raises EOperateOnEncrypted on an encrypted one.
TCheckResult CheckMailbox(TBoxObject& box);

// Before each pair is compressed: its display name (a mailbox's, or an address book's),
// how many pairs came before it and how many there are.
using TCompressProgress = std::function<void(const std::string& name, size_t done, size_t total)>;

// Every mailbox in registry order, the encrypted ones skipped, under the busy cursor
// (`busy(true)`, and `busy(false)` also on failure), then every address book (the default
// one, then those of `bookDirectory`). Stops at the first failure, which is raised.
void CompressAllBoxes(const TBoxRegistry& registry, const std::string& bookDirectory, TPump& pump,
                      const std::function<void(bool busy)>& busy,
                      const TCompressProgress& progress);

}  // namespace kestrel
