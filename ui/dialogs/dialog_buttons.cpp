/*
 * Makes the button row shared by the small dialogs and wires it to the given dialog. The dialog
 * owns the box and the box its buttons, so the returned pointers are for layout and further
 * connections, not for deleting.
 */
#include "ui/dialogs/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "ui/shared/text_convert.h"

namespace kestrel::ui {

namespace {
constexpr uint32_t kOkText = 610;      // "确认(&O)"
constexpr uint32_t kCancelText = 611;  // "放弃(&C)"
}  // namespace

TDialogButtons MakeOkCancel(QDialog& dialog, bool connectOk) {
  auto* box = new QDialogButtonBox(&dialog);
  QPushButton* ok = box->addButton(T(kOkText), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = box->addButton(T(kCancelText), QDialogButtonBox::RejectRole);
  ok->setObjectName(QStringLiteral("BtnOK"));
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  ok->setDefault(true);
  // QDialog::accept is virtual, so a dialog that overrides it, as TDlg_boxname does, gets its
  // checks run from here.
  if (connectOk) QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return {box, ok, cancel};
}

}  // namespace kestrel::ui
