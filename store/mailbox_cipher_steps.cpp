// The file steps of enciphering and deciphering a mailbox, in the order that keeps a crash
// recoverable (mailbox_recovery.h).

#include "settings/exception.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/file_io.h"
#include "store/idx_file.h"
#include "store/mailbox_cipher.h"
#include "store/mailbox_recovery.h"
#include "store/pair_lock.h"

namespace kestrel {
namespace {

std::string EncipheredFileOf(const TIdxFile& box) { return box.BasePath() + kEncipheredExtension; }

void TakeLock(TPairLock& lock, const TIdxFile& box) {
  if (!lock.TryAcquire())
    throw Exception(LoadFormat(text::kErrorMailboxInUse, {box.IndexFileName()}));
}

// Runs the cipher, then makes the flag name the new file, then drops the old one.
void Replace(TIdxFile& box, TMailboxCipher& cipher, bool encrypted) {
  // Until SetEncrypted runs, the flag still names the source, so an exception from Process leaves
  // the mailbox on its old file.
  cipher.Process();
  box.SetEncrypted(encrypted);
  // The source goes last: a crash just before this leaves both files, and SettleCipherFiles then
  // deletes the one the flag does not name.
  DeleteFileIfPresent(cipher.Source());
  SyncParentDirectory(cipher.Source());
}

}  // namespace

void EncryptMailbox(TIdxFile& box, std::string_view password,
                    TMailboxCipher::TProgressEvent progress, TPwHashLimits limits) {
  // Recovery takes the pair's lock itself and returns without doing anything when it cannot get
  // it, so it has to run before the lock below is taken.
  RecoverMailboxFiles(box.BasePath());
  if (box.IsEncrypted())
    throw Exception(std::string(LoadText(text::kErrorMailboxFileAlreadyEncrypted)));
  // Held until return, so recovery started elsewhere cannot judge the two box files while one is
  // half written.
  TPairLock lock(box.IndexFileName());
  TakeLock(lock, box);
  TMailboxCipher cipher(TMailboxCipher::kEncipher, password, box.BoxFileName(),
                        EncipheredFileOf(box));
  cipher.SetLimits(limits);
  cipher.SetProgressEvent(std::move(progress));
  Replace(box, cipher, true);
}

void DecryptMailbox(TIdxFile& box, std::string_view password,
                    TMailboxCipher::TProgressEvent progress) {
  RecoverMailboxFiles(box.BasePath());
  if (!box.IsEncrypted())
    throw Exception(std::string(LoadText(text::kErrorMailboxFileNotEncrypted)));
  TPairLock lock(box.IndexFileName());
  TakeLock(lock, box);
  // Source and target are swapped compared with EncryptMailbox, so Replace ends by deleting the
  // enciphered file.
  TMailboxCipher cipher(TMailboxCipher::kDecipher, password, EncipheredFileOf(box),
                        box.BoxFileName());
  cipher.SetProgressEvent(std::move(progress));
  Replace(box, cipher, false);
}

// The flag is not consulted here: the enciphered file is named whatever it says.
bool CheckMailboxPassword(TIdxFile& box, std::string_view password) {
  return TMailboxCipher(TMailboxCipher::kDecipher, password, EncipheredFileOf(box), {})
      .CheckPassword();
}

}  // namespace kestrel
