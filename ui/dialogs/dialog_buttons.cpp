/*
 * Builds the OK and Cancel pair for a dialog and hands the widgets back; the caller still has to
 * put the box into its layout.
 */
#include "ui/dialogs/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {

TDialogButtons MakeOkCancel(QDialog& dialog, bool connectOk) {
  auto* box = new QDialogButtonBox(&dialog);
  QPushButton* ok = box->addButton(T(text::kButtonOK), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = box->addButton(T(text::kButtonCancel), QDialogButtonBox::RejectRole);
  ok->setObjectName(QStringLiteral("BtnOK"));
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  ok->setDefault(true);
  // With connectOk false a click on OK does nothing until the caller connects it.
  if (connectOk) QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return {box, ok, cancel};
}

}  // namespace kestrel::ui
