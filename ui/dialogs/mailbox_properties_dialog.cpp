/*
 * Shows the figures of one mailbox and runs two commands on it. The constructor builds the window
 * and fills the fields once; after that Compress reads the figures again, while Check changes only
 * the integrity field. All three run through RunCommand with the caller's prompt.
 */
#include "ui/dialogs/mailbox_properties_dialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/mailbox_maintenance.h"
#include "resources/text_ids.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

QGroupBox* Group(uint32_t caption, const char* name, QWidget* parent) {
  auto* group = new QGroupBox(T(caption), parent);
  group->setObjectName(QLatin1String(name));
  return group;
}

// Read-only rather than disabled, so that the value can still be selected and copied.
QLineEdit* Field(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QLatin1String(name));
  field->setReadOnly(true);
  field->setMinimumWidth(160);
  return field;
}

// A labelled row of `form`; the label names the field for a screen reader too.
QLineEdit* Row(QFormLayout* form, uint32_t label, const char* labelName, const char* name) {
  auto* caption = new QLabel(T(label), form->parentWidget());
  caption->setObjectName(QLatin1String(labelName));
  QLineEdit* field = Field(name, form->parentWidget());
  caption->setBuddy(field);
  form->addRow(caption, field);
  return field;
}

QPushButton* Button(uint32_t caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(T(caption), parent);
  button->setObjectName(QLatin1String(name));
  // Push buttons in a dialog are auto-default: one that has the focus would take over as the
  // default button, and Enter would start its command instead of pressing OK.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TMailboxPropertiesDialog::TMailboxPropertiesDialog(TBoxObject& box, TPrompt& prompt, TPump& pump,
                                                   QWidget* parent)
    : QDialog(parent), box_(box), prompt_(prompt), pump_(pump) {
  setObjectName(QStringLiteral("TDlg_box_property"));
  setWindowTitle(T(text::kGroupMailbox));

  QGroupBox* mailbox = Group(text::kGroupMailbox, "GroupBox1", this);
  auto* mailboxForm = new QFormLayout(mailbox);
  E_name = Row(mailboxForm, text::kLabelMailboxName, "L_name", "E_name");
  E_create = Row(mailboxForm, text::kLabelCreationDate, "L_create", "E_create");
  E_totalrec = Row(mailboxForm, text::kLabelNumberMessages, "L_totalrec", "E_totalrec");

  QGroupBox* size = Group(text::kGroupSize, "GroupBox2", this);
  auto* sizeLayout = new QHBoxLayout(size);
  auto* sizeForm = new QFormLayout;
  E_fullsize = Row(sizeForm, text::kLabelFileSize, "L_fullsize", "E_fullsize");
  E_freesize = Row(sizeForm, text::kLabelWastedSpace, "L_freesize", "E_freesize");
  // Until this call the size form belongs to no widget, so Row made its labels and fields without
  // a parent; adding the form to the group's layout gives them the group as parent.
  sizeLayout->addLayout(sizeForm, 1);
  Btn_Compress = Button(text::kButtonCompress, "Btn_Compress", size);
  sizeLayout->addWidget(Btn_Compress, 0, Qt::AlignBottom);

  QGroupBox* integrity = Group(text::kGroupIntegrity, "GroupBox3", this);
  auto* integrityLayout = new QHBoxLayout(integrity);
  E_error = Field("E_error", integrity);
  // Stays until the first check has given a result.
  E_error->setText(T(text::kValueUnknown));
  // This field has no label of its own, so a screen reader gets the group's title as its name.
  E_error->setAccessibleName(T(text::kGroupIntegrity));
  integrityLayout->addWidget(E_error, 1);
  BtnCheck = Button(text::kButtonCheck, "BtnCheck", integrity);
  integrityLayout->addWidget(BtnCheck);

  // OK only closes: it is the button Esc presses too.
  BtnOk = new QPushButton(T(text::kButtonOK), this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnOk->setDefault(true);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_Compress, &QPushButton::clicked, this,
          [this] { RunCommand(prompt_, [this] { CompressClicked(); }); });
  connect(BtnCheck, &QPushButton::clicked, this,
          [this] { RunCommand(prompt_, [this] { CheckClicked(); }); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mailbox);
  layout->addWidget(size);
  layout->addWidget(integrity);
  layout->addWidget(BtnOk, 0, Qt::AlignRight);
  // If the figures can't be read, the fields stay empty and the rest of the window is still built.
  RunCommand(prompt_, [this] { Fill(); });
  FixDialog(*this);
}

// The figures are fetched in one go before the first field is written, so a failure leaves the
// former values in place and not a mix of old and new.
void TMailboxPropertiesDialog::Fill() {
  const TMailboxProperties properties = MailboxProperties(box_);
  E_name->setText(ToQt(properties.name));
  E_create->setText(ToQt(properties.created));
  E_totalrec->setText(QString::number(properties.count));
  E_fullsize->setText(ToQt(properties.size));
  E_freesize->setText(ToQt(properties.waste));
}

void TMailboxPropertiesDialog::CompressClicked() {
  {
    // The inner block ends the hourglass before the fields are filled again.
    THourglass hourglass;
    CompressMailbox(box_, pump_);
  }
  // Compressing can change the sizes, so the figures are read anew. If CompressMailbox throws,
  // this is skipped and the former ones stay.
  Fill();
}

void TMailboxPropertiesDialog::CheckClicked() {
  const TCheckResult result = CheckMailbox(box_);
  // One beep however many records are bad: 0 gives no sound, 1 and 50 give the same. The result's
  // text is shown in either case.
  if (result.badRecords > 0) QApplication::beep();
  E_error->setText(ToQt(result.text));
}

}  // namespace kestrel::ui
