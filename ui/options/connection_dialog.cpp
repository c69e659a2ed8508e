/*
 * Lets the user edit one connection record in a modal form. The caller hands a record to Show,
 * runs the dialog and, once it is accepted, calls Take to copy the fields back. No reference to
 * the record is kept between the two calls, so a cancelled dialog leaves it as it was. OkClicked
 * stands before acceptance and keeps the dialog open while a required field is empty.
 */
#include "ui/options/connection_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/text_ids.h"
#include "settings/prompt.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/options/security_fields.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// QLineEdit::setMaxLength counts UTF-16 units and cuts text set by code as well as typed text.
constexpr int kMaxFieldBytes = 255;

// The constructor calls this while `form` has no parent widget, so parentWidget() is null and both
// widgets start without a parent. Adding the form to the dialog's layout later gives them the
// dialog as parent, which then owns them.
QLineEdit* Row(QFormLayout* form, uint32_t label, const char* name) {
  auto* field = new QLineEdit(form->parentWidget());
  field->setObjectName(QLatin1String(name));
  field->setMaxLength(kMaxFieldBytes);
  field->setMinimumWidth(240);
  auto* caption = new QLabel(T(label), form->parentWidget());
  caption->setBuddy(field);
  form->addRow(caption, field);
  return field;
}

}  // namespace

TConnectionDialog::TConnectionDialog(TPrompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
  setObjectName(QStringLiteral("TDlg_ConnEdit"));
  setWindowTitle(T(text::kTitleServerConnection));
  auto* form = new QFormLayout;
  E_name = Row(form, text::kLabelConnectionName, "E_name");
  E_pophost = Row(form, text::kLabelIncomingServer, "E_pophost");
  security = new TSecurityFields(QStringLiteral("POP3"), this);
  // An empty label text creates no label, and the widget still lines up with the field column.
  form->addRow(QString(), security);
  E_account = Row(form, text::kLabelPOP3Account, "E_account");
  E_password = Row(form, text::kLabelAccountPassword, "E_password");
  E_password->setEchoMode(QLineEdit::Password);
  cafile = new TFileField("E_cafile", text::kFilterCertificateFiles, this);
  auto* caLabel = new QLabel(T(text::kLabelCAFile), this);
  // The buddy is the line edit inside the composite, so the caption's mnemonic puts the cursor
  // straight into the path.
  caLabel->setBuddy(cafile->E_file);
  form->addRow(caLabel, cafile);
  CB_leaveit = new QCheckBox(T(text::kCheckLeaveCopyServer), this);
  CB_leaveit->setObjectName(QStringLiteral("CB_leaveit"));
  form->addRow(QString(), CB_leaveit);
  CB_Enabled = new QCheckBox(T(text::kCheckEnableEntry), this);
  CB_Enabled->setObjectName(QStringLiteral("CB_Enabled"));
  CB_Enabled->setChecked(true);
  form->addRow(QString(), CB_Enabled);

  const TDialogButtons buttons = MakeOkCancel(*this, false);
  BtnOk = buttons.ok;
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnCancel = buttons.cancel;
  connect(BtnOk, &QPushButton::clicked, this, &TConnectionDialog::OkClicked);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addWidget(buttons.box);
  // Room for the warning that a choice of no encryption shows.
  FixDialog(*this, sizeHint() + QSize(0, 2 * fontMetrics().lineSpacing()));
}

void TConnectionDialog::Show(const TOneConnection& connection) {
  E_name->setText(ToQt(connection.Name));
  E_pophost->setText(ToQt(connection.POP3Server));
  E_account->setText(ToQt(connection.Account));
  E_password->setText(ToQt(connection.Password));
  security->Show(connection.Endpoint.security, connection.Endpoint.port);
  cafile->E_file->setText(ToQt(connection.Endpoint.caFile));
  CB_leaveit->setChecked(connection.LeaveIt);
  CB_Enabled->setChecked(connection.Enabled);
}

// Must write back each value that Show displays; a field added to one belongs in the other too.
void TConnectionDialog::Take(TOneConnection& connection) const {
  connection.Name = FromQt(E_name->text());
  // Stray blanks would become part of the host name, so " pop " is taken as "pop". Name, account
  // and password are taken exactly as typed.
  connection.POP3Server = FromQt(E_pophost->text().trimmed());
  connection.Account = FromQt(E_account->text());
  connection.Password = FromQt(E_password->text());
  connection.Endpoint.security = security->Security();
  connection.Endpoint.port = security->Port();
  connection.Endpoint.caFile = FromQt(cafile->E_file->text());
  connection.LeaveIt = CB_leaveit->isChecked();
  connection.Enabled = CB_Enabled->isChecked();
}

void TConnectionDialog::OkClicked() {
  // The order decides which field is named first. With a name given but server and account both
  // empty, the warning names the server and returns; the account is reported at the next OK.
  const std::pair<QLineEdit*, uint32_t> required[] = {{E_name, text::kLabelConnectionName},
                                                      {E_pophost, text::kLabelIncomingServer},
                                                      {E_account, text::kLabelPOP3Account}};
  for (const auto& [field, label] : required) {
    if (field->text().isEmpty()) {
      // Set before the modal warning, so the user is back in the empty field when it closes.
      field->setFocus();
      prompt_.Ask(FromQt(T(label) + T(text::kErrorMustNotEmpty)), TMsgKind::kWarning, msgbtn::kOK);
      return;
    }
  }
  accept();
}

}  // namespace kestrel::ui
