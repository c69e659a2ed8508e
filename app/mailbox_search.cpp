#include "app/mailbox_search.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/message_scan.h"
#include "app/message_text_operations.h"
#include "settings/exception.h"
#include "settings/pump.h"
#include "store/file_handle.h"
#include "store/idx_file.h"

namespace kestrel {
namespace {

// Records searched per block: about 2.9 MB of them, whatever the mailbox's size.
constexpr size_t kBlockRecords = 16384;
// Messages larger than this are decoded from a stream of their own, not read into memory.
constexpr int32_t kMaxReadWhole = 1 << 20;
// A thread is started only for this many messages of a block, and never more than these.
constexpr size_t kRecordsPerThread = 2048;
constexpr unsigned kMaxThreads = 8;
// What a search of one message marks in its block's list.
constexpr char kHit = 1;
constexpr char kUndecodable = 2;

// One thread's part of a block: the messages [first, end).
struct TSlice {
  size_t first = 0;
  size_t end = 0;
  std::exception_ptr failure;
  size_t failedAt = 0;  // the message whose reading failed; the slice stops there
};

class TBlockSearch {
 public:
  TBlockSearch(const TFileHandle& box, std::string_view text)
      : box_(box), text_(text), prefilter_(PrefilterApplies(text)) {}

  // Marks in `hits` the matching messages of `records`, on up to `threads` threads.
  void Run(const std::vector<TIdxRecord>& records, std::vector<char>& hits,
           std::vector<TSlice>& slices) {
    hits.assign(records.size(), 0);
    const size_t count =
        std::max<size_t>(1, std::min<size_t>(Threads(), records.size() / kRecordsPerThread));
    slices.clear();
    slices.resize(count);
    for (size_t k = 0; k < count; ++k) {
      slices[k].first = records.size() * k / count;
      slices[k].end = records.size() * (k + 1) / count;
    }
    std::vector<std::thread> threads;
    for (size_t k = 1; k < count; ++k)
      threads.emplace_back([&, k] { Search(records, hits, slices[k]); });
    Search(records, hits, slices[0]);
    for (std::thread& thread : threads) thread.join();
  }

 private:
  static unsigned Threads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  }

  void Search(const std::vector<TIdxRecord>& records, std::vector<char>& hits,
              TSlice& slice) const {
    TScanScratch scratch;
    std::string bytes;
    for (size_t i = slice.first; i < slice.end; ++i) {
      try {
        hits[i] = Matches(records[i], bytes, scratch);
      } catch (...) {
        slice.failure = std::current_exception();
        slice.failedAt = i;
        return;
      }
    }
  }

  // kHit, with kUndecodable added when the decoder refused the message.
  char Matches(const TIdxRecord& record, std::string& bytes, TScanScratch& scratch) const {
    std::unique_ptr<TStream> stream;
    if (record.Length() > kMaxReadWhole) {
      auto file = std::make_unique<TFileStream>(box_.FileName(), TFileStream::TMode::kRead);
      stream = std::make_unique<TWindowStream>(std::move(file), record.Offset(), record.Length());
    } else {
      bytes.resize(static_cast<size_t>(record.Length()));
      bytes.resize(box_.ReadAt(record.Offset(), bytes.data(), bytes.size()));
      if (prefilter_ && !MayHoldText(bytes, text_, scratch)) return 0;
      stream = std::make_unique<TMemoryStream>(bytes);
    }
    const TMessageMatch match =
        MessageMatches(std::move(stream), text_, false, false, TNullPump::Instance());
    return static_cast<char>((match.found ? kHit : 0) | (match.undecodable ? kUndecodable : 0));
  }

  const TFileHandle& box_;
  std::string_view text_;
  bool prefilter_;
};

}  // namespace

size_t SearchMailbox(TMailBox& box, std::string_view text,
                     const std::function<void(const TIdxRecord&)>& hit) {
  if (text.empty()) return 0;
  size_t undecodable = 0;
  const TFileHandle file(box.BoxFileName(), TFileHandle::TAccess::kRead);
  const int64_t boxSize = file.Size();
  TBlockSearch search(file, text);
  std::vector<TIdxRecord> block;
  block.reserve(kBlockRecords);
  std::vector<char> hits;
  std::vector<TSlice> slices;
  // Reports a searched block in file order; a failure ends the search where it happened.
  const auto report = [&] {
    search.Run(block, hits, slices);
    for (const TSlice& slice : slices) {
      const size_t end = slice.failure ? slice.failedAt : slice.end;
      for (size_t i = slice.first; i <= end && i < slice.end; ++i) {
        if (slice.failure && i == slice.failedAt) std::rethrow_exception(slice.failure);
        if (hits[i] & kUndecodable) ++undecodable;
        if (hits[i] & kHit) hit(block[i]);
      }
    }
    block.clear();
  };
  box.ScanRecords([&](const TIdxRecord& record, int64_t) {
    if (record.Deleted()) return true;
    if (record.Offset() < 0 || record.Length() < 0 ||
        static_cast<int64_t>(record.Offset()) + record.Length() > boxSize) {
      report();
      RaiseFileError(EFileException::kRead, box.BoxFileName());
    }
    block.push_back(record);
    if (block.size() == kBlockRecords) report();
    return true;
  });
  report();
  return undecodable;
}

}  // namespace kestrel
