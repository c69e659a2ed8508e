#pragma once
// Mailbox maintenance: measuring a mailbox, checking that its records point at texts, and
// compressing it (dropping deleted records and the dead bytes that deleting and replacing
// leave in the box file). Compressing is crash safe: see mailbox_recovery.h for the order
// in which the compressed pair replaces the original one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrel {

class TFileHandle;
class TIdxFile;
struct TIdxRecord;
class TPump;

struct TBoxStatistics {
  int64_t count = 0;    // present messages
  int64_t boxSize = 0;  // bytes of the box file (of the enciphered file while encrypted)
  // Bytes of the box file that no present message uses: boxSize - their lengths - 16 per
  // message for the separators. 0 while encrypted: the texts cannot be measured then.
  int64_t waste = 0;
};

TBoxStatistics Statistics(TIdxFile& box);

// The number of present records that do not point just behind a separator, or whose text
// runs past the end of the box file. Raises EOperateOnEncrypted on an enciphered box.
int32_t CountMisplacedRecords(TIdxFile& box);
// Whether the record's text lies just behind a separator inside the open box file.
bool PointsAtText(const TFileHandle& box, int64_t boxSize, const TIdxRecord& record);
// CountMisplacedRecords, plus every present record whose identity an earlier record of the
// index already has (listed, but out of reach of every lookup), and every one whose text
// runs on into the separator or text of the next text in the box file.
int32_t CheckIndex(TIdxFile& box);

// Rewrites the mailbox without deleted records and without waste, keeping the header (the
// identity counter, the creation time, the title) and every present record's identity,
// flags and summary; only offsets change. The compressed pair is verified before it
// replaces the original pair: every present record, every separator, and every text byte
// for byte against the original's (read once the copying is done).
// Memory use does not depend on the mailbox's size. `pump` is called between messages.
// Returns once the compressed pair is in place; the system frees the original pair's
// blocks behind it (held_files.h).
// Raises EOperateOnEncrypted on an enciphered box; file errors leave the original pair in
// place (or, after the commit, the compressed one).
void Compress(TIdxFile& box, TPump& pump);

// The compress-all command: every mailbox in registry order unless it is encrypted (those
// are skipped), under the busy cursor (`busy(true)`, restored with `busy(false)` also on
// failure), then every address book. Stops at the first failure, which is raised.
// `before`, when set, hears the place of each pair (mailboxes first, then books, from 0)
// before it is compressed or skipped.
void CompressAll(const std::vector<std::string>& mailboxBasePaths,
                 const std::vector<std::string>& addressBookBasePaths, TPump& pump,
                 const std::function<void(bool busy)>& busy,
                 const std::function<void(size_t pair)>& before = {});

}  // namespace kestrel
