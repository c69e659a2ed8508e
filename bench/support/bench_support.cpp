#include "bench/support/bench_support.h"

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

long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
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
