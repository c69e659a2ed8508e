#include "cli/list_writer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/list_rows.h"

namespace kestrel::cli {
namespace {

// The rows one thread formats at a time: some 60 KB of text, against which taking a
// slice and handing it on cost little.
constexpr size_t kSliceRows = 1024;
// A row's usual length, rounded up: room made at once for a slice.
constexpr size_t kUsualRowBytes = 64;
// Beyond a few threads the writing and the memory's speed set the pace.
constexpr size_t kMostThreads = 4;

// The slices are taken in list order and formatted at once, each into a slot of a ring;
// whoever finishes the earliest slice not yet written writes it, and every finished one
// after it. No thread waits for another's turn, only for a free slot when it has got a
// ring ahead of the writing. Each slot's buffer is filled again and again (fresh memory
// costs a fault per page).
class TListJob {
 public:
  TListJob(const THeadList& heads, const TTerminal& terminal, std::FILE* stream, size_t threads)
      : heads_(heads),
        terminal_(terminal),
        stream_(stream),
        slices_((heads.size() + kSliceRows - 1) / kSliceRows),
        slots_(2 * threads) {}

  // Takes slices until none is left. A slice waits only for slices taken before it,
  // which are being made: a job done by fewer threads than planned still ends.
  void Work() {
    for (size_t slice; (slice = nextSlice_++) < slices_;) {
      TSlot& slot = WaitForSlot(slice);
      slot.text.clear();
      slot.text.reserve(kSliceRows * kUsualRowBytes);
      const size_t end = std::min(heads_.size(), (slice + 1) * kSliceRows);
      for (size_t i = slice * kSliceRows; i < end; ++i)
        AppendListRow(slot.text, heads_[i], terminal_);
      Finish(slot);
    }
  }

 private:
  struct TSlot {
    std::string text;
    bool finished = false;  // under mutex_
  };

  TSlot& WaitForSlot(size_t slice) {
    std::unique_lock<std::mutex> hold(mutex_);
    slotFreed_.wait(hold, [&] { return slice < writtenSlices_ + slots_.size(); });
    return slots_[slice % slots_.size()];
  }

  void Finish(TSlot& slot) {
    const std::lock_guard<std::mutex> hold(mutex_);
    slot.finished = true;
    for (TSlot* next;
         writtenSlices_ < slices_ && (next = &slots_[writtenSlices_ % slots_.size()])->finished;) {
      Write(next->text);
      next->finished = false;
      ++writtenSlices_;
    }
    slotFreed_.notify_all();
  }

  void Write(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += TBatchOutput::kBatchBytes) {
      std::fwrite(text.data() + at, 1, std::min(TBatchOutput::kBatchBytes, text.size() - at),
                  stream_);
    }
  }

  const THeadList& heads_;
  const TTerminal& terminal_;
  std::FILE* stream_;
  const size_t slices_;
  std::atomic<size_t> nextSlice_ = 0;
  std::mutex mutex_;
  std::condition_variable slotFreed_;
  std::vector<TSlot> slots_;
  size_t writtenSlices_ = 0;  // under mutex_
};

}  // namespace

void WriteListRows(const THeadList& heads, const TTerminal& terminal, std::FILE* stream) {
  const size_t slices = (heads.size() + kSliceRows - 1) / kSliceRows;
  const size_t threads = std::max<size_t>(
      1, std::min({kMostThreads, slices, size_t{std::thread::hardware_concurrency()}}));
  TListJob job(heads, terminal, stream, threads);
  std::vector<std::thread> helpers;
  for (size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(&TListJob::Work, &job);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: fewer do the work
    }
  }
  job.Work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace kestrel::cli
