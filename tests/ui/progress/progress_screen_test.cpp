// What a person sees of a transfer, on a real X server: the progress window in the middle
// of a receive, the password box, and the message boxes that follow (the new-mail
// announcement, an error with a long text). The pictures land under <build>/screenshots.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/transfer/receive_fixture.h"
#include "tests/ui/progress/progress_driver.h"
#include "tests/ui/support/screenshot.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/progress/transfer_commands.h"
#include "ui/shared/message_box.h"
#include "ui/shared/text_convert.h"

namespace kestrel::test {
namespace {

const ::testing::Environment* const dovecot =
    ::testing::AddGlobalTestEnvironment(new ReceiveServer);

class ProgressScreenTest : public ReceiveFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ReceiveFixture::SetUp();
    if (IsSkipped()) return;
    windowManager = std::make_unique<TSystemManager>(location.filePath, hub, windowPrompt);
    store = std::make_unique<TSettingsPasswordStore>(windowManager->Setup(), location.directory,
                                                     nullptr);
  }

  // Saves the picture and checks that it shows something.
  static void Picture(QWidget& widget, const QString& name) {
    const QString path = SaveScreenshot(widget, name);
    ASSERT_FALSE(path.isEmpty()) << name.toStdString();
    EXPECT_FALSE(QImage(path).isNull());
  }

  ui::TWindowPrompt windowPrompt;
  std::unique_ptr<TSystemManager> windowManager;
  std::unique_ptr<TSettingsPasswordStore> store;
  DrivingPump pump;
};

TEST_F(ProgressScreenTest, AReceiveAsAPersonSeesIt) {
  windowManager->Setup().Write(setting::kPOP3Password, "");
  // Messages large enough that the gauge usually stands part-way while one comes in.
  std::vector<std::string> messages;
  for (int n = 1; n <= 3; ++n) {
    messages.push_back(TestMessage("Plan " + std::to_string(n), 40000));
  }
  server->ResetMailbox(messages);

  WhenShown<ui::TPasswordDialog> password([&](ui::TPasswordDialog& dialog, int) {
    Type(QStringLiteral("secret"));
    Picture(dialog, QStringLiteral("password-box"));
    dialog.E_password->clear();
    Type(ui::ToQt(server->password));
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  // The picture is taken while the second message comes in. How far its gauge stands
  // then depends on how the bytes arrive, so the test does not ask for it.
  bool pictured = false;
  pump.onSlice = [&](ui::TProgressDialog& window) {
    if (pictured ||
        LabelText(window, "L_current") != ui::T(text::kProgressAllLeft, {int64_t{3}, int64_t{2}}))
      return;
    pictured = true;
    Picture(window, QStringLiteral("progress-window"));
  };
  QStringList boxes;
  WhenShown<ui::TMessageBox> announcement([&](ui::TMessageBox& box, int) {
    boxes.push_back(box.windowTitle());
    Picture(box, QStringLiteral("message-box-new-mail"));
    QTest::keyClick(&box, Qt::Key_Return);
  });
  EXPECT_EQ(ui::ReceiveNewMail({nullptr, *windowManager, *store, pump}), 3);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(password.count, 1);
  EXPECT_EQ(boxes, QStringList{ui::T(text::kMessageBoxTitleInformation)});
}

TEST_F(ProgressScreenTest, AnErrorWithALongTextAndAQuestion) {
  WhenShown<ui::TMessageBox> boxes([&](ui::TMessageBox& box, int number) {
    Picture(box, number == 1 ? QStringLiteral("message-box-error")
                             : QStringLiteral("message-box-question"));
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  // A refused connection as the session words it: the step, then the system's reason.
  const std::string error = std::string(LoadText(text::kErrorConnectingServerFailedServerMay)) +
                            "\r\n\r\n" +
                            LoadFormat(text::kReasonConnectionRefused, {"pop.example.test", 110});
  EXPECT_EQ(windowPrompt.Ask(error, TMsgKind::kError, msgbtn::kOK), msgresult::kOK);
  EXPECT_EQ(windowPrompt.Ask("550 5.1.1 <nobody@example.test>: Recipient address rejected\r\n\r\n"
                             "\xBC\xCC\xD0\xF8\xA3\xBF",
                             TMsgKind::kConfirmation, msgbtn::kYesNoCancel),
            msgresult::kCancel);
  EXPECT_EQ(boxes.count, 2);
}

}  // namespace
}  // namespace kestrel::test
