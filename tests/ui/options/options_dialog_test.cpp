// The options dialog driven as a person would: the two numeric checks, the server fields
// following the address, the account stored without its host, the further connections
// with Cancel, everything written on OK and read back, and the passwords reaching the
// password store (the desktop keyring when one answers) and never the settings file in
// the clear.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <filesystem>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/root_files.h"
#include "tests/ui/options/options_fixture.h"
#include "transfer/send_queue.h"
#include "ui/options/connection_dialog.h"
#include "ui/options/security_fields.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

using test::OnModal;
using test::OptionsFixture;
using test::TypeInto;
using Note = kestrel::test::RecordingHub::Note;

// Each test opens a TOptionsDialog through OptionsFixture, drives its widgets and clicks OK or
// Cancel, then compares what the widgets show with what was stored. Stored values are read through
// a fresh TSetupManager on the settings file, through its raw bytes, or from the manager's cached
// settings. Replies must be in place before the click that needs them: prompt.Expect for a
// message, OnModal for the connection editor, because that click returns only after the editor has
// closed. Open destroys the dialog of the previous call, so a reference from an earlier Open is
// dead afterwards.
void ClickOk(TOptionsDialog& dialog) { QTest::mouseClick(dialog.BtnOK, Qt::LeftButton); }

// Every row spoils one numeric field and leaves the rest valid. The bad field sits on a page other
// than the one showing when OK is clicked, so page and focus can only be right if the dialog
// itself went back to the field.
TEST(OptionsDialog, ANumericFieldThatIsNotDigitsShowsItsPageAndWritesNothing) {
  struct Row {
    const char* name;
    // A pointer to member, because each row gets a dialog of its own and the widget exists only
    // once that dialog is open.
    QLineEdit* TOptionsDialog::*field;
    QString typed;
    int page;
    uint32_t warning;
  };
  const Row rows[] = {
      {"a letter in the minutes", &TOptionsDialog::E_checktime, QStringLiteral("1a"),
       TOptionsDialog::kReceiving, text::kErrorAutoCheckIntervalMustNumber},
      {"an empty time-out", &TOptionsDialog::E_timeout, QString(), TOptionsDialog::kNetwork,
       text::kErrorNetworkTimeOutMustNumber},
      {"a blank in the time-out", &TOptionsDialog::E_timeout, QStringLiteral("6 0"),
       TOptionsDialog::kNetwork, text::kErrorNetworkTimeOutMustNumber},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OptionsFixture fixture;
    // Taken before Open, so the comparison at the end also covers what opening the dialog might
    // write.
    const std::string before = fixture.SettingsBytes();
    TOptionsDialog& dialog = fixture.Open();
    // A valid edit on another page. If OK stored fields up to the first bad one, this name would
    // change the bytes.
    TypeInto(dialog.E_name, QStringLiteral(u"张三"));
    QLineEdit* field = dialog.*row.field;
    // The row with the empty time-out depends on this: its typed text is empty, so typing alone
    // need not remove what the field held.
    field->clear();
    TypeInto(field, row.typed);
    dialog.SelectPage(TOptionsDialog::kPersonal);
    dialog.E_name->setFocus();
    fixture.prompt.Expect();
    ClickOk(dialog);
    // Stops here if no message came, since the next checks index the first one.
    ASSERT_EQ(fixture.prompt.asked().size(), 1u);
    EXPECT_EQ(fixture.prompt.asked()[0].text, LoadText(row.warning));
    EXPECT_EQ(fixture.prompt.asked()[0].kind, TMsgKind::kWarning);
    EXPECT_EQ(dialog.CurrentPage(), row.page);
    EXPECT_EQ(dialog.GB_page->title(), dialog.SetList->item(row.page)->text());
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(fixture.SettingsBytes(), before);
    // The running program's copy must stay untouched too, not just the file.
    EXPECT_EQ(fixture.manager->Settings().autoCheckMinutes, 0);
  }
}

