// Any bytes as the index and box file of a mailbox (cut at a "~~BOX~~" line): what check,
// list and show do with them either works or fails with the store's named errors, and
// never reads outside the files. Afterwards a new message still appends and reads back, or
// check reports the damage that hides it.

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/message_text_operations.h"
#include "cli/console.h"
#include "cli/list_rows.h"
#include "settings/exception.h"
#include "store/idx_file.h"
#include "store/maintenance.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  const std::vector<std::string> files =
      fuzz::SplitInput({reinterpret_cast<const char*>(data), size}, "~~BOX~~", 2);
  const std::string base = fuzz::ScratchDir() + "/box";
  fuzz::WriteFile(base + ".IND", files[0]);
  fuzz::WriteFile(base + ".BOX", files[1]);
  fuzz::TCancellingPrompt prompt;
  // The rows and lines as a UTF-8 terminal shows them (the bounded way of writing them).
  static const cli::TTerminal terminal = [] {
    std::setlocale(LC_ALL, "C.UTF-8");
    return cli::TTerminal();
  }();
  try {
    TMailBox box(base);
    THeadList heads;
    box.LoadHeads(heads);
    if (CheckIndex(box) < 0) std::abort();
    std::string shown;
    for (const TMailHead& head : heads) {
      cli::AppendListRow(shown, head, terminal);
      std::vector<std::string> lines;
      MessageAsText(base, head.number, lines, prompt);
      for (const std::string& line : lines) terminal.AppendMailText(shown, line);
      TMemoryStream text;
      if (box.ReadMessage(head.number, text) && text.Size() > static_cast<int64_t>(files[1].size()))
        std::abort();
    }
    if (box.IsEncrypted()) return 0;
    TMailHead head;
    head.number = kNoMessage;
    TMemoryStream text(std::string("Subject: new\r\n\r\nbody\r\n"));
    box.AppendMessage(head, text);
    // An identity the damage already used may be issued again (the counter is trusted, as
    // the format has it): the new message is then shadowed, and check must say so.
    TMemoryStream back;
    const bool readsBack = box.ReadMessage(head.number, back) && back.Bytes() == text.Bytes();
    if (!readsBack && CheckIndex(box) == 0) std::abort();
  } catch (const Exception&) {
    // A named failure of the store.
  }
  return 0;
}
