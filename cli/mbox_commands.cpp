// export and import: a mailbox to or from a standard mbox file (mboxrd), as other mail
// programs read and write them.

#include "cli/command_core.h"
#include "cli/commands.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "message/mbox_file.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/box_texts.h"
#include "store/file_handle.h"
#include "store/idx_file.h"
#include "store/mail_head.h"
#include "transfer/pop3_message.h"
#include "transfer/pop_connections.h"
#include "transfer/receive_run.h"

namespace kestrel::cli {

namespace {

// Texts up to this size are read in one piece; longer ones are streamed.
constexpr int32_t kWholeTextBytes = 1 << 20;

void WriteMessages(TMailBox& box, TMboxWriter& writer) {
  std::unique_ptr<TBoxTexts> texts;
  box.ForEachMessage([&](const TIdxRecord& record, const TFileHandle& file) {
    const double date = LoadDouble(&record.bytes[kHeadDateAt]);
    if (record.Length() > kWholeTextBytes) {
      TWindowStream window(std::make_unique<TFileStream>(file.FileName(), TFileStream::TMode::kRead),
                           record.Offset(), record.Length());
      writer.Write(window, date);
      return;
    }
    if (!texts) texts = std::make_unique<TBoxTexts>(file);
    const std::string_view text = texts->Text(record);
    if (text.size() < static_cast<size_t>(record.Length()))
      RaiseFileError(EFileException::kRead, file.FileName());
    writer.Write(text, date);
  });
  writer.Flush();
}

}  // namespace

int Export(TCore& core, const TOperands& operands) {
  const std::optional<std::string> path = core.BoxPath(operands[0]);
  if (!path) return kExitFailed;
  TMailBox box(*path);
  // Appended, as mail programs add to an mbox file: nothing that the file holds is lost,
  // and a failed export (a full disk) leaves the file as it was, without half a message.
  const std::string& fileName = operands[1];
  const bool existed = FileExists(fileName);
  TFileHandle::CreateIfMissing(fileName);
  const int64_t before = TFileHandle(fileName, TFileHandle::TAccess::kRead).Size();
  try {
    TFileStream out(fileName, TFileStream::TMode::kAppend);
    TMboxWriter writer(out);
    WriteMessages(box, writer);
    out.Sync();
  } catch (const Exception&) {
    try {
      if (existed) {
        TFileHandle(fileName, TFileHandle::TAccess::kReadWrite).Truncate(before);
      } else {
        DeleteFileIfPresent(fileName);
      }
    } catch (const Exception&) {
    }
    throw;
  }
  return kExitNormal;
}

int Import(TCore& core, const TOperands& operands) {
  TSystemManager& manager = core.Manager();
  TFileStream in(operands[0], TFileStream::TMode::kRead);
  TMboxReader reader(in);
  TReceiveRun run(manager, manager.Assistant(), core.Passwords(), TNullPump::Instance());
  TMailboxFiler filer(/*holdLocks=*/true);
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
  core.Prompt().Ask(LoadFormat(text::kResultMessagesImported, {int64_t{imported}}),
                    TMsgKind::kInformation, msgbtn::kOK);
  return kExitNormal;
}

}  // namespace kestrel::cli
