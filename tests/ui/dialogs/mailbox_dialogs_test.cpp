// The dialogs of mailbox maintenance and encryption driven as a person would: the
// password typed twice, the gauge of the cipher step, and the properties with compress
// and check.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/mailbox_maintenance.h"
#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/startup.h"
#include "store/mailbox_cipher.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/dialogs/mailbox_properties_dialog.h"
#include "ui/dialogs/new_password_dialog.h"
#include "ui/dialogs/processing_dialog.h"
#include "ui/shared/text_convert.h"
#include "tests/ui/support/driving.h"

namespace kestrel::ui {
namespace {

using kestrel::test::TypeInto;

// Runs the dialog once for each pair of entries. A refused pair must raise exactly one warning and
// give no password once the dialog is dismissed; an accepted pair must give the password in the
// program's own byte encoding.
TEST(NewPasswordDialog, KeepsAskingUntilTheTwoEntriesAgree) {
  struct Row {
    const char* name;
    QString first, second;
    const char* warning;  // nullptr: accepted
  };
  const Row rows[] = {
      {"entries that differ", QStringLiteral("one"), QStringLiteral("two"),
       LoadText(text::kErrorTwoPasswordsDiffer).data()},
      {"both empty", QString(), QString(), LoadText(text::kErrorPasswordMustNotEmpty).data()},
      {"the same twice", QStringLiteral(u"口令pw"), QStringLiteral(u"口令pw"), nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScriptedPrompt prompt;
    TNewPasswordDialog dialog(prompt);
    EXPECT_EQ(dialog.Edit1->echoMode(), QLineEdit::Password);
    // Announced before Ask, because the warning is raised inside it, while OK is being handled.
    if (row.warning) prompt.Expect();
    // Queued before Ask, which blocks until the dialog closes; the timer fires in the dialog's own
    // event loop and plays the user. Without the reject in its last line a refused pair would
    // leave Ask waiting forever.
    QTimer::singleShot(0, [&] {
      TypeInto(dialog.Edit1, row.first);
      TypeInto(dialog.Edit2, row.second);
      QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
      if (dialog.isVisible()) dialog.reject();  // a refused password keeps it open
    });
    const std::optional<std::string> password = dialog.Ask();
    if (row.warning) {
      EXPECT_FALSE(password);
      ASSERT_EQ(prompt.asked().size(), 1u);
      EXPECT_EQ(prompt.asked()[0].text, row.warning);
      EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kWarning);
    } else {
      EXPECT_EQ(password, FromQt(row.first));
    }
    // Checked for refused and accepted rows alike: the first field must be cleared however Ask
    // ended.
    EXPECT_TRUE(dialog.Edit1->text().isEmpty()) << "no password stays in the dialog";
  }
}

// Runs the same dialog twice, first with a step that reports progress and then with one that
// throws, so it also shows that a dialog can be used again after a finished run.
TEST(ProcessingDialog, ShowsTheGaugeWhileTheStepRunsAndClosesAfterAFailure) {
  test::CountingPump pump;
  TProcessingDialog dialog;
  std::vector<int> seen;
  dialog.Run(T(text::kProgressEncryptingMailbox), pump, [&](const std::function<void(int)>& show) {
    EXPECT_TRUE(dialog.isVisible());
    // 10 is reported twice to prove that a repeated value does not pump events again. Showing the
    // dialog pumps once, then 10, 55 and 100 once each, which gives the 4 calls expected below.
    for (int percent : {10, 10, 55, 100}) {
      show(percent);
      seen.push_back(dialog.Gauge->value());
    }
  });
  EXPECT_EQ(seen, (std::vector<int>{10, 10, 55, 100}));
  EXPECT_EQ(pump.calls, 4);  // once shown, then for each new percent
  EXPECT_EQ(dialog.L_caption->text(), T(text::kProgressEncryptingMailbox));
  EXPECT_FALSE(dialog.isVisible());

  // The exception must reach the caller of Run, and the dialog must still be hidden on the way
  // out; otherwise it would stay on the screen after the failed step.
  EXPECT_THROW(dialog.Run(T(text::kProgressDecryptingMailbox), pump,
                          [](const std::function<void(int)>&) { throw Exception("disk full"); }),
               Exception);
  EXPECT_FALSE(dialog.isVisible());
}

// Gives each test a fresh mail root with a mailbox "work" holding two messages of known size.
class PropertiesDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const TSettingsLocation location{dir.path(), dir.File(kSettingsFileName), {}};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    manager = std::make_unique<TSystemManager>(location.filePath, hub, prompt);
    manager->Registry().NewBox("work");
    box = manager->Registry().FindBox("work");
    // Counting the text alone, 1520 + 1008 = 2528 bytes, or 2.47 K, which is shown as 2.5K. The
    // second message is 0.98 K, shown as 1.0K, and the first 1.48 K, shown as 1.5K.
    for (size_t bytes : {1520u, 1008u}) {
      TMailHead head;
      TMemoryStream text{std::string(bytes, 'x')};
      box->Mailbox().AppendMessage(head, text);
      // Appending fills in the number, so after the loop this is the number of the 1008 byte
      // message.
      last = head.number;
    }
  }

