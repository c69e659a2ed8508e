// The frame closed and started again three times under a window manager (openbox), as a
// user restarts the program: its place, the mailbox window's place and the sort order come
// back as they were saved, and a place that no screen shows is brought back onto one.

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/setting_keys.h"
#include "settings/setup_manager.h"
#include "store/idx_file.h"
#include "store/stream.h"
#include "tests/ui/frame/frame_fixture.h"
#include "tests/ui/support/screenshot.h"
#include "ui/app/app_setup.h"
#include "ui/mailbox/mail_list_model.h"
#include "ui/mailbox/mailbox_window.h"

namespace kestrel::ui::test {
namespace {

constexpr int kBoundMs = 20000;  // a bound for a window manager that never answers

class RestartWmScreenTest : public testing::Test, public FrameFixture {
 protected:
  static void SetUpTestSuite() { SetUpApplication(*qApp); }

  void AddToInbox(const std::string& subject) {
    TMailBox inbox(frame->Manager().Registry().PathOfName(LoadText(text::kInbox)));
    TMailHead head;
    head.address = "someone@example.org";
    head.subject = subject;
    TMemoryStream message("Subject: " + subject + "\r\n\r\nText\r\n");
    inbox.AppendMessage(head, message);
  }
  // As the program starts: the frame, its mailbox window, then the frame shown and framed.
  void Start() {
    MakeFrame();
    frame->CreateMailboxWindow();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return frame->frameGeometry() != frame->geometry(); }, kBoundMs))
        << "no window manager framed the window";
  }
  // As the program ends: the place is written as the frame closes and goes.
  void Stop() {
    frame->close();
    frame.reset();
  }
  std::string Saved(const TTextKey& key) { return TSetupManager(Location().filePath).Read(key); }
  std::vector<std::string> Subjects() const {
    std::vector<std::string> subjects;
    const TMailListModel* list = frame->MailboxWindow()->ListModel();
    for (int row = 0; row < list->rowCount(); ++row) subjects.push_back(list->HeadAt(row).subject);
    return subjects;
  }
};

TEST_F(RestartWmScreenTest, ThePlacesAndTheSortOrderSurviveThreeRestarts) {
  for (const char* subject : {"beta", "alpha", "gamma"}) AddToInbox(subject);
  Start();
  frame->resize(900, 600);
  frame->move(150, 90);
  frame->MailboxWindow()->SetSortOrder(sortkey::kSubject, false);
  Stop();
  const std::string place = Saved(setting::kMainPlace);
  const std::string list = Saved(setting::kListWinPlace);
  ASSERT_EQ(place, "0,150,90,900,600");
  ASSERT_EQ(Saved(setting::kListSort), "5,0");

  for (int restart = 1; restart <= 3; ++restart) {
    SCOPED_TRACE(restart);
    Start();
    EXPECT_EQ(frame->frameGeometry().topLeft(), QPoint(150, 90));
    EXPECT_EQ(frame->size(), QSize(900, 600));
    EXPECT_EQ(Subjects(), (std::vector<std::string>{"gamma", "beta", "alpha"}));
    EXPECT_TRUE(Find("M_sort_subject")->isChecked());
    EXPECT_FALSE(Find("M_sort_none")->isChecked());
    EXPECT_FALSE(Find("M_sort_ascender")->isChecked());
    if (restart == 3) {
      EXPECT_FALSE(
          kestrel::test::SaveScreenshot(*frame, QStringLiteral("main-window-restarted")).isEmpty());
    }
    Stop();
    EXPECT_EQ(Saved(setting::kMainPlace), place);
    EXPECT_EQ(Saved(setting::kListWinPlace), list);
    EXPECT_EQ(Saved(setting::kListSort), "5,0");
  }
}

TEST_F(RestartWmScreenTest, APlaceAboveTheScreenComesBackOntoIt) {
  // Where a frame that crept up by its title bar at every start had got to.
  frame->Manager().Setup().Write(setting::kMainPlace, "0,-2,-400,700,500");
  Start();
  EXPECT_EQ(frame->frameGeometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(frame->size(), QSize(700, 500));
}

TEST_F(RestartWmScreenTest, AFirstStartFillsAShareOfTheScreenAndTheWorkArea) {
  Start();
  const QRect screen = frame->screen()->availableGeometry();
  EXPECT_EQ(frame->size(), QSize(screen.width() * 4 / 5, screen.height() * 4 / 5));
  auto* mailbox = qobject_cast<QMdiSubWindow*>(frame->MailboxWindow()->parentWidget());
  EXPECT_EQ(mailbox->geometry(), frame->MdiArea()->viewport()->rect());
  // It goes on filling the work area as the frame is resized, until it is given a place.
  frame->resize(800, 560);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->size() == QSize(800, 560); }, kBoundMs));
  EXPECT_EQ(mailbox->geometry(), frame->MdiArea()->viewport()->rect());
  EXPECT_FALSE(
      kestrel::test::SaveScreenshot(*frame, QStringLiteral("main-window-first-start")).isEmpty());
  mailbox->setGeometry(10, 10, 300, 200);
  frame->resize(900, 600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->size() == QSize(900, 600); }, kBoundMs));
  EXPECT_EQ(mailbox->geometry(), QRect(10, 10, 300, 200));
}

}  // namespace
}  // namespace kestrel::ui::test
