// Messages open in viewers from the mailbox window: Enter, a double click and File › Open;
// the frame's Next moves a viewer on, and closing it leaves the message read.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "tests/ui/frame/frame_fixture.h"
#include "ui/mailbox/box_outline.h"
#include "ui/mailbox/mail_list_model.h"
#include "ui/mailbox/mail_list_view.h"
#include "ui/mailbox/mailbox_window.h"
#include "ui/viewer/message_window.h"

namespace kestrel::ui::test {
namespace {

class OpenViewerTest : public testing::Test, public FrameFixture {
 protected:
  // The two unread messages are stored before the mailbox window is made, so its list has them as
  // soon as the inbox is selected. Each append uses a temporary mailbox object that is gone at the
  // end of its statement.
  OpenViewerTest() {
    for (const char* subject : {"first", "second"}) {
      TMailHead head;
      head.unread = 1;
      TMemoryStream text{std::string("From: a@b\r\nSubject: ") + subject + "\r\n\r\nbody\r\n"};
      TMailBox(frame->Manager().Registry().PathOfName(inbox)).AppendMessage(head, text);
    }
    frame->resize(900, 700);
    frame->show();
    frame->CreateMailboxWindow();
    tree = frame->MailboxWindow();
    tree->SelectBox(static_cast<TBoxListModel*>(tree->Outline()->model())->RowOfName(inbox));
    QCoreApplication::processEvents();
  }
  void FocusRow(int row) {
    // Makes the row current and selects the whole of it, dropping any earlier selection, as a
    // click on it would.
    tree->List()->selectionModel()->setCurrentIndex(
        tree->ListModel()->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
  }
  TMessageWindow* ActiveViewer() {
    QMdiSubWindow* window = frame->MdiArea()->activeSubWindow();
    // The result is null both when no window is active and when the active one is not a viewer,
    // such as the mailbox window.
    return window ? qobject_cast<TMessageWindow*>(window->widget()) : nullptr;
  }
  // Set before the constructor's body runs, which already needs the name.
  const std::string inbox{LoadText(text::kInbox)};
  TMailboxWindow* tree = nullptr;
};

TEST_F(OpenViewerTest, EnterDoubleClickAndFileOpenEachOpenAViewer) {
  FocusRow(0);
  QTest::keyClick(tree->List(), Qt::Key_Return);
  ASSERT_NE(ActiveViewer(), nullptr);
  EXPECT_EQ(ActiveViewer()->Message().number, tree->ListModel()->HeadAt(0).number);

  // The new viewer has become the active window. The mailbox window was opened first and is at the
  // front of the list, and it has to be active again for the next command.
  frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().front());
  // The rectangle is in the viewport's coordinates, so the mouse events are sent to the viewport
  // and not to the list.
  const QRect row = tree->List()->visualRect(tree->ListModel()->index(1, 1));
  QTest::mouseClick(tree->List()->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(tree->List()->viewport(), Qt::LeftButton, {}, row.center());
  QCoreApplication::processEvents();
  ASSERT_NE(ActiveViewer(), nullptr);
  EXPECT_EQ(ActiveViewer()->Message().number, tree->ListModel()->HeadAt(1).number);

  frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().front());
  Find("M_file_open")->trigger();
  QCoreApplication::processEvents();
  ASSERT_NE(ActiveViewer(), nullptr);
  // Four windows are the mailbox window and three viewers. File Open acts on row 1, which the
  // double click had already opened, so a message may be open in two viewers at once.
  EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 4);
}

TEST_F(OpenViewerTest, NextMovesTheViewerOnAndEscapeClosesIt) {
  FocusRow(0);
  QTest::keyClick(tree->List(), Qt::Key_Return);
  TMessageWindow* viewer = ActiveViewer();
  ASSERT_NE(viewer, nullptr);
  const int32_t first = viewer->Message().number;
  Find<QToolButton>("Btn_next")->click();
  // The same viewer object now shows another message, so Next reuses the window and opens no
  // second one.
  EXPECT_NE(viewer->Message().number, first);
  TMailHead head;
  // The head is read from the mailbox itself, so the read mark is known to be stored and not just
  // shown.
  TMailBox(frame->Manager().Registry().PathOfName(inbox)).ReadHead(first, head);
  EXPECT_EQ(head.unread, 0);
  QTest::keyClick(viewer->Body(), Qt::Key_Escape);
  // Deferred deletions are not handled by processEvents here, so they are sent by hand before the
  // windows are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  // Only the mailbox window is left.
  EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
}

}  // namespace
}  // namespace kestrel::ui::test
