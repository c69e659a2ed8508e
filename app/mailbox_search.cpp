#include "app/mailbox_search.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/message_scan.h"
#include "app/message_text_operations.h"
#include "settings/exception.h"
#include "settings/pump.h"
#include "store/box_texts.h"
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
// Messages a thread takes at a time.
constexpr size_t kChunkRecords = 256;
constexpr unsigned kMaxThreads = 8;
// What a search of one message marks in its block's list.
constexpr char kHit = 1;
constexpr char kUndecodable = 2;

// A run of messages of a block [first, end), searched by whichever thread takes it next, so
// that a thread slowed down by a busy machine holds up only the run it has.
struct TChunk {
  size_t first = 0;
  size_t end = 0;
  std::exception_ptr failure;
  size_t failedAt = 0;  // the message whose reading failed; the run stops there
};

// A block of records and what its search marks, searched by helper threads while the index
// is read on into the next block.
struct TRecordBlock {
  std::vector<TIdxRecord> records;
  std::vector<char> hits;
  std::vector<TChunk> chunks;
  std::atomic<size_t> next{0};  // the next run to take
  std::vector<std::thread> helpers;

  TRecordBlock() { records.reserve(kBlockRecords); }
  TRecordBlock(const TRecordBlock&) = delete;
  TRecordBlock& operator=(const TRecordBlock&) = delete;
  // A search left by a failure elsewhere ends before the block goes.
  ~TRecordBlock() { Join(); }
  void Join() {
    for (std::thread& helper : helpers) helper.join();
    helpers.clear();
  }
};

class TBlockSearch {
 public:
  TBlockSearch(const TFileHandle& box, std::string_view text)
      : box_(box), text_(text), prefilter_(PrefilterApplies(text)) {}

  // Starts the search of `block` on as many helper threads as it is worth (none for a small
  // block or a single processor).
  void Start(TRecordBlock& block) {
    const std::vector<TIdxRecord>& records = block.records;
    block.hits.assign(records.size(), 0);
    block.chunks.clear();
    block.chunks.resize((records.size() + kChunkRecords - 1) / kChunkRecords);
    for (size_t k = 0; k < block.chunks.size(); ++k) {
      block.chunks[k].first = k * kChunkRecords;
      block.chunks[k].end = std::min(records.size(), (k + 1) * kChunkRecords);
    }
    block.next = 0;
    const TProcessors processors = Processors();
    const size_t helpers = std::min<size_t>({processors.others.size() + 1, kMaxThreads,
                                             records.size() / kRecordsPerThread + 1}) -
                           1;
    for (size_t k = 0; k < helpers; ++k) {
      block.helpers.emplace_back([this, &block, allowed = processors.allowed] {
        // Free to move again once it runs where it was sent.
        sched_setaffinity(0, sizeof allowed, &allowed);
        Work(block);
      });
      SendTo(block.helpers.back(), processors.others[k]);
    }
  }

  // Searches what is left of `block` on the calling thread too; returns once it is all marked.
  void Finish(TRecordBlock& block) {
    Work(block);
    block.Join();
  }

 private:
  void Work(TRecordBlock& block) const {
    TMessagePrefilter prefilter(text_);
    TBoxTexts texts(box_);
    for (size_t k = block.next++; k < block.chunks.size(); k = block.next++)
      Search(block.records, block.hits, block.chunks[k], texts, prefilter);
  }

  // The processors this process may run on (a machine's count overstates a process held
  // to a few of them, and more threads than those only take turns), and those of them but
  // the one the calling thread runs on: none when that cannot be told.
  struct TProcessors {
    cpu_set_t allowed{};
    std::vector<int> others;
  };
  static TProcessors Processors() {
    TProcessors processors;
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof processors.allowed, &processors.allowed) != 0)
      return processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &processors.allowed) && cpu != here) processors.others.push_back(cpu);
    }
    return processors;
  }

  // A new thread is queued on the processor of the thread that made it, and may wait there
  // while another processor stays idle (a few milliseconds a block with two processors):
  // a helper is sent to a processor of its own, where it starts at once.
  static void SendTo(std::thread& helper, int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(helper.native_handle(), sizeof one, &one);
  }

  void Search(const std::vector<TIdxRecord>& records, std::vector<char>& hits, TChunk& chunk,
              TBoxTexts& texts, TMessagePrefilter& prefilter) const {
    texts.Restart();
    for (size_t i = chunk.first; i < chunk.end; ++i) {
      try {
        hits[i] = Matches(records[i], texts, prefilter);
      } catch (...) {
        chunk.failure = std::current_exception();
        chunk.failedAt = i;
        return;
      }
    }
  }

  // kHit, with kUndecodable added when the decoder refused the message.
  char Matches(const TIdxRecord& record, TBoxTexts& texts, TMessagePrefilter& prefilter) const {
    std::unique_ptr<TStream> stream;
    if (record.Length() > kMaxReadWhole) {
      auto file = std::make_unique<TFileStream>(box_.FileName(), TFileStream::TMode::kRead);
      stream = std::make_unique<TWindowStream>(std::move(file), record.Offset(), record.Length());
    } else {
      const std::string_view bytes = texts.Text(record);
      if (prefilter_ && !prefilter.MayHold(bytes)) return 0;
      stream = std::make_unique<TMemoryStream>(std::string(bytes));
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
  // One block fills while the other is searched.
  TRecordBlock blocks[2];
  TRecordBlock* filling = &blocks[0];
  TRecordBlock* searched = nullptr;
  // Reports a searched block in file order; a failure ends the search where it happened.
  const auto report = [&](TRecordBlock& block) {
    for (const TChunk& chunk : block.chunks) {
      const size_t end = chunk.failure ? chunk.failedAt : chunk.end;
      for (size_t i = chunk.first; i <= end && i < chunk.end; ++i) {
        if (chunk.failure && i == chunk.failedAt) std::rethrow_exception(chunk.failure);
        if (block.hits[i] & kUndecodable) ++undecodable;
        if (block.hits[i] & kHit) hit(block.records[i]);
      }
    }
    block.records.clear();
  };
  // Hands the filled block to the search once the one before it is done, and reports that
  // one meanwhile; `last` reports the block it hands over too.
  const auto dispatch = [&](bool last) {
    TRecordBlock* done = std::exchange(searched, nullptr);
    if (done != nullptr) search.Finish(*done);
    search.Start(*filling);
    searched = std::exchange(filling, done != nullptr ? done : &blocks[1]);
    if (done != nullptr) report(*done);
    if (last) {
      search.Finish(*searched);
      report(*std::exchange(searched, nullptr));
    }
  };
  box.ScanRecords([&](const TIdxRecord& record, int64_t) {
    if (record.Deleted()) return true;
    if (record.Offset() < 0 || record.Length() < 0 ||
        static_cast<int64_t>(record.Offset()) + record.Length() > boxSize) {
      dispatch(true);
      RaiseFileError(EFileException::kRead, box.BoxFileName());
    }
    filling->records.push_back(record);
    if (filling->records.size() == kBlockRecords) dispatch(false);
    return true;
  });
  dispatch(true);
  return undecodable;
}

}  // namespace kestrel
