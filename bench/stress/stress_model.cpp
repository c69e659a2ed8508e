/*
 * Rebuilds a text from its sequence number alone, so a mailbox can be checked byte for byte with
 * no copy of what was stored. After a kill, CheckAfterKill recovers and opens the box, looks for
 * leftover files, sets the store's list against a separate reading of the files, and reads the
 * texts back. It then replays the journal into a TModel and reconciles the two, allowing just the
 * one difference the unfinished step explains. Faults gather in one shared vector, so a single run
 * can report several.
 */
#include "stress_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/idx_file.h"
#include "store/mailbox_cipher.h"
#include "store/mailbox_recovery.h"
#include "store/maintenance.h"
#include "stress_reader.h"

namespace kestrel::stress {
namespace {

// The SplitMix64 step: unsigned arithmetic wraps by definition, so the result is the same on every
// platform. Changing a constant changes the texts, and mailboxes filled before would then read as
// damaged.
uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::string Describe(int32_t id, uint64_t seq) {
  return "message " + std::to_string(id) + " (text " + std::to_string(seq) + ")";
}

// The texts of the present records, by identity; damaged texts become faults.
std::map<int32_t, uint64_t> ReadTexts(TMailBox& box, std::vector<std::string>& faults) {
  std::map<int32_t, uint64_t> texts;
  std::vector<TIdxRecord> records;
  box.ReadAllRecords(records);
  for (const TIdxRecord& record : records) {
    TMemoryStream text;
    try {
      box.ReadMessage(record.Identity(), text);
    } catch (const Exception& e) {
      faults.push_back("message " + std::to_string(record.Identity()) +
                       " cannot be read: " + e.Message());
      continue;
    }
    const std::optional<uint64_t> seq = SeqOfText(text.Bytes());
    // The number in the header only says which text to expect; comparing with the rebuilt text
    // also catches a cut or altered body. A damaged text is left out of the map, so CheckAfterKill
    // may report the same message as lost too.
    if (!seq || TextOf(*seq) != text.Bytes()) {
      faults.push_back("message " + std::to_string(record.Identity()) + " has a damaged text of " +
                       std::to_string(text.Bytes().size()) + " bytes" +
                       (seq ? " starting as text " + std::to_string(*seq) : ""));
      continue;
    }
    texts[record.Identity()] = *seq;
  }
  return texts;
}

// The store's list against an independent reading of the files: the same present records
// in the same order, each identity once, each summary naming the text it lists.
void CompareWithReader(TMailBox& box, const std::string& base, std::vector<std::string>& faults) {
  THeadList heads;
  box.LoadHeads(heads);
  const std::optional<TReadPair> read = ReadPair(base);
  if (!read) return faults.push_back("the independent reader finds no index");
  std::vector<const TReadRecord*> present;
  std::set<int32_t> identities;
  for (const TReadRecord& record : read->records) {
    if (record.deleted) continue;
    present.push_back(&record);
    if (!identities.insert(record.id).second)
      faults.push_back("identity " + std::to_string(record.id) + " is listed twice");
  }
  // The loop below pairs the two lists by position, so with different lengths it would run past
  // the shorter one or blame the wrong messages.
  if (present.size() != heads.size()) {
    faults.push_back("the store lists " + std::to_string(heads.size()) +
                     " messages, the files hold " + std::to_string(present.size()));
    return;
  }
  for (size_t i = 0; i < present.size(); ++i) {
    const TReadRecord& r = *present[i];
    // Only the number in the text's first line is held against the subject here; ReadTexts checks
    // the body.
    if (r.id != heads[i].number || r.subject != heads[i].subject || r.unread != heads[i].unread ||
        r.state != heads[i].state || r.label != heads[i].label)
      faults.push_back("the store lists another summary for message " + std::to_string(r.id));
    else if (!r.text || !SeqOfText(*r.text) || std::to_string(*SeqOfText(*r.text)) != r.subject)
      faults.push_back("the summary of message " + std::to_string(r.id) +
                       " does not name its text");
  }
}

void CheckLeftovers(const std::string& base, std::vector<std::string>& faults) {
  for (const char* suffix : {".compress.IND", ".compress.BOX", ".compressed.IND", ".BO~"})
    if (FileExists(base + suffix)) faults.push_back(std::string("leftover file ") + suffix);
}

}  // namespace

// From 120 to 12119 bytes.
size_t SizeOf(uint64_t seq) { return 120 + Mix(seq) % 12000; }

// The header takes at most 33 bytes (9 for the prefix, up to 20 digits, 4 for the line ends),
// below the smallest size, so the finished text has exactly SizeOf(seq) bytes. The body takes the
// top byte of each generator state and may hold any byte value, zeros and line breaks included.
std::string TextOf(uint64_t seq) {
  std::string text = "Subject: " + std::to_string(seq) + "\r\n\r\n";
  const size_t size = SizeOf(seq);
  uint64_t state = Mix(seq * 31 + 7);
  while (text.size() < size) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    text += static_cast<char>(state >> 56);
  }
  return text;
}

