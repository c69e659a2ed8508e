#pragma once
// What the crash stress knows about its mailbox: the texts it stores (each named by a
// sequence number and rebuilt from it), and a journal of every step a worker began and
// finished. After a kill the checker compares the mailbox with the journal and appends
// how each unfinished step turned out, so that the journal again describes the mailbox
// exactly.
//
// Journal lines (one write each, so a kill never leaves half a line):
//   a S / A S ID     append of text S began / returned identity ID (also the two-step append)
//   r ID S / R ID S  replacing the text of ID by S began / returned
//   d ID / D ID      deleting ID began / returned
//   c / C            compress began / returned
//   e / E, u / U     encrypt / decrypt began / returned
//   X                the unfinished step had not taken effect (written by the checker)

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::stress {

// The text of sequence number `seq`: a "Subject: <seq>" header, its size, a body of
// bytes derived from seq. Its size lies in [minSize, maxSize] as chosen by SizeOf.
std::string TextOf(uint64_t seq);
size_t SizeOf(uint64_t seq);
// The sequence number a text names in its first line, when it has one.
std::optional<uint64_t> SeqOfText(const std::string& text);

// The step a kill interrupted.
struct TPending {
  char kind = 0;  // 'a', 'r', 'd', 'c', 'e', 'u'; 0 when no step was unfinished
  int32_t id = 0;
  uint64_t seq = 0;
};

struct TModel {
  std::map<int32_t, uint64_t> present;  // identity -> sequence number of its text
  std::vector<int32_t> deleted;         // identities whose deletion returned
  TPending pending;

  // Replays the journal file; a missing journal is an empty model.
  static TModel Load(const std::string& journal);
};

// Appends one line to the journal with a single write.
void Journal(int fd, const std::string& line);

// Checks the mailbox `base` after a kill (recovering and, when it is encrypted, deciphering
// it with `password` first, as a user would). Returns the faults found (empty: sound) and
// appends the resolution of the unfinished step to the journal.
std::vector<std::string> CheckAfterKill(const std::string& base, const std::string& journal,
                                        const std::string& password);

}  // namespace kestrel::stress
