// The nine pages of the options dialog, built once; options_dialog.cpp fills them.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "resources/text_ids.h"
#include "ui/options/options_dialog.h"
#include "ui/options/security_fields.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// Applied through setMaxLength, which counts UTF-16 units.
constexpr int kMaxFieldBytes = 255;
// Caps the interval and the timeout at 9999, so both fit the 16-bit values that WriteCached casts
// them to.
constexpr int kMaxDigits = 4;

// Returns the widget with its own type, so that it can be created, named and assigned in one
// expression. The name is copied into a QString, so the character array need not outlive the call.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// Makes the field alone; Row or the caller adds the caption.
QLineEdit* Field(const char* name, QWidget* parent) {
  auto* field = Named(new QLineEdit(parent), name);
  field->setMaxLength(kMaxFieldBytes);
  return field;
}

// A row of `form`: the label (its text names the field to a screen reader too) and the field.
template <typename W>
W* Row(QFormLayout* form, uint32_t label, W* field) {
  // For a form not yet placed on a page, parentWidget() is null; caption and field get their final
  // parent when the form is added to the page's layout. In NetworkPage the form is built on its
  // group box and the parent is known at once.
  auto* caption = new QLabel(T(label), form->parentWidget());
  caption->setBuddy(field);
  form->addRow(caption, field);
  return field;
}

QCheckBox* Check(uint32_t caption, const char* name, QWidget* parent) {
  return Named(new QCheckBox(T(caption), parent), name);
}

QPushButton* Button(uint32_t caption, const char* name, QWidget* parent) {
  auto* button = Named(new QPushButton(T(caption), parent), name);
  // Push buttons in a QDialog are auto-default, so Enter could press the one with the focus, for
  // instance Delete, in place of OK.
  button->setAutoDefault(false);
  return button;
}

// "每隔 [  ] 分钟..." and "网络在 [  ] 秒...": a short digit field between two labels.
QLineEdit* DigitsBetween(QHBoxLayout* row, uint32_t before, uint32_t after, const char* name,
                         QWidget* parent) {
  auto* first = new QLabel(T(before), parent);
  QLineEdit* field = Named(new QLineEdit(parent), name);
  // Limits the length only. Letters can still be typed, and CheckDigits refuses them on OK.
  field->setMaxLength(kMaxDigits);
  // Room for five digits, one more than can be entered, plus the frame: at 8 pixels a digit, 5 * 8
  // + 12 = 52.
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
  // Neither label is a buddy of the field, so a screen reader gets both halves of the sentence as
  // its name.
  field->setAccessibleName(T(before) + T(after));
  row->addWidget(first);
  row->addWidget(field);
  row->addWidget(new QLabel(T(after), parent));
  row->addStretch(1);
  return field;
}

// Created on the page and thereby installed at once, so that layouts added to it pass their
// widgets to the page as children.
QVBoxLayout* PageLayout(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  return layout;
}

}  // namespace

// Like the other builders, this returns a page without a parent, which the stack takes over in
// AddPage. It leaves the controls in the dialog's members and sets no values; those come from
// Fill.
QWidget* TOptionsDialog::PersonalPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout;
  E_name = Row(form, text::kLabelYourName, Field("E_name", page));
  E_organization = Row(form, text::kLabelOrganisation, Field("E_organization", page));
  E_address = Row(form, text::kLabelEMailAddressNameHost, Field("E_address", page));
  // Emitted on Enter as well as on leaving the field, but not at each keystroke, so an unfinished
  // address is not acted on.
  connect(E_address, &QLineEdit::editingFinished, this, [this] { AddressExited(); });
  QVBoxLayout* layout = PageLayout(page);
  layout->addLayout(form);
  layout->addStretch(1);
  return page;
}

