/*
 * Builds the window as a column of centred labels over a Cancel button, and turns a cancel into
 * nothing more than a flag. Neither the button nor Esc closes the window: the printing code has to
 * poll Cancelled(), report each page through SetPage() and take the window down itself.
 */
#include "ui/print/printing_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/text_ids.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

QLabel* Centred(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignHCenter);
  // A printer name holding characters such as < or & is shown as it is, not read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

TPrintingDialog::TPrintingDialog(const QString& printerName, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TDlg_printing"));
  setWindowTitle(T(text::kTitlePrinting));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Centred(T(text::kLabelPrintingMail), "L_title", this));
  layout->addWidget(Centred(T(text::kLabelPrintingOn), "L_on", this));
  layout->addWidget(Centred(printerName, "L_printer", this));
  L_page = Centred(QString(), "L_page", this);
  layout->addWidget(L_page);
  BtnCancel = new QPushButton(T(text::kButtonCancel), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  layout->addWidget(BtnCancel, 0, Qt::AlignHCenter);
  connect(BtnCancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
  SetPage(1);
  FixDialog(*this, QSize(240, 0));
}

void TPrintingDialog::SetPage(int page) { L_page->setText(T(text::kLabelPage, {int64_t{page}})); }

// QDialog::reject() is deliberately not called, since it would hide the window while the job still
// prints.
void TPrintingDialog::reject() { cancelled_ = true; }

}  // namespace kestrel::ui
