// One running copy per settings directory, with real processes: this test holds the first
// copy's side with a main frame, and the window program itself is started as the second.

#include "ui/app/single_instance.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>

#include "settings/startup.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/frame/frame_fixture.h"

namespace kestrel::ui::test {
namespace {

constexpr int kBoundMs = 60000;  // a bound for a hung program, not a timing

class SingleInstanceTest : public testing::Test, public FrameFixture {
 protected:
  // The window program started as a later copy; its exit code.
  int StartSecond(const QStringList& args) {
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(KESTREL_WINDOW_PROGRAM), args);
    EXPECT_TRUE(second.waitForStarted(kBoundMs));
    // The first copy answers from its event loop, which runs while we wait for the exit.
    QSignalSpy finished(&second, &QProcess::finished);
    EXPECT_TRUE(finished.wait(kBoundMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    return second.exitCode();
  }
  QString Dir() const { return QString::fromStdString(dir.path()); }
};

TEST_F(SingleInstanceTest, ASecondStartHandsOverItsArgumentsAndEndsWithOne) {
  TSingleInstance first(dir.path());
  ASSERT_TRUE(first.Claim());
  QObject::connect(&first, &TSingleInstance::Started, frame.get(), &TMainWindow::StartedAgain);
  std::vector<std::vector<std::string>> started;
  QObject::connect(&first, &TSingleInstance::Started,
                   [&started](const std::vector<std::string>& args) { started.push_back(args); });
  frame->showMinimized();

  EXPECT_EQ(StartSecond({Dir(), QStringLiteral("mailto:someone@example.org")}),
            kExitAlreadyRunning);
  ASSERT_EQ(started.size(), 1);
  EXPECT_EQ(started[0], (std::vector<std::string>{dir.path(), "mailto:someone@example.org"}));
  EXPECT_EQ(frame->PendingMailto(), "mailto:someone@example.org");
  EXPECT_FALSE(frame->isMinimized()) << "the first copy was not brought forward";
}

TEST_F(SingleInstanceTest, EachSettingsDirectoryHasItsOwnCopy) {
  TSingleInstance first(dir.path());
  ASSERT_TRUE(first.Claim());
  EXPECT_FALSE(TSingleInstance(dir.path()).Claim());
  EXPECT_TRUE(TSingleInstance(dir.File("other")).Claim());
}

TEST_F(SingleInstanceTest, TheLockGoesWithTheCopyThatHeldIt) {
  {
    TSingleInstance first(dir.path());
    ASSERT_TRUE(first.Claim());
  }
  TSingleInstance next(dir.path());
  EXPECT_TRUE(next.Claim());
}

}  // namespace
}  // namespace kestrel::ui::test
