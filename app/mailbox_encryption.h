#pragma once
// The encrypt and decrypt commands of one mailbox, as the windows and the command line
// run them: the checks, the questions, the cipher step with its progress, and the
// windows told of the new state.

#include <functional>
#include <optional>
#include <string>

#include "store/mailbox_cipher.h"

namespace kestrel {

class TBoxObject;
class TPrompt;
class TWindowHub;

// What the commands ask the user and how they show their work: the windows with their
// dialogs, the command line on the terminal, tests from a script.
class TEncryptionDialogs {
 public:
  virtual ~TEncryptionDialogs() = default;
  // The password of a new lock, typed twice the same and not empty (texts 1560..1564);
  // nullopt when the user gave it up.
  virtual std::optional<std::string> NewPassword() = 0;
  // The password that opens a locked mailbox (text 1800); nullopt when given up.
  virtual std::optional<std::string> Password() = 0;
  // Runs `step` (enciphering or deciphering, by `direction`) while it shows its progress
  // (texts 1570, 1571): `step` hands the percent done to the event it is given. What
  // `step` raises passes on.
  using TStep = std::function<void(const TMailboxCipher::TProgressEvent& progress)>;
  virtual void Process(TMailboxCipher::TDirection direction, const TStep& step) = 0;
};

// Locks the user mailbox under a new password. Refused with a warning, and nothing asked
// or changed, when another window shows one of its messages (text 1802); raises
// Exception with a text of the table for a fixed mailbox and an encrypted one. True once
// the mailbox is encrypted; the mailbox window then hears BoxStateChanged.
bool EncryptBox(TBoxObject& box, TWindowHub& hub, TPrompt& prompt, TEncryptionDialogs& dialogs,
                TPwHashLimits limits = TPwHashLimits::Interactive());
// Unlocks it, with the same refusal; a plain mailbox raises Exception with a text of the
// table; a wrong password is a warning (text 1801) and changes nothing.
bool DecryptBox(TBoxObject& box, TWindowHub& hub, TPrompt& prompt, TEncryptionDialogs& dialogs);

}  // namespace kestrel
