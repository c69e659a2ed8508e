// The commands on one mailbox: list, search, show.

#include <charconv>

#include "app/mailbox_search.h"
#include "app/message_text_operations.h"
#include "cli/command_core.h"
#include "cli/commands.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "cli/list_rows.h"
#include "cli/list_writer.h"
#include "store/idx_file.h"
#include "store/mail_head.h"

namespace kestrel::cli {

namespace {

// Heads listed at a time: the rows of a block are made on several threads (list_writer.h).
constexpr size_t kListBlockHeads = 16384;

}  // namespace

int List(TCore& core, const TOperands& operands) {
  const std::optional<std::string> path = core.BoxPath(operands[0]);
  if (!path) return kExitFailed;
  // Each block of heads is written out as the callback gets it, so nothing here collects the rows
  // of the whole mailbox.
  TMailBox(*path).LoadHeadsInBlocks(kListBlockHeads, [&](const THeadList& heads) {
    WriteListRows(heads, core.Terminal(), stdout);
  });
  return kExitNormal;
}

int Search(TCore& core, const TOperands& operands) {
  const std::optional<std::string> path = core.BoxPath(operands[0]);
  if (!path) return kExitFailed;
  const std::string text = core.Terminal().In(operands[1]);
  TMailBox box(*path);
  size_t undecodable = 0;
  {
    // The scope ends before the note below is shown: its end destroys the output, which flushes
    // the last rows, so they are handed to stdout ahead of the note.
    TBatchOutput out(stdout);
    undecodable = SearchMailbox(box, text, [&](const TIdxRecord& record) {
      AppendListRow(out.Text(), HeadOfRecord(record), core.Terminal());
      out.LineDone();
    });
  }
  // A plain box is not counted in the prompt's Errors(), so messages that could not be decoded
  // leave that count unchanged.
  if (undecodable > 0)
    core.Prompt().Ask(UndecodableNote(undecodable), TMsgKind::kPlain, msgbtn::kOK);
  return kExitNormal;
}

int Show(TCore& core, const TOperands& operands) {
  const std::optional<std::string> path = core.BoxPath(operands[0]);
  if (!path) return kExitFailed;
  const std::string& number = operands[1];
  int32_t id = 0;
  const auto parsed = std::from_chars(number.data(), number.data() + number.size(), id);
  // The whole operand has to be a number that fits 32 bits: "12x" leaves parsed.ptr at the x, and
  // "3000000000" gives an out-of-range error.
  if (number.empty() || parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) {
    core.Error(LoadFormat(text::kErrorNotMessageNumber, {core.Terminal().In(number)}));
    return kExitUsage;
  }
  std::vector<std::string> lines;
  MessageAsText(*path, id, lines, core.Prompt());
  TBatchOutput out(stdout);
  for (const std::string& line : lines) {
    core.Terminal().AppendMailText(out.Text(), line);
    // The line feed is added after the conversion, which would show one inside the line as ^J.
    out.Text() += '\n';
    out.LineDone();
  }
  return kExitNormal;
}

}  // namespace kestrel::cli
