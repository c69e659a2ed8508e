// The server page's connection test against the sandboxed Dovecot: the place that answers
// goes into the fields and the report names it; nothing is ever logged in.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "resources/text_ids.h"
#include "tests/transfer/dovecot_sandbox.h"
#include "tests/ui/options/options_fixture.h"
#include "ui/options/security_fields.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

TEST(OptionsProbe, TheAnsweringServerIsReportedAndKept) {
  std::optional<kestrel::test::DovecotSandbox> sandbox =
      kestrel::test::DovecotSandbox::Load(KESTREL_DOVECOT_DIR);
  if (!sandbox) GTEST_SKIP() << "the Dovecot sandbox is not running (ctest starts it)";
  test::OptionsFixture fixture;
  TOptionsDialog& dialog = fixture.Open();
  dialog.E_POP3->setText(QStringLiteral("127.0.0.1"));
  dialog.pop3Security->Show(TConnectionSecurity::kStartTls, sandbox->pop3Port);
  dialog.cafile->E_file->setText(ToQt(sandbox->caFile));
  const size_t sessions = sandbox->Logouts();
  fixture.prompt.Expect();
  QTest::mouseClick(dialog.Btn_probe, Qt::LeftButton);
  ASSERT_EQ(fixture.prompt.asked().size(), 1u);
  const std::string& report = fixture.prompt.asked()[0].text;
  EXPECT_NE(report.find(FromQt(T(text::kProbeAnswered, {"127.0.0.1", std::to_string(sandbox->pop3Port),
                                                         FromQt(T(text::kSecurityStartTls))}))),
            std::string::npos)
      << report;
  EXPECT_EQ(dialog.E_POP3->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(dialog.pop3Security->Port(), sandbox->pop3Port);
  EXPECT_TRUE(dialog.isEnabled());
  // The server saw no session that logged in.
  EXPECT_EQ(sandbox->Logouts(), sessions);
}

}  // namespace
}  // namespace kestrel::ui
