// The assistant's dialogs on a real X server, pictured under <build>/screenshots.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>

#include "app/system_manager.h"
#include "assistant/mail_assistant.h"
#include "settings/startup.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/support/screenshot.h"
#include "ui/assistant/rule_dialog.h"
#include "ui/assistant/rule_list_dialog.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// Builds a mail root in a temporary directory, gives its assistant two rules and saves a picture
// of the rule list and one of the rule editor. One manager feeds both dialogs: the list shows the
// rules put in by ReplaceRules, and the editor gets the registry, so the target mailbox is created
// before either is built.
TEST(RuleDialogsScreen, RuleListAndEditor) {
  // Another platform plugin would picture something else than a real X server shows, so the test
  // ends here on one.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  kestrel::test::TempDir dir;
  kestrel::test::ScriptedPrompt prompt;
  kestrel::test::RecordingHub hub;
  const TSettingsLocation location{dir.path(), dir.File(kSettingsFileName), {}};
  ASSERT_TRUE(InitializeMailRoot(location, prompt));
  TSystemManager manager(location.filePath, hub, prompt);
  const std::string work = FromQt(QStringLiteral(u"工作"));
  manager.Registry().NewBox(work);
  TFilterRule fromBoss;
  fromBoss.FromCond = "boss@example.com";
  fromBoss.SubjectCond = FromQt(QStringLiteral(u"周报"));
  fromBoss.TargetBox = work;
  TFilterRule lists;
  lists.ToCond = "list@lists.example.org";
  lists.TargetBox = work;
  // The other rule stays on, so the list picture shows both states of the check square.
  lists.Enabled = false;
  manager.Assistant().ReplaceRules({fromBoss, lists});

  TRuleListDialog list(manager);
  list.ActionList->setCurrentIndex(list.ActionList->model()->index(0, 0));
  kestrel::test::Picture(list, QStringLiteral("rule-list"));

  TRuleDialog editor(manager.Registry());
  editor.E_from->setText(QStringLiteral("boss@example.com"));
  editor.E_subject->setText(QStringLiteral(u"周报"));
  kestrel::test::Picture(editor, QStringLiteral("rule-editor"));
}

}  // namespace
}  // namespace kestrel::ui
