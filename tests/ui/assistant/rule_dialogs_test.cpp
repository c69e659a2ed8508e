// The assistant's dialogs driven as a person would: the editor's OK only for a rule with
// a condition and a target, the list's arrows and check squares, and OK against Cancel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "app/system_manager.h"
#include "assistant/mail_assistant.h"
#include "settings/startup.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/assistant/rule_dialog.h"
#include "ui/assistant/rule_list_delegate.h"
#include "ui/assistant/rule_list_dialog.h"
#include "ui/assistant/rule_list_model.h"
#include "ui/shared/text_convert.h"
#include "tests/ui/support/driving.h"

namespace kestrel::ui {
namespace {

using kestrel::test::TypeInto;

// Drives the rule list and the rule editor with clicks and typed text, over a system manager on a
// fresh mail directory. Modal dialogs block in Edit or exec, so their steps are queued beforehand
// as zero timers, by WhenShown for a known dialog and by OnEditor for one that the list opens, and
// run inside the nested event loop. The list dialog edits rules of its own and hands them to the
// assistant on OK; the tests therefore call ReplaceRules before they construct it.
TFilterRule Rule(std::string subject, std::string target) {
  TFilterRule rule;
  rule.SubjectCond = std::move(subject);
  rule.TargetBox = std::move(target);
  return rule;
}

class RuleDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const TSettingsLocation location{dir.path(), dir.File(kSettingsFileName), {}};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    manager = std::make_unique<TSystemManager>(location.filePath, hub, prompt);
    // The editor offers the trash box at index 0, then these two in order of creation at 1 and 2;
    // the target indexes used in the tests rely on that.
    manager->Registry().NewBox("work");
    manager->Registry().NewBox("lists");
  }

  // Runs `steps` once the modal dialog `dialog` is up (a dialog left open is rejected).
  static void WhenShown(QDialog* dialog, std::function<void()> steps) {
    // The timer fires once an event loop runs, so this must be called before the blocking call,
    // and whatever the steps capture by reference must live until that returns.
    QTimer::singleShot(0, [dialog, steps = std::move(steps)] {
      steps();
      // Without this, steps that did not close the dialog would leave the caller blocked for good.
      // The editor rows whose OK stays disabled end this way, as a cancel.
      if (dialog->isVisible()) dialog->reject();
    });
  }
  // Runs `steps` on the rule editor the next time one opens.
  static void OnEditor(std::function<void(TRuleDialog&)> steps) {
    QTimer::singleShot(0, [steps = std::move(steps)] {
      // The editor is created inside the list dialog's click handler, so the test has no pointer
      // to it and looks up the active modal window.
      auto* editor = qobject_cast<TRuleDialog*>(QApplication::activeModalWidget());
      // A failure here leaves just this lambda; the test goes on with the failure recorded.
      ASSERT_NE(editor, nullptr);
      steps(*editor);
      if (editor->isVisible()) editor->reject();
    });
  }
  std::vector<std::string> Subjects(TRuleListDialog& dialog) {
    std::vector<std::string> subjects;
    for (const TFilterRule& rule : dialog.Model().Rules()) subjects.push_back(rule.SubjectCond);
    return subjects;
  }
  QPoint RowPoint(TRuleListDialog& dialog, int row, int x) {
    // visualRect gives viewport coordinates, the same ones the clicks use. x counts from the row's
    // left edge: 6 falls on the check square, 40 beyond it.
    const QRect rect = dialog.ActionList->visualRect(dialog.Model().index(row));
    return {rect.left() + x, rect.center().y()};
  }

  // Members are destroyed in reverse order, so the manager goes before the prompt, the hub and the
  // directory it was built with.
  test::TempDir dir;
  test::RecordingHub hub;
  test::ScriptedPrompt prompt;
  std::unique_ptr<TSystemManager> manager;
};

