/*
 * Drives a mailbox through journaled steps. A step writes a lowercase line before it touches the
 * mailbox and the matching uppercase line once the call has returned, so a lowercase line without
 * its partner marks a step that was cut off. The worker picks its targets from a model loaded from
 * the journal and updates it only after a step has finished. PrepareMailbox uses the same worker
 * to fill the mailbox that RunWorker later works on.
 */
#include "stress_workload.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/pump.h"
#include "store/idx_file.h"
#include "store/mailbox_cipher.h"
#include "store/maintenance.h"
#include "stress_model.h"

namespace kestrel::stress {
namespace {

class TWorker {
 public:
  // Members are initialised in declaration order, so the journal exists before TModel::Load reads
  // it; a worker started on an existing journal continues from its lines.
  TWorker(const std::string& base, const std::string& journal, uint64_t firstSeq, uint64_t seed)
      : box_(base),
        journal_(::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)),
        seq_(firstSeq),
        random_(seed),
        model_(TModel::Load(journal)) {}

  void Step(TWorkload workload) {
    switch (workload) {
      case TWorkload::kAppend: Append(); break;
      case TWorkload::kTwoStepAppend: TwoStepAppend(); break;
      case TWorkload::kReplaceText: Replace(); break;
      // Each round adds one message and deletes one, so the message count stays level while every
      // Compress follows a fresh deletion.
      case TWorkload::kCompress:
      case TWorkload::kBookCompress:
        Append();
        Delete();
        Journal(journal_, "c");
        Compress(box_, TNullPump::Instance());
        Journal(journal_, "C");
        break;
      case TWorkload::kCipher: Cipher(); break;
    }
  }

  // The identity is known only after the call, so the "a" line carries just the sequence number
  // and the "A" line ties it to the identity. The subject repeats the number, which lets a summary
  // be matched to its text.
  void Append() {
    const uint64_t seq = seq_++;
    Journal(journal_, "a " + std::to_string(seq));
    TMailHead head;
    head.subject = std::to_string(seq);
    TMemoryStream text(TextOf(seq));
    box_.AppendMessage(head, text);
    Finished('A', seq, head.number);
  }

 private:
  // Half the two-step appends store a new message, half store an edited message again
  // under its identity (as the compose window does), which must then show the old or the
  // new text, never a mix.
  void TwoStepAppend() {
    const bool again = !model_.present.empty() && Pick(2) == 0;
    const int32_t id =
        again ? std::next(model_.present.begin(), Pick(model_.present.size()))->first : kNoMessage;
    const uint64_t seq = seq_++;
    Journal(journal_, again ? "r " + std::to_string(id) + " " + std::to_string(seq)
                            : "a " + std::to_string(seq));
    const std::string name = box_.BeginAppend();
    {
      // The block ends the stream's life before CompleteAppend takes up the written text.
      TFileStream file(name, TFileStream::TMode::kAppend);
      file.Write(TextOf(seq));
      file.Flush();
    }
    TMailHead head;
    head.number = id;
    head.subject = std::to_string(seq);
    box_.CompleteAppend(head);
    if (again) {
      Journal(journal_, "R " + std::to_string(id) + " " + std::to_string(seq));
      model_.present[id] = seq;
    } else {
      Finished('A', seq, head.number);
    }
  }

  // Half the replacements fit in the old text's place, half do not.
  void Replace() {
    if (model_.present.empty()) return Append();
    auto it = std::next(model_.present.begin(), Pick(model_.present.size()));
    const int32_t id = it->first;
    const bool shorter = Pick(2) == 0;
    uint64_t seq = seq_++;
    while ((SizeOf(seq) <= SizeOf(it->second)) != shorter) seq = seq_++;
    std::optional<TIdxRecord> record = box_.GetRecord(id);
    if (!record) throw Exception("message " + std::to_string(id) + " vanished");
    TMailHead head = HeadOfRecord(*record);
    head.subject = std::to_string(seq);  // the summary names the new text, as an edit would
    StoreHead(head, *record);
    Journal(journal_, "r " + std::to_string(id) + " " + std::to_string(seq));
    TMemoryStream text(TextOf(seq));
    box_.ReplaceText(*record, text);
    Journal(journal_, "R " + std::to_string(id) + " " + std::to_string(seq));
    it->second = seq;
  }