QWidget* TOptionsDialog::ServersPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout;
  E_POP3 = Row(form, text::kLabelIncomingServer, Field("E_POP3", page));
  pop3Security = new TSecurityFields(QStringLiteral("POP3"), page);
  // The empty label keeps the security choice in the field column, directly below the server it
  // belongs to.
  form->addRow(QString(), pop3Security);
  E_account = Row(form, text::kLabelPOP3Account, Field("E_account", page));
  E_password = Row(form, text::kLabelAccountPassword, Field("E_password", page));
  E_password->setEchoMode(QLineEdit::Password);
  E_SMTP = Row(form, text::kLabelOutgoingServer, Field("E_SMTP", page));
  smtpSecurity = new TSecurityFields(QStringLiteral("SMTP"), page);
  form->addRow(QString(), smtpSecurity);
  CB_smtpauth = Check(text::kCheckSmtpLogin, "CB_smtpauth", page);
  form->addRow(QString(), CB_smtpauth);
  E_smtpaccount = Row(form, text::kLabelSmtpAccount, Field("E_smtpaccount", page));
  E_smtpaccount->setPlaceholderText(T(text::kHintSmtpAccountEmpty));
  E_smtppassword = Row(form, text::kLabelSmtpPassword, Field("E_smtppassword", page));
  E_smtppassword->setEchoMode(QLineEdit::Password);
  // The only certificate field of the page; it applies to the incoming and the outgoing server
  // alike.
  cafile = new TFileField("E_cafile", text::kFilterCertificateFiles, page);
  Row(form, text::kLabelCAFile, cafile);

  L_provider = Named(new QLabel(page), "L_provider");
  L_provider->setWordWrap(true);
  // QLabel guesses the format by default and would render text that looks like markup; this shows
  // every message literally.
  L_provider->setTextFormat(Qt::PlainText);
  Btn_probe = Button(text::kButtonTestServers, "Btn_probe", page);
  auto* probeRow = new QHBoxLayout;
  probeRow->addWidget(L_provider, 1);
  probeRow->addWidget(Btn_probe, 0, Qt::AlignTop);

  QVBoxLayout* layout = PageLayout(page);
  layout->addLayout(form);
  layout->addLayout(probeRow);
  layout->addStretch(1);
  // toggled also fires when Fill changes the box by code, where clicked would not.
  connect(CB_smtpauth, &QCheckBox::toggled, this, [this] { SmtpLoginClicked(); });
  connect(Btn_probe, &QPushButton::clicked, this, [this] { ProbeServers(); });
  return page;
}

QWidget* TOptionsDialog::SendingPage() {
  auto* page = new QWidget;
  auto* format = Named(new QGroupBox(T(text::kGroupMailFormat), page), "GB_format");
  // Both radio buttons have the group box as parent, and Qt makes siblings exclude each other
  // without a button group.
  RB_MIME = Named(new QRadioButton(T(text::kRadioMIME), format), "RB_MIME");
  RB_UUEncode = Named(new QRadioButton(T(text::kRadioUUEncode), format), "RB_UUEncode");
  CB_AutoQP = Check(text::kCheckEncodeTextAutomatically, "CB_AutoQP", format);
  CB_Subject8bit = Check(text::kCheckSubjectMayUse8Bit, "CB_Subject8bit", format);
  CB_charset = Named(new QComboBox(format), "CB_charset");
  CB_charset->addItems({QStringLiteral("us-ascii"), QStringLiteral("ISO-8859")});
  auto* charsetLabel = Named(new QLabel(T(text::kLabelCharacterSet), format), "L_charset");
  charsetLabel->setBuddy(CB_charset);
  auto* grid = new QGridLayout(format);
  grid->addWidget(RB_MIME, 0, 0);
  // The options that apply only to MIME sit in columns 1 and 2, set in from their radio button;
  // row 4 returns to column 0 for the other format.
  grid->addWidget(CB_AutoQP, 1, 1, 1, 2);
  grid->addWidget(CB_Subject8bit, 2, 1, 1, 2);
  grid->addWidget(charsetLabel, 3, 1);
  grid->addWidget(CB_charset, 3, 2);
  grid->addWidget(RB_UUEncode, 4, 0);
  grid->setColumnMinimumWidth(0, 20);
  grid->setColumnStretch(2, 1);

  auto* form = new QFormLayout;
  CB_outgoing = Named(new QComboBox(page), "CB_outgoing");
  // Fill and WriteSettings go by index, so the system set must stay at 0 and UTF-8 at 1. The texts
  // are translated and cannot serve as stored values.
  CB_outgoing->addItems({T(text::kOutgoingCharSetSystem), T(text::kOutgoingCharSetUtf8)});
  Row(form, text::kLabelOutgoingCharSet, CB_outgoing);
  CB_origreply = Check(text::kCheckIncludeOriginalWhenReplying, "CB_origreply", page);

  QVBoxLayout* layout = PageLayout(page);
  layout->addWidget(format);
  layout->addLayout(form);
  layout->addWidget(CB_origreply);
  layout->addStretch(1);
  for (QRadioButton* button : {RB_MIME, RB_UUEncode})
    connect(button, &QRadioButton::toggled, this, [this] { MimeClicked(); });
  return page;
}