TEST(OptionsDialog, TheServerFieldsFollowTheAddressAsItIsLeft) {
  OptionsFixture fixture;
  fixture.manager->Setup().Update([](TIniDocument& ini) {
    ini.WriteString("Connection", "MailAddress", "a@h.example");
    ini.WriteString("Connection", "POP3Account", "A");
    ini.WriteString("Connection", "POP3Host", "H.example");
    ini.WriteString("Connection", "SMTPHost", "relay.example");
  });
  TOptionsDialog& dialog = fixture.Open();
  TypeInto(dialog.E_address, QStringLiteral("b@k.example"));
  // Nothing follows while the address is still being typed.
  EXPECT_EQ(dialog.E_account->text(), QStringLiteral("A"));
  // Moving the focus out of the address field is what makes the server fields follow.
  dialog.E_name->setFocus();
  EXPECT_EQ(dialog.E_account->text(), QStringLiteral("b"));
  EXPECT_EQ(dialog.E_POP3->text(), QStringLiteral("k.example"));
  EXPECT_EQ(dialog.E_SMTP->text(), QStringLiteral("relay.example"));
  // k.example is no known provider, so there is no notice to show.
  EXPECT_TRUE(dialog.L_provider->text().isEmpty());

  // A provider's address: its servers, ports and security, and what its password is.
  dialog.E_SMTP->setText(QStringLiteral("k.example"));
  // The SMTP field now holds the host of the current address, so this time it may follow as well.
  // The capitals in QQ.com show that the provider is found whatever the case.
  TypeInto(dialog.E_address, QStringLiteral("zhang@QQ.com"));
  dialog.E_name->setFocus();
  EXPECT_EQ(dialog.E_account->text(), QStringLiteral("zhang"));
  EXPECT_EQ(dialog.E_POP3->text(), QStringLiteral("pop.qq.com"));
  EXPECT_EQ(dialog.E_SMTP->text(), QStringLiteral("smtp.qq.com"));
  EXPECT_EQ(dialog.pop3Security->Security(), TConnectionSecurity::kImplicitTls);
  EXPECT_EQ(dialog.pop3Security->Port(), 995);
  EXPECT_EQ(dialog.smtpSecurity->Port(), 465);
  EXPECT_TRUE(dialog.L_provider->text().contains(T(text::kNoticeProviderAuthorizationCode, {"qq.com"})));

  // What the provider gave is written as such.
  ClickOk(dialog);
  const TSetupManager reread = fixture.Reread();
  EXPECT_EQ(reread.Read(setting::kPOP3Host), "pop.qq.com");
  // The empty third member is the CA file, which nobody filled in here.
  EXPECT_EQ(ReadSMTPEndpoint(reread), (TSecureEndpoint{TConnectionSecurity::kImplicitTls, 465, {}}));
}

