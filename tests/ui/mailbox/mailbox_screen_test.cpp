// The mailbox window on a real X server, saved for a reviewer: Chinese and English mail,
// unread and read, labelled, waiting to be sent, with a message in the preview; once more
// with labels colouring the whole row.

#include <QHeaderView>

#include "tests/ui/mailbox/mailbox_fixture.h"
#include "tests/ui/support/screenshot.h"
#include "ui/mailbox/mail_list_view.h"

namespace kestrel::ui {
namespace {

class MailboxScreenTest : public MailboxWindowTest {
 protected:
  MailboxScreenTest() {
    const std::string zhang = "\xD5\xC5\xC8\xFD <zhang@example.com>";  // 张三
    Add("work", zhang, "\xCF\xC2\xD6\xDC\xBB\xE1\xD2\xE9\xB0\xB2\xC5\xC5", 2400, 18, 1,
        sendstate::kReceived, 1);  // 下周会议安排
    Add("work", "Li Rongqing <li@example.com>", "Quarterly report, final draft", 58000, 17, 0,
        sendstate::kReceived, 2);
    Add("work", "wang@example.com", "\xBB\xD8\xB8\xB4: \xC2\xDB\xCE\xC4\xD0\xDE\xB8\xC4", 1300, 16,
        0,
        sendstate::kQueued);  // 回复: 论文修改
    Add("work", "Zhao Lei <zhao@example.com>", "Lunch on Friday?", 900, 15, 1);
    Add("work", "\xC0\xEE\xCB\xC4 <lisi@example.com>", "\xD6\xDC\xB1\xA8 (\xB5\xDA 51 \xD6\xDC)",
        3100, 14, 0, sendstate::kSent, 3);  // 李四, 周报 (第 51 周)
    manager->Settings().labels[0] = {"\xBD\xF4\xBC\xB1", TColour{0x000000C0}};  // 紧急, red
    manager->Settings().labels[1] = {"\xB9\xA4\xD7\xF7", TColour{0x00A05000}};  // 工作, blue
    manager->Settings().labels[2] = {"\xB8\xF6\xC8\xCB", TColour{0x00008000}};  // 个人, green
  }
  // A fresh window (it reads the labels when made) on "work", a message previewed.
  void ShowWork() {
    tree = std::make_unique<TMailboxWindow>(*manager, find, &frame);
    frame.child = tree.get();
    tree->resize(900, 560);
    tree->show();
    QCoreApplication::processEvents();
    tree->findChild<QTimer*>(QStringLiteral("Timer"))->stop();
    tree->SelectBox(BoxRow("work"));
    QHeaderView* header = tree->List()->header();
    header->resizeSection(mailcol::kFrom, 190);
    header->resizeSection(mailcol::kSubject, 280);
    Focus(0);
  }
};

TEST_F(MailboxScreenTest, MailboxWindowWithMixedMail) {
  ShowWork();
  EXPECT_FALSE(test::SaveScreenshot(*tree, QStringLiteral("mailbox-window")).isEmpty());
  manager->Settings().labelRow = true;
  ShowWork();
  EXPECT_FALSE(test::SaveScreenshot(*tree, QStringLiteral("mailbox-window-label-rows")).isEmpty());
}

}  // namespace
}  // namespace kestrel::ui
