// The mailbox window as a person meets it, on real mailbox files: choosing mailboxes,
// sorting by the header, the preview, keys, drag and drop onto the outline, new mail.

#include "ui/mailbox/mailbox_window.h"

#include <algorithm>
#include <array>
#include <functional>

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>

#include <map>
#include <sstream>

#include "app/mailbox_maintenance.h"
#include "store/mailbox_cipher.h"
#include "tests/support/front_end.h"
#include "tests/ui/mailbox/mailbox_fixture.h"
#include "ui/mailbox/mail_header.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {
namespace {

TEST_F(MailboxWindowTest, OpensOnTheInboxWithItsCounts) {
  EXPECT_EQ(tree->Outline()->currentIndex().row(), 0);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(frame.status, T(text::kStatusTotalUnread, {4, 2}));
  EXPECT_EQ(tree->Outline()->model()->index(0, 0).data().toString(),
            T(text::kInbox) + QStringLiteral(" (2)"));
  EXPECT_EQ(
      tree->ListModel()->headerData(mailcol::kFrom, Qt::Horizontal, Qt::DisplayRole).toString(),
      T(text::kLabelSender));
  tree->SelectBox(BoxRow(LoadText(text::kOutbox)));
  EXPECT_EQ(
      tree->ListModel()->headerData(mailcol::kFrom, Qt::Horizontal, Qt::DisplayRole).toString(),
      T(text::kLabelRecipient));
  tree->SelectBox(BoxRow("work"));
  EXPECT_EQ(
      tree->ListModel()->headerData(mailcol::kFrom, Qt::Horizontal, Qt::DisplayRole).toString(),
      T(text::kLabelOtherPartyName));
  EXPECT_TRUE(Rows().empty());
}

// Each inbox message's place in each column's ascending order, worked out by hand from the
// fixture (texts fold to capitals, GB2312 after ASCII); equal places are equal keys, as
// every message has the same priority and label.
constexpr std::array<std::array<int, 4>, mailcol::kCount> kPlaces = {{
    {0, 0, 0, 0},  // attributes: priority
    {0, 0, 0, 0},  // label
    {0, 3, 2, 1},  // from: Li, Qian, Zhao, 张三
    {1, 3, 0, 2},  // subject: alpha, Beta, Gamma, 会议
    {2, 0, 1, 3},  // date: days 1, 2, 3, 4
    {2, 0, 1, 0},  // size: 100, 100, 200, 300
}};

// The order a sort gives `rows` (message numbers 1..4): ascending keeps equal keys in
// their order, descending is the ascending order turned round.
std::vector<int32_t> ReferenceOrder(std::vector<int32_t> rows, const std::array<int, 4>& places,
                                    bool ascending) {
  std::stable_sort(rows.begin(), rows.end(),
                   [&](int32_t a, int32_t b) { return places[a - 1] < places[b - 1]; });
  if (!ascending) std::reverse(rows.begin(), rows.end());
  return rows;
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
      for (int clicks = 0; clicks < 2 && (tree->SortKey() != key || tree->Ascending() != ascending);
           ++clicks) {
        const bool up = tree->SortKey() == key ? !tree->Ascending() : tree->Ascending();
        const std::vector<int32_t> expected = ReferenceOrder(Rows(), kPlaces[section], up);
        ClickSection(section);
        EXPECT_EQ(Rows(), expected);
      }
      EXPECT_EQ(tree->SortKey(), key);
      EXPECT_EQ(tree->Ascending(), ascending);
      EXPECT_EQ(tree->List()->currentIndex().row(), 3);
      std::vector<int32_t> now = Selected();
      std::sort(now.begin(), now.end());
      EXPECT_EQ(now, selected);
      EXPECT_EQ(tree->List()->header()->sortIndicatorSection(), section);
      EXPECT_TRUE(tree->List()->header()->isSortIndicatorShown()) << "the arrow is drawn";
      EXPECT_EQ(tree->List()->header()->sortIndicatorOrder(),
                ascending ? Qt::DescendingOrder : Qt::AscendingOrder)
          << "the arrow points up for an ascending list";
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

// An edge dragged past the header's end stops 2 pixels before it; the last section fills
// what is left and has no edge of its own to drag.
TEST_F(MailboxWindowTest, ASectionEdgeStaysInsideTheHeader) {
  QHeaderView* header = tree->List()->header();
  QWidget* area = header->viewport();
  const int edge = header->sectionViewportPosition(mailcol::kSubject) +
                   header->sectionSize(mailcol::kSubject) - 1;
  QTest::mousePress(area, Qt::LeftButton, {}, QPoint(edge, header->height() / 2));
  QTest::mouseMove(area, QPoint(area->width() + 300, header->height() / 2));
  QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(area->width() + 300, header->height() / 2));
  EXPECT_GT(header->sectionSize(mailcol::kSubject), 150);
  EXPECT_LE(
      header->sectionViewportPosition(mailcol::kSubject) + header->sectionSize(mailcol::kSubject),
      area->width() - 2);
  EXPECT_TRUE(header->stretchLastSection());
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

// The preview's envelope is the command line's: an mbox envelope line above the header
// is not the sender.
TEST_F(MailboxWindowTest, APreviewOfAMessageThatStartsWithAnEnvelopeLine) {
  TMailBox mailbox(manager->Registry().PathOfName(inbox));
  TMailHead head;
  head.address = "Li Si";
  TMemoryStream text{std::string(
      "From li@example.com Mon Jan  4 12:53:47 PST 1993\r\nFrom: Li Si <li@example.com>\r\n"
      "To: =?gb2312?B?zfXO5Q==?= <wang@example.com>\r\nSubject: =?gb2312?Q?=BB=E1=D2=E9?=\r\n"
      "\r\ntext\r\n")};
  mailbox.AppendMessage(head, text);
  tree->SelectBox(0);
  Focus(4);
  EXPECT_EQ(PreviewText("E_from"), QStringLiteral("Li Si"));
  EXPECT_EQ(PreviewText("E_receiver"), QStringLiteral(u"王五"));
  EXPECT_EQ(PreviewText("E_subject"), QStringLiteral(u"会议"));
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
  manager->NotifyMessages(inbox, {a, b}, TMsgsChange::kAdded);
  EXPECT_EQ(Rows()[0], a);
  EXPECT_EQ(Rows()[1], b);
  EXPECT_EQ(frame.status, T(text::kStatusTotalUnread, {6, 4}));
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

// The window shows the inbox throughout; the other mailboxes' counts follow what is done
// to them from here, from another window or by the core.
TEST_F(MailboxWindowTest, EveryMailboxCountFollowsEveryChange) {
  const std::string in = T(text::kInbox).toStdString(), out = T(text::kOutbox).toStdString(),
                    bin = T(text::kTrashBox).toStdString(), work = "work";
  const auto counted = [](const std::string& name, int unread) {
    return name + " (" + std::to_string(unread) + ")";
  };
  TMessageOperations& operations = manager->Operations();
  const std::string trashPath = manager->Registry().PathOfName(trash);
  const struct {
    const char* change;
    std::function<void()> make;
    std::vector<std::string> outline;
  } steps[] = {
      {"nothing yet", [] {}, {counted(in, 2), out, bin, work}},
      {"the Delete key on an unread message",
       [&] {
         Focus(0);  // Beta, unread
         QTest::keyClick(tree->List(), Qt::Key_Delete);
       },
       {counted(in, 1), out, counted(bin, 1), work}},
      {"a transfer of an unread and a read message",
       [&] {
         operations.TransferMessages(inbox, {3, 4}, "work");
       },
       {in, out, counted(bin, 1), counted(work, 1)}},
      {"unread marks in a mailbox not shown",
       [&] {
         operations.SetUnread("work", {1, 2}, 1);
       },
       {in, out, counted(bin, 1), counted(work, 2)}},
      {"a read mark there",
       [&] { operations.SetUnread("work", {1}, 0); },
       {in, out, counted(bin, 1), counted(work, 1)}},
      {"an unread mark in the mailbox shown",
       [&] { operations.SetUnread(inbox, {2}, 1); },
       {counted(in, 1), out, counted(bin, 1), counted(work, 1)}},
      {"compressing the trash",
       [&] {
         TBoxObject entry(boxkind::kTrash, trash, trashPath);
         test::CountingPump pump;
         CompressMailbox(entry, pump);
       },
       {counted(in, 1), out, counted(bin, 1), counted(work, 1)}},
      {"emptying the trash",
       [&] { operations.EmptyTrash(); },
       {counted(in, 1), out, bin, counted(work, 1)}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    step.make();
    QCoreApplication::processEvents();
    EXPECT_EQ(OutlineTexts(), step.outline);
  }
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
  EXPECT_EQ(prompt.asked().back().text,
            LoadFormat(text::kConfirmMoveSelectedMessagesMailbox, {std::string_view("work")}));

  TMailBox box(manager->Registry().PathOfName("work"));
  EncryptMailbox(box, "secret");
  tree->BoxStateChanged();
  Focus(0);
  prompt.Expect(msgresult::kOK);
  emit tree->Outline()->MessagesDropped(work);
  EXPECT_EQ(prompt.asked().back().text, LoadText(text::kErrorMailCannotMovedIntoEncrypted));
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
  EXPECT_EQ(prompt.asked().back().text, LoadText(text::kNoticeNothingFound));
}

// Messages the decoder refuses are searched as stored: no box stops the search, and the
// status line counts them at the end.
TEST_F(MailboxWindowTest, FindNextGoesThroughMessagesTheDecoderRefuses) {
  TMailBox box(manager->Registry().PathOfName(inbox));
  for (const char* body :
       {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
        "Content-Type: message/rfc822\r\n\r\nContent-Type: multipart/mixed\r\n\r\n"
        "nothing\r\n--b--\r\n",
        "Content-Type: multipart/mixed\r\n\r\nthe needle\r\n"}) {
    TMailHead head;
    head.subject = "refused";
    TMemoryStream text{std::string("From: s@example.com\r\nSubject: refused\r\n") + body};
    box.AppendMessage(head, text);
  }
  tree->SelectBox(0);
  find.findChild<QLineEdit*>(QStringLiteral("E_find"))->setText(QStringLiteral("Needle"));
  tree->FindNext();
  EXPECT_EQ(tree->List()->currentIndex().row(), 5);
  EXPECT_EQ(frame.status, T(text::kStatusSearchedUndecodable, {2}));
  prompt.Expect();
  tree->FindNext();
  ASSERT_EQ(prompt.asked().size(), 1u);  // the only box: nothing more found
  EXPECT_EQ(prompt.asked()[0].text, LoadText(text::kNoticeNothingFound));
}

// The list's dates are the command line's, read from the same index: the two-digit years
// of the index, and nothing for a message without a date.
TEST_F(MailboxWindowTest, DatesAreTheCommandLinesAndFitTheirColumn) {
  struct Row {
    const char* date;  // the Date field; empty for none
    const char* shown;
  };
  const Row rows[] = {
      {"Sat, 12 Jul 1997 10:30:00 +0800", "1997-07-12 10:30"},
      {"1 Jan 49 08:05:00 +0000", "2049-01-01 08:05"},
      {"1 Jan 50 08:05:00 +0000", "1950-01-01 08:05"},
      {"1 Jan 00 00:00:00 +0000", "2000-01-01 00:00"},
      {"", ""},
  };
  std::string mbox;
  for (const Row& row : rows) {
    mbox += "From sender Mon Jan  4 12:53:47 1993\nFrom: s@example.com\n";
    if (*row.date) mbox += "Date: " + std::string(row.date) + "\n";
    mbox += "Subject: dated\n\nbody\n";
  }
  ASSERT_EQ(
      test::RunFrontEnd("-d " + dir.path() + " import " + dir.Write("dates.mbox", mbox)).exitCode,
      0);
  const test::FrontEndOutcome list = test::RunFrontEnd("-d " + dir.path() + " list inbox");
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::map<int32_t, QString> cliDates;  // "-" stands for an empty field there
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    const std::string date = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    cliDates[std::stoi(line.substr(0, tab))] =
        date == "-" ? QString() : QString::fromStdString(date);
  }
  tree->SelectBox(0);
  ASSERT_EQ(tree->ListModel()->rowCount(), 4 + 5);
  for (int row = 0; row < tree->ListModel()->rowCount(); ++row) {
    const int32_t number = tree->ListModel()->HeadAt(row).number;
    const QString shown = tree->ListModel()->index(row, mailcol::kDate).data().toString();
    EXPECT_EQ(shown, cliDates.at(number)) << number;
    if (row >= 4) {
      EXPECT_EQ(shown, QString::fromLatin1(rows[row - 4].shown)) << number;
    }
  }
  // With the shipped column widths a whole date is seen.
  QStyleOptionViewItem option;
  option.initFrom(tree->List());
  option.widget = tree->List();
  option.font = tree->List()->font();
  const int width = tree->List()->header()->sectionSize(mailcol::kDate);
  for (int row = 0; row < tree->ListModel()->rowCount(); ++row) {
    const QModelIndex cell = tree->ListModel()->index(row, mailcol::kDate);
    EXPECT_GE(width, tree->List()->itemDelegate()->sizeHint(option, cell).width()) << row;
  }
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

TEST_F(MailboxWindowTest, SortPanesAndColumnsAreKeptBetweenRuns) {
  ClickSection(mailcol::kDate);
  ClickSection(mailcol::kDate);
  tree->SaveLayout();
  tree = std::make_unique<TMailboxWindow>(*manager, find, &frame);
  frame.child = tree.get();
  tree->RestoreLayout();
  EXPECT_EQ(tree->SortKey(), sortkey::kDate);
  EXPECT_FALSE(tree->Ascending());
  EXPECT_EQ(Rows(), (std::vector<int32_t>{4, 1, 3, 2})) << "the first list shown is sorted";
}

// With the setting on, a message that stays in the preview for a moment counts as read.
TEST_F(MailboxWindowTest, APreviewMarksReadOnlyWhenTheSettingSaysSo) {
  Focus(2);
  EXPECT_FALSE(tree->findChild<QTimer*>(QStringLiteral("ReadTimer"))->isActive());
  manager->Setup().Write(setting::kPreviewMarksRead, 1);
  Focus(0);
  QTimer* read = tree->findChild<QTimer*>(QStringLiteral("ReadTimer"));
  ASSERT_TRUE(read->isActive());
  for (int i = 0; i < 200 && tree->ListModel()->HeadAt(0).unread; ++i) QTest::qWait(25);
  EXPECT_EQ(tree->ListModel()->HeadAt(0).unread, 0);
  TMailHead stored;
  ASSERT_TRUE(TMailBox(manager->Registry().PathOfName(inbox)).ReadHead(1, stored));
  EXPECT_EQ(stored.unread, 0);
}

// A screen reader reads what the pictures show: the state column's marks as words, the
// label's name, the picture columns' names, and the counts beside the mailboxes.
TEST_F(MailboxWindowTest, AScreenReaderHearsWhatThePicturesShow) {
  const int32_t queued = Add(inbox, "Sun <sun@example.com>", "Plan", 50, 5, 0,
                             sendstate::kQueued, 3, priority::kHigh, 1);
  const int32_t draft = Add(inbox, "Sun <sun@example.com>", "Draft", 50, 6, 0, sendstate::kSaved);
  const int32_t sent = Add(inbox, "Sun <sun@example.com>", "Sent", 50, 7, 0, sendstate::kSent,
                           0, priority::kLow);
  tree->SelectBox(0);
  QCoreApplication::processEvents();  // the view lays its rows out
  QAccessibleTableInterface* table =
      QAccessible::queryAccessibleInterface(tree->List())->tableInterface();
  ASSERT_NE(table, nullptr);
  const auto cell = [&](int32_t number, int column) {
    return table->cellAt(tree->ListModel()->RowOf(number), column)->text(QAccessible::Name);
  };
  const QString comma = T(text::kStateListSeparator);
  const struct {
    int32_t number;
    QString state;
  } rows[] = {
      {1, T(text::kStateUnread)},
      {2, T(text::kStateRead)},
      {queued, T(text::kPriorityUrgent) + comma + T(text::kStateQueued) + comma +
                   T(text::kStateHasAttachments)},
      {draft, T(text::kStateDraft)},
      {sent, T(text::kPriorityLow) + comma + T(text::kStateSent)},
  };
  for (const auto& row : rows) EXPECT_EQ(cell(row.number, mailcol::kAttr), row.state) << row.number;
  EXPECT_EQ(cell(queued, mailcol::kLabel), ToQt(manager->Settings().labels[2].name));
  EXPECT_EQ(cell(queued, mailcol::kSubject), QStringLiteral("Plan"));

  const auto headerName = [&](int column) {
    const QList<QAccessibleInterface*> cells =
        table->cellAt(0, column)->tableCellInterface()->columnHeaderCells();
    const QString name = cells.isEmpty() ? QString() : cells[0]->text(QAccessible::Name);
    // Qt makes header cells for the asker and keeps none: registered, they can be let go.
    for (QAccessibleInterface* made : cells)
      QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(made));
    return name;
  };
  EXPECT_EQ(headerName(mailcol::kAttr), T(text::kColumnMessageState));
  EXPECT_EQ(headerName(mailcol::kLabel), T(text::kColumnLabel));

  QAccessibleTableInterface* outline =
      QAccessible::queryAccessibleInterface(tree->Outline())->tableInterface();
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->cellAt(BoxRow(inbox), 0)->text(QAccessible::Name),
            T(text::kInbox) + QStringLiteral(" (2)"));
  EXPECT_EQ(outline->cellAt(BoxRow("work"), 0)->text(QAccessible::Name), QStringLiteral("work"));
}

}  // namespace
}  // namespace kestrel::ui
