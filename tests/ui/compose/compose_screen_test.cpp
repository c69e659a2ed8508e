// The compose window on a real X server, saved for a reviewer: a Chinese reply with its
// quote and attachments inside the frame at both toolbar sizes, a forward with the
// sender's and the Bcc rows shown, and the attachment chooser.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/compose_draft.h"
#include "tests/message/msg_test_util.h"
#include "tests/ui/frame/frame_fixture.h"
#include "tests/ui/support/screenshot.h"
#include "ui/compose/attachment_list_dialog.h"
#include "ui/compose/compose_window.h"

namespace kestrel::ui {
namespace {

// Saves pictures of compose windows filled from a stored GB2312 message: a reply inside the main
// frame, and a forward on its own together with the attachment chooser. StoreChinese appends the
// source message to the inbox and returns its number, which with the mode and the path from Inbox
// tells a compose window what to load. The tests check that each picture was saved; how it looks
// is for a person to judge.
class ComposeScreenTest : public testing::Test, public test::FrameFixture {
 protected:
  int32_t StoreChinese() {
    // From 张三, subject 下周会议安排, three lines of text and two attachments.
    const std::string text =
        "From: =?gb2312?B?1cXI/Q==?= <zhang@example.com>\n"
        "To: =?gb2312?B?wO7LxA==?= <li@example.com>\n"
        "Subject: =?gb2312?B?z8LW3Lvh0umwssXF?=\n"
        "Date: Mon, 21 Dec 2026 10:30:00 +0000\n"
        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n"
        "--b1\nContent-Type: text/plain; charset=gb2312\n\n"
        "\xC0\xEE\xCB\xC4\xA3\xBA\n\n"
        "\xCF\xC2\xD6\xDC\xD2\xBB\xC9\xCF\xCE\xE7\xBE\xC5\xB5\xE3\xD4\xDA\xB6\xFE\xC2\xA5"
        "\xBB\xE1\xD2\xE9\xCA\xD2\xBF\xAA\xBB\xE1\xA3\xAC\xD7\xCA\xC1\xCF\xBC\xFB\xB8\xBD"
        "\xBC\xFE\xA1\xA3\n\n\xD5\xC5\xC8\xFD\n"
        "--b1\nContent-Type: application/pdf; name=\"=?gb2312?B?u+HS6dLps8wucGRm?=\"\n"
        "Content-Transfer-Encoding: base64\n\ncGRmIGRhdGE=\n"
        "--b1\nContent-Type: application/octet-stream; name=\"budget-2027.xlsx\"\n"
        "Content-Transfer-Encoding: base64\n\neGxzeA==\n"
        "--b1--\n";
    TMailHead head;
    // AppendMessage replaces this with the number the message got in the mailbox, which is what
    // the method returns.
    head.number = kNoMessage;
    // The fraction is the time of day: 0.4375 of 24 hours is 10:30, as in the Date field above.
    head.date = 46377.4375;
    head.priority = 1;
    TMemoryStream stream{kestrel::test::Crlf(text)};
    TMailBox(frame->Manager().Registry().GetBoxPath(boxkind::kInbox)).AppendMessage(head, stream);
    return head.number;
  }
  std::string Inbox() { return frame->Manager().Registry().GetBoxPath(boxkind::kInbox); }
};

TEST_F(ComposeScreenTest, AChineseReplyInTheFrameAtBothToolbarSizes) {
  frame->resize(900, 620);
  frame->show();
  frame->CreateMailboxWindow();
  const int32_t number = StoreChinese();
  TComposeWindow* reply = frame->OpenCompose({composemode::kReply, Inbox(), number});
  // The test creates no files under these paths; they are there to be listed in the window.
  reply->AddAttachments({QStringLiteral("/tmp/%1").arg(QStringLiteral("会议纪要.doc")),
                         QStringLiteral("/tmp/photo.jpg")});
  // In the frame the reply sits inside a subwindow, so the size is set on the parent.
  reply->parentWidget()->resize(720, 460);
  for (const bool large : {true, false}) {
    frame->LayoutToolbar(large);
    // Lets the new toolbar layout take effect before the picture is taken.
    QApplication::processEvents();
    EXPECT_FALSE(kestrel::test::SaveScreenshot(
                     *frame, large ? QStringLiteral("compose-reply-large-toolbar")
                                   : QStringLiteral("compose-reply-small-toolbar"))
                     .isEmpty());
  }
  // The added attachments are a change, so close asks about saving; the answer has to be queued
  // first.
  prompt.Expect(msgresult::kNo);
  reply->close();
}

TEST_F(ComposeScreenTest, AForwardWithItsFurtherRowsAndTheAttachmentChooser) {
  const int32_t number = StoreChinese();
  // Made without OpenCompose, so it has no frame around it and the test deletes it itself.
  auto* forward = new TComposeWindow(frame->Manager(), dir.File("books"),
                                     {composemode::kForward, Inbox(), number});
  forward->SetRowShown(0, true);
  forward->SetRowShown(2, true);
  forward->SetPriorityIndex(2);
  forward->resize(640, 460);
  forward->show();
  EXPECT_FALSE(kestrel::test::SaveScreenshot(*forward, QStringLiteral("compose-forward")).isEmpty());

  QStringList files;
  for (const std::string& file : forward->Draft().attachments) files << QString::fromStdString(file);
  TAttachmentListDialog chooser(files);
  chooser.ShowFolder(QString::fromStdString(dir.path()));
  chooser.show();
  EXPECT_FALSE(
      kestrel::test::SaveScreenshot(chooser, QStringLiteral("compose-attachment-chooser")).isEmpty());
  // Deleting a widget sends no close event, so no question is asked and no answer had to be
  // queued.
  delete forward;
}

}  // namespace
}  // namespace kestrel::ui
