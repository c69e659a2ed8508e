#pragma once
// The workers of the crash stress: each runs one kind of mailbox step in a loop until it
// is killed, writing to the journal (stress_model.h) when a step begins and when it
// returns.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/mailbox_cipher.h"

namespace kestrel::stress {

// kBookCompress compresses an address book of the book directory (stress_harness.h).
enum class TWorkload { kAppend, kTwoStepAppend, kReplaceText, kCompress, kCipher, kBookCompress };

std::string_view WorkloadName(TWorkload workload);
// The password of the cipher workload.
inline constexpr char kStressPassword[] = "stress password";
// The cheapest hash limits allowed, so that the cipher's file steps rather than the
// password hash take the stress's time.
inline constexpr TPwHashLimits kStressLimits{1, 1 << 20};
// The title of the address book of kBookCompress.
inline constexpr char kStressBookTitle[] = "stress";

// Creates the mailbox `base` with the messages the workload starts from, journaled.
void PrepareMailbox(TWorkload workload, const std::string& base, const std::string& journal);

// Runs in the forked child: sets up, writes one byte to `readyFd`, then loops until
// killed. New texts take sequence numbers from `firstSeq` on. A step that fails writes
// its error to base + ".worker-error" and ends the process with status 3.
[[noreturn]] void RunWorker(TWorkload workload, const std::string& base, const std::string& journal,
                            uint64_t firstSeq, uint64_t seed, int readyFd);

}  // namespace kestrel::stress
