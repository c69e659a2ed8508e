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
// slice and waiting for its turn cost little, in a buffer each thread fills again and
// again (fresh memory costs a fault per page).
constexpr size_t kSliceRows = 1024;
// A row's usual length, rounded up: room made at once for a slice.
constexpr size_t kUsualRowBytes = 64;
// Beyond a few threads the writing and the memory's speed set the pace.
constexpr size_t kMostThreads = 4;

// The slices are taken in list order, formatted at once, and written one after another.
class TListJob {
 public:
  TListJob(const THeadList& heads, const TTerminal& terminal, std::FILE* stream)
      : heads_(heads), terminal_(terminal), stream_(stream), slices_((heads.size() + kSliceRows - 1) / kSliceRows) {}

  size_t Slices() const { return slices_; }

  // Takes slices until none is left. Each slice waits only for those taken before it,
  // which are being made: a job done by fewer threads still ends.
  void Work() {
    std::string text;
    text.reserve(kSliceRows * kUsualRowBytes);
    for (size_t slice; (slice = nextSlice_++) < slices_;) {
      text.clear();
      const size_t end = std::min(heads_.size(), (slice + 1) * kSliceRows);
      for (size_t i = slice * kSliceRows; i < end; ++i) AppendListRow(text, heads_[i], terminal_);
      WaitForTurn(slice);
      Write(text);
      PassTurn();
    }
  }

 private:
  void WaitForTurn(size_t slice) {
    std::unique_lock<std::mutex> hold(mutex_);
    turnPassed_.wait(hold, [&] { return writtenSlices_ == slice; });
  }
  void PassTurn() {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      ++writtenSlices_;
    }
    turnPassed_.notify_all();
  }
  void Write(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += TBatchOutput::kBatchBytes) {
      std::fwrite(text.data() + at, 1, std::min(TBatchOutput::kBatchBytes, text.size() - at), stream_);
    }
  }

  const THeadList& heads_;
  const TTerminal& terminal_;
  std::FILE* stream_;
  const size_t slices_;
  std::atomic<size_t> nextSlice_ = 0;
  std::mutex mutex_;
  std::condition_variable turnPassed_;
  size_t writtenSlices_ = 0;  // under mutex_
};

}  // namespace

void WriteListRows(const THeadList& heads, const TTerminal& terminal, std::FILE* stream) {
  TListJob job(heads, terminal, stream);
  const size_t threads = std::min({kMostThreads, job.Slices(), size_t{std::thread::hardware_concurrency()}});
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
