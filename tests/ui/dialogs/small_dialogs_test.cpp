// The small dialogs driven as a person would: typed text, OK, Cancel and Esc, and the
// checks of the mailbox name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>


#include "app/box_registry.h"
#include "kestrel_version.h"
#include "resources/text_table.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/mailbox_name_dialog.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/dialogs/password_dialog.h"
#include "ui/shared/message_box.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"
#include "tests/ui/support/driving.h"

namespace kestrel::ui {
namespace {

using kestrel::test::OnModal;
using kestrel::test::Type;

// Finds a button by its object name at any depth below the window. The result is null when there
// is none, so the names used in the tests must match those set in the dialogs.
QPushButton* ButtonNamed(QWidget& window, const char* name) {
  return window.findChild<QPushButton*>(QLatin1String(name));
}

// The typed text comes back in every case, even after Cancel or Esc; only the return value of Ask
// tells whether the user agreed. A caller must look at that value before using the text.
TEST(InputDialog, ReturnsTheTypedTextOnOkAndOnCancel) {
  struct Row {
    const char* name;
    bool password;
    bool ok;
  };
  // In the rows that are not confirmed, the password flag also picks the way out: masked leaves by
  // the Cancel button, plain by Esc.
  const Row rows[] = {{"plain, OK", false, true},
                      {"masked, OK", true, true},
                      {"masked, Cancel", true, false},
                      {"plain, Esc", false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TInputDialog dialog;
    QLineEdit::EchoMode echo{};
    // Registered before Ask, because Ask does not return until the dialog has closed.
    OnModal([&](QWidget& window) {
      // Read while the dialog is open and compared after it has closed, since Ask is what sets the
      // mode from its password argument.
      echo = dialog.E_input->echoMode();
      Type(QStringLiteral(u"新地址簿"));
      if (row.ok) {
        QTest::mouseClick(ButtonNamed(window, "BtnOK"), Qt::LeftButton);
      } else if (row.password) {
        QTest::mouseClick(ButtonNamed(window, "BtnCancel"), Qt::LeftButton);
      } else {
        QTest::keyClick(&window, Qt::Key_Escape);
      }
    });
    std::string text;
    EXPECT_EQ(dialog.Ask(T(text::kPromptNameNewAddressBook), row.password, text), row.ok);
    EXPECT_EQ(ToQt(text), QStringLiteral(u"新地址簿"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kestrel"));
    EXPECT_EQ(dialog.L_prompt->text(), T(text::kPromptNameNewAddressBook));
    EXPECT_EQ(echo, row.password ? QLineEdit::Password : QLineEdit::Normal);
  }
}

// Types 300 characters and expects 255 back, so the limit cuts off the rest without refusing the
// entry.
TEST(InputDialog, TakesAtMost255CharactersAndStartsFromTheGivenText) {
  TInputDialog dialog;
  OnModal([&](QWidget& window) {
    EXPECT_EQ(dialog.E_input->text(), QStringLiteral(u"旧名"));
    dialog.E_input->clear();
    Type(QString(300, QLatin1Char('x')));
    QTest::keyClick(&window, Qt::Key_Return);
  });
  // The same variable goes in as the starting text and comes out as the answer. It holds GB
  // encoded bytes, while the field shows the converted characters.
  std::string text = "\xBE\xC9\xC3\xFB";  // "旧名"
  EXPECT_TRUE(dialog.Ask(T(text::kPromptRenameAddressBookPlaceholder, {std::string_view("old")}),
                         false, text));
  EXPECT_EQ(text, std::string(255, 'x'));
}

// One dialog object is asked twice, so anything left over from the first answer would show up in
// the second.
TEST(PasswordDialog, AsksForTheAccountAndStartsEmptyEachTime) {
  TPasswordDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), T(text::kTitlePassword));
  EXPECT_EQ(dialog.CB_pwd->text(), T(text::kCheckRememberPassword).trimmed());

  // OK with the remember box ticked.
  OnModal([&](QWidget& window) {
    EXPECT_EQ(dialog.L_address->text(), QStringLiteral("zhang on pop.example.test"));
    // Type is not told which widget to use, so the password field must have the focus as soon as
    // the dialog opens.
    EXPECT_EQ(QApplication::focusWidget(), dialog.E_password);
    EXPECT_EQ(dialog.E_password->echoMode(), QLineEdit::Password);
    Type(QStringLiteral(u"s3cret口令"));
    dialog.CB_pwd->setChecked(true);
    QTest::keyClick(&window, Qt::Key_Return);
  });
  std::string password;
  bool remember = false;
  ASSERT_TRUE(dialog.Ask(QStringLiteral("zhang on pop.example.test"), password, remember));
  EXPECT_EQ(ToQt(password), QStringLiteral(u"s3cret口令"));
  EXPECT_TRUE(remember);
  EXPECT_TRUE(dialog.E_password->text().isEmpty()) << "the password does not stay in the box";

  // Shown again: empty; Esc cancels and leaves the answers alone.
  OnModal([&](QWidget& window) {
    EXPECT_TRUE(dialog.E_password->text().isEmpty());
    Type(QStringLiteral("typed"));
    QTest::keyClick(&window, Qt::Key_Escape);
  });
  // A known value is set first, so that a cancelled Ask that wrote "typed" or an empty string into
  // it would be noticed.
  password = "before";
  EXPECT_FALSE(dialog.Ask(QStringLiteral("li on mail.example.test"), password, remember));
  EXPECT_EQ(password, "before");
}

// Provides a registry with one mailbox of the user's, "Work", for the name checks to collide with.
// The mail root must exist before the setup manager opens its settings file, and the registry is
// built on that manager, so it is declared after it and destroyed first.
class BoxNameDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    location = {dir.path(), dir.File(kSettingsFileName)};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    setup = std::make_unique<TSetupManager>(location.filePath);
    registry = std::make_unique<TBoxRegistry>(*setup, hub);
    registry->NewBox("Work");
  }