TEST_F(RuleDialogsTest, EditorConfirmsOnlyARuleWithAConditionAndATarget) {
  TRuleDialog editor(manager->Registry());
  std::vector<QString> offered;
  for (int i = 0; i < editor.CB_action->count(); ++i)
    offered.push_back(editor.CB_action->itemText(i));
  EXPECT_EQ(offered, (std::vector<QString>{T(text::kTrashBox), QStringLiteral("work"),
                                           QStringLiteral("lists")}))
      << "the trash box and the user mailboxes, never the inbox or the outbox";

  struct Row {
    const char* name;
    QLineEdit* entry;  // typed into, or nullptr
    int target;        // index chosen in CB_action
    bool ok;
  };
  const Row rows[] = {
      {"no condition", nullptr, 1, false},
      {"a sender", editor.E_from, 1, true},
      {"a recipient", editor.E_to, 0, true},
      {"a copy", editor.E_cc, 2, true},
      {"a subject", editor.E_subject, 1, true},
      {"a condition without a target", editor.E_subject, -1, false},
  };
  // One editor serves all the rows, so Edit has to refill it from the empty rule each time; a
  // condition left over from the row before could enable OK at opening.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TFilterRule rule;
    bool okEnabled = false;
    // Starts at the failing value, so the check after Edit also catches steps that did not run.
    bool okAtOpen = true;
    WhenShown(&editor, [&] {
      okAtOpen = editor.BtnOK->isEnabled();
      if (row.entry) TypeInto(row.entry, QStringLiteral(u"周报"));
      editor.CB_action->setCurrentIndex(row.target);
      okEnabled = editor.BtnOK->isEnabled();
      // A disabled button ignores the click. The dialog is then still visible, WhenShown rejects
      // it, and Edit returns false.
      QTest::mouseClick(editor.BtnOK, Qt::LeftButton);
    });
    const bool accepted = editor.Edit(rule, /*isNew=*/true);
    EXPECT_FALSE(okAtOpen) << "an empty rule cannot be confirmed";
    EXPECT_EQ(okEnabled, row.ok);
    EXPECT_EQ(accepted, row.ok);
    if (row.ok) {
      // The target is an index into offered as well: the copy row has 2, which is the lists
      // mailbox. The row with -1 has ok false and does not get here.
      EXPECT_EQ(rule.TargetBox, FromQt(offered[static_cast<size_t>(row.target)]));
      EXPECT_TRUE(IsCompleteRule(rule));
    }
  }
}

TEST_F(RuleDialogsTest, EditorSelectsTheTargetIgnoringCaseAndNoneForAGoneMailbox) {
  TRuleDialog editor(manager->Registry());
  // WORK selects the mailbox work, and the rule comes back with that spelling. The other name
  // matches no mailbox, so nothing is selected and OK stays disabled although the rule has
  // conditions.
  for (const auto& [target, selected] : std::vector<std::pair<std::string, QString>>{
           {"WORK", QStringLiteral("work")}, {"deleted box", QString()}}) {
    SCOPED_TRACE(target);
    TFilterRule rule = Rule("abc", target);
    // Set apart from what the editor shows, so that a rule rebuilt from its fields alone would be
    // noticed.
    rule.Enabled = false;
    rule.RuleFlag = 7;
    QString shown;
    WhenShown(&editor, [&] {
      shown = editor.CB_action->currentText();
      TypeInto(editor.E_from, QStringLiteral("x"));
      QTest::mouseClick(editor.BtnOK, Qt::LeftButton);
    });
    const bool accepted = editor.Edit(rule, /*isNew=*/false);
    EXPECT_EQ(shown, selected);
    EXPECT_EQ(accepted, !selected.isEmpty());
    if (accepted) {
      EXPECT_EQ(rule.FromCond, "x");
      EXPECT_EQ(rule.SubjectCond, "abc");
      EXPECT_EQ(rule.TargetBox, "work");
      EXPECT_FALSE(rule.Enabled) << "the editor leaves the rule's state alone";
      EXPECT_EQ(rule.RuleFlag, 7);
    }
  }
}

