// The frame opens compose windows: on a mailto: link handed to the program, at once when
// the mailbox window is there, else as soon as it is.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

#include "tests/ui/frame/frame_fixture.h"
#include "ui/compose/address_field.h"
#include "ui/compose/compose_window.h"

namespace kestrel::ui {
namespace {

class ComposeFrameTest : public testing::Test, public test::FrameFixture {
 protected:
  TComposeWindow* ActiveCompose() {
    QMdiSubWindow* window = frame->MdiArea()->activeSubWindow();
    return window ? qobject_cast<TComposeWindow*>(window->widget()) : nullptr;
  }
};

TEST_F(ComposeFrameTest, AMailtoLinkOpensANewMessageOnceTheMailboxWindowIsThere) {
  frame->KeepMailto("mailto:li@example.org?cc=wang@example.org&subject=%E4%BD%A0%E5%A5%BD"
                    "&body=line%201%0D%0Aline%202");
  EXPECT_TRUE(frame->PendingMailto());
  frame->CreateMailboxWindow();
  EXPECT_FALSE(frame->PendingMailto());
  TComposeWindow* compose = ActiveCompose();
  ASSERT_TRUE(compose);
  EXPECT_EQ(compose->ToField()->toPlainText(), QStringLiteral("li@example.org"));
  EXPECT_EQ(compose->CcField()->toPlainText(), QStringLiteral("wang@example.org"));
  EXPECT_EQ(compose->SubjectField()->text(), QStringLiteral("你好"));
  EXPECT_EQ(compose->Body()->toPlainText(), QStringLiteral("line 1\nline 2"));

  frame->KeepMailto("mailto:zhao@example.org");
  ASSERT_NE(ActiveCompose(), compose);
  EXPECT_EQ(ActiveCompose()->ToField()->toPlainText(), QStringLiteral("zhao@example.org"));
  EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 3);
  // Nothing the user wrote is lost by closing them: no question.
  EXPECT_FALSE(compose->Modified());
}

}  // namespace
}  // namespace kestrel::ui