  // Members are destroyed in reverse order: the box goes before the manager, and both go before
  // the prompt, the hub and the directory they were built on. Keep that order when adding members.
  test::TempDir dir;
  test::RecordingHub hub;
  test::ScriptedPrompt prompt;
  test::CountingPump pump;
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TBoxObject> box;
  int32_t last = 0;
};

TEST_F(PropertiesDialogTest, ShowsTheMeasurementsAndCompressesAndChecks) {
  // Deleting only marks the space as free. The dialog therefore counts one message but still shows
  // the full 2.5K, with 1.0K of it free, until Compress is clicked. The deletion comes before the
  // dialog is built, so that its first figures include it.
  box->Mailbox().DeleteMessage(last);
  TMailboxPropertiesDialog dialog(*box, prompt, pump);
  EXPECT_EQ(dialog.windowTitle(), T(text::kGroupMailbox));
  EXPECT_EQ(dialog.E_name->text(), QStringLiteral("work"));
  EXPECT_EQ(dialog.E_create->text(), ToQt(MailboxProperties(*box).created));
  EXPECT_EQ(dialog.E_totalrec->text(), QStringLiteral("1"));
  EXPECT_EQ(dialog.E_fullsize->text(), QStringLiteral("2.5K"));
  EXPECT_EQ(dialog.E_freesize->text(), QStringLiteral("1.0K"));
  // No check has run yet, so the number of errors is not known; only BtnCheck fills this in.
  EXPECT_EQ(dialog.E_error->text(), T(text::kValueUnknown));

  QTest::mouseClick(dialog.Btn_Compress, Qt::LeftButton);
  EXPECT_EQ(dialog.E_fullsize->text(), QStringLiteral("1.5K"));
  EXPECT_EQ(dialog.E_freesize->text(), QStringLiteral("0.0K"));
  QTest::mouseClick(dialog.BtnCheck, Qt::LeftButton);
  EXPECT_EQ(dialog.E_error->text(), T(text::kResultNoErrors));

  // A separator overwritten behind the dialog's back: one bad record.
  const std::string boxFile = box->Mailbox().BoxFileName();
  std::string bytes = ReadFileBytes(boxFile, 1 << 20).value();
  // Flipping one bit is certain to change the byte, whatever it was, and leaves the file length as
  // it is, so the check meets a damaged separator and not a shortened file.
  bytes[0] ^= 1;
  WriteFileAtomically(boxFile, bytes);
  QTest::mouseClick(dialog.BtnCheck, Qt::LeftButton);
  EXPECT_EQ(dialog.E_error->text(), T(text::kResultIndexErrors, {std::string_view("1")}));
}

// A failure (here the mailbox encrypted by another program meanwhile) is shown, and the
// dialog stays with what it showed.
TEST_F(PropertiesDialogTest, AFailingCommandIsShownAndTheDialogStays) {
  // Built while the mailbox is still plain, so its figures date from before the encryption.
  TMailboxPropertiesDialog dialog(*box, prompt, pump);
  // A second object on the same files plays the other program; the dialog's own box is not told of
  // the change.
  TMailBox other(box->BasePath());
  EncryptMailbox(other, "pw", {}, {1, 1 << 20});
  prompt.Expect();
  QTest::mouseClick(dialog.BtnCheck, Qt::LeftButton);
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kError);
  EXPECT_EQ(dialog.E_error->text(), T(text::kValueUnknown));
  // Both messages are still counted, as this test deletes none: the failed check must not clear or
  // replace the earlier figures.
  EXPECT_EQ(dialog.E_totalrec->text(), QStringLiteral("2"));
}

}  // namespace
}  // namespace kestrel::ui
