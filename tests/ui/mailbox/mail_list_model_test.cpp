// The message list's model: rows, texts and colours from the summaries, the core's sort,
// the quick filter, and the updates of notifications, all under Qt's model checker.

#include "ui/mailbox/mail_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMimeData>

#include "store/day_count.h"

namespace kestrel::ui {
namespace {

TMailHead Head(int32_t number, std::string address, std::string subject, int32_t size = 100,
               uint16_t label = 0) {
  TMailHead head;
  head.number = number;
  head.address = std::move(address);
  head.subject = std::move(subject);
  head.size = size;
  head.label = label;
  head.date = DayNumberOf(2026, 12, number % 28 + 1);
  return head;
}

std::vector<int32_t> Numbers(const TMailListModel& model) {
  std::vector<int32_t> numbers;
  for (int row = 0; row < model.rowCount(); ++row) numbers.push_back(model.HeadAt(row).number);
  return numbers;
}

class MailListModelTest : public ::testing::Test {
 protected:
  MailListModelTest() : tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {
    model.SetHeads({Head(1, "wang", "Lunch", 300, 1), Head(2, "li", "\xBB\xE1\xD2\xE9 agenda", 100),
                    Head(3, "zhao", "Agenda", 200, 8), Head(4, "qian", "[tag] news", 100, 0)});
  }
  QString Text(int row, int column) const { return model.index(row, column).data().toString(); }

  TMailListModel model;
  QAbstractItemModelTester tester;
};

TEST_F(MailListModelTest, ShowsTheSummariesTexts) {
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.columnCount(), mailcol::kCount);
  EXPECT_EQ(Text(1, mailcol::kSubject), QStringLiteral(u"会议 agenda"));
  EXPECT_EQ(Text(0, mailcol::kFrom), QStringLiteral("wang"));
  EXPECT_EQ(Text(0, mailcol::kSize), QStringLiteral("300"));
  EXPECT_EQ(Text(0, mailcol::kDate), ListDateText(DayNumberOf(2026, 12, 2)));
  EXPECT_TRUE(model.index(0, mailcol::kAttr).data().toString().isEmpty());
}

// Only labels 1..7 have a name and a colour; with "whole row" the colour covers the texts.
TEST_F(MailListModelTest, LabelsOneToSevenDrawTheirNameAndColour) {
  TLabelLook look;
  look.names[1] = QStringLiteral("Work");
  look.colours[1] = Qt::red;
  model.SetLabelLook(look);
  EXPECT_EQ(Text(0, mailcol::kLabel), QStringLiteral("Work"));
  EXPECT_EQ(model.index(0, mailcol::kLabel).data(Qt::ForegroundRole).value<QColor>(),
            QColor(Qt::red));
  EXPECT_FALSE(model.index(0, mailcol::kSubject).data(Qt::ForegroundRole).isValid());
  for (int row : {2, 3}) {  // label 8 and label 0
    SCOPED_TRACE(row);
    EXPECT_TRUE(Text(row, mailcol::kLabel).isEmpty());
    EXPECT_FALSE(model.index(row, mailcol::kLabel).data(Qt::ForegroundRole).isValid());
  }
  look.wholeRow = true;
  model.SetLabelLook(look);
  EXPECT_EQ(model.index(0, mailcol::kSubject).data(Qt::ForegroundRole).value<QColor>(),
            QColor(Qt::red));
  EXPECT_FALSE(model.index(3, mailcol::kSubject).data(Qt::ForegroundRole).isValid());
}

TEST_F(MailListModelTest, SortsWithTheCoreOrderBothWays) {
  model.Sort(sortkey::kSize, true);
  EXPECT_EQ(Numbers(model), (std::vector<int32_t>{2, 4, 3, 1}));
  // Descending puts entries with equal keys in reverse order.
  model.Sort(sortkey::kSize, false);
  EXPECT_EQ(Numbers(model), (std::vector<int32_t>{1, 3, 4, 2}));
  // Letters fold to upper case, so "[tag]" sorts after them.
  model.Sort(sortkey::kSubject, true);
  EXPECT_EQ(Numbers(model).back(), 2);  // the Chinese subject: 8-bit bytes sort last
}

TEST_F(MailListModelTest, FilterNarrowsAndUpdatesKeepWorkingUnderIt) {
  model.SetFilter("agenda");
  EXPECT_EQ(Numbers(model), (std::vector<int32_t>{2, 3}));
  // New mail goes to the top of the whole list; it shows only when it passes the filter.
  model.InsertHead(0, Head(5, "sun", "AGENDA draft"));
  model.InsertHead(0, Head(6, "sun", "other"));
  EXPECT_EQ(Numbers(model), (std::vector<int32_t>{5, 2, 3}));
  std::vector<int32_t> missing;
  EXPECT_TRUE(model.RemoveNumbers({2, 6}, missing));
  EXPECT_EQ(Numbers(model), (std::vector<int32_t>{5, 3}));
  EXPECT_TRUE(model.ReplaceHead(Head(3, "zhao", "Agenda moved")));
  EXPECT_EQ(Text(1, mailcol::kSubject), QStringLiteral("Agenda moved"));
  model.SetFilter("");
  EXPECT_EQ(Numbers(model), (std::vector<int32_t>{5, 1, 3, 4}));
  EXPECT_FALSE(model.RemoveNumbers({99}, missing));
  EXPECT_EQ(missing, (std::vector<int32_t>{99}));
}

TEST_F(MailListModelTest, RemovesScatteredRowsOfALargeList) {
  THeadList heads;
  for (int32_t n = 0; n < 2000; ++n) heads.push_back(Head(n, "a", "s"));
  model.SetHeads(std::move(heads));
  std::vector<int32_t> odd;
  for (int32_t n = 1; n < 2000; n += 2) odd.push_back(n);
  std::vector<int32_t> missing;
  EXPECT_TRUE(model.RemoveNumbers(odd, missing));
  ASSERT_EQ(model.rowCount(), 1000);
  EXPECT_EQ(model.HeadAt(999).number, 1998);
  EXPECT_EQ(model.RowOf(1998), 999);
  EXPECT_EQ(model.RowOf(1999), -1);
}

TEST_F(MailListModelTest, DraggedRowsCarryTheirNumbers) {
  std::unique_ptr<QMimeData> data(
      model.mimeData({model.index(3, 0), model.index(1, 2), model.index(1, 0)}));
  EXPECT_EQ(data->data(TMailListModel::MessagesMimeType()), QByteArray("2\n4\n"));
}

}  // namespace
}  // namespace kestrel::ui
