// compress and check: the maintenance of one mailbox, as its properties box offers it.

#include "app/mailbox_maintenance.h"
#include "cli/command_core.h"
#include "cli/commands.h"

namespace kestrel::cli {

int Compress(TCore& core, const TOperands& operands) {
  const std::unique_ptr<TBoxObject> box = core.Box(operands[0]);
  if (!box) return kExitFailed;
  // A kill part way leaves the original pair or the compressed one, so Ctrl-C may end it.
  CompressMailbox(*box, TNullPump::Instance());
  return kExitNormal;
}

int Check(TCore& core, const TOperands& operands) {
  const std::unique_ptr<TBoxObject> box = core.Box(operands[0]);
  if (!box) return kExitFailed;
  const TCheckResult result = CheckMailbox(*box);
  if (result.badRecords == 0) {
    core.Prompt().Ask(result.text, TMsgKind::kInformation, msgbtn::kOK);
  } else {
    core.Error(result.text);
  }
  return kExitNormal;
}

}  // namespace kestrel::cli
