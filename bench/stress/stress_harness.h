#pragma once
// The crash stress: a worker process runs one kind of mailbox step in a loop and is killed
// (SIGKILL) at a random moment; then the mailbox is opened and checked against the journal
// of what the worker had finished: it opens, every message whose append had returned is
// readable byte for byte, nothing is duplicated, nothing deleted comes back. Repeated
// until the step of interest has been interrupted `kills` times.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stress_workload.h"

namespace kestrel::stress {

struct TStressOptions {
  int kills = 200;  // interruptions of the step of interest (each, for the cipher)
  uint64_t seed = 1;
  std::string directory;  // an empty directory for the mailbox and the journal
  int maxFaults = 10;     // stop after this many faulty checks
};

struct TStressResult {
  std::map<char, int> killsByStep;  // journal letter of the interrupted step -> kills
  int attempts = 0;                 // kills in all, also between steps
  std::vector<std::string> faults;  // "kill N during STEP: what was wrong"
};

TStressResult RunStress(TWorkload workload, const TStressOptions& options);

}  // namespace kestrel::stress
