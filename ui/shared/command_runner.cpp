#include "ui/shared/command_runner.h"

#include <QApplication>
#include <QCursor>

#include <exception>
#include <optional>
#include <string>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"

namespace kestrel::ui {

namespace {

// The text of whatever reached the command: the core's message, else the library's.
std::string FailureText() {
  try {
    throw;
  } catch (const Exception& error) {
    return error.Message();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return std::string(LoadText(text::kErrorUnknown));
  }
}

}  // namespace

bool RunCommand(TPrompt& prompt, const std::function<void()>& command, TCursor cursor) {
  std::string failure;
  {
    std::optional<THourglass> hourglass;
    if (cursor == TCursor::kHourglass) hourglass.emplace();
    try {
      command();
      return true;
    } catch (...) {
      failure = FailureText();
    }
  }
  // The hourglass is gone before the box waits for the user.
  try {
    prompt.Ask(failure, TMsgKind::kError, msgbtn::kOK);
  } catch (...) {
    // Nothing is left to report a failing report with; the window goes on.
  }
  return false;
}

std::function<void()> Command(TPrompt& prompt, std::function<void()> command, TCursor cursor) {
  return [&prompt, command = std::move(command), cursor] { RunCommand(prompt, command, cursor); };
}

THourglass::THourglass() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
THourglass::~THourglass() { QApplication::restoreOverrideCursor(); }

TArrowCursor::TArrowCursor() { QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); }
TArrowCursor::~TArrowCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace kestrel::ui
