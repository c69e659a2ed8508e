/*
 * Kills worker processes in the middle of mailbox steps and checks what they leave on disk. A run
 * empties its directory, prepares a mailbox with a journal, and times one worker to choose the
 * range of random kill delays. Each round then forks a worker, waits for its ready byte, kills it,
 * learns the interrupted step from the journal and checks the files against it. The kill counts
 * per step letter decide when the run is complete.
 */
#include "stress_harness.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "addressbook/address_books.h"
#include "stress_model.h"

namespace kestrel::stress {
namespace {

using std::chrono::microseconds;

// The journal letters of the steps whose interruption the workload is about.
std::string StepsOf(TWorkload workload) {
  switch (workload) {
    case TWorkload::kAppend:
    case TWorkload::kTwoStepAppend: return "a";
    case TWorkload::kReplaceText: return "r";
    case TWorkload::kCompress:
    case TWorkload::kBookCompress: return "c";
    case TWorkload::kCipher: return "eu";
  }
  // An empty string makes Done() true at once, so such a workload would end after the calibration.
  return "";
}

class TRun {
 public:
  // BookDirectory() reads options_, so options_ must stay declared before base_.
  TRun(TWorkload workload, const TStressOptions& options)
      : workload_(workload),
        options_(options),
        base_(workload == TWorkload::kBookCompress ? JoinPath(BookDirectory(), "STRES1")
                                                   : JoinPath(options.directory, "stress")),
        journal_(JoinPath(options.directory, "journal")),
        random_(options.seed) {
    Reset();
  }

  TStressResult Go() {
    window_ = Calibrate();
    // Bounds a run whose step is rarely hit: 200 wanted kills allow 4000 attempts, the calibration
    // kill included.
    const int limit = options_.kills * 20;
    while (!Done() && result_.attempts < limit &&
           static_cast<int>(result_.faults.size()) < options_.maxFaults) {
      const auto delay =
          microseconds(std::uniform_int_distribution<int64_t>(0, window_.count())(random_));
      KillOnce(delay);
    }
    if (!Done() && static_cast<int>(result_.faults.size()) < options_.maxFaults)
      result_.faults.push_back("the step of interest was interrupted too rarely");
    return result_;
  }

 private:
  // Every letter needs its own full count; the cipher workload waits for both "e" and "u".
  bool Done() const {
    for (char step : StepsOf(workload_)) {
      auto it = result_.killsByStep.find(step);
      if (it == result_.killsByStep.end() || it->second < options_.kills) return false;
    }
    return true;
  }

  std::string BookDirectory() const { return JoinPath(options_.directory, "Address"); }

  // Deletes everything in the directory, so mailbox and journal start again together and never
  // disagree.
  void Reset() {
    for (const auto& entry : std::filesystem::directory_iterator(options_.directory))
      std::filesystem::remove_all(entry.path());
    if (workload_ == TWorkload::kBookCompress) std::filesystem::create_directory(BookDirectory());
    PrepareMailbox(workload_, base_, journal_);
  }

  // The book list as the address-book window reads it first thing: the default book and
  // the stress book, never a work file of the compress as a book of its own.
  void CheckBookList(std::vector<std::string>& faults) const {
    const std::vector<TBookPlace> places =
        ListBooks(JoinPath(options_.directory, "address"), BookDirectory());
    if (places.size() != 2 || places[1].basePath != base_ || places[1].name != kStressBookTitle) {
      std::string listed;
      for (const TBookPlace& place : places) listed += " " + place.basePath;
      faults.push_back("the book list holds" + listed);
    }
  }

  // Lets a worker run a while undisturbed to learn how long one step takes, so that the
  // kill delays spread over whole steps.
  microseconds Calibrate() {
    const auto span = std::chrono::milliseconds(300);
    const size_t before = JournalLines();
    KillOnce(span);
    // A step counts as two journal lines. With 600 new lines in 300 ms that is 300 steps, and the
    // window becomes 2 * 300000 / 300 = 2000 microseconds, about two steps long.
    const size_t steps = std::max<size_t>(1, (JournalLines() - before) / 2);
    return std::clamp(microseconds(2 * std::chrono::duration_cast<microseconds>(span).count() /
                                   static_cast<int64_t>(steps)),
                      microseconds(200), microseconds(500000));
  }

  size_t JournalLines() const {
    const std::optional<std::string> bytes = ReadFileBytes(journal_, size_t{1} << 30);
    return bytes ? static_cast<size_t>(std::count(bytes->begin(), bytes->end(), '\n')) : 0;
  }

  void KillOnce(microseconds delay) {
    int ready[2];
    if (::pipe(ready) != 0) throw Exception("cannot make a pipe");
    // Gives each worker its own range of a million numbers: the first starts at 2000000, the next
    // at 3000000.
    const uint64_t firstSeq = (static_cast<uint64_t>(result_.attempts) + 2) * 1000000;
    const uint64_t seed = random_();
    const pid_t child = ::fork();
    if (child < 0) throw Exception("cannot fork");
    if (child == 0) {
      ::close(ready[0]);
      RunWorker(workload_, base_, journal_, firstSeq, seed, ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    // The read gives 0 if the worker ends without writing its byte, because the parent has closed
    // its own write end; the delay is then skipped.
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (started) std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    // The worker must be gone before the journal and mailbox are read, or they could still change.
    int status = 0;
    ::waitpid(child, &status, 0);
    ++result_.attempts;
    // A kind of zero means that no step was pending, so the kill fell between steps.
    const char step = TModel::Load(journal_).pending.kind;
    ++result_.killsByStep[step];
    std::vector<std::string> faults;
    // A worker not ended by a signal stopped by itself before the kill.
    if (!WIFSIGNALED(status)) {
      const std::optional<std::string> error = ReadFileBytes(base_ + ".worker-error", 65536);
      faults.push_back("the worker failed: " + error.value_or("(no message)"));
    }
    try {
      if (workload_ == TWorkload::kBookCompress) CheckBookList(faults);
      for (std::string& fault : CheckAfterKill(base_, journal_, kStressPassword))
        faults.push_back(std::move(fault));
    } catch (const Exception& e) {
      faults.push_back("the mailbox cannot be opened: " + e.Message());
    }
    // Without faults the files stay, so the next worker continues on what this kill left behind.
    if (faults.empty()) return;
    std::string during = step ? std::string(1, step) : std::string("between steps");
    for (const std::string& fault : faults)
      result_.faults.push_back("kill " + std::to_string(result_.attempts) + " during " + during +
                               ": " + fault);
    // Starts afresh so that the same damage is not reported again after later kills.
    Reset();
  }

  TWorkload workload_;
  TStressOptions options_;
  std::string base_;
  std::string journal_;
  std::mt19937_64 random_;
  microseconds window_{1000};
  TStressResult result_;
};

}  // namespace

TStressResult RunStress(TWorkload workload, const TStressOptions& options) {
  return TRun(workload, options).Go();
}

}  // namespace kestrel::stress
