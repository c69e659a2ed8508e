#pragma once
// What the benchmark programs share.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "settings/prompt.h"

namespace kestrel::bench {

// The prompt of a run that has nobody to ask: every question is answered with `answer`,
// and written to standard error first unless `silent` (a question in a timed run is
// worth seeing).
class TBenchPrompt final : public TPrompt {
 public:
  explicit TBenchPrompt(int answer = msgresult::kOK, bool silent = false)
      : answer_(answer), silent_(silent) {}
  int Ask(std::string_view text, TMsgKind kind, unsigned buttons) override;

 private:
  int answer_;
  bool silent_;
};

// Seconds since `start` on the steady clock.
double SecondsSince(std::chrono::steady_clock::time_point start);

// Typing timed a letter at a time: for each name of `typedFile` (one a line) `begin` runs,
// then `type` for each of its letters; the result is the median time of `type`, in
// seconds (0 for no letters).
double MedianTypingSeconds(const std::string& typedFile, const std::function<void()>& begin,
                           const std::function<void(char letter)>& type);

// The peak resident memory of this process so far, in KB.
long PeakKb();

// The number of the last present message of the mailbox `box` (its base path); Exception
// when it holds none.
int32_t LastMessage(const std::string& box);

}  // namespace kestrel::bench
