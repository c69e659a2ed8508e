// export and import: a mailbox to or from a standard mbox file (mboxrd), as other mail
// programs read and write them.

#include "cli/command_core.h"
#include "cli/commands.h"
#include "message/mbox_file.h"
#include "settings/exception.h"
#include "store/file_handle.h"
#include "store/idx_file.h"
#include "transfer/pop3_message.h"
#include "transfer/pop_connections.h"
#include "transfer/receive_run.h"

namespace kestrel::cli {

int Export(TCore& core, const TOperands& operands) {
  const std::optional<std::string> path = core.BoxPath(operands[0]);
  if (!path) return kExitFailed;
  TMailBox box(*path);
  THeadList heads;
  box.LoadHeads(heads);
  // Appended, as mail programs add to an mbox file: nothing that the file holds is lost.
  const std::string& fileName = operands[1];
  TFileHandle::CreateIfMissing(fileName);
  TFileStream out(fileName, TFileStream::TMode::kAppend);
  TMboxWriter writer(out);
  for (const TMailHead& head : heads) {
    std::unique_ptr<TWindowStream> text = box.OpenMessage(head.number);
    if (text) writer.Write(*text, head.date);
  }
  out.Sync();
  return kExitNormal;
}

int Import(TCore& core, const TOperands& operands) {
  TSystemManager& manager = core.Manager();
  TFileStream in(operands[0], TFileStream::TMode::kRead);
  TMboxReader reader(in);
  TReceiveRun run(manager, manager.Assistant(), core.Passwords(), TNullPump::Instance());
  TMailboxFiler filer;
  run.SetFiler(filer);
  const TOneConnection none;
  int imported = 0;
  for (;;) {
    // Large messages go to a temporary file on the way, as received ones do.
    auto body = std::make_unique<TMessageBody>(0);
    TMessageBody& bytes = *body;
    if (!reader.Next([&bytes](std::string_view piece) { bytes.Write(piece); })) break;
    if (bytes.Stream().Size() == 0) continue;  // a "From " line with nothing after it
    TMailMessage message(std::move(body));
    try {
      message.ParseHeaders();
      run.FileReceivedMessage(message, none);
      ++imported;
    } catch (const EFilingError&) {
      throw;  // the mailbox cannot take mail: the rest would fail the same way
    } catch (const Exception& error) {
      core.Error(error.Message());
    }
  }
  filer.Sync();
  core.Prompt().Ask(std::to_string(imported) + " messages imported", TMsgKind::kInformation,
                    msgbtn::kOK);
  return kExitNormal;
}

}  // namespace kestrel::cli
