// The remote mailbox window headless: the server list, the mark menu over a selection,
// and what it refuses.

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/ui/remote/remote_window_fixture.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

using RemoteWindowTest = RemoteWindowFixture;

// Replaces the selection: it is cleared once, then each row is added to the rows before it. The
// Rows flag widens the index in column 0 to the whole row.
void SelectRows(QTreeView* list, std::initializer_list<int> rows) {
  list->selectionModel()->clearSelection();
  for (int row : rows) {
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

// Opens the mark menu from its button and picks `item` when it is enabled; returns
// whether it was.
bool Pick(TRemoteMailboxWindow& window, QAction* item) {
  bool enabled = false;
  // Queued before the click, because the step has to run while the click is still held up by the
  // open menu. It writes to a local through a reference, so it must fire before this function
  // returns.
  QTimer::singleShot(0, [&] {
    enabled = item->isEnabled();
    // The item's state is read before the menu closes, and the action is triggered last, with the
    // menu already closed.
    window.PM_mark->close();
    if (enabled) item->trigger();
  });
  window.SB_mark->click();
  return enabled;
}

// Reads the marks from the window's stored list of the first server, not from the table, so the
// tests check the data itself.
std::vector<uint8_t> Marks(TRemoteMailboxWindow& window) {
  std::vector<uint8_t> marks;
  for (const TMsgHeader& header : window.Remote().MarkList(0)) marks.push_back(header.Mark);
  return marks;
}

TEST_F(RemoteWindowTest, ListsEveryConnectionAndTheChosenOnesMessages) {
  ASSERT_EQ(window->ServerList->count(), 2);
  EXPECT_EQ(window->ServerList->item(0)->text(), T(text::kListEntryDefaultConnection));
  EXPECT_EQ(window->ServerList->item(1)->text(), QStringLiteral(u"工作邮箱")) << "disabled too";
  Listed({Header("Li", "a", "u1", remotemark::kFetched), Header("Wang", "b", "u2", 2)});
  EXPECT_EQ(window->MsgList->model()->rowCount(), 2);
  EXPECT_EQ(window->MsgList->model()->index(1, 1).data().toString(), QStringLiteral("Wang"));
  // Column 0 gives its mark as accessible text; the 2 passed as mark above reads as download and
  // delete.
  EXPECT_EQ(window->MsgList->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
            T(text::kMarkDownloadDelete));
  // The second server has no listing, so choosing it empties the table.
  window->ServerList->setCurrentRow(1);
  EXPECT_EQ(window->MsgList->model()->rowCount(), 0);
}

// All three marks start as 2. Picking PM_D on rows 0 and 2 changes those two and leaves row 1
// alone. Picking PM_FND on all rows then changes row 0, warns at row 1, whose identifier is empty,
// and never gets to row 2, which keeps its delete mark. What was marked before the stop is not
// undone.
TEST_F(RemoteWindowTest, TheMarkMenuActsOnTheSelectionAndStopsAtAMessageWithoutIdentifier) {
  Listed({Header("a", "1", "u1", 2), Header("b", "2", "", 2), Header("c", "3", "u3", 2)});
  EXPECT_FALSE(Pick(*window, window->PM_FND)) << "without a selection the menu offers nothing";
  SelectRows(window->MsgList, {0, 2});
  EXPECT_TRUE(Pick(*window, window->PM_D));
  EXPECT_EQ(Marks(*window), (std::vector<uint8_t>{remotemark::kDeleteOnly, 2,
                                                  remotemark::kDeleteOnly}));
  SelectRows(window->MsgList, {0, 1, 2});
  prompt.Expect();
  EXPECT_TRUE(Pick(*window, window->PM_FND));
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text, LoadText(text::kWarningServerNoRemoteControl));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kWarning);
  EXPECT_EQ(Marks(*window), (std::vector<uint8_t>{remotemark::kFetchKeep, 2,
                                                  remotemark::kDeleteOnly}))
      << "marked up to the message without an identifier";
}

// The last four widths given, 111, 222, 133 and 44, go to sections 1 to 4 in that order. Section
// 0, the marks, is 43 wide and takes neither of the leading 20s as it stands.
TEST_F(RemoteWindowTest, ColumnsTakeTheMessageListsWidthsBesideTheMarks) {
  TRemoteMailboxWindow sized(TTransferContext{nullptr, *manager, *passwords, pump},
                             {20, 20, 111, 222, 133, 44});
  const QHeaderView* header = sized.MsgList->header();
  EXPECT_EQ(header->sectionSize(0), 43);
  EXPECT_EQ(header->sectionSize(1), 111);
  EXPECT_EQ(header->sectionSize(2), 222);
  EXPECT_EQ(header->sectionSize(3), 133);
  EXPECT_EQ(header->sectionSize(4), 44);
}

// No list was put into the window, so the click has to return without a question and without
// leaving a job running.
TEST_F(RemoteWindowTest, ExecuteBeforeAListingDoesNothing) {
  window->SB_doserver->click();
  EXPECT_TRUE(prompt.asked().empty());
  EXPECT_FALSE(pump.JobRunning());
}

}  // namespace
}  // namespace kestrel::ui