  // Types `name` into a fresh dialog and presses OK; returns the warnings shown, and
  // cancels the dialog when it stayed open.
  std::vector<QString> TryName(const QString& name, bool& accepted, std::string& result) {
    std::vector<QString> warnings;
    TMailboxNameDialog dialog(*registry);
    OnModal([&](QWidget& window) {
      dialog.Edit1->clear();
      Type(name);
      // The warning box opens inside OK's handling; answer it, then leave the dialog.
      QTimer::singleShot(0, [&] {
        // While a warning is up, two modal windows are open, and the active one is the warning on
        // top of the name dialog.
        auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
        // No warning box means the name was accepted and the dialog has closed by itself, so there
        // is nothing to answer or cancel.
        if (box == nullptr) return;
        warnings.push_back(box->findChild<QWidget*>(QStringLiteral("L_text"))->accessibleName());
        EXPECT_EQ(box->windowTitle(), T(text::kMessageBoxTitleWarning));
        QTest::keyClick(box, Qt::Key_Return);
        // Put off once more, because the warning's own event loop must end and OK's handling must
        // return before the name dialog can be examined and dismissed.
        QTimer::singleShot(0, [&] {
          EXPECT_TRUE(dialog.isVisible()) << "a refused name keeps the dialog open";
          dialog.reject();
        });
      });
      // Comes after the timer is queued: for a refused name this click does not return until the
      // warning has been answered.
      QTest::mouseClick(ButtonNamed(window, "BtnOK"), Qt::LeftButton);
    });
    accepted = dialog.Ask(T(text::kPromptNameMailboxCreate), result);
    return warnings;
  }

  test::TempDir dir;
  TSettingsLocation location;
  test::ScriptedPrompt prompt;
  test::RecordingHub hub;
  std::unique_ptr<TSetupManager> setup;
  std::unique_ptr<TBoxRegistry> registry;
};

// Names are compared without regard to letter case, yet the warning quotes what was typed: "wORK"
// collides with "Work" and is reported as "wORK". The fixture never creates the inbox, so that row
// shows that fixed mailboxes are taken from the start.
TEST_F(BoxNameDialogTest, RefusesAnEmptyOrExistingNameAndKeepsTheDialogOpen) {
  struct Row {
    const char* name;
    QString typed;
    QString warning;  // empty: accepted
  };
  const Row rows[] = {
      {"empty", QString(), T(text::kErrorMailboxNameMustNotEmpty)},
      {"existing", QStringLiteral("Work"),
       T(text::kErrorMailboxNameAlreadyExists, {std::string_view("Work")})},
      {"existing but for letter case", QStringLiteral("wORK"),
       T(text::kErrorMailboxNameAlreadyExists, {std::string_view("wORK")})},
      {"a fixed mailbox", T(text::kInbox),
       T(text::kErrorMailboxNameAlreadyExists, {std::string_view(LoadText(text::kInbox))})},
      {"new", QStringLiteral(u"私人信件"), QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool accepted = false;
    std::string result;
    const std::vector<QString> warnings = TryName(row.typed, accepted, result);
    if (row.warning.isEmpty()) {
      EXPECT_TRUE(warnings.empty());
      EXPECT_TRUE(accepted);
      // The result is compared only for an accepted name; for a refused one the test promises
      // nothing about it.
      EXPECT_EQ(ToQt(result), row.typed);
    } else {
      EXPECT_EQ(warnings, std::vector<QString>{row.warning});
      EXPECT_FALSE(accepted);
    }
  }
}

TEST(AboutDialog, ShowsTheBuildsVersionAndTheThanks) {
  TAboutDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(dialog.L_version->text(),
            T(text::kLabelVersion) + QStringLiteral(KESTREL_FILE_VERSION));
  EXPECT_EQ(dialog.Memo->toPlainText(), T(text::kAboutThankYouUsingProgram) + QLatin1Char('\n') +
                                            T(text::kAboutPleaseSendOpinionsSuggestionsAuthor));
  EXPECT_TRUE(dialog.Memo->isReadOnly());
  // The Return key must close the box as accepted; if it did not, exec below would not return.
  OnModal([&](QWidget& window) { QTest::keyClick(&window, Qt::Key_Return); });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace kestrel::ui
