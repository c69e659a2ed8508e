// The mailbox window as a person meets it, on real mailbox files: choosing mailboxes,
// sorting by the header, the preview, keys, drag and drop onto the outline, new mail.

#include "ui/mailbox/mailbox_window.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "app/system_manager.h"
#include "resources/text_table.h"
#include "store/day_count.h"
#include "store/mailbox_cipher.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/mailbox/box_outline.h"
#include "ui/mailbox/mail_header.h"
#include "ui/mailbox/mail_list_model.h"
#include "ui/mailbox/mail_list_view.h"
#include "ui/mailbox/preview_pane.h"
#include "ui/shared/frame_window.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/ui_window_hub.h"

namespace kestrel::ui {
namespace {

using test::ScriptedPrompt;
using test::TempDir;

// The frame as far as the mailbox window needs one: it is the only child.
class TestFrame : public TFrameWindow {
 public:
  TChildWindow* ActiveChild() override { return child; }
  std::vector<TChildWindow*> Children() override { return {child}; }
  void ShowStatusText(const QString& text) override { status = text; }
  TChildWindow* child = nullptr;
  QString status;
};

std::vector<int32_t> NumbersOf(const THeadList& heads) {
  std::vector<int32_t> numbers;
  for (const TMailHead& head : heads) numbers.push_back(head.number);
  return numbers;
}

std::string Message(const std::string& from, const std::string& subject, const std::string& body) {
  return "From: " + from + "\r\nTo: Wang Wu <wang@example.com>\r\nSubject: " + subject + "\r\n\r\n" + body + "\r\n";
}

class MailboxWindowTest : public ::testing::Test {
 protected:
  MailboxWindowTest() {
    std::filesystem::create_directory(dir.File("mail"));
    dir.Write("kestrel.INI", "[System]\r\nmailroot=" + dir.File("mail") +
                                 "\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\naddressbox=address\r\n");
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
    manager->Registry().NewBox("work");
    // Sizes and dates differ so that every column has its own order.
    Add(inbox, "Li <li@example.com>", "Beta", 300, 3, 1);
    Add(inbox, "\xD5\xC5\xC8\xFD <zhang@example.com>", "\xBB\xE1\xD2\xE9", 100, 1, 0);  // 张三, 会议
    Add(inbox, "Zhao <zhao@example.com>", "alpha", 200, 2, 1);
    Add(inbox, "Qian <qian@example.com>", "Gamma", 100, 4, 0);
    hub.SetFrame(&frame);
    tree = std::make_unique<TF_tree>(*manager, find, &frame);
    frame.child = tree.get();
    tree->resize(800, 600);
    tree->show();
    QCoreApplication::processEvents();
    tree->findChild<QTimer*>(QStringLiteral("Timer"))->stop();  // the tests drive the clock
  }
  ~MailboxWindowTest() override {
    tree.reset();
    hub.SetFrame(nullptr);
  }
  int32_t Add(const std::string& box, const std::string& from, const std::string& subject, int32_t size, int day,
              uint8_t unread) {
    TMailBox mailbox(manager->Registry().PathOfName(box));
    TMailHead head;
    head.unread = unread;
    head.address = from;
    head.subject = subject;
    head.size = size;
    head.date = DayNumberOf(2026, 12, static_cast<unsigned>(day));
    TMemoryStream text{Message(from, subject, "Body of " + subject)};
    mailbox.AppendMessage(head, text);
    return head.number;
  }
  std::vector<int32_t> Rows() const {
    std::vector<int32_t> numbers;
    for (int row = 0; row < tree->ListModel()->rowCount(); ++row) numbers.push_back(tree->ListModel()->HeadAt(row).number);
    return numbers;
  }
  std::vector<int32_t> Selected() {
    std::vector<int32_t> numbers;
    tree->GetSelectedMsgs(numbers);
    return numbers;
  }
  void Focus(int row, QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect) {
    tree->List()->selectionModel()->setCurrentIndex(tree->ListModel()->index(row, 0), flags | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
  }
  QPoint SectionCentre(int section) const {
    QHeaderView* header = tree->List()->header();
    return {header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2};
  }
  void ClickSection(int section) {
    QTest::mouseClick(tree->List()->header()->viewport(), Qt::LeftButton, {}, SectionCentre(section));
    QCoreApplication::processEvents();
  }
  int BoxRow(std::string_view name) const {
    auto* model = static_cast<TBoxListModel*>(tree->Outline()->model());
    return model->RowOfName(name);
  }
  QString PreviewText(const char* name) const { return tree->Preview()->findChild<QLabel*>(QString::fromLatin1(name))->text(); }

  TempDir dir;
  TUiWindowHub hub;
  ScriptedPrompt prompt;
  TestFrame frame;
  TDlg_find find;
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TF_tree> tree;
  const std::string inbox{LoadText(kInboxNameText)};
  const std::string trash{LoadText(kTrashNameText)};
};

TEST_F(MailboxWindowTest, OpensOnTheInboxWithItsCounts) {
  EXPECT_EQ(tree->Outline()->currentIndex().row(), 0);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(frame.status, T(813, {4, 2}));
  EXPECT_EQ(tree->Outline()->model()->index(0, 0).data().toString(), T(501) + QStringLiteral(" (2)"));
  EXPECT_EQ(tree->ListModel()->headerData(mailcol::kFrom, Qt::Horizontal, Qt::DisplayRole).toString(), T(804));
  tree->SelectBox(BoxRow(LoadText(kOutboxNameText)));
  EXPECT_EQ(tree->ListModel()->headerData(mailcol::kFrom, Qt::Horizontal, Qt::DisplayRole).toString(), T(803));
  tree->SelectBox(BoxRow("work"));
  EXPECT_EQ(tree->ListModel()->headerData(mailcol::kFrom, Qt::Horizontal, Qt::DisplayRole).toString(), T(805));
  EXPECT_TRUE(Rows().empty());
}

// Each section sorts by its key, a second click turns the direction; the focused row keeps
// its place and the selection keeps its messages.
TEST_F(MailboxWindowTest, SortsByEachColumnBothWaysKeepingFocusAndSelection) {
  Focus(1);
  Focus(3, QItemSelectionModel::Select);
  const std::vector<int32_t> selected = Selected();
  for (int section = 0; section < mailcol::kCount; ++section) {
    SCOPED_TRACE(section);
    const int key = SortKeyOfSection(section);
    for (bool ascending : {true, false}) {
      // A new section keeps the direction; the same section again turns it.
      for (int clicks = 0; clicks < 2 && (tree->SortKey() != key || tree->Ascending() != ascending); ++clicks) {
        THeadList expected = tree->ListModel()->AllHeads();
        SortHeads(expected, SortKeyOfSection(section), tree->SortKey() == key ? !tree->Ascending() : tree->Ascending());
        ClickSection(section);
        EXPECT_EQ(Rows(), NumbersOf(expected));
      }
      EXPECT_EQ(tree->SortKey(), key);
      EXPECT_EQ(tree->Ascending(), ascending);
      EXPECT_EQ(tree->List()->currentIndex().row(), 3);
      std::vector<int32_t> now = Selected();
      std::sort(now.begin(), now.end());
      EXPECT_EQ(now, selected);
      EXPECT_EQ(tree->List()->header()->sortIndicatorSection(), section);
    }
  }
}

TEST_F(MailboxWindowTest, AHeaderPressReleasedOnAnotherSectionDoesNotSort) {
  QWidget* header = tree->List()->header()->viewport();
  QTest::mousePress(header, Qt::LeftButton, {}, SectionCentre(mailcol::kSubject));
  QTest::mouseMove(header, SectionCentre(mailcol::kDate));
  QTest::mouseRelease(header, Qt::LeftButton, {}, SectionCentre(mailcol::kDate));
  QCoreApplication::processEvents();
  EXPECT_EQ(tree->SortKey(), sortkey::kNone);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(MailboxWindowTest, PreviewShowsTheFocusedMessage) {
  Focus(1);
  EXPECT_EQ(PreviewText("E_from"), QStringLiteral(u"张三"));
  EXPECT_EQ(PreviewText("E_receiver"), QStringLiteral("Wang Wu"));
  EXPECT_EQ(PreviewText("E_subject"), QStringLiteral(u"会议"));
  EXPECT_TRUE(tree->Preview()->Memo()->toPlainText().startsWith(QStringLiteral(u"Body of 会议")));
  // The preview alone leaves the message unread.
  EXPECT_EQ(tree->ListModel()->HeadAt(0).unread, 1);
  tree->List()->selectionModel()->clear();
  tree->TimerStep();
  EXPECT_FALSE(tree->Preview()->HasText());
}

// A held arrow key moves and previews once per move; the clock starts none while it is held.
TEST_F(MailboxWindowTest, AHeldArrowKeyStartsNoPreviewFromTheClock) {
  Focus(0);
  tree->List()->setFocus();
  QWidget* list = tree->List();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(list, &down);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
  QCoreApplication::sendEvent(list, &repeat);
  QCoreApplication::processEvents();
  EXPECT_EQ(tree->List()->currentIndex().row(), 2);
  EXPECT_EQ(PreviewText("E_subject"), QStringLiteral("alpha"));
  // While a key is held the clock does nothing but tick: here it leaves a preview whose
  // row lost its selection; once the key is up it clears it.
  tree->List()->selectionModel()->clear();
  QCoreApplication::processEvents();
  tree->TimerStep();
  EXPECT_EQ(PreviewText("E_subject"), QStringLiteral("alpha"));
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(list, &up);
  tree->TimerStep();
  EXPECT_FALSE(tree->Preview()->HasText());
}

TEST_F(MailboxWindowTest, NewMailAppearsAtTheTopWhileSorted) {
  ClickSection(mailcol::kDate);
  ASSERT_EQ(tree->SortKey(), sortkey::kDate);
  const int32_t a = Add(inbox, "New <n@example.com>", "first new", 10, 1, 1);
  const int32_t b = Add(inbox, "New <n@example.com>", "second new", 10, 2, 1);
  manager->NotifyMessages(inbox, {a, b}, notify::kMsgsAdded);
  EXPECT_EQ(Rows()[0], a);
  EXPECT_EQ(Rows()[1], b);
  EXPECT_EQ(frame.status, T(813, {6, 4}));
}

TEST_F(MailboxWindowTest, DeleteKeyMovesTheSelectionToTheTrash) {
  Focus(0);
  Focus(2, QItemSelectionModel::Select);
  QTest::keyClick(tree->List(), Qt::Key_Delete);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{2, 4}));
  THeadList trashed;
  TMailBox(manager->Registry().PathOfName(trash)).LoadHeads(trashed);
  EXPECT_EQ(trashed.size(), 2u);
}

TEST_F(MailboxWindowTest, DropAsksBeforeMovingAndRefusesAnEncryptedMailbox) {
  Focus(1);
  const int work = BoxRow("work");
  prompt.Expect(msgresult::kNo);
  emit tree->Outline()->MessagesDropped(work);
  EXPECT_EQ(Rows().size(), 4u);
  prompt.Expect(msgresult::kYes);
  emit tree->Outline()->MessagesDropped(work);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(prompt.asked().back().text, LoadFormat(686, {std::string_view("work")}));

  TMailBox box(manager->Registry().PathOfName("work"));
  EncryptMailbox(box, "secret");
  tree->BoxStateChanged();
  Focus(0);
  prompt.Expect(msgresult::kOK);
  emit tree->Outline()->MessagesDropped(work);
  EXPECT_EQ(prompt.asked().back().text, LoadText(651));
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 3, 4}));
  // Chosen, the encrypted mailbox shows no rows.
  tree->SelectBox(work);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(MailboxWindowTest, FilterBoxNarrowsAsYouType) {
  QLineEdit* filter = tree->FilterBox();
  filter->setFocus();
  QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral(u"张"));
  QCoreApplication::sendEvent(filter, &chinese);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{2}));
  filter->setText(QStringLiteral("ZHAO"));  // a sender, in either case
  EXPECT_EQ(Rows(), (std::vector<int32_t>{3}));
  filter->setText(QStringLiteral("mm"));  // a subject
  EXPECT_EQ(Rows(), (std::vector<int32_t>{4}));
  filter->clear();
  EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(MailboxWindowTest, FindNextSearchesOnFromTheFocusedRow) {
  find.findChild<QLineEdit*>(QStringLiteral("E_find"))->setText(QStringLiteral("body of"));
  tree->FindNext();
  EXPECT_EQ(tree->List()->currentIndex().row(), 0);
  tree->FindNext();
  EXPECT_EQ(tree->List()->currentIndex().row(), 1);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2}));
  Focus(3);
  prompt.Expect();
  tree->FindNext();
  EXPECT_EQ(prompt.asked().back().text, LoadText(687));
}

TEST_F(MailboxWindowTest, ADamagedColumnWidthValueGivesTheFallbackWidth) {
  manager->Setup().Write(setting::kListHead, "abc,def");
  tree->RestoreLayout();
  for (int section = 0; section < mailcol::kCount - 1; ++section) {
    EXPECT_EQ(tree->List()->header()->sectionSize(section), 40);
  }
  tree->List()->header()->resizeSection(mailcol::kSubject, 90);
  tree->SaveLayout();
  EXPECT_EQ(manager->Setup().Read(setting::kListHead).substr(0, 15), "40,40,40,90,40,");
}

}  // namespace
}  // namespace kestrel::ui