TEST_F(RuleDialogsTest, ArrowsMoveTheSelectedRuleAndKeepItSelected) {
  manager->Assistant().ReplaceRules({Rule("a", "work"), Rule("b", "work"), Rule("c", "work")});
  TRuleListDialog dialog(*manager);
  // Shown without exec, so the clicks are handled directly and need no timer.
  dialog.show();
  struct Step {
    QToolButton* button;
    std::vector<std::string> order;
    int selected;
  };
  // The steps build on each other, starting with b selected at row 1: up gives b, a, c, and the
  // two effective downs carry b to row 2, giving a, c, b.
  dialog.ActionList->setCurrentIndex(dialog.Model().index(1));
  const Step steps[] = {
      {dialog.SB_up, {"b", "a", "c"}, 0},
      {dialog.SB_up, {"b", "a", "c"}, 0},  // at the top nothing moves
      {dialog.SB_down, {"a", "b", "c"}, 1},
      {dialog.SB_down, {"a", "c", "b"}, 2},
      {dialog.SB_down, {"a", "c", "b"}, 2},  // nor at the bottom
  };
  for (const Step& step : steps) {
    QTest::mouseClick(step.button, Qt::LeftButton);
    EXPECT_EQ(Subjects(dialog), step.order);
    EXPECT_EQ(dialog.SelectedRow(), step.selected);
  }
}

TEST_F(RuleDialogsTest, CheckSquareTogglesAndTheRestOfTheRowOnlySelects) {
  manager->Assistant().ReplaceRules({Rule("a", "work"), Rule("b", "work")});
  TRuleListDialog dialog(*manager);
  dialog.show();
  QWidget* viewport = dialog.ActionList->viewport();
  // One click on the square does both: rule b goes off and its row becomes the selected one.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, RowPoint(dialog, 1, 6));
  EXPECT_FALSE(dialog.Model().Rules()[1].Enabled);
  EXPECT_EQ(dialog.SelectedRow(), 1);
  EXPECT_EQ(dialog.Model().index(1).data(Qt::AccessibleDescriptionRole).toString(),
            T(text::kAccessibleRuleDisabled));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, RowPoint(dialog, 0, 40));
  EXPECT_TRUE(dialog.Model().Rules()[0].Enabled);
  EXPECT_EQ(dialog.SelectedRow(), 0);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, RowPoint(dialog, 1, 6));
  EXPECT_TRUE(dialog.Model().Rules()[1].Enabled);
}

TEST_F(RuleDialogsTest, OnlyOkHandsTheEditedListToTheAssistant) {
  const std::vector<TFilterRule> before{Rule("a", "work"), Rule("b", "lists")};
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    manager->Assistant().ReplaceRules(before);
    manager->Assistant().SaveIfModified();
    TRuleListDialog dialog(*manager);
    WhenShown(&dialog, [&] {
      // Queued before the click on BtnNew, because that click does not return until the editor has
      // closed.
      OnEditor([](TRuleDialog& editor) {
        TypeInto(editor.E_subject, QStringLiteral(u"新"));
        QTest::mouseClick(editor.BtnOK, Qt::LeftButton);
      });
      QTest::mouseClick(dialog.BtnNew, Qt::LeftButton);
      // The new rule stands last, giving a, b, 新. Removing row 0 leaves b, 新 with b selected, and
      // one step down makes it 新, b, the order expected after OK.
      dialog.ActionList->setCurrentIndex(dialog.Model().index(0));
      QTest::mouseClick(dialog.BtnRemove, Qt::LeftButton);
      QTest::mouseClick(dialog.SB_down, Qt::LeftButton);
      QTest::mouseClick(confirm ? dialog.BtnOK : dialog.BtnCancel, Qt::LeftButton);
    });
    dialog.exec();
    const std::vector<TFilterRule>& rules = manager->Assistant().Rules();
    if (!confirm) {
      EXPECT_EQ(rules, before);
      continue;
    }
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].SubjectCond, FromQt(QStringLiteral(u"新")));
    // The steps chose no target, so this is the one a new rule starts with.
    EXPECT_EQ(rules[0].TargetBox, FromQt(T(text::kTrashBox)));
    EXPECT_TRUE(rules[0].Enabled);
    EXPECT_EQ(rules[1], before[1]);
    // Written at once: a fresh reader of the file sees the new list.
    EXPECT_EQ(TMailAssistant(manager->Assistant().Path()).Rules(), rules);
  }
}

}  // namespace
}  // namespace kestrel::ui
