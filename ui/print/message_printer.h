#pragma once
// Draws messages on a printer (or a preview, or a PDF file): for each one its plain-text
// form (sender, recipients, subject, date, then the body), from a new page numbered 1, as
// TPrintLayout places it, in the print font of the settings.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPagedPaintDevice;

namespace kestrel {
class TPrompt;
class TSetupManager;
}  // namespace kestrel

namespace kestrel::ui {

struct TPrintJob {
  std::string basePath;  // the mailbox
  std::vector<int32_t> numbers;
};

class TMessagePrinter {
 public:
  TMessagePrinter(const TSetupManager& setup, TPrompt& prompt) : setup_(setup), prompt_(prompt) {}

  // Heard when a new sheet begins, with its page number within its message (the first
  // sheet of the job is page 1 and is not announced).
  std::function<void(int page)> OnPage;
  // Asked after every line: false ends the job there (the page gets its footer).
  std::function<bool()> GoOn;

  // Prints the job on `device` (QPrinter, set to full page); false when it was cancelled.
  bool Print(const TPrintJob& job, QPagedPaintDevice& device);

 private:
  const TSetupManager& setup_;
  TPrompt& prompt_;
};

}  // namespace kestrel::ui
