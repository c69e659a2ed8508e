// compress and check: the maintenance of one mailbox, as its properties box offers it.

#include <cstdio>

#include "cli/command_core.h"
#include "cli/commands.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "store/maintenance.h"

namespace kestrel::cli {

int Compress(TCore& core, const TOperands& operands) {
  const std::optional<std::string> path = core.BoxPath(operands[0]);
  if (!path) return kExitFailed;
  TMailBox box(*path);
  // A kill part way leaves the original pair or the compressed one, so Ctrl-C may end it.
  Compress(box, TNullPump::Instance());
  return kExitNormal;
}

int Check(TCore& core, const TOperands& operands) {
  const std::optional<std::string> path = core.BoxPath(operands[0]);
  if (!path) return kExitFailed;
  TMailBox box(*path);
  const int32_t bad = CheckIndex(box);
  if (bad == 0) {
    core.Prompt().Ask(LoadText(text::kResultNoErrors), TMsgKind::kInformation, msgbtn::kOK);
  } else {
    const std::string count = std::to_string(bad);
    core.Error(LoadFormat(text::kResultIndexErrors, {std::string_view(count)}));
  }
  return kExitNormal;
}

}  // namespace kestrel::cli
