/*
 * Carries out the encrypting and decrypting of one mailbox as a chain of checks, a password
 * question and a cipher step, each reached only when the one before it lets it pass. A state that
 * does not fit the command leaves by an exception, a user who gives up or an open message window
 * by false. The hub hears of the new state last, and an exception from the cipher step passes it
 * by.
 */
#include "app/mailbox_encryption.h"

#include "app/box_registry.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/prompt.h"
#include "settings/window_hub.h"

namespace kestrel {
namespace {

// A mailbox whose messages another window shows cannot change under it.
bool ShownElsewhere(TBoxObject& box, TWindowHub& hub, TPrompt& prompt) {
  if (!hub.ShowsBox(box.BasePath())) return false;
  prompt.Ask(LoadFormat(text::kErrorMailboxHasOpenMessageWindows, {std::string_view(box.Name())}),
             TMsgKind::kWarning, msgbtn::kOK);
  return true;
}

[[noreturn]] void Refuse(uint32_t textNumber, const TBoxObject& box) {
  throw Exception(LoadFormat(textNumber, {std::string_view(box.Name())}));
}

}  // namespace

bool EncryptBox(TBoxObject& box, TWindowHub& hub, TPrompt& prompt, TEncryptionDialogs& dialogs,
                TPwHashLimits limits) {
  if (box.Kind() != boxkind::kUser) Refuse(text::kErrorFixedMailboxNotEncrypted, box);
  if (ShownElsewhere(box, hub, prompt)) return false;
  // The encrypted flag is read only after this refresh; the two belong in this order.
  box.RefreshState();
  if (box.IsEncrypted()) Refuse(text::kErrorMailboxAlreadyEncrypted, box);
  const std::optional<std::string> password = dialogs.NewPassword();
  if (!password) return false;
  dialogs.Process(TMailboxCipher::kEncipher, [&](const TMailboxCipher::TProgressEvent& progress) {
    EncryptMailbox(box.Mailbox(), *password, progress, limits);
  });
  hub.BoxStateChanged();
  return true;
}

bool DecryptBox(TBoxObject& box, TWindowHub& hub, TPrompt& prompt, TEncryptionDialogs& dialogs) {
  if (ShownElsewhere(box, hub, prompt)) return false;
  box.RefreshState();
  if (!box.IsEncrypted()) Refuse(text::kErrorMailboxNotEncrypted, box);
  const std::optional<std::string> password = dialogs.Password();
  if (!password) return false;
  // The password is tested before the cipher step, so a wrong one never reaches DecryptMailbox.
  if (!CheckMailboxPassword(box.Mailbox(), *password)) {
    prompt.Ask(LoadText(text::kErrorIncorrectDecryptionPassword), TMsgKind::kWarning, msgbtn::kOK);
    return false;
  }
  dialogs.Process(TMailboxCipher::kDecipher, [&](const TMailboxCipher::TProgressEvent& progress) {
    DecryptMailbox(box.Mailbox(), *password, progress);
  });
  hub.BoxStateChanged();
  return true;
}

}  // namespace kestrel
