/*
 * Each question builds its dialog on the stack, runs it to its end and drops it, so no password
 * field outlives the call.
 */
#include "ui/dialogs/encryption_dialogs.h"

#include "resources/text_ids.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/dialogs/new_password_dialog.h"
#include "ui/dialogs/processing_dialog.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {

std::optional<std::string> TWindowEncryptionDialogs::NewPassword() {
  return TNewPasswordDialog(prompt_, parent_).Ask();
}

std::optional<std::string> TWindowEncryptionDialogs::Password() {
  std::string password;
  // Ask writes the text on Cancel too, so the return value alone decides whether there is a
  // password.
  if (!TInputDialog(parent_).Ask(T(text::kPromptEnterPasswordDecryptMailbox), true, password))
    return std::nullopt;
  return password;
}

void TWindowEncryptionDialogs::Process(TMailboxCipher::TDirection direction, const TStep& step) {
  // Declared before the dialog, so destroyed after it: the job lasts until the dialog is gone.
  const TJobScope job(pump_);
  TProcessingDialog dialog(parent_);
  dialog.Run(T(direction == TMailboxCipher::kEncipher ? text::kProgressEncryptingMailbox
                                                      : text::kProgressDecryptingMailbox),
             pump_, [&](const std::function<void(int)>& show) {
               step([&show](const TMailboxCipher& cipher) { show(cipher.Percent()); });
             });
}

}  // namespace kestrel::ui
