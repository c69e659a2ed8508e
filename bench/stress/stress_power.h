#pragma once
// The power-loss stress. Each workload runs once with every write, cut and flush it makes
// through the store's file layer recorded. Then, for every moment between two of those
// steps, the file states a power loss at that moment could leave are rebuilt: each file
// keeps what it held at its last flush, plus none, all, a random part, or a part cut at a
// sector boundary of what was written to it since. Each state is checked: the mailboxes and books
// open, every message, mark, deletion and entry that a returned call had reported saved is there,
// every listed message reads whole, its summary names a whole text, the store's readers agree with
// an independent one, CheckIndex finds nothing, and no identifier in the identifier file
// names a message that is not in the inbox.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::stress {

struct TPowerOptions {
  std::string directory;  // an empty directory to work in
  uint64_t seed = 1;
  int randomStates = 6;  // random states per moment, besides "all dropped" and "all kept"
  int rounds = 3;        // batches, moves, marks... per workload
};

struct TPowerResult {
  std::string workload;
  int64_t steps = 0;   // recorded writes, cuts and flushes
  int64_t states = 0;  // file states checked
  std::vector<std::string> faults;
};

std::vector<TPowerResult> RunPowerLoss(const TPowerOptions& options);

}  // namespace kestrel::stress