QWidget* TOptionsDialog::ReceivingPage() {
  auto* page = new QWidget;
  CB_leaveinserver = Check(text::kCheckLeaveCopyServer, "CB_leaveinserver", page);
  // Has no caption of its own: the labels and the digit field that follow in the row complete the
  // sentence.
  CB_autocheck = Named(new QCheckBox(page), "CB_autocheck");
  auto* checkRow = new QHBoxLayout;
  checkRow->addWidget(CB_autocheck);
  E_checktime = DigitsBetween(checkRow, text::kLabelEvery, text::kLabelMinutesFetchNewMailAutomatically,
                              "E_checktime", page);
  // Borrows the name that DigitsBetween has just composed, so it has to come after that call.
  CB_autocheck->setAccessibleName(E_checktime->accessibleName());
  CB_sound = Check(text::kCheckPlaySoundWhenNewMail, "CB_sound", page);
  E_sound = Field("E_sound", page);
  // The path can be selected and copied but not typed; the user changes it through the file
  // button.
  E_sound->setReadOnly(true);
  E_sound->setAccessibleName(T(text::kCheckPlaySoundWhenNewMail));
  Btn_sound = Button(text::kButtonFile, "Btn_sound", page);
  auto* soundRow = new QHBoxLayout;
  // Sets the path in below the check box that it belongs to.
  soundRow->addSpacing(20);
  soundRow->addWidget(E_sound, 1);
  soundRow->addWidget(Btn_sound);
  CB_wordwrap = Check(text::kCheckWordWrapWhenShowingMail, "CB_wordwrap", page);
  CB_mailtitle = Check(text::kCheckShowHeadersPreviewPane, "CB_mailtitle", page);

  QVBoxLayout* layout = PageLayout(page);
  layout->addWidget(CB_leaveinserver);
  layout->addLayout(checkRow);
  layout->addWidget(CB_sound);
  layout->addLayout(soundRow);
  layout->addWidget(CB_wordwrap);
  layout->addWidget(CB_mailtitle);
  layout->addStretch(1);
  connect(Btn_sound, &QPushButton::clicked, this, [this] { ChooseSound(); });
  return page;
}

QWidget* TOptionsDialog::ConnectionsPage() {
  auto* page = new QWidget;
  auto* hint = Named(new QLabel(T(text::kHintYouCanFetchMailSeveral), page), "L_connections");
  LB_conn = Named(new QListWidget(page), "LB_conn");
  LB_conn->setAccessibleName(T(text::kOptionsPageOtherConnections));
  hint->setBuddy(LB_conn);
  BtnCAdd = Button(text::kButtonNew, "BtnCAdd", page);
  BtnCEdit = Button(text::kButtonEdit, "BtnCEdit", page);
  BtnCDelete = Button(text::kButtonDelete, "BtnCDelete", page);
  M_conn = Named(new QPlainTextEdit(page), "M_conn");
  M_conn->setReadOnly(true);
  // Six lines and a margin for the five lines that ConnectionClicked writes: at a line spacing of
  // 16, 6 * 16 + 10 = 106.
  M_conn->setMaximumHeight(M_conn->fontMetrics().lineSpacing() * 6 + 10);
  M_conn->setAccessibleName(T(text::kTitleServerConnection));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(BtnCAdd);
  buttons->addWidget(BtnCEdit);
  buttons->addWidget(BtnCDelete);
  buttons->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addWidget(LB_conn, 1);
  row->addLayout(buttons);

  QVBoxLayout* layout = PageLayout(page);
  layout->addWidget(hint);
  layout->addLayout(row, 1);
  layout->addWidget(M_conn);
  // Follows the keyboard and changes made by code as well as the mouse, so it also runs while
  // FillConnections rebuilds the list.
  connect(LB_conn, &QListWidget::currentRowChanged, this, [this] { ConnectionClicked(); });
  // A second way into the editor that does not pass through BtnCEdit, so EditConnection checks the
  // row itself.
  connect(LB_conn, &QListWidget::itemDoubleClicked, this, [this] { EditConnection(); });
  connect(BtnCAdd, &QPushButton::clicked, this, [this] { AddConnection(); });
  connect(BtnCEdit, &QPushButton::clicked, this, [this] { EditConnection(); });
  connect(BtnCDelete, &QPushButton::clicked, this, [this] { DeleteConnection(); });
  return page;
}

QWidget* TOptionsDialog::FontsPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout;
  // Their captions name the fonts: face, comma, size.
  Btn_message = Row(form, text::kLabelMessageFont, Named(new QPushButton(page), "Btn_message"));
  Btn_maillist = Row(form, text::kLabelMessageListFont, Named(new QPushButton(page), "Btn_maillist"));
  Btn_print = Row(form, text::kLabelPrintFont, Named(new QPushButton(page), "Btn_print"));
  QVBoxLayout* layout = PageLayout(page);
  layout->addLayout(form);
  layout->addStretch(1);
  for (QPushButton* button : {Btn_message, Btn_maillist, Btn_print}) {
    // Done by hand, because these buttons are not made by Button(), which does it for the others.
    button->setAutoDefault(false);
    // The captured pointer lets one handler serve all three: ChooseFont reads and replaces the
    // caption of the button it is given.
    connect(button, &QPushButton::clicked, this, [this, button] { ChooseFont(button); });
  }
  return page;
}

