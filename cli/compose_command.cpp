// compose: writes a message from the command line and queues it in the outbox through the
// same encoder as the compose window, for scripts and for checking what goes out.
//
//   kestrel compose [-t TO] [-c CC] [-b BCC] [-s SUBJECT] [FILE ...] < body
//
// -t, -c and -b may be given more than once, each with one or more addresses separated
// by commas; FILE names an attachment. The body is read from standard input, in the
// terminal's character set. The new message's number is printed; `send` sends it.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "addressbook/address_books.h"
#include "cli/command_core.h"
#include "cli/commands.h"
#include "message/mail_address.h"
#include "message/msg_encode.h"
#include "resources/text_table.h"
#include "settings/root_files.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "store/day_count.h"
#include "store/mail_head.h"
#include "text/text_bytes.h"

namespace kestrel::cli {
namespace {

struct TComposed {
  std::vector<std::string> to, cc, bcc, files;
  std::string subject;
};

// The operands as a message; false, after an error, for an option it does not know or
// one without its value.
bool ParseComposeOperands(TCore& core, const TOperands& operands, TComposed& composed) {
  for (size_t i = 0; i < operands.size(); ++i) {
    const std::string& word = operands[i];
    if (word.empty() || word[0] != '-') {
      composed.files.push_back(word);
      continue;
    }
    if (i + 1 >= operands.size() || word.size() != 2 ||
        std::string_view("tcbs").find(word[1]) == std::string_view::npos) {
      core.Error(LoadFormat(text::kErrorComposeOption, {core.Terminal().In(word)}));
      return false;
    }
    const std::string value = core.Terminal().In(operands[++i]);
    switch (word[1]) {
      case 't': composed.to.push_back(value); break;
      case 'c': composed.cc.push_back(value); break;
      case 'b': composed.bcc.push_back(value); break;
      default: composed.subject = value; break;
    }
  }
  return true;
}

// Standard input in the system set, cut into lines (CR LF or LF).
std::vector<std::string> ReadBody(const TTerminal& terminal) {
  std::string bytes;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
    bytes.append(buffer, got);
  const std::string text = terminal.In(bytes);
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    std::string line = text.substr(from, at - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = at + 1;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

}  // namespace

int Compose(TCore& core, const TOperands& operands) {
  TComposed composed;
  if (!ParseComposeOperands(core, operands, composed)) return kExitUsage;
  TSystemManager& manager = core.Manager();
  const TSetupManager& setup = manager.Setup();

  TMailHead head;
  head.number = kNoMessage;
  head.state = sendstate::kQueued;
  head.priority = priority::kNormal;
  head.date = DayCountNow();
  head.subject = composed.subject;
  std::vector<TOpenBook> books = OpenBooks(manager.Registry().GetBoxPath(boxkind::kAddressBook),
                                           AddressDirectory(core.Location()));
  TMsgEncode encoder(
      manager.Registry().GetBoxPath(boxkind::kOutbox), head, setup, core.Prompt(),
      [&](std::string_view item) { return LookupAddress(item, manager.Names(), books); });
  encoder.From = manager.SenderAddress();
  encoder.ToLines = composed.to;
  encoder.CcLines = composed.cc;
  encoder.BccLines = composed.bcc;
  encoder.Subject = composed.subject;
  encoder.AttachmentFiles = composed.files;
  encoder.BodyLines = ReadBody(core.Terminal());
  encoder.SignatureLines = LoadSignature(setup, core.Prompt());
  for (const std::string& line : composed.to) {
    const std::vector<std::string> items = SplitAddressItems(line);
    if (!items.empty()) {
      encoder.Head.address = items.front();
      break;
    }
  }
  encoder.Encode(true);
  core.Terminal().Print(stdout, std::to_string(encoder.Head.number) + "\n");
  return kExitNormal;
}

}  // namespace kestrel::cli
