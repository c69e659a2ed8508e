#pragma once
// The power-loss stress. Each workload runs once with every change it makes to its files
// recorded: each write, cut and flush of a file, each file made, renamed and removed, and
// each flush of the directory. Files are followed by identity, so a rename moves a file
// with its unflushed bytes. Then, for every moment between two of those steps, the states a
// power loss at that moment could leave are rebuilt. The directory keeps what it held at its
// last flush plus a prefix of the changes made to it since (a journal keeps them in order):
// a rename not yet durable shows the old file, a new file whose entry was lost is gone.
// Each file keeps what it held at its last flush, plus none, all, a random part, a part
// cut at a sector boundary, or all with the blocks it grew by reading as zeros, of what
// was written to it since. Every prefix of the directory's changes is tried with all
// writes dropped and all kept, then random mixtures. Each state is checked as the next
// start of the program finds it (mailboxes recovered, deciphered when enciphered, the
// identifiers' pending list taken up): the mailboxes and books open, every message, mark,
// deletion, entry, setting and identifier that a returned call had reported saved is
// there, every listed message reads whole, its summary names a whole text, the store's
// readers agree with an independent one, CheckIndex finds nothing, and no identifier in
// the identifier file names a message that is not in the inbox.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::stress {

struct TPowerOptions {
  std::string directory;  // an empty directory to work in
  uint64_t seed = 1;
  int randomStates = 6;  // random states per moment, besides each directory prefix with
                         // every file's writes dropped and kept
  int rounds = 3;        // batches, moves, marks... per workload
};

struct TPowerResult {
  std::string workload;
  int64_t steps = 0;   // recorded changes to files and the directory
  int64_t states = 0;  // file states checked
  std::vector<std::string> faults;
};

std::vector<TPowerResult> RunPowerLoss(const TPowerOptions& options);

}  // namespace kestrel::stress