TEST(OptionsDialog, OkWritesEveryPageAndADialogMadeLaterShowsIt) {
  OptionsFixture fixture;
  // Put in place before Open, because the dialog takes its values from the settings when it is
  // made.
  fixture.manager->Setup().WriteText("Send", "CharSet", "koi8-r");
  {
    TOptionsDialog& dialog = fixture.Open();
    // A set the list does not hold shows as its first item.
    EXPECT_EQ(dialog.CB_charset->currentText(), QStringLiteral("us-ascii"));
    // Typed with its host on purpose: the reread below expects just "user".
    TypeInto(dialog.E_account, QStringLiteral("user@host.example"));
    TypeInto(dialog.E_POP3, QStringLiteral("pop.host.example"));
    // An unusual port, so the value read back cannot be mistaken for a default.
    dialog.pop3Security->Show(TConnectionSecurity::kNone, 1110);
    // The clear-text label belongs to kNone alone and goes away with STARTTLS below. isHidden asks
    // about the label itself, whereas isVisible would also depend on whether its page is showing.
    EXPECT_FALSE(dialog.pop3Security->L_clear->isHidden());
    dialog.smtpSecurity->Show(TConnectionSecurity::kStartTls, 0);
    EXPECT_TRUE(dialog.smtpSecurity->L_clear->isHidden());
    dialog.cafile->E_file->setText(QStringLiteral("/etc/ssl/extra.pem"));
    dialog.CB_smtpauth->setChecked(false);
    EXPECT_FALSE(dialog.E_smtppassword->isEnabled());
    // UUEncode excludes MIME, so the choices that only matter for MIME are disabled with it; the
    // reread finds kUseMIME false.
    dialog.RB_UUEncode->setChecked(true);
    EXPECT_FALSE(dialog.CB_AutoQP->isEnabled());
    EXPECT_FALSE(dialog.CB_Subject8bit->isEnabled());
    EXPECT_FALSE(dialog.CB_charset->isEnabled());
    dialog.CB_outgoing->setCurrentIndex(1);
    dialog.CB_autocheck->setChecked(true);
    TypeInto(dialog.E_checktime, QStringLiteral("15"));
    TypeInto(dialog.E_timeout, QStringLiteral("30"));
    dialog.CB_wordwrap->setChecked(true);
    dialog.Btn_message->setText(QStringLiteral("Noto Sans Mono,12"));
    TypeInto(dialog.E_label[2], QStringLiteral(u"紧急"));
    dialog.RB_text->setChecked(true);
    dialog.M_sig->setPlainText(QStringLiteral(u"张三\n电话 1234"));
    ClickOk(dialog);
    EXPECT_FALSE(dialog.isVisible());
  }
  const TSetupManager reread = fixture.Reread();
  EXPECT_EQ(reread.Read(setting::kPOP3Account), "user");
  EXPECT_EQ(ReadPOP3Endpoint(reread, "Connection"),
            (TSecureEndpoint{TConnectionSecurity::kNone, 1110, "/etc/ssl/extra.pem"}));
  // Only the security is compared, as Show was given port 0 above.
  EXPECT_EQ(ReadSMTPEndpoint(reread).security, TConnectionSecurity::kStartTls);
  EXPECT_FALSE(reread.Read(setting::kSMTPAuth));
  EXPECT_FALSE(reread.Read(setting::kUseMIME));
  EXPECT_EQ(reread.Read(setting::kOutgoingCharSet), "UTF-8");
  // The disabled character set box is still written: the koi8-r set at the start has become the
  // us-ascii the box displayed.
  EXPECT_EQ(reread.Read(setting::kCharSet), "us-ascii");
  EXPECT_EQ(reread.Read(setting::kMessageFont), "Noto Sans Mono,12");
  EXPECT_EQ(reread.Read(setting::kSigType), 1);
  // The signature lives in a file of its own in the mail root, one string per line, with Chinese
  // text in a GB encoding. 张三 becomes D5 C5 C8 FD, and the digits stay ASCII.
  EXPECT_EQ(LoadRootList(reread, kSignatureFileName),
            (std::vector<std::string>{"\xD5\xC5\xC8\xFD", "\xB5\xE7\xBB\xB0 1234"}));
  EXPECT_EQ(reread.Read(setting::kAutoCheckMinutes), 15);
  // OK must also refresh the manager's cached settings, since the running program reads these
  // without loading the file again.
  const TCachedSettings& cached = fixture.manager->Settings();
  EXPECT_TRUE(cached.autoCheck);
  EXPECT_EQ(cached.autoCheckMinutes, 15);
  EXPECT_EQ(cached.timeOut, 30);
  EXPECT_EQ(cached.labels[2].name, "\xBD\xF4\xBC\xB1");  // 紧急
  // The windows hear of the word wrap and the message font, not of the list font.
  auto settingCalls = [&](TSettingChange change) {
    size_t n = 0;
    // The comparison gives a bool, which adds 1 for a matching call and 0 otherwise.
    for (const auto& call : fixture.hub.calls)
      n += call.note == Note::kSettingChanged && call.setting == change;
    return n;
  };
  EXPECT_EQ(settingCalls(TSettingChange::kWordwrapOn), 1u);
  EXPECT_EQ(settingCalls(TSettingChange::kMessageFont), 1u);
  EXPECT_EQ(settingCalls(TSettingChange::kListFont), 0u);
  // One notification for the labels.
  EXPECT_EQ(fixture.hub.Count(Note::kSetMsgLabel), 1u);

  // A new dialog and a new password store on the same manager, so nothing can survive in the
  // widgets.
  TOptionsDialog& again = fixture.Open();
  EXPECT_EQ(again.E_account->text(), QStringLiteral("user"));
  EXPECT_EQ(again.pop3Security->Security(), TConnectionSecurity::kNone);
  EXPECT_EQ(again.pop3Security->Port(), 1110);
  EXPECT_TRUE(again.RB_UUEncode->isChecked());
  EXPECT_EQ(again.CB_outgoing->currentIndex(), 1);
  EXPECT_EQ(again.M_sig->toPlainText(), QStringLiteral(u"张三\n电话 1234"));
  EXPECT_FALSE(again.CB_smtpauth->isChecked());
}

