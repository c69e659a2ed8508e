// password and forget-password: the stored password of an account, kept as the windows
// keep it (the desktop keyring when one answers, else scrambled in the settings).

#include <unistd.h>

#include "cli/command_core.h"
#include "cli/commands.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/password_store.h"
#include "transfer/pop_connections.h"
#include "transfer/send_queue.h"

namespace kestrel::cli {
namespace {

// The account an operand names: none, the default connection; "smtp", the SMTP login;
// otherwise a further connection by its name. nullopt after an error.
std::optional<TPasswordSlot> AccountSlot(TCore& core, const TOperands& operands) {
  TSetupManager& setup = core.Manager().Setup();
  std::optional<TPasswordSlot> slot;
  if (operands.empty()) {
    slot = DefaultConnection(setup, core.Passwords()).PasswordSlot();
  } else if (operands[0] == "smtp") {
    slot = SMTPPasswordSlot(setup);
  } else {
    TConnections connections(setup, core.Passwords());
    connections.Load();
    const std::string name = core.Terminal().In(operands[0]);
    for (const TOneConnection& connection : connections.Items()) {
      if (connection.Name == name) slot = connection.PasswordSlot();
    }
    if (!slot) {
      core.Error(LoadFormat(text::kErrorNoSuchAccount, {name}));
      return std::nullopt;
    }
  }
  if (slot->host.empty() || slot->account.empty()) {
    core.Error(LoadText(text::kErrorAccountHasNoServerOrUser));
    return std::nullopt;
  }
  return slot;
}

}  // namespace

int StorePassword(TCore& core, const TOperands& operands) {
  const std::optional<TPasswordSlot> slot = AccountSlot(core, operands);
  if (!slot) return kExitFailed;
  // Asked without echo on a terminal; a script hands it over as one line of input.
  std::string password;
  const bool given =
      isatty(STDIN_FILENO)
          ? ReadPassword(core.Terminal(), AccountOnServer(slot->account, slot->host), password)
          : ReadInputLine(password);
  if (!given || password.empty()) {
    core.Error(LoadText(text::kErrorNoPasswordGiven));
    return kExitFailed;
  }
  core.Passwords().Save(*slot, password);
  return kExitNormal;
}

int ForgetPassword(TCore& core, const TOperands& operands) {
  const std::optional<TPasswordSlot> slot = AccountSlot(core, operands);
  if (!slot) return kExitFailed;
  core.Passwords().Save(*slot, "");
  return kExitNormal;
}

}  // namespace kestrel::cli