  void Delete() {
    if (model_.present.empty()) return;
    auto it = std::next(model_.present.begin(), Pick(model_.present.size()));
    const int32_t id = it->first;
    Journal(journal_, "d " + std::to_string(id));
    box_.DeleteMessage(id);
    Journal(journal_, "D " + std::to_string(id));
    model_.present.erase(it);
  }

  void Cipher() {
    // The direction comes from the mailbox itself, not the model, so a new worker carries on from
    // whichever state the last one left.
    if (box_.IsEncrypted()) {
      Journal(journal_, "u");
      DecryptMailbox(box_, kStressPassword);
      Journal(journal_, "U");
    } else {
      Journal(journal_, "e");
      EncryptMailbox(box_, kStressPassword, {}, kStressLimits);
      Journal(journal_, "E");
    }
  }

  // The sequence number comes before the identity here ("A 57 12"), while the "R" lines put the
  // identity first ("R 12 57").
  void Finished(char kind, uint64_t seq, int32_t id) {
    Journal(journal_, std::string(1, kind) + " " + std::to_string(seq) + " " + std::to_string(id));
    model_.present[id] = seq;
  }

  // `count` must be at least 1, since 0 would wrap to the largest size_t; callers check for an
  // empty model first. The bounds are inclusive, so Pick(2) gives 0 or 1.
  size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }

  TMailBox box_;
  int journal_;
  uint64_t seq_;
  std::mt19937_64 random_;
  TModel model_;
};

// The two append workloads start from an empty mailbox; the others need messages to work on from
// the first step.
size_t InitialMessages(TWorkload workload) {
  switch (workload) {
    case TWorkload::kReplaceText: return 30;
    case TWorkload::kCompress:
    case TWorkload::kBookCompress: return 200;
    case TWorkload::kCipher: return 300;
    default: return 0;
  }
}

}  // namespace

std::string_view WorkloadName(TWorkload workload) {
  switch (workload) {
    case TWorkload::kAppend: return "Append";
    case TWorkload::kTwoStepAppend: return "BeginAppend/EndAppend";
    case TWorkload::kReplaceText: return "ReplaceText";
    case TWorkload::kCompress: return "Compress";
    case TWorkload::kCipher: return "encrypt/decrypt";
    case TWorkload::kBookCompress: return "address-book Compress";
  }
  return "?";
}

void PrepareMailbox(TWorkload workload, const std::string& base, const std::string& journal) {
  // Numbering starts at 1, so the cipher workload uses up 1 to 300, and a later `firstSeq` must
  // lie above that to keep texts distinct.
  TWorker worker(base, journal, 1, 0);
  for (size_t i = 0; i < InitialMessages(workload); ++i) worker.Append();
  if (workload == TWorkload::kBookCompress) TAddressBox(base).WriteTitle(kStressBookTitle);
}

void RunWorker(TWorkload workload, const std::string& base, const std::string& journal,
               uint64_t firstSeq, uint64_t seed, int readyFd) {
  try {
    TWorker worker(base, journal, firstSeq, seed);
    const char ready = 1;
    // Sent after the mailbox and journal are open but before the first step, so whoever waits on
    // the pipe does not count setup as work. Status 4 means the byte could not be written.
    if (::write(readyFd, &ready, 1) != 1) ::_exit(4);
    ::close(readyFd);
    for (;;) worker.Step(workload);
  } catch (const std::exception& e) {
    // Writing the error file may throw as well; that is swallowed so the process still ends with
    // status 3.
    try {
      WriteFileAtomically(base + ".worker-error", e.what());
    } catch (...) {
    }
    ::_exit(3);
  }
}

}  // namespace kestrel::stress
