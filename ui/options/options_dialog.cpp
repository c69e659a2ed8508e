/*
 * Loads the settings into the controls of nine pages and writes them back on OK. The constructor
 * builds the pages first, because Fill works through the pointers they leave in the members. Fill
 * also remembers the fonts, passwords and password slots as shown, and clears the signature flag,
 * so that OkClicked can tell what changed. Until OK, edits live in the controls, in colours_ and
 * in the connection list. OkClicked checks the numbers, then writes in a fixed order, since later
 * steps read back what earlier ones stored.
 */
#include "ui/options/options_dialog.h"

#include <QColorDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QSysInfo>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "settings/ini_document.h"
#include "settings/root_files.h"
#include "transfer/account_fields.h"
#include "transfer/send_queue.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/options/page_list_delegate.h"
#include "ui/options/security_fields.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/setting_font.h"
#include "ui/shared/text_convert.h"

// The pictures of a static library are registered by hand.
static void InitOptionsPictures() { Q_INIT_RESOURCE(options); }

namespace kestrel::ui {
namespace {

// Shared by the list delegate, the row height and the rendered pictures, which have to agree.
constexpr int kPictureSize = 32;
// These two strings go into the settings; the combo box shows translated texts instead, with index
// 0 for the system set and 1 for UTF-8.
constexpr const char* kOutgoingUtf8 = "UTF-8";
constexpr const char* kOutgoingSystem = "System";

// Digits only, at least one.
bool AllDigits(const QString& text) {
  // An empty field has to fail here, as toUInt() would quietly turn it into 0.
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    // Compares with the ASCII digits, so a sign, a blank or a digit of another script is refused:
    // "-5" fails at its first character.
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

QColor ToQColor(TColour colour) { return QColor(colour.Red(), colour.Green(), colour.Blue()); }

// Packs red into the lowest byte, then green, then blue; alpha is dropped. Red 255, green 128,
// blue 0 gives 255 + 128 * 256 = 33023.
TColour FromQColor(const QColor& colour) {
  return {static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
          static_cast<uint32_t>(colour.blue()) << 16};
}

// The label swatch: a bar of the colour in a thin frame.
QPixmap Swatch(TColour colour) {
  QPixmap bar(32, 12);
  bar.fill(ToQColor(colour));
  QPainter painter(&bar);
  painter.setPen(Qt::black);
  // A one pixel pen draws the right and bottom edges one pixel beyond the given size, so 31 by 11
  // frames the whole 32 by 12 picture.
  painter.drawRect(0, 0, bar.width() - 1, bar.height() - 1);
  return bar;
}

// The password slot of the default connection for the given server and account.
TPasswordSlot DefaultSlot(const std::string& host, const std::string& account) {
  // A throwaway record, so that the slot comes from the same PasswordSlot() rule that connection
  // records use.
  TOneConnection connection;
  connection.Section = std::string(section::kConnection);
  connection.POP3Server = host;
  connection.Account = account;
  return connection.PasswordSlot();
}

bool SameSlot(const TPasswordSlot& a, const TPasswordSlot& b) {
  return a.host == b.host && a.account == b.account;
}

}  // namespace

TOptionsDialog::TOptionsDialog(TSystemManager& manager, TPasswordStore& passwords,
                               TPrompt& prompt, TPump& pump, QWidget* parent)
    : QDialog(parent),
      manager_(manager),
      passwords_(passwords),
      prompt_(prompt),
      pump_(pump),
      connections_(std::make_unique<TConnections>(manager.Setup(), passwords)) {
  // Has to run before AddPage, which loads its pictures from these resources.
  InitOptionsPictures();
  setObjectName(QStringLiteral("TDlg_setup"));
  setWindowTitle(T(text::kTitleOptions));

  SetList = new QListWidget(this);
  SetList->setObjectName(QStringLiteral("SetList"));
  // A view does not take ownership of its delegate, so the list is given as parent to delete it.
  SetList->setItemDelegate(new TPageListDelegate(kPictureSize, SetList));
  SetList->setFixedWidth(96);
  const int rowHeight = fontMetrics().height() + kPictureSize + 6 + 3;
  SetList->setAccessibleName(T(text::kTitleOptions));
  GB_page = new QGroupBox(this);
  GB_page->setObjectName(QStringLiteral("GB_page"));
  Notebook = new QStackedWidget(GB_page);
  Notebook->setObjectName(QStringLiteral("Notebook"));
  (new QVBoxLayout(GB_page))->addWidget(Notebook);

  // The order of these calls must match enum Page, because one index serves the enum, the list and
  // the stack.
  AddPage(text::kOptionsPagePersonalInformation, "SET_BOX", PersonalPage());
  AddPage(text::kOptionsPageMailServers, "SET_HOST", ServersPage());
  AddPage(text::kOptionsPageSending, "SET_SEND", SendingPage());
  AddPage(text::kOptionsPageReceiving, "SET_RECEIVE", ReceivingPage());
  AddPage(text::kOptionsPageOtherConnections, "SET_CONNECTION", ConnectionsPage());
  AddPage(text::kOptionsPageFonts, "SET_FONT", FontsPage());
  AddPage(text::kOptionsPageLabels, "SET_LABEL", LabelsPage());
  AddPage(text::kOptionsPageSignature, "SET_SIGNATURE", SignaturePage());
  AddPage(text::kOptionsPageNetwork, "SET_NETWORK", NetworkPage());
  // Tall enough for all rows without scrolling: with a font height of 16 a row takes 16 + 32 + 6 +
  // 3 = 57, and nine rows take 513 plus the frame.
  SetList->setFixedHeight(rowHeight * kPageCount + 2 * SetList->frameWidth());
  // Room for the warnings that a choice of no encryption shows.
  Notebook->setMinimumHeight(Notebook->sizeHint().height() + 2 * fontMetrics().lineSpacing());
  connect(SetList, &QListWidget::currentRowChanged, this, [this](int row) { SelectPage(row); });

  const TDialogButtons buttons = MakeOkCancel(*this, false);
  BtnOK = buttons.ok;
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnCancel = buttons.cancel;
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  connect(BtnOK, &QPushButton::clicked, this, [this] { RunCommand(prompt_, [this] { OkClicked(); }); });

  auto* pages = new QHBoxLayout;
  pages->addWidget(SetList, 0, Qt::AlignTop);
  pages->addWidget(GB_page, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pages);
  layout->addWidget(buttons.box);

  // Only possible now that every page has created its controls.
  RunCommand(prompt_, [this] { Fill(); });
  // The stack already starts at its first page, but the group box title and the list's current row
  // are still unset.
  SelectPage(kPersonal);
  FixDialog(*this, {560, 0});
}

TOptionsDialog::~TOptionsDialog() = default;

// Adds one page to the stack and one row to the list, which keeps their indexes equal. `picture`
// names both the page object and the resource: "SET_BOX" gives "Page_SET_BOX" and
// ":/kestrel/options/SET_BOX.svg".
void TOptionsDialog::AddPage(uint32_t caption, const char* picture, QWidget* page) {
  page->setObjectName(QStringLiteral("Page_") + QLatin1String(picture));
  Notebook->addWidget(page);
  const QString path = QStringLiteral(":/kestrel/options/") + QLatin1String(picture) + QStringLiteral(".svg");
  new QListWidgetItem(QIcon(SvgPicture(path, {kPictureSize, kPictureSize}, *this)), T(caption), SetList);
}

void TOptionsDialog::SelectPage(int page) {
  // Also catches the -1 that the list reports when it has no current row.
  if (page < 0 || page >= kPageCount) return;
  Notebook->setCurrentIndex(page);
  GB_page->setTitle(SetList->item(page)->text());
  // Setting the row emits currentRowChanged, which calls this method again; the second pass finds
  // the row already equal and stops.
  if (SetList->currentRow() != page) SetList->setCurrentRow(page);
}

int TOptionsDialog::CurrentPage() const { return Notebook->currentIndex(); }

// ---- the settings into the controls

void TOptionsDialog::Fill() {
  TSetupManager& setup = manager_.Setup();
  const TCachedSettings& cached = manager_.Settings();
  E_name->setText(ToQt(setup.Read(setting::kName)));
  E_organization->setText(ToQt(setup.Read(setting::kOrganization)));
  E_address->setText(ToQt(setup.Read(setting::kMailAddress)));
  // Set before FillServers, which looks up the mail provider by this address.
  enteredAddress_ = FromQt(E_address->text());
  FillServers();

  const bool mime = setup.Read(setting::kUseMIME);
  (mime ? RB_MIME : RB_UUEncode)->setChecked(true);
  CB_AutoQP->setChecked(setup.Read(setting::kAutoTextEncodeInDialog));
  CB_Subject8bit->setChecked(setup.Read(setting::kSubject8bit));
  // MatchFixedString ignores case, so a stored "iso-8859" finds "ISO-8859". An unknown value gives
  // -1 and falls back to the first entry.
  const int charset = CB_charset->findText(ToQt(setup.Read(setting::kCharSet)), Qt::MatchFixedString);
  CB_charset->setCurrentIndex(charset < 0 ? 0 : charset);
  // The comparison result is the index: "utf-8" in any case gives 1, anything else 0.
  CB_outgoing->setCurrentIndex(QString::compare(ToQt(setup.Read(setting::kOutgoingCharSet)),
                                                QLatin1String(kOutgoingUtf8), Qt::CaseInsensitive) == 0);
  CB_origreply->setChecked(setup.Read(setting::kOriginalReply));
  MimeClicked();

  CB_leaveinserver->setChecked(setup.Read(setting::kLeaveInServer));
  CB_autocheck->setChecked(cached.autoCheck);
  E_checktime->setText(QString::number(cached.autoCheckMinutes));
  CB_sound->setChecked(cached.playSoundWhenNewMsg);
  E_sound->setText(ToQt(cached.soundOnNew));
  CB_wordwrap->setChecked(cached.wordwrap);
  CB_mailtitle->setChecked(cached.showMailTitle);

  connections_->Load();
  FillConnections();

  // The button captions are the font values themselves, so keeping the text is enough to notice a
  // change. The print font needs no copy, as OkClicked sends no notice for it.
  shownMessageFont_ = ToQt(setup.FontValue(TFontKind::kMessage));
  shownListFont_ = ToQt(setup.FontValue(TFontKind::kMailList));
  Btn_message->setText(shownMessageFont_);
  Btn_maillist->setText(shownListFont_);
  Btn_print->setText(ToQt(setup.FontValue(TFontKind::kPrint)));

  for (int i = 0; i < kLabelCount; ++i) {
    E_label[i]->setText(ToQt(cached.labels[i].name));
    // A working copy: ChooseColour changes it, and only WriteCached carries it into the settings.
    colours_[i] = cached.labels[i].colour;
    ShowColour(i);
  }
  CB_labelrow->setChecked(cached.labelRow);

  // 1 is text, 2 is file, and any other number falls back to no signature. WriteSettings writes
  // the same numbers.
  const int sigType = setup.Read(setting::kSigType);
  (sigType == 1 ? RB_text : sigType == 2 ? RB_file : RB_none)->setChecked(true);
  QStringList lines;
  for (const std::string& line : LoadRootList(setup, kSignatureFileName)) lines << ToQt(line);
  M_sig->setPlainText(lines.join(QLatin1Char('\n')));
  // setPlainText has just emitted textChanged, which raised the flag; without this reset an
  // untouched signature would be saved on each OK.
  signatureModified_ = false;
  sigfile->E_file->setText(ToQt(setup.Read(setting::kExternalFile)));
  SignatureClicked();

  E_timeout->setText(QString::number(cached.timeOut));
  L_getwsver->setText(QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion());
  M_getwsdesc->setPlainText(QSysInfo::prettyProductName());
}

void TOptionsDialog::FillServers() {
  TSetupManager& setup = manager_.Setup();
  E_SMTP->setText(ToQt(setup.Read(setting::kSMTPHost)));
  E_POP3->setText(ToQt(setup.Read(setting::kPOP3Host)));
  E_account->setText(ToQt(setup.Read(setting::kPOP3Account)));
  const TSecureEndpoint pop3 = ReadPOP3Endpoint(setup, section::kConnection);
  const TSecureEndpoint smtp = ReadSMTPEndpoint(setup);
  pop3Security->Show(pop3.security, pop3.port);
  smtpSecurity->Show(smtp.security, smtp.port);
  // One field serves both servers. It shows the POP3 endpoint's file, and WriteServers stores it
  // for both.
  cafile->E_file->setText(ToQt(pop3.caFile));
  CB_smtpauth->setChecked(setup.Read(setting::kSMTPAuth));
  E_smtpaccount->setText(ToQt(setup.Read(setting::kSMTPAccount)));
  // An unchecked box that is set to unchecked emits no toggled signal, so the two login fields
  // would stay enabled without this call.
  SmtpLoginClicked();

  // Slot and password together are the baseline that WriteServers compares with on OK.
  shownSlot_ = DefaultSlot(setup.Read(setting::kPOP3Host), setup.Read(setting::kPOP3Account));
  shownPassword_ = passwords_.Read(shownSlot_);
  E_password->setText(ToQt(shownPassword_));
  shownSmtpSlot_ = SMTPPasswordSlot(setup);
  shownSmtpPassword_ = passwords_.Read(shownSmtpSlot_);
  E_smtppassword->setText(ToQt(shownSmtpPassword_));
  const std::string domain = AddressDomain(enteredAddress_);
  // An address without a domain is not looked up; the null provider is passed on instead.
  ShowProvider(domain.empty() ? nullptr : FindProvider(domain), false);
}

// ---- the controls into the settings

void TOptionsDialog::OkClicked() {
  // Both checks come before the first write, so a refused number leaves the settings untouched.
  // The first failure returns, and a second bad field is reported at the next OK.
  if (!CheckDigits(E_checktime, kReceiving, text::kErrorAutoCheckIntervalMustNumber)) return;
  if (!CheckDigits(E_timeout, kNetwork, text::kErrorNetworkTimeOutMustNumber)) return;
  // The address field may still have the focus: what leaving it does comes first.
  AddressExited();
  // Has to precede WriteServers, which reads the POP3 host and account back from the settings to
  // find the password slots.
  WriteSettings();
  WriteServers();
  WriteCached();
  TSetupManager& setup = manager_.Setup();
  setup.Reopen();
  if (connections_->Modified) connections_->Save();
  if (signatureModified_) {
    std::vector<std::string> lines;
    // Empty lines are kept: "a", a line break, "b" and a final line break give three entries, the
    // last one empty.
    for (const QString& line : M_sig->toPlainText().split(QLatin1Char('\n'))) lines.push_back(FromQt(line));
    SaveSignature(setup, lines);
  }
  // Sent after the new font has been written, and only if the caption differs from the one shown
  // at the start.
  if (Btn_message->text() != shownMessageFont_) manager_.NotifySetting(TSettingChange::kMessageFont);
  if (Btn_maillist->text() != shownListFont_) manager_.NotifySetting(TSettingChange::kListFont);
  manager_.Hub().SetMsgLabel();
  // The last step, so an exception thrown by an earlier one skips it.
  accept();
}

bool TOptionsDialog::CheckDigits(QLineEdit* field, int page, uint32_t warning) {
  if (AllDigits(field->text())) return true;
  // The page comes first, because a field on a hidden page cannot take the focus.
  SelectPage(page);
  field->setFocus();
  prompt_.Ask(LoadText(warning), TMsgKind::kWarning, msgbtn::kOK);
  return false;
}

void TOptionsDialog::WriteSettings() {
  // The page settings are gathered into one Update call. The two helpers take section and name
  // from the key constants; the account, the outgoing set and the signature type are written
  // directly, as their values are converted first.
  manager_.Setup().Update([&](TIniDocument& ini) {
    auto text = [&](const TTextKey& key, const QString& value) {
      ini.WriteString(key.section, key.key, FromQt(value));
    };
    auto flag = [&](const TFlagKey& key, bool value) { ini.WriteBool(key.section, key.key, value); };
    text(setting::kName, E_name->text());
    text(setting::kOrganization, E_organization->text());
    text(setting::kMailAddress, E_address->text());
    text(setting::kSMTPHost, E_SMTP->text().trimmed());
    text(setting::kPOP3Host, E_POP3->text().trimmed());
    // What is stored is the result of AccountName, not the raw field text; code that needs the
    // account afterwards should read it from the settings.
    ini.WriteString(section::kConnection, setting::kPOP3Account.key, AccountName(FromQt(E_account->text())));
    flag(setting::kSMTPAuth, CB_smtpauth->isChecked());
    text(setting::kSMTPAccount, E_smtpaccount->text());
    flag(setting::kUseMIME, RB_MIME->isChecked());
    flag(setting::kAutoTextEncode, CB_AutoQP->isChecked());
    flag(setting::kSubject8bit, CB_Subject8bit->isChecked());
    // The entries of this box are fixed, untranslated strings, so the text itself can be stored
    // and found again by Fill.
    text(setting::kCharSet, CB_charset->currentText());
    ini.WriteString(section::kSend, setting::kOutgoingCharSet.key,
                    CB_outgoing->currentIndex() == 1 ? kOutgoingUtf8 : kOutgoingSystem);
    flag(setting::kOriginalReply, CB_origreply->isChecked());
    flag(setting::kLeaveInServer, CB_leaveinserver->isChecked());
    text(setting::kMessageFont, Btn_message->text());
    text(setting::kMailListFont, Btn_maillist->text());
    text(setting::kPrintFont, Btn_print->text());
    ini.WriteInteger(section::kSignature, setting::kSigType.key,
                     RB_text->isChecked() ? 1 : RB_file->isChecked() ? 2 : 0);
    text(setting::kExternalFile, sigfile->E_file->text());
  });
}

void TOptionsDialog::WriteServers() {
  TSetupManager& setup = manager_.Setup();
  const std::string caFile = FromQt(cafile->E_file->text());
  WritePOP3Endpoint(setup, section::kConnection, {pop3Security->Security(), pop3Security->Port(), caFile});
  WriteSMTPEndpoint(setup, {smtpSecurity->Security(), smtpSecurity->Port(), caFile});
  // A password is stored again only when it or the account it belongs to changed; the
  // store decides where it goes.
  const TPasswordSlot slot = DefaultSlot(setup.Read(setting::kPOP3Host), setup.Read(setting::kPOP3Account));
  const std::string password = FromQt(E_password->text());
  // With the password unchanged but the account altered from "a" to "b", the slots differ and the
  // password is saved under the new one. Nothing here removes the old slot.
  if (password != shownPassword_ || !SameSlot(slot, shownSlot_)) passwords_.Save(slot, password);
  const TPasswordSlot smtpSlot = SMTPPasswordSlot(setup);
  const std::string smtpPassword = FromQt(E_smtppassword->text());
  if (smtpPassword != shownSmtpPassword_ || !SameSlot(smtpSlot, shownSmtpSlot_))
    passwords_.Save(smtpSlot, smtpPassword);
}

void TOptionsDialog::WriteCached() {
  TCachedSettings& cached = manager_.Settings();
  cached.autoCheck = CB_autocheck->isChecked();
  // The field holds at most four digits and CheckDigits has passed, so the value is at most 9999
  // and fits 16 bits.
  cached.autoCheckMinutes = static_cast<uint16_t>(E_checktime->text().toUInt());
  cached.playSoundWhenNewMsg = CB_sound->isChecked();
  cached.soundOnNew = FromQt(E_sound->text());
  cached.timeOut = static_cast<uint16_t>(E_timeout->text().toUInt());
  // These two go through setters that are handed the hub, unlike the plain values around them.
  cached.SetWordwrap(CB_wordwrap->isChecked(), manager_.Hub());
  cached.SetShowMailTitle(CB_mailtitle->isChecked(), manager_.Hub());
  cached.labelRow = CB_labelrow->isChecked();
  for (int i = 0; i < kLabelCount; ++i) {
    cached.labels[i].name = FromQt(E_label[i]->text());
    cached.labels[i].colour = colours_[i];
  }
  // On disk now, not only when the program ends.
  cached.Save(manager_.Setup());
}

// ---- page handlers

void TOptionsDialog::MimeClicked() {
  // Reads the button instead of a signal argument. A switch between the formats toggles both
  // buttons and runs this twice, with the same final result.
  const bool mime = RB_MIME->isChecked();
  for (QWidget* option : std::initializer_list<QWidget*>{CB_AutoQP, CB_Subject8bit, CB_charset})
    option->setEnabled(mime);
}

void TOptionsDialog::SignatureClicked() {
  // Disabling keeps the contents: a signature text edited earlier is still saved on OK, even with
  // another type chosen.
  M_sig->setEnabled(RB_text->isChecked());
  sigfile->setEnabled(RB_file->isChecked());
}

void TOptionsDialog::SmtpLoginClicked() {
  E_smtpaccount->setEnabled(CB_smtpauth->isChecked());
  E_smtppassword->setEnabled(CB_smtpauth->isChecked());
}

void TOptionsDialog::ChooseFont(QPushButton* button) {
  TFontSpec spec;
  // Parses the caption, such as "Serif,12", into face and size. A missing part leaves Qt's default
  // for it in the start font.
  ApplyFontValue(FromQt(button->text()), spec);
  QFont start;
  if (!spec.face.empty()) start.setFamilies(FontFamilies(ToQt(spec.face)));
  if (spec.size > 0) start.setPointSize(spec.size);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, this);
  // Rebuilds the caption in the same "face,size" form, since WriteSettings stores it as it stands.
  // On cancel `ok` is false and the old value stays.
  if (ok) button->setText(chosen.family() + QLatin1Char(',') + QString::number(chosen.pointSize()));
}

void TOptionsDialog::ChooseColour(int label) {
  const QColor chosen = QColorDialog::getColor(ToQColor(colours_[label]), this);
  // A cancelled colour dialog returns an invalid colour.
  if (!chosen.isValid()) return;
  colours_[label] = FromQColor(chosen);
  ShowColour(label);
}

void TOptionsDialog::ShowColour(int label) {
  SB_label[label]->setIcon(QIcon(Swatch(colours_[label])));
}

void TOptionsDialog::ChooseSound() {
  const QString chosen =
      QFileDialog::getOpenFileName(this, QString(), E_sound->text(), T(text::kFilterWaveFiles));
  // A cancelled file dialog returns an empty string, which must not wipe the current path.
  if (!chosen.isEmpty()) E_sound->setText(chosen);
}

}  // namespace kestrel::ui
