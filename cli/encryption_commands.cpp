// encrypt and decrypt: a user mailbox locked under a password, and opened again, by the
// same command sequence as the windows'. The password is asked without echo on a
// terminal, as `password` asks; a script hands it over on standard input, one line per
// question.

#include <unistd.h>

#include "app/mailbox_encryption.h"
#include "cli/command_core.h"
#include "cli/commands.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel::cli {
namespace {

class TTerminalDialogs final : public TEncryptionDialogs {
 public:
  explicit TTerminalDialogs(TCore& core) : core_(core) {}

  std::optional<std::string> NewPassword() override {
    std::optional<std::string> first = Ask(text::kLabelEncryptionPassword);
    if (!first) return std::nullopt;
    const std::optional<std::string> second = Ask(text::kLabelConfirmPassword);
    if (!second) return std::nullopt;
    if (*first != *second) return Refuse(text::kErrorTwoPasswordsDiffer);
    return first;
  }

  std::optional<std::string> Password() override {
    return Ask(text::kPromptEnterPasswordDecryptMailbox, "\xA3\xBA");  // "："
  }

  void Process(TMailboxCipher::TDirection direction, const TStep& step) override {
    TProgressLine line(core_.Terminal());
    line.ShowStatus(LoadText(direction == TMailboxCipher::kEncipher
                                 ? text::kProgressEncryptingMailbox
                                 : text::kProgressDecryptingMailbox));
    step([&line](const TMailboxCipher& cipher) { line.ShowPercent(cipher.Percent()); });
  }

 private:
  // The line typed after the prompt, in the system set (the windows hash the same bytes
  // for the same characters); nullopt, after an error, when none was given.
  std::optional<std::string> Ask(uint32_t prompt, std::string_view after = {}) {
    std::string typed;
    const bool given =
        isatty(STDIN_FILENO)
            ? ReadHiddenLine(core_.Terminal(), std::string(LoadText(prompt)) + std::string(after),
                             typed)
            : ReadInputLine(typed);
    if (!given || typed.empty()) return Refuse(text::kErrorPasswordMustNotEmpty);
    return core_.Terminal().In(typed);
  }

  std::optional<std::string> Refuse(uint32_t textNumber) {
    core_.Error(LoadText(textNumber));
    return std::nullopt;
  }

  TCore& core_;
};

int RunLockCommand(TCore& core, const TOperands& operands, bool encrypt) {
  const std::unique_ptr<TBoxObject> box = core.Box(operands[0]);
  if (!box) return kExitFailed;
  TTerminalDialogs dialogs(core);
  TSystemManager& manager = core.Manager();
  const bool done = encrypt ? EncryptBox(*box, manager.Hub(), core.Prompt(), dialogs)
                            : DecryptBox(*box, manager.Hub(), core.Prompt(), dialogs);
  return done ? kExitNormal : kExitFailed;
}

}  // namespace

int Encrypt(TCore& core, const TOperands& operands) { return RunLockCommand(core, operands, true); }

int Decrypt(TCore& core, const TOperands& operands) {
  return RunLockCommand(core, operands, false);
}

}  // namespace kestrel::cli
