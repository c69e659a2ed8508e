// Every page of the options dialog and the connection editor on a real X server, pictured
// under <build>/screenshots.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "tests/ui/options/options_fixture.h"
#include "tests/ui/support/screenshot.h"
#include "transfer/pop_connections.h"
#include "ui/options/connection_dialog.h"
#include "ui/options/security_fields.h"

namespace kestrel::ui {
namespace {

// Fills a fresh settings directory with an account and two connections, then pictures each dialog
// page in turn, the server page again for a known provider, and the connection editor by itself.
// The settings and connections must be saved before Open, because the dialog reads them when it is
// made. Apart from the platform check nothing is compared; the pictures are the result.
TEST(OptionsScreen, EveryPageAndTheConnectionEditor) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  test::OptionsFixture fixture;
  TSetupManager& setup = fixture.manager->Setup();
  // Text goes into the settings as GB bytes, the form in which they are stored.
  setup.Update([](TIniDocument& ini) {
    ini.WriteString("Connection", "name", "\xD5\xC5\xC8\xFD");                          // 张三
    ini.WriteString("Connection", "Organization", "\xB1\xB1\xBE\xA9\xB4\xF3\xD1\xA7");  // 北京大学
    ini.WriteString("Connection", "MailAddress", "zhangsan@example.org");
    ini.WriteString("Connection", "SMTPHost", "smtp.example.org");
    ini.WriteString("Connection", "POP3Host", "pop.example.org");
    ini.WriteString("Connection", "POP3Account", "zhangsan");
    ini.WriteInteger("Signature", "SigType", 1);
  });
  // A store of its own, as the fixture creates one only in Open.
  TSettingsPasswordStore store(setup, fixture.dir.path(), nullptr);
  TConnections connections(setup, store);
  TOneConnection work;
  work.Name = "\xB9\xAB\xCB\xBE\xD3\xCA\xCF\xE4";  // 公司邮箱
  work.POP3Server = "pop.corp.example";
  work.Account = "zhang";
  work.Enabled = true;
  work.UidlFile = "1.uid";
  // Copies the server and account, but needs a separate identifier file.
  TOneConnection old = work;
  old.Name = "\xBE\xC9\xD3\xCA\xCF\xE4";  // 旧邮箱
  old.Enabled = false;
  old.UidlFile = "2.uid";
  connections.Items() = {work, old};
  connections.Save();

  TOptionsDialog& dialog = fixture.Open();
  dialog.M_sig->setPlainText(QStringLiteral(u"张三\n北京大学计算机系"));
  dialog.LB_conn->setCurrentRow(0);
  // Indexed by page number, so it needs the order of the page constants and at least kPageCount
  // entries; page 1 gives options-1-servers.
  const char* names[] = {"personal", "servers", "sending",   "receiving", "connections",
                         "fonts",    "labels",  "signature", "network"};
  for (int page = 0; page < TOptionsDialog::kPageCount; ++page) {
    dialog.SelectPage(page);
    kestrel::test::Picture(
        dialog, QStringLiteral("options-%1-%2").arg(page).arg(QLatin1String(names[page])));
  }
  // A provider that wants an authorization code, and a server without TLS.
  dialog.SelectPage(TOptionsDialog::kPersonal);
  test::TypeInto(dialog.E_address, QStringLiteral("zhangsan@163.com"));
  dialog.E_name->setFocus();
  dialog.SelectPage(TOptionsDialog::kServers);
  // Comes after the address is left, since that step fills in the provider's own security and
  // ports.
  dialog.smtpSecurity->Show(TConnectionSecurity::kNone, 25);
  kestrel::test::Picture(dialog, QStringLiteral("options-servers-provider"));

  TConnectionDialog editor(fixture.prompt);
  editor.Show(work);
  kestrel::test::Picture(editor, QStringLiteral("connection-editor"));
}

}  // namespace
}  // namespace kestrel::ui
