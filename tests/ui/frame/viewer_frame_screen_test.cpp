// A message viewer inside the main window, on a real X server with the program's font and
// Qt's Chinese texts, at both toolbar sizes; and the raw source of the message over it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "tests/ui/frame/frame_fixture.h"
#include "tests/ui/support/screenshot.h"
#include "ui/app/app_setup.h"
#include "ui/dialogs/source_dialog.h"
#include "ui/viewer/message_window.h"

namespace kestrel::ui::test {
namespace {

class ViewerFrameScreenTest : public testing::Test, public FrameFixture {
 protected:
  static void SetUpTestSuite() { SetUpApplication(*qApp); }
  void SetUp() override {
    // 张三, 李四, 下周会议安排, a body of Chinese lines with a link.
    TMailHead head;
    head.unread = 1;
    TMemoryStream text{std::string(
        "From: =?gb2312?B?1cXI/Q==?= <zhang@example.com>\r\n"
        "To: =?gb2312?B?wO7LxA==?= <li@example.com>\r\n"
        "Subject: =?gb2312?B?z8LW3Lvh0umwssXF?=\r\nDate: Mon, 21 Dec 2026 10:30:00 +0000\r\n"
        "Content-Type: text/plain; charset=gb2312\r\n\r\n"
        "\xC0\xEE\xCB\xC4\xA3\xBA\r\n\r\n\xCF\xC2\xD6\xDC\xD2\xBB\xC9\xCF\xCE\xE7\xBE\xC5\xB5\xE3"
        "\xD4\xDA\xB6\xFE\xC2\xA5\xBB\xE1\xD2\xE9\xCA\xD2\xBF\xAA\xBB\xE1\xA1\xA3\r\n"
        "http://intranet.example.com/meeting\r\n\r\n\xD5\xC5\xC8\xFD\r\n")};
    base = frame->Manager().Registry().PathOfName(inbox);
    TMailBox(base).AppendMessage(head, text);
    number = head.number;
    frame->CreateMailboxWindow();
    frame->resize(900, 600);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    viewer = frame->OpenViewer(TMsgIdentify{inbox, number});
    frame->MdiArea()->activeSubWindow()->resize(620, 420);
  }
  const std::string inbox{LoadText(text::kInbox)};
  std::string base;
  int32_t number = 0;
  TMessageWindow* viewer = nullptr;
};

TEST_F(ViewerFrameScreenTest, AViewerInTheFrameAtBothToolbarSizes) {
  frame->LayoutToolbar(true);
  EXPECT_FALSE(kestrel::test::SaveScreenshot(*frame, QStringLiteral("viewer-in-frame-large")).isEmpty());
  frame->LayoutToolbar(false);
  EXPECT_FALSE(kestrel::test::SaveScreenshot(*frame, QStringLiteral("viewer-in-frame-small")).isEmpty());
}

TEST_F(ViewerFrameScreenTest, TheRawSourceOfTheMessage) {
  TSourceDialog source(base, number, prompt, frame.get());
  source.show();
  EXPECT_FALSE(kestrel::test::SaveScreenshot(source, QStringLiteral("source-dialog")).isEmpty());
}

}  // namespace
}  // namespace kestrel::ui::test
