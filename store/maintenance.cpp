/*
 * Measures a mailbox, counts the records whose texts are misplaced, overlapping or out of reach,
 * and runs compression over lists of mailboxes and address books. The measuring and checking
 * functions scan the index and hold its records against the box file; the two checks share
 * PointsAtText, which recovery uses as well. Both checks refuse an enciphered box, while the
 * statistics fall back to the count and the file size.
 */
#include "store/maintenance.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "settings/exception.h"
#include "settings/pump.h"
#include "store/file_handle.h"
#include "store/idx_file.h"
#include "store/mailbox_cipher.h"

namespace kestrel {
namespace {

int64_t SizeOfFile(const std::string& name) {
  return TFileHandle(name, TFileHandle::TAccess::kRead).Size();
}

// Restores the normal cursor however the mailbox loop is left.
class TBusyScope {
 public:
  explicit TBusyScope(const std::function<void(bool)>& busy) : busy_(busy) {
    if (busy_) busy_(true);
  }
  ~TBusyScope() {
    if (busy_) busy_(false);
  }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  // A reference, so the function must outlive the scope; an empty one is allowed and skipped.
  const std::function<void(bool)>& busy_;
};

}  // namespace

bool PointsAtText(const TFileHandle& box, int64_t boxSize, const TIdxRecord& record) {
  const int64_t offset = record.Offset(), length = record.Length();
  // The first text can start at 16 at the earliest, behind its separator. The sum is made in 64
  // bits, so damaged values cannot wrap round and pass.
  if (offset < static_cast<int64_t>(kSeparatorSize) || length < 0 || offset + length > boxSize)
    return false;
  std::array<char, kSeparatorSize> before{};
  return box.ReadAt(offset - static_cast<int64_t>(kSeparatorSize), before.data(), before.size()) ==
             before.size() &&
         std::string_view(before.data(), before.size()) == kBoxSeparator;
}

TBoxStatistics Statistics(TIdxFile& box) {
  TBoxStatistics result;
  int64_t lengths = 0;
  box.ScanRecords([&](const TIdxRecord& record, int64_t) {
    if (!record.Deleted()) {
      ++result.count;
      lengths += record.Length();
    }
    return true;
  });
  if (box.IsEncrypted()) {
    result.boxSize = SizeOfFile(box.BasePath() + kEncipheredExtension);
    return result;
  }
  result.boxSize = SizeOfFile(box.BoxFileName());
  // Two present texts of 100 and 50 bytes in a 300-byte file give 300 - 150 - 32 = 118 bytes of
  // waste.
  result.waste = result.boxSize - lengths - static_cast<int64_t>(kSeparatorSize) * result.count;
  return result;
}

int32_t CountMisplacedRecords(TIdxFile& box) {
  if (box.IsEncrypted()) throw EOperateOnEncrypted();
  TFileHandle file(box.BoxFileName(), TFileHandle::TAccess::kRead);
  const int64_t size = file.Size();
  int32_t bad = 0;
  box.ScanRecords([&](const TIdxRecord& record, int64_t) {
    if (!record.Deleted() && !PointsAtText(file, size, record)) ++bad;
    return true;
  });
  return bad;
}

int32_t CheckIndex(TIdxFile& box) {
  if (box.IsEncrypted()) throw EOperateOnEncrypted();
  TFileHandle file(box.BoxFileName(), TFileHandle::TAccess::kRead);
  const int64_t size = file.Size();
  int32_t bad = 0;
  // Lookups find the first record of an identity only: a later one is listed but can be
  // neither read nor changed. Each record's identity with its slot, and its present flag.
  struct TListed {
    int32_t id;
    uint32_t slot;
    bool present;
    bool operator<(const TListed& other) const {
      // Ordering equal identities by slot puts the earliest record first, the one lookups find.
      return id != other.id ? id < other.id : slot < other.slot;
    }
  };
  std::vector<TListed> listed;
  // The texts of the records that point behind a separator, to find one that runs on into
  // the next: a box file cut inside a text and then appended to looks whole otherwise.
  struct TText {
    int32_t offset;
    int32_t length;
    uint32_t slot;
    bool operator<(const TText& other) const { return offset < other.offset; }
  };
  std::vector<TText> texts;
  box.ScanRecords([&](const TIdxRecord& record, int64_t slot) {
    // Deleted records are listed too, because one of them still hides a later present record with
    // its identity.
    listed.push_back({record.Identity(), static_cast<uint32_t>(slot), !record.Deleted()});
    if (record.Deleted()) return true;
    if (!PointsAtText(file, size, record)) {
      ++bad;
    } else {
      texts.push_back({record.Offset(), record.Length(), static_cast<uint32_t>(slot)});
    }
    return true;
  });
  std::sort(listed.begin(), listed.end());
  std::vector<bool> unreachable(listed.size());  // by slot: a later record of an identity
  // Identities 7, 9, 7 in slots 0, 1, 2 sort to slots 0, 2, 1, so slot 2 is marked if present.
  for (size_t i = 1; i < listed.size(); ++i) {
    if (listed[i].present && listed[i].id == listed[i - 1].id) {
      ++bad;
      unreachable[listed[i].slot] = true;
    }
  }
  // A duplicate already counted would often share its text with the first record and be counted
  // again as an overlap.
  std::erase_if(texts, [&](const TText& text) { return unreachable[text.slot]; });
  std::stable_sort(texts.begin(), texts.end());
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    const int64_t end = static_cast<int64_t>(texts[i].offset) + texts[i].length;
    // A text at 16 with length 100 ends at 116, so the next may start at 132 at the earliest; one
    // at 120 is counted.
    if (end > static_cast<int64_t>(texts[i + 1].offset) - static_cast<int64_t>(kSeparatorSize)) ++bad;
  }
  return bad;
}

void CompressAll(const std::vector<std::string>& mailboxBasePaths,
                 const std::vector<std::string>& addressBookBasePaths, TPump& pump,
                 const std::function<void(bool busy)>& busy,
                 const std::function<void(size_t pair)>& before) {
  size_t pair = 0;
  // One counter serves both loops: after three mailboxes, skipped ones included, the first book is
  // number 3.
  const auto next = [&] {
    if (before) before(pair);
    ++pair;
  };
  {
    // The inner block ends the busy state before the first address book.
    TBusyScope scope(busy);
    for (const std::string& base : mailboxBasePaths) {
      next();
      TMailBox box(base);
      // Compress raises on an enciphered box, which would end the whole run, so such a box is
      // passed over.
      if (!box.IsEncrypted()) Compress(box, pump);
    }
  }
  for (const std::string& base : addressBookBasePaths) {
    next();
    TAddressBox book(base);
    Compress(book, pump);
  }
}

}  // namespace kestrel