TEST(OptionsDialog, CancelAfterAddingOrDeletingAConnectionLeavesTheSettings) {
  OptionsFixture fixture;
  {
    TOptionsDialog& dialog = fixture.Open();
    dialog.SelectPage(TOptionsDialog::kConnections);
    // The list is empty, so there is no connection to edit.
    EXPECT_FALSE(dialog.BtnCEdit->isEnabled());
    // The editor names the first empty field and stays open; then it is filled.
    fixture.prompt.Expect();
    // The callback runs while the click on BtnCAdd is still waiting for the editor. Its first OK
    // is refused because the name is empty, and the second closes the editor and adds the
    // connection.
    OnModal([&](QWidget& window) {
      // The cast is unchecked, so the modal window that opens must be the connection editor.
      auto& editor = static_cast<TConnectionDialog&>(window);
      QTest::mouseClick(editor.BtnOk, Qt::LeftButton);
      EXPECT_TRUE(editor.isVisible());
      editor.E_name->setText(QStringLiteral(u"公司"));
      editor.E_pophost->setText(QStringLiteral("pop.corp.example"));
      editor.E_account->setText(QStringLiteral("li"));
      editor.E_password->setText(QStringLiteral("secret"));
      QTest::mouseClick(editor.BtnOk, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.BtnCAdd, Qt::LeftButton);
    ASSERT_EQ(fixture.prompt.asked().size(), 1u);
    EXPECT_EQ(fixture.prompt.asked()[0].text, FromQt(T(text::kLabelConnectionName) + T(text::kErrorMustNotEmpty)));
    ASSERT_EQ(dialog.LB_conn->count(), 1);
    EXPECT_EQ(dialog.LB_conn->item(0)->text(), QStringLiteral(u"公司"));
    // A new connection starts enabled, which the list shows as a ticked item.
    EXPECT_EQ(dialog.LB_conn->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(dialog.M_conn->toPlainText().contains(QStringLiteral("pop.corp.example")));
    EXPECT_EQ(dialog.Connections().Items()[0].UidlFile, "1.uid");
    // Taken after the add, so the comparison covers the Cancel click itself. That the added
    // connection was dropped shows in the total further down.
    const std::string before = fixture.SettingsBytes();
    QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton);
    EXPECT_EQ(fixture.SettingsBytes(), before);
  }
  // Saved once, with OK, and then deleted and cancelled.
  {
    TOptionsDialog& dialog = fixture.Open();
    OnModal([&](QWidget& window) {
      auto& editor = static_cast<TConnectionDialog&>(window);
      editor.E_name->setText(QStringLiteral("corp"));
      editor.E_pophost->setText(QStringLiteral("pop.corp.example"));
      editor.E_account->setText(QStringLiteral("li"));
      QTest::mouseClick(editor.BtnOk, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.BtnCAdd, Qt::LeftButton);
    ClickOk(dialog);
  }
  // The total would be 2 had the cancelled connection been kept.
  ASSERT_EQ(fixture.Reread().ReadNumber("OtherConnections", "Total", 0), 1);
  // No mail was collected, so the identifier file is made by hand under the name the connection
  // uses; otherwise the deletion would have nothing to remove.
  SaveRootList(fixture.manager->Setup(), {"UID1"}, "1.uid");
  const std::string uidFile = RootFilePath(fixture.manager->Setup(), "1.uid");
  ASSERT_TRUE(std::filesystem::exists(uidFile));
  const std::string before = fixture.SettingsBytes();
  {
    TOptionsDialog& dialog = fixture.Open();
    dialog.LB_conn->setCurrentRow(0);
    EXPECT_TRUE(dialog.BtnCDelete->isEnabled());
    QTest::mouseClick(dialog.BtnCDelete, Qt::LeftButton);
    EXPECT_EQ(dialog.LB_conn->count(), 0);
    EXPECT_TRUE(dialog.M_conn->toPlainText().isEmpty());
    // The identifier file goes at once, without a question.
    EXPECT_FALSE(std::filesystem::exists(uidFile));
    QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton);
  }
  // The snapshot dates from before this dialog was opened, so it covers both the deletion and the
  // Cancel.
  EXPECT_EQ(fixture.SettingsBytes(), before);
  EXPECT_EQ(fixture.Reread().ReadText("Connection1", "Name"), "corp");
}

// Without a keyring the passwords go to the settings scrambled; the plain run also checks
// that no keyring is found there.
TEST(OptionsDialog, WithoutKeyringPasswordsAreStoredScrambled) {
  // This test and the next one check the same variable in opposite ways, so one runs and the other
  // is skipped.
  if (getenv("KESTREL_KEYRING_TEST")) GTEST_SKIP() << "the keyring run checks the keyring";
  OptionsFixture fixture;
  EXPECT_EQ(TKeyring::Connect(), nullptr);
  TOptionsDialog& dialog = fixture.Open();
  TypeInto(dialog.E_POP3, QStringLiteral("pop.example.org"));
  TypeInto(dialog.E_account, QStringLiteral("wang"));
  TypeInto(dialog.E_password, QStringLiteral("pop-secret"));
  ClickOk(dialog);
  const std::string stored = fixture.Reread().Read(setting::kPOP3Password);
  EXPECT_FALSE(stored.empty());
  // Searches the whole file, so the plain password may not turn up under any key.
  EXPECT_EQ(fixture.SettingsBytes().find("pop-secret"), std::string::npos);
  // A new store reads the scrambled value back, which shows that it can be reversed.
  EXPECT_EQ(fixture.Open().E_password->text(), QStringLiteral("pop-secret"));
}

// Runs only inside tests/settings/with_keyring.sh, with a private unlocked keyring.
TEST(OptionsDialog, KeyringHoldsThePasswordsAndTheSettingsFileNone) {
  if (!getenv("KESTREL_KEYRING_TEST")) GTEST_SKIP() << "needs the keyring session of with_keyring.sh";
  OptionsFixture fixture;
  {
    TOptionsDialog& dialog = fixture.Open(TKeyring::Connect());
    // Connect can return null, and the store would then keep the passwords in the settings, so the
    // test stops before typing any.
    ASSERT_TRUE(fixture.passwords->UsesKeyring());
    TypeInto(dialog.E_POP3, QStringLiteral("pop.example.org"));
    TypeInto(dialog.E_account, QStringLiteral("wang@example.org"));
    TypeInto(dialog.E_password, QStringLiteral("pop-secret"));
    TypeInto(dialog.E_SMTP, QStringLiteral("smtp.example.org"));
    TypeInto(dialog.E_smtppassword, QStringLiteral("smtp-secret"));
    ClickOk(dialog);
  }
  const std::string bytes = fixture.SettingsBytes();
  EXPECT_EQ(bytes.find("pop-secret"), std::string::npos);
  // A search for the plain text would miss a scrambled copy, so both settings must be empty as
  // well.
  EXPECT_TRUE(fixture.Reread().Read(setting::kPOP3Password).empty());
  EXPECT_TRUE(fixture.Reread().Read(setting::kSMTPPassword).empty());
  // The first connection was moved into the store, so the test needs its own to look inside the
  // keyring.
  auto keyring = TKeyring::Connect();
  ASSERT_NE(keyring, nullptr);
  // Entries are found by server, account and protocol. The account lost its host here too, and the
  // SMTP password is filed under the same "wang".
  EXPECT_EQ(keyring->Lookup("pop.example.org", "wang", "pop3"), "pop-secret");
  EXPECT_EQ(keyring->Lookup("smtp.example.org", "wang", "smtp"), "smtp-secret");
  // A later dialog shows them from the keyring.
  TOptionsDialog& again = fixture.Open(TKeyring::Connect());
  EXPECT_EQ(again.E_password->text(), QStringLiteral("pop-secret"));
  EXPECT_EQ(again.E_smtppassword->text(), QStringLiteral("smtp-secret"));
  // Emptied, it leaves the keyring too.
  again.E_password->clear();
  ClickOk(again);
  // nullopt means that the entry is gone, not that an empty password is stored.
  EXPECT_EQ(keyring->Lookup("pop.example.org", "wang", "pop3"), std::nullopt);
}

}  // namespace
}  // namespace kestrel::ui
