// The small dialogs on a real X server, pictured under <build>/screenshots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

#include "app/system_manager.h"
#include "settings/startup.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/support/screenshot.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/dialogs/mailbox_properties_dialog.h"
#include "ui/dialogs/new_password_dialog.h"
#include "ui/dialogs/processing_dialog.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {
namespace {

TEST(DialogsScreen, AboutAndInputBoxes) {
  // Ends the test before a picture is taken when Qt runs on another platform plugin, such as
  // offscreen, where the window would not come from an X server.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(KESTREL_SOURCE_DIR "/ui/app/kestrel.svg")));
  TAboutDialog about;
  kestrel::test::Picture(about, QStringLiteral("about-box"));

  TInputDialog input;
  input.L_prompt->setText(T(text::kPromptEnterPasswordDecryptMailbox));
  // Set by hand because the box is pictured without going through Ask; with this mode the picture
  // shows masking characters instead of the word.
  input.E_input->setEchoMode(QLineEdit::Password);
  input.E_input->setText(QStringLiteral("secret"));
  kestrel::test::Picture(input, QStringLiteral("input-box"));
}

// Builds a mail root with one filled mailbox, then pictures the properties of that box and the two
// dialogs of the encryption step.
TEST(DialogsScreen, MailboxPropertiesAndEncryption) {
  kestrel::test::TempDir dir;
  kestrel::test::ScriptedPrompt prompt;
  kestrel::test::RecordingHub hub;
  const TSettingsLocation location{dir.path(), dir.File(kSettingsFileName), {}};
  ASSERT_TRUE(InitializeMailRoot(location, prompt));
  TSystemManager manager(location.filePath, hub, prompt);
  manager.Registry().NewBox("\xCB\xBD\xC8\xCB\xD0\xC5\xBC\xFE");  // 私人信件
  std::unique_ptr<TBoxObject> box = manager.Registry().FindBox("\xCB\xBD\xC8\xCB\xD0\xC5\xBC\xFE");
  // Three messages of 1500 bytes each, so that the count and the sizes in the picture are not
  // zero.
  for (int i = 0; i < 3; ++i) {
    TMailHead head;
    TMemoryStream text{std::string(1500, 'x')};
    box->Mailbox().AppendMessage(head, text);
  }
  kestrel::test::CountingPump pump;
  TMailboxPropertiesDialog properties(*box, prompt, pump);
  kestrel::test::Picture(properties, QStringLiteral("mailbox-properties"));

  // The entries are filled in directly and Ask is not called, so nothing blocks and no password is
  // judged.
  TNewPasswordDialog password(prompt);
  password.Edit1->setText(QStringLiteral("secret"));
  password.Edit2->setText(QStringLiteral("secret"));
  kestrel::test::Picture(password, QStringLiteral("encrypt-password"));

  TProcessingDialog processing;
  // The picture has to be taken inside the step: Run shows the dialog, calls the step and hides
  // the dialog again before it returns.
  processing.Run(T(text::kProgressEncryptingMailbox), pump,
                 [&](const std::function<void(int)>& show) {
                   // Moves the gauge to 40 percent first, so the picture shows a partly filled
                   // bar.
                   show(40);
                   kestrel::test::Picture(processing, QStringLiteral("encrypt-processing"));
                 });
}

}  // namespace
}  // namespace kestrel::ui