QWidget* TOptionsDialog::LabelsPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout;
  for (int i = 0; i < kLabelCount; ++i) {
    // Indexes run from 0 but names and captions from 1: i = 0 gives "L_Label1", "E_label1" and
    // "SB_label1".
    const QByteArray number = QByteArray::number(i + 1);
    auto* caption = new QLabel(T(text::kOptionsPageLabels) + QString::number(i + 1), page);
    caption->setObjectName(QStringLiteral("L_Label") + QString::number(i + 1));
    // The joined byte array is a temporary that lives until the end of this statement, by which
    // time the name has been copied.
    E_label[i] = Field(("E_label" + number).constData(), page);
    caption->setBuddy(E_label[i]);
    SB_label[i] = Named(new QToolButton(page), ("SB_label" + number).constData());
    // The same size as the picture that Swatch paints, so the frame is not scaled.
    SB_label[i]->setIconSize({32, 12});
    // The button shows nothing but a colour, so it borrows the caption's text for screen readers.
    SB_label[i]->setAccessibleName(caption->text());
    grid->addWidget(caption, i, 0);
    grid->addWidget(E_label[i], i, 1);
    grid->addWidget(SB_label[i], i, 2);
    // `i` is captured by value; by reference, it would be gone by the time of the click.
    connect(SB_label[i], &QToolButton::clicked, this, [this, i] { ChooseColour(i); });
  }
  CB_labelrow = Check(text::kCheckColourWholeRowLabelColour, "CB_labelrow", page);
  QVBoxLayout* layout = PageLayout(page);
  layout->addLayout(grid);
  layout->addWidget(CB_labelrow);
  layout->addStretch(1);
  return page;
}

QWidget* TOptionsDialog::SignaturePage() {
  auto* page = new QWidget;
  RB_none = Named(new QRadioButton(T(text::kRadioNoSignature), page), "RB_none");
  RB_text = Named(new QRadioButton(T(text::kRadioText), page), "RB_text");
  RB_file = Named(new QRadioButton(T(text::kRadioFile), page), "RB_file");
  M_sig = Named(new QPlainTextEdit(page), "M_sig");
  M_sig->setAccessibleName(T(text::kRadioText));
  sigfile = new TFileField("E_sigfile", text::kFilterTextFiles, page);
  sigfile->E_file->setAccessibleName(T(text::kRadioFile));
  sigfile->Btn_browse->setObjectName(QStringLiteral("BtnBrowseFile"));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(RB_file);
  fileRow->addWidget(sigfile, 1);

  QVBoxLayout* layout = PageLayout(page);
  layout->addWidget(RB_none);
  layout->addWidget(RB_text);
  layout->addWidget(M_sig, 1);
  layout->addLayout(fileRow);
  // Makes the three choices exclude each other; it is owned by the page and needs no member.
  auto* group = new QButtonGroup(page);
  for (QRadioButton* button : {RB_none, RB_text, RB_file}) {
    group->addButton(button);
    connect(button, &QRadioButton::toggled, this, [this] { SignatureClicked(); });
  }
  // Only raises the flag: text that is typed and then removed again still counts as a change and
  // is saved on OK. Changes made by code raise it too.
  connect(M_sig, &QPlainTextEdit::textChanged, this, [this] { signatureModified_ = true; });
  return page;
}

QWidget* TOptionsDialog::NetworkPage() {
  auto* page = new QWidget;
  auto* timeoutRow = new QHBoxLayout;
  E_timeout = DigitsBetween(timeoutRow, text::kLabelNetwork, text::kLabelSecondsWithoutResponseTimeOut,
                            "E_timeout", page);
  auto* info = Named(new QGroupBox(T(text::kGroupNetworkInfo), page), "GB_netinfo");
  L_getwsver = Named(new QLabel(info), "L_getwsver");
  M_getwsdesc = Named(new QPlainTextEdit(info), "M_getwsdesc");
  M_getwsdesc->setReadOnly(true);
  M_getwsdesc->setAccessibleName(T(text::kLabelDescription));
  // Built on the group box, so it becomes that box's layout directly and its rows belong to the
  // box, not to the page.
  auto* form = new QFormLayout(info);
  Row(form, text::kLabelVersion, L_getwsver);
  Row(form, text::kLabelDescription, M_getwsdesc);

  QVBoxLayout* layout = PageLayout(page);
  layout->addLayout(timeoutRow);
  // The stretch gives the spare height to the information box, so the page needs no empty stretch
  // at its end.
  layout->addWidget(info, 1);
  return page;
}

}  // namespace kestrel::ui
