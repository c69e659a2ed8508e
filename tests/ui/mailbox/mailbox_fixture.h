/*
 * Builds a small mail directory on disk, opens a mailbox window over it and gives tests helpers to
 * act on that window and read it back. The constructor writes settings and messages first, then
 * creates the window, so what it first shows comes from real mailbox files. Helpers that change
 * focus or click run the event loop before they return, so a test can check the result on its next
 * line. Other fixtures reuse the frame class alone, with a hub of their own.
 */
#pragma once
// A mail directory with an inbox of four messages (Chinese and English, read and unread)
// and a user mailbox "work", the system manager over it, and the mailbox window shown on
// the window hub with a stand-in frame.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/day_count.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/mailbox/box_outline.h"
#include "ui/mailbox/mail_list_model.h"
#include "ui/mailbox/mail_list_view.h"
#include "ui/mailbox/mailbox_window.h"
#include "ui/mailbox/preview_pane.h"
#include "ui/shared/frame_window.h"
#include "ui/shared/ui_window_hub.h"

namespace kestrel::ui {

using test::ScriptedPrompt;
using test::TempDir;

// The frame as far as the mailbox window needs one: it is the only child.
class TestFrame : public TFrameWindow {
 public:
  TChildWindow* ActiveChild() override { return child; }
  std::vector<TChildWindow*> Children() override { return {child}; }
  void ShowStatusText(const QString& text) override { status = text; }
  // Null until a fixture stores its window here; a test that replaces the window must set this
  // again, or the frame goes on handing out the old pointer.
  TChildWindow* child = nullptr;
  QString status;
};

// Joins the bytes as given, without MIME encoding, so a GB2312 name or subject stands raw in the
// header. The empty line after Subject ends the header.
inline std::string Message(const std::string& from, const std::string& subject,
                           const std::string& body) {
  return "From: " + from + "\r\nTo: Wang Wu <wang@example.com>\r\nSubject: " + subject +
         "\r\n\r\n" + body + "\r\n";
}

// The inbox messages get the numbers 1 to 4 in the order they are added, and tests name them by
// these numbers. 1 and 3 are unread, which gives the inbox its count of 2.
class MailboxWindowTest : public ::testing::Test {
 protected:
  MailboxWindowTest() {
    dir.WriteMailSettings();
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
    manager->Registry().NewBox("work");
    // Sizes and dates differ so that every column has its own order.
    Add(inbox, "Li <li@example.com>", "Beta", 300, 3, 1);
    Add(inbox, "\xD5\xC5\xC8\xFD <zhang@example.com>", "\xBB\xE1\xD2\xE9", 100, 1,
        0);  // 张三, 会议
    Add(inbox, "Zhao <zhao@example.com>", "alpha", 200, 2, 1);
    // The same size as message 2, which makes a tie: by size, ascending gives 2, 4, 3, 1 and
    // descending 1, 3, 4, 2.
    Add(inbox, "Qian <qian@example.com>", "Gamma", 100, 4, 0);
    hub.SetFrame(&frame);
    tree = std::make_unique<TMailboxWindow>(*manager, find, &frame);
    frame.child = tree.get();
    tree->resize(800, 600);
    tree->show();
    QCoreApplication::processEvents();
    tree->findChild<QTimer*>(QStringLiteral("Timer"))->stop();  // the tests drive the clock
  }
  ~MailboxWindowTest() override {
    // The window goes first, while the hub still has its frame and the manager it was built on
    // still exists.
    tree.reset();
    hub.SetFrame(nullptr);
  }
  // Writes straight to the mailbox file and notifies nobody. With the window already open, a test
  // has to call NotifyMessages or select the mailbox again before the new row shows.
  int32_t Add(const std::string& box, const std::string& from, const std::string& subject,
              int32_t size, int day, uint8_t unread, uint8_t state = sendstate::kReceived,
              uint16_t label = 0, uint8_t priority = priority::kNormal, uint8_t attachments = 0) {
    TMailBox mailbox(manager->Registry().PathOfName(box));
    TMailHead head;
    head.priority = priority;
    head.attachments = attachments;
    head.unread = unread;
    head.state = state;
    head.label = label;
    head.address = from;
    head.subject = subject;
    // The size is whatever the caller says, not the length of the text, so tests can choose the
    // sort order freely.
    head.size = size;
    head.date = DayNumberOf(2026, 12, static_cast<unsigned>(day));
    TMemoryStream text{Message(from, subject, "Body of " + subject)};
    mailbox.AppendMessage(head, text);
    // Read after the append, which fills in the number of the stored message.
    return head.number;
  }
  // Message numbers from top to bottom as the list shows them, so sorting and the quick filter
  // both affect the result.
  std::vector<int32_t> Rows() const {
    std::vector<int32_t> numbers;
    for (int row = 0; row < tree->ListModel()->rowCount(); ++row)
      numbers.push_back(tree->ListModel()->HeadAt(row).number);
    return numbers;
  }
  std::vector<int32_t> Selected() {
    std::vector<int32_t> numbers;
    tree->GetSelectedMsgs(numbers);
    return numbers;
  }
  // Moves the current row and selects it whole. By default the earlier selection is dropped;
  // passing Select keeps it, so Focus(0) and then Focus(2, Select) leaves rows 0 and 2 selected.
  void Focus(int row,
             QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect) {
    tree->List()->selectionModel()->setCurrentIndex(tree->ListModel()->index(row, 0),
                                                    flags | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
  }
  QPoint SectionCentre(int section) const {
    QHeaderView* header = tree->List()->header();
    // In viewport coordinates, which is why clicks go to the header's viewport: a section at x 40
    // that is 150 wide gives 40 + 75 = 115.
    return {header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->height() / 2};
  }
  void ClickSection(int section) {
    QTest::mouseClick(tree->List()->header()->viewport(), Qt::LeftButton, {},
                      SectionCentre(section));
    QCoreApplication::processEvents();
  }
  int BoxRow(std::string_view name) const {
    auto* model = static_cast<TBoxListModel*>(tree->Outline()->model());
    return model->RowOfName(name);
  }
  // The outline as it reads: every mailbox's name with its unread count.
  std::vector<std::string> OutlineTexts() const {
    std::vector<std::string> texts;
    QAbstractItemModel* model = tree->Outline()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      texts.push_back(model->index(row, 0).data().toString().toStdString());
    return texts;
  }
  QString PreviewText(const char* name) const {
    // The name must be the object name of a label in the preview, such as E_from, because the
    // label found is used at once.
    return tree->Preview()->findChild<QLabel*>(QString::fromLatin1(name))->text();
  }

  TempDir dir;
  TUiWindowHub hub;
  ScriptedPrompt prompt;
  TestFrame frame;
  TFindDialog find;
  // Declared after the hub and prompt it is given, so it is destroyed before them.
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TMailboxWindow> tree;
  const std::string inbox{LoadText(text::kInbox)};
  const std::string trash{LoadText(text::kTrashBox)};
};

}  // namespace kestrel::ui