std::optional<uint64_t> SeqOfText(const std::string& text) {
  constexpr std::string_view kPrefix = "Subject: ";
  if (text.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  uint64_t seq = 0;
  size_t i = kPrefix.size();
  // Stops after 19 digits, since the largest such number still fits in 64 bits. A twentieth digit
  // then stands where the line end is required, and the text is refused. "Subject: 42" and a line
  // end gives 4, then 4 * 10 + 2 = 42.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < kPrefix.size() + 19; ++i)
    seq = seq * 10 + static_cast<uint64_t>(text[i] - '0');
  if (i == kPrefix.size() || text.compare(i, 2, "\r\n") != 0) return std::nullopt;
  return seq;
}

TModel TModel::Load(const std::string& journal) {
  TModel model;
  std::ifstream in(journal);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    char kind = 0;
    words >> kind;
    TPending step{kind};
    switch (kind) {
      case 'a': words >> step.seq; break;
      case 'r': words >> step.id >> step.seq; break;
      case 'd': words >> step.id; break;
      case 'A':
        words >> step.seq >> step.id;
        model.present[step.id] = step.seq;
        break;
      case 'R':
        words >> step.id >> step.seq;
        model.present[step.id] = step.seq;
        break;
      case 'D':
        words >> step.id;
        model.present.erase(step.id);
        model.deleted.push_back(step.id);
        break;
      default: break;
    }
    // Only the last line decides what is pending: a small letter leaves its step open, while a
    // capital or X closes it. Capital lines repeat the identity and text they need, so they apply
    // without looking at the line before.
    model.pending = std::islower(static_cast<unsigned char>(kind)) ? step : TPending{};
  }
  return model;
}

void Journal(int fd, const std::string& line) {
  const std::string whole = line + "\n";
  // A short or failed write ends the process at once, without destructors or exit handlers, so no
  // further step runs on a journal that lacks this line.
  if (::write(fd, whole.data(), whole.size()) != static_cast<ssize_t>(whole.size())) ::_exit(4);
}

std::vector<std::string> CheckAfterKill(const std::string& base, const std::string& journal,
                                        const std::string& password) {
  std::vector<std::string> faults;
  // Recovery comes before the box is opened, and deciphering before any comparison, because the
  // checks below expect plain texts.
  RecoverMailboxFiles(base);
  TMailBox box(base);
  if (box.IsEncrypted()) {
    try {
      DecryptMailbox(box, password);
    } catch (const Exception& e) {
      faults.push_back("the encrypted mailbox cannot be deciphered: " + e.Message());
      return faults;
    }
  }
  CheckLeftovers(base, faults);
  CompareWithReader(box, base, faults);
  const std::map<int32_t, uint64_t> actual = ReadTexts(box, faults);
  const TModel model = TModel::Load(journal);
  const TPending& pending = model.pending;
  // Stays X unless the mailbox shows that the pending step took effect. If the journal ends in "a
  // 7" and the box holds text 7 under the unknown identity 12, this becomes "A 7 12", and the next
  // Load lists 12 as present. An unfinished compress, encrypt or decrypt also ends as X, as none
  // of them changes the model.
  std::string resolution = "X";
  for (const auto& [id, seq] : model.present) {
    auto found = actual.find(id);
    if (found == actual.end()) {
      if (pending.kind == 'd' && pending.id == id)
        resolution = "D " + std::to_string(id);
      else
        faults.push_back(Describe(id, seq) + " is lost");
    } else if (found->second != seq) {
      if (pending.kind == 'r' && pending.id == id && found->second == pending.seq)
        resolution = "R " + std::to_string(id) + " " + std::to_string(pending.seq);
      else
        faults.push_back(Describe(id, seq) + " now holds text " + std::to_string(found->second));
    }
  }
  std::map<uint64_t, int> uses;
  for (const auto& [id, seq] : actual) {
    if (++uses[seq] > 1) faults.push_back("text " + std::to_string(seq) + " is stored twice");
    if (model.present.count(id)) continue;
    // A deleted identity is a fault even if its text matches a pending append. That append may
    // account for one new message only; once it has set the resolution, another copy is
    // unexpected.
    if (std::find(model.deleted.begin(), model.deleted.end(), id) != model.deleted.end())
      faults.push_back("deleted " + Describe(id, seq) + " came back");
    else if (pending.kind == 'a' && pending.seq == seq && resolution == "X")
      resolution = "A " + std::to_string(seq) + " " + std::to_string(id);
    else
      faults.push_back("unexpected " + Describe(id, seq));
  }
  // Caught here so that an index that cannot be checked still lets the resolution below be
  // written.
  try {
    if (const int32_t bad = CheckIndex(box); bad != 0)
      faults.push_back(std::to_string(bad) + " bad index records");
  } catch (const Exception& e) {
    faults.push_back("the index cannot be checked: " + e.Message());
  }
  // Written even when faults were found, so that the step is not still pending at the next check.
  // The early return after a failed deciphering skips this and leaves the step open.
  if (pending.kind != 0) {
    const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    Journal(fd, resolution);
    ::close(fd);
  }
  return faults;
}

}  // namespace kestrel::stress
