#pragma once
// The questions and the progress of the encrypt and decrypt commands, as the windows show
// them: the password twice (TNewPasswordDialog), the password once (TInputDialog, masked),
// and the cipher step in TProcessingDialog.

#include "app/mailbox_encryption.h"

class QWidget;

namespace kestrel {
class TPrompt;
}  // namespace kestrel

namespace kestrel::ui {

class TWindowPump;

class TWindowEncryptionDialogs final : public TEncryptionDialogs {
 public:
  TWindowEncryptionDialogs(QWidget* parent, TPrompt& prompt, TWindowPump& pump)
      : parent_(parent), prompt_(prompt), pump_(pump) {}

  std::optional<std::string> NewPassword() override;
  std::optional<std::string> Password() override;
  // The step runs as a job of the pump, so that nothing that arrives meanwhile (the
  // automatic check) starts another one.
  void Process(TMailboxCipher::TDirection direction, const TStep& step) override;

 private:
  QWidget* parent_;
  TPrompt& prompt_;
  TWindowPump& pump_;
};

}  // namespace kestrel::ui
