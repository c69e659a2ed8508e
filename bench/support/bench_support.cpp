/*
 * Times code on the steady clock, reads the process's peak memory from Linux's proc files, and
 * gives benchmarks a prompt that returns a preset answer without waiting.
 */
#include "bench/support/bench_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "settings/exception.h"
#include "store/idx_file.h"

namespace kestrel::bench {

int TBenchPrompt::Ask(std::string_view text, TMsgKind, unsigned) {
  if (!silent_) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  return answer_;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MedianTypingSeconds(const std::string& typedFile, const std::function<void()>& begin,
                           const std::function<void(char letter)>& type) {
  std::vector<double> times;
  std::ifstream in(typedFile);
  for (std::string name; std::getline(in, name);) {
    begin();
    for (const char letter : name) {
      const auto start = std::chrono::steady_clock::now();
      type(letter);
      times.push_back(SecondsSince(start));
    }
  }
  if (times.empty()) return 0;
  // Only the middle element has to be in its sorted place, so a full sort is not needed; with four
  // times, index 2 picks the third smallest, not an average.
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The six characters of the label are cut off; stol skips the blanks before the number and
    // stops at the unit after it.
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

int32_t LastMessage(const std::string& box) {
  std::vector<int32_t> numbers;
  TMailBox(box).LoadIdentities(numbers);
  if (numbers.empty()) throw Exception("the mailbox is empty");
  return numbers.back();
}

}  // namespace kestrel::bench
