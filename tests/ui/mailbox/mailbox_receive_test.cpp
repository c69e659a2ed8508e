// The mailbox window while a receive run files new mail by the assistant's rules, from the
// tests' own Dovecot: the outline counts what arrived wherever it went.

#include <gtest/gtest.h>

#include "tests/transfer/receive_fixture.h"
#include "tests/ui/mailbox/mailbox_fixture.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

const ::testing::Environment* const server =
    ::testing::AddGlobalTestEnvironment(new test::ReceiveServer);

class MailboxReceiveTest : public test::ReceiveFixture {
 protected:
  void SetUp() override {
    ReceiveFixture::SetUp();
    if (IsSkipped()) return;
    Open(windows);
    windows.SetFrame(&frame);
    tree = std::make_unique<TMailboxWindow>(*manager, find, &frame);
    frame.child = tree.get();
    tree->show();
    QCoreApplication::processEvents();
    tree->findChild<QTimer*>(QStringLiteral("Timer"))->stop();  // no automatic check
  }
  void TearDown() override {
    tree.reset();
    windows.SetFrame(nullptr);
  }
  std::vector<std::string> OutlineTexts() const {
    std::vector<std::string> texts;
    QAbstractItemModel* model = tree->Outline()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      texts.push_back(model->index(row, 0).data().toString().toStdString());
    return texts;
  }

  TUiWindowHub windows;
  TestFrame frame;
  TFindDialog find;
  std::unique_ptr<TMailboxWindow> tree;
};

TEST_F(MailboxReceiveTest, MailFiledByTheRulesIsCountedInItsMailbox) {
  manager->Registry().NewBox("work");
  TFilterRule toWork;
  toWork.SubjectCond = "for work";
  toWork.TargetBox = "work";
  assistant->ReplaceRules({toWork});
  server->ResetMailbox({test::TestMessage("Report for work"), test::TestMessage("Holiday"),
                        test::TestMessage("Plan for work"), test::TestMessage("Budget for work")});
  prompt.Expect();  // the result
  EXPECT_EQ(Receive(), 4);
  QCoreApplication::processEvents();
  const std::string in = T(text::kInbox).toStdString();
  EXPECT_EQ(OutlineTexts(),
            (std::vector<std::string>{in + " (1)", T(text::kOutbox).toStdString(),
                                      T(text::kTrashBox).toStdString(), "work (3)"}));
  EXPECT_EQ(tree->ListModel()->rowCount(), 1);  // the inbox, shown, got its row
}

}  // namespace
}  // namespace kestrel::ui
