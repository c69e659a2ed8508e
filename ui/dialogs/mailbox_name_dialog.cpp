/*
 * Asks for a mailbox name and lets OK through only after the registry has been asked about it. Ask
 * runs the dialog, OK ends in the overridden accept, and the name goes back to the caller only
 * once that has let it pass.
 */
#include "ui/dialogs/mailbox_name_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/box_registry.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/message_box.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {

TMailboxNameDialog::TMailboxNameDialog(const TBoxRegistry& registry, QWidget* parent)
    : QDialog(parent), registry_(registry) {
  setObjectName(QStringLiteral("TDlg_boxname"));
  setWindowTitle(T(text::kColumnLabelMailboxName));
  L_prompt = new QLabel(this);
  L_prompt->setObjectName(QStringLiteral("L_prompt"));
  L_prompt->setTextFormat(Qt::PlainText);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMinimumWidth(260);
  L_prompt->setBuddy(Edit1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(L_prompt);
  layout->addWidget(Edit1);
  // The OK button is connected to QDialog::accept, which is virtual, so a click reaches the
  // override below.
  layout->addWidget(MakeOkCancel(*this).box);
}

bool TMailboxNameDialog::Ask(const QString& prompt, std::string& name) {
  L_prompt->setText(prompt);
  Edit1->setText(ToQt(name));
  Edit1->selectAll();
  Edit1->setFocus();
  FixDialog(*this);
  // On Cancel the caller's name stays as it was.
  if (exec() != QDialog::Accepted) return false;
  name = FromQt(Edit1->text());
  return true;
}

void TMailboxNameDialog::accept() {
  TWindowPrompt prompt;
  // Starts as taken, so the dialog closes only when the registry has answered that the name is
  // free. An empty name is never looked up and a lookup that throws leaves the flag alone; both
  // keep the dialog open.
  bool taken = true;
  const std::string name = FromQt(Edit1->text());
  if (name.empty()) {
    prompt.Ask(LoadText(text::kErrorMailboxNameMustNotEmpty), TMsgKind::kWarning, msgbtn::kOK);
  } else if (RunCommand(prompt, [&] { taken = registry_.BoxExists(name); }) && taken) {
    prompt.Ask(LoadFormat(text::kErrorMailboxNameAlreadyExists, {std::string_view(name)}),
               TMsgKind::kWarning, msgbtn::kOK);
  }
  if (!taken) {
    QDialog::accept();
    return;
  }
  Edit1->setFocus();
}

}  // namespace kestrel::ui
