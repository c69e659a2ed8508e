/*
 * Checks that RunCommand turns whatever a command throws into one error box and a false result,
 * that the wait cursor covers just the command, and that TWindowPump reports nested jobs as one.
 * Test prompts take the place of real boxes and record what they were asked. The override cursor
 * belongs to the whole application, so each run has to leave it unset for the next check.
 */
#include "ui/shared/command_runner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QSignalSpy>

#include <stdexcept>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "tests/support/scripted_seams.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {
namespace {

TEST(CommandRunner, ShowsEveryFailureAsAnErrorBoxAndGoesOn) {
  struct Row {
    const char* name;
    std::function<void()> command;
    std::string shown;
  };
  // The three rows take different ways to a text: the core's own Exception, a standard exception,
  // and a thrown int, which carries no message and so gets the unknown error text from the table.
  const Row rows[] = {
      {"core exception", [] { throw Exception("Can not get the mail statistics"); },
       "Can not get the mail statistics"},
      {"library exception", [] { throw std::runtime_error("bad thing"); }, "bad thing"},
      {"anything else", [] { throw 42; }, std::string(LoadText(text::kErrorUnknown))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScriptedPrompt prompt;
    prompt.Expect(msgresult::kOK);
    EXPECT_FALSE(RunCommand(prompt, row.command));
    ASSERT_EQ(prompt.asked().size(), 1u);
    EXPECT_EQ(prompt.asked()[0].text, row.shown);
    EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kError);
    EXPECT_EQ(prompt.asked()[0].buttons, msgbtn::kOK);
  }
}

TEST(CommandRunner, HourglassWhileTheCommandRunsAndNotUnderTheErrorBox) {
  class CursorPrompt final : public TPrompt {
   public:
    int Ask(std::string_view, TMsgKind, unsigned) override {
      cursorUnderBox = QApplication::overrideCursor() != nullptr;
      return msgresult::kOK;
    }
    // Starts true, so the check after the run also fails when Ask was not called at all.
    bool cursorUnderBox = true;
  } prompt;
  bool hourglass = false;
  RunCommand(
      prompt,
      [&] {
        hourglass = QApplication::overrideCursor() != nullptr &&
                    QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        throw Exception("failed");
      },
      TCursor::kHourglass);
  EXPECT_TRUE(hourglass);
  EXPECT_FALSE(prompt.cursorUnderBox);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The cursor also has to be restored when nothing is thrown, and the result is then true.
  test::ScriptedPrompt quiet;
  EXPECT_TRUE(RunCommand(
      quiet, [] {}, TCursor::kHourglass));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Two scopes open and close, yet just two signals come: true when the outer one starts and false
// when it ends. The end of the nested scope must not report the pump as idle while the outer job
// still runs.
TEST(WindowPump, ReportsAJobOnlyWhileTheOutermostScopeLives) {
  TWindowPump pump;
  QSignalSpy changes(&pump, &TWindowPump::JobRunningChanged);
  EXPECT_FALSE(pump.JobRunning());
  {
    TJobScope job(pump);
    EXPECT_TRUE(pump.JobRunning());
    { TJobScope nested(pump); }
    EXPECT_TRUE(pump.JobRunning());
  }
  EXPECT_FALSE(pump.JobRunning());
  ASSERT_EQ(changes.count(), 2);
  EXPECT_TRUE(changes[0][0].toBool());
  EXPECT_FALSE(changes[1][0].toBool());
}

}  // namespace
}  // namespace kestrel::ui
