#pragma once
// TOptionsDialog: the modal options dialog of the tools menu. A list of nine pages on the
// left (a picture above each caption) selects a page on the right, in a group box that
// carries the page's caption. OK checks the two numeric fields, then writes every page to
// the settings file, the passwords through the password store (the desktop keyring, or
// the scrambled settings key), the cached values to the system manager, and tells the
// open windows what changed. Cancel leaves everything as it was, except the identifier
// file of a connection deleted meanwhile, which goes at once.
//
// Beside the settings of old, the server page holds each server's security, port and CA
// file and the SMTP login; the sending page the set of outgoing text. Typing an address at
// a known provider fills its servers and says when it wants an authorization code or an
// app password; "检测服务器" tries the usual servers of other domains.

#include <QDialog>

#include <array>
#include <memory>
#include <string>

#include "settings/cached_settings.h"
#include "settings/password_store.h"
#include "transfer/pop_connections.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace kestrel {
class TPrompt;
class TPump;
class TSystemManager;
struct TMailProvider;
}  // namespace kestrel

namespace kestrel::ui {

class TFileField;
class TSecurityFields;

class TOptionsDialog final : public QDialog {
  Q_OBJECT

 public:
  // The page indexes, in the list's order.
  enum Page { kPersonal, kServers, kSending, kReceiving, kConnections, kFonts, kLabels,
              kSignature, kNetwork, kPageCount };

  TOptionsDialog(TSystemManager& manager, TPasswordStore& passwords, TPrompt& prompt,
                 TPump& pump, QWidget* parent = nullptr);
  ~TOptionsDialog() override;

  // Shows `page` and gives the group box its caption.
  void SelectPage(int page);
  int CurrentPage() const;

  QListWidget* SetList;
  QGroupBox* GB_page;
  QStackedWidget* Notebook;
  // Personal.
  QLineEdit* E_name;
  QLineEdit* E_organization;
  QLineEdit* E_address;
  // Servers.
  QLineEdit* E_SMTP;
  TSecurityFields* smtpSecurity;
  QCheckBox* CB_smtpauth;
  QLineEdit* E_smtpaccount;
  QLineEdit* E_smtppassword;
  QLineEdit* E_POP3;
  TSecurityFields* pop3Security;
  QLineEdit* E_account;
  QLineEdit* E_password;
  TFileField* cafile;
  QLabel* L_provider;
  QPushButton* Btn_probe;
  // Sending.
  QRadioButton* RB_MIME;
  QRadioButton* RB_UUEncode;
  QCheckBox* CB_AutoQP;
  QCheckBox* CB_Subject8bit;
  QComboBox* CB_charset;
  QComboBox* CB_outgoing;
  QCheckBox* CB_origreply;
  // Receiving.
  QCheckBox* CB_leaveinserver;
  QCheckBox* CB_autocheck;
  QLineEdit* E_checktime;
  QCheckBox* CB_sound;
  QLineEdit* E_sound;
  QPushButton* Btn_sound;
  QCheckBox* CB_wordwrap;
  QCheckBox* CB_mailtitle;
  // Further connections.
  QListWidget* LB_conn;
  QPushButton* BtnCAdd;
  QPushButton* BtnCEdit;
  QPushButton* BtnCDelete;
  QPlainTextEdit* M_conn;
  // Fonts.
  QPushButton* Btn_message;
  QPushButton* Btn_maillist;
  QPushButton* Btn_print;
  // Labels.
  std::array<QLineEdit*, kLabelCount> E_label{};
  std::array<QToolButton*, kLabelCount> SB_label{};
  QCheckBox* CB_labelrow;
  // Signature.
  QRadioButton* RB_none;
  QRadioButton* RB_text;
  QRadioButton* RB_file;
  QPlainTextEdit* M_sig;
  TFileField* sigfile;
  // Network.
  QLineEdit* E_timeout;
  QLabel* L_getwsver;
  QPlainTextEdit* M_getwsdesc;

  QPushButton* BtnOK;
  QPushButton* BtnCancel;

  // The connection list as edited so far.
  const TConnections& Connections() const { return *connections_; }

 private:
  // Construction, one page each (options_pages.cpp).
  QWidget* PersonalPage();
  QWidget* ServersPage();
  QWidget* SendingPage();
  QWidget* ReceivingPage();
  QWidget* ConnectionsPage();
  QWidget* FontsPage();
  QWidget* LabelsPage();
  QWidget* SignaturePage();
  QWidget* NetworkPage();
  void AddPage(uint32_t caption, const char* picture, QWidget* page);

  // The settings into the controls, and back (options_dialog.cpp).
  void Fill();
  void FillServers();
  void OkClicked();
  // False, with the page shown, the field focused and the warning given, when `field`
  // holds anything but digits.
  bool CheckDigits(QLineEdit* field, int page, uint32_t warning);
  void WriteSettings();
  void WriteServers();
  void WriteCached();

  // Page handlers.
  void MimeClicked();
  void SignatureClicked();
  void SmtpLoginClicked();
  void ChooseFont(QPushButton* button);
  void ChooseColour(int label);
  void ShowColour(int label);
  void ChooseSound();
  // Servers (options_servers.cpp).
  void AddressExited();
  void ShowProvider(const TMailProvider* provider, bool filled);
  void ProbeServers();
  // Further connections (options_connections.cpp).
  void FillConnections();
  void ConnectionClicked();
  void AddConnection();
  void EditConnection();
  void DeleteConnection();

  TSystemManager& manager_;
  TPasswordStore& passwords_;
  TPrompt& prompt_;
  TPump& pump_;
  std::unique_ptr<TConnections> connections_;
  std::array<TColour, kLabelCount> colours_{};
  std::string enteredAddress_;  // the address as it was when the field was last left
  // As shown, to tell what changed on OK.
  QString shownMessageFont_;
  QString shownListFont_;
  std::string shownPassword_;
  std::string shownSmtpPassword_;
  TPasswordSlot shownSlot_;
  TPasswordSlot shownSmtpSlot_;
  bool signatureModified_ = false;
};

}  // namespace kestrel::ui
