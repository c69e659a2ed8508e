/*
 * Builds the window that lists the assistant's rules and carries out its buttons. The rules live
 * in a TRuleListModel for as long as the window is open; each command finds its row through
 * SelectedRow, changes the model, which tells the view, and then selects the row the user is
 * expected to go on with. accept moves the rules out of the model into the assistant and has them
 * saved, so it is the one place where edits leave the dialog.
 */
#include "ui/assistant/rule_list_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/system_manager.h"
#include "assistant/mail_assistant.h"
#include "resources/text_ids.h"
#include "ui/assistant/rule_dialog.h"
#include "ui/assistant/rule_list_delegate.h"
#include "ui/assistant/rule_list_model.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

QPushButton* SideButton(QWidget* parent, uint32_t caption, const char* name) {
  auto* button = new QPushButton(T(caption), parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

QToolButton* ArrowButton(QWidget* parent, QStyle::StandardPixmap picture, uint32_t caption,
                         const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setIcon(parent->style()->standardIcon(picture));
  button->setToolTip(T(caption));
  button->setAccessibleName(T(caption));
  return button;
}

}  // namespace

TRuleListDialog::TRuleListDialog(TSystemManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
  setObjectName(QStringLiteral("TDlg_assiview"));
  setWindowTitle(T(text::kTitleMailboxAssistant));
  Img_assist = new QLabel(this);
  Img_assist->setObjectName(QStringLiteral("Img_assist"));
  Img_assist->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
  P_desc = new QLabel(T(text::kLabelWhenNewMailArrivesPerform), this);
  P_desc->setObjectName(QStringLiteral("P_desc"));

  // The model takes its vector by value, so toggling, editing or moving rows leaves the
  // assistant's own rules alone until accept.
  model_ = new TRuleListModel(manager_.Assistant().Rules(), this);
  ActionList = new QListView(this);
  ActionList->setObjectName(QStringLiteral("ActionList"));
  ActionList->setAccessibleName(T(text::kTitleMailboxAssistant));
  ActionList->setModel(model_);
  ActionList->setSelectionMode(QAbstractItemView::SingleSelection);
  ActionList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ActionList->setMinimumSize(420, 200);
  // setItemDelegate does not take ownership, hence the list as parent, which deletes the delegate.
  auto* delegate = new TRuleListDelegate(ActionList);
  ActionList->setItemDelegate(delegate);
  connect(delegate, &TRuleListDelegate::Toggled, this, [this](int row) { model_->Toggle(row); });
  // The view emits this only for a double click on a row. The index is dropped because EditRule
  // works on the selected row.
  connect(ActionList, &QListView::doubleClicked, this, [this] { EditRule(); });

  BtnNew = SideButton(this, text::kButtonNew, "BtnNew");
  BtnProperty = SideButton(this, text::kButtonProperties, "BtnProperty");
  BtnRemove = SideButton(this, text::kButtonDelete, "BtnRemove");
  SB_up = ArrowButton(this, QStyle::SP_ArrowUp, text::kButtonMoveUp, "SB_up");
  SB_down = ArrowButton(this, QStyle::SP_ArrowDown, text::kButtonMoveDown, "SB_down");
  connect(BtnNew, &QPushButton::clicked, this, [this] { NewRule(); });
  connect(BtnProperty, &QPushButton::clicked, this, [this] { EditRule(); });
  connect(BtnRemove, &QPushButton::clicked, this, [this] { RemoveRule(); });
  connect(SB_up, &QToolButton::clicked, this, [this] { MoveRule(-1); });
  connect(SB_down, &QToolButton::clicked, this, [this] { MoveRule(1); });

  const TDialogButtons buttons = MakeOkCancel(*this);
  BtnOK = buttons.ok;
  BtnCancel = buttons.cancel;

  auto* head = new QHBoxLayout;
  head->addWidget(Img_assist);
  head->addWidget(P_desc, 1);
  auto* arrows = new QHBoxLayout;
  arrows->addWidget(SB_up);
  arrows->addWidget(SB_down);
  arrows->addStretch();
  auto* side = new QVBoxLayout;
  side->addWidget(BtnNew);
  side->addWidget(BtnProperty);
  side->addWidget(BtnRemove);
  side->addLayout(arrows);
  side->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(ActionList, 1);
  middle->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addLayout(middle, 1);
  layout->addWidget(buttons.box);
  if (model_->rowCount() > 0) Select(0);
  FixDialog(*this);
}

// Reads the selection, not the current index, and single selection mode means that there is at
// most one row to return.
int TRuleListDialog::SelectedRow() const {
  const QModelIndexList rows = ActionList->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

// In single selection mode making a row current selects it too, which is what SelectedRow reads
// afterwards.
void TRuleListDialog::Select(int row) {
  ActionList->setCurrentIndex(model_->index(row));
}

void TRuleListDialog::NewRule() {
  TFilterRule rule;
  TRuleDialog editor(manager_.Registry(), this);
  if (!editor.Edit(rule, /*isNew=*/true)) return;
  // Reached only after OK, so a cancelled new rule never appears in the list, not even for a
  // moment.
  model_->Append(std::move(rule));
  Select(model_->rowCount() - 1);
}

void TRuleListDialog::EditRule() {
  const int row = SelectedRow();
  if (row < 0) return;
  TRuleDialog editor(manager_.Registry(), this);
  // The editor works on the model's own element, which the model cannot notice. Changed is what
  // makes the view fetch the row's text again.
  if (editor.Edit(model_->RuleAt(row), /*isNew=*/false)) model_->Changed(row);
}

void TRuleListDialog::RemoveRule() {
  const int row = SelectedRow();
  if (row < 0) return;
  model_->Remove(row);
  // The rule that moved up into the gap is selected, or the new last one: of 3 rules, removing row
  // 2 selects min(2, 1) = 1.
  if (model_->rowCount() > 0) Select(std::min(row, model_->rowCount() - 1));
}

void TRuleListDialog::MoveRule(int step) {
  const int row = SelectedRow();
  const int other = row + step;
  // The test of row is needed besides that of other: with nothing selected, -1 + 1 gives 0, which
  // looks like a valid target.
  if (row < 0 || other < 0 || other >= model_->rowCount()) return;
  // The model exchanges a row with the one below it, so the upper of the two is passed: moving row
  // 2 up swaps min(2, 1) = 1 with 2.
  model_->SwapWithNext(std::min(row, other));
  Select(other);
}

void TRuleListDialog::accept() {
  TMailAssistant& assistant = manager_.Assistant();
  // TakeRules leaves the model empty, so no command can work on a rule after this. The assistant
  // holds the new rules before the save starts, whatever comes of the save.
  assistant.ReplaceRules(model_->TakeRules());
  QDialog::accept();
  // Written now rather than at the end of the run: the command line files mail by the
  // same file, and an edit should not wait for a clean exit to be kept.
  RunCommand(manager_.Prompt(), [&assistant] { assistant.SaveIfModified(); });
}

}  // namespace kestrel::ui
