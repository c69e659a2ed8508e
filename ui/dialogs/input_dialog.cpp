/*
 * Asks for one line of text in a dialog that can be used again: the constructor builds the
 * widgets, and Ask sets the prompt, the echo mode and the starting text before it runs the window.
 */
#include "ui/dialogs/input_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_buttons.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {

TInputDialog::TInputDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TDlg_input"));
  setWindowTitle(QStringLiteral("Kestrel"));
  L_prompt = new QLabel(this);
  L_prompt->setObjectName(QStringLiteral("L_prompt"));
  // Shown literally; with automatic detection, markup in a prompt would be rendered.
  L_prompt->setTextFormat(Qt::PlainText);
  L_prompt->setWordWrap(true);
  E_input = new QLineEdit(this);
  E_input->setObjectName(QStringLiteral("E_input"));
  E_input->setMaxLength(kMaxLength);
  E_input->setMinimumWidth(280);
  L_prompt->setBuddy(E_input);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(L_prompt);
  layout->addWidget(E_input);
  layout->addWidget(MakeOkCancel(*this).box);
}

bool TInputDialog::Ask(const QString& prompt, bool password, std::string& text) {
  L_prompt->setText(prompt);
  L_prompt->setAccessibleName(prompt);
  E_input->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
  // The incoming text is the default answer, selected so that typing replaces it.
  E_input->setText(ToQt(text));
  E_input->selectAll();
  E_input->setFocus();
  FixDialog(*this);
  const bool ok = exec() == QDialog::Accepted;
  // This happens before the clearing below, which would otherwise lose the entry.
  text = FromQt(E_input->text());
  if (password) E_input->clear();
  return ok;
}

}  // namespace kestrel::ui
