#pragma once
// The compose window: a new message, a reply (to the sender or to all), a forward, a
// message sent again, or one stored in a mailbox edited in place, in an MDI child.
// Above, the buttons (send now, into the outbox, save; clipboard; check and pick
// recipients; the address book; a text file into the body; attachments; further header
// rows); then the recipients, subject and attachments with the priority picture; then the
// text. The sender, reply-address and Bcc rows are hidden until asked for.
//
// What the window holds is a TComposeDraft (app/compose_draft.h): the core fills it from
// the source message, checks its recipients and stores it through the encoder. Files
// dropped onto the window become attachments.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/compose_draft.h"
#include "ui/shared/child_window.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kestrel {
class TSystemManager;
struct TCompletion;
struct TMailtoMessage;
struct TOpenBook;
}  // namespace kestrel

namespace kestrel::ui {

class TAddressField;
struct TPickedRecipients;

class TComposeWindow final : public QWidget, public TChildWindow {
  Q_OBJECT
 public:
  // `bookDirectory`: where the further address books are (AddressDirectory). `source`
  // names the message and the mode; a failure to read it is shown and the window opens
  // empty.
  TComposeWindow(TSystemManager& manager, const std::string& bookDirectory,
                 const TDraftSource& source, QWidget* parent = nullptr);
  ~TComposeWindow() override;

  // Fills a new message from a mailto: link.
  void Prefill(const TMailtoMessage& message);

  // The address book's windows, replaced by the tests. The picker: false when the user
  // cancelled.
  std::function<bool(TPickedRecipients& picked)> PickRecipients;
  std::function<void()> OpenAddressBook;
  // File dialogs, replaced by the tests: a text file to insert (empty: none), and the
  // attachment chooser (false: cancelled).
  std::function<QString()> ChooseTextFile;
  std::function<bool(QStringList& files)> ChooseAttachments;

  // The notifications, as the window hub delivers them.
  TChildKind ChildKind() const override { return TChildKind::kCompose; }
  bool QueryCommand(TCommandQuery query) override;
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) override;
  void UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) override;
  void SettingChanged(TSettingChange change) override;
  bool ShowsBox(std::string_view boxFileName) override;

  // The commands of the buttons.
  void Send() { StoreAndClose(true, true); }
  void Queue() { StoreAndClose(true, false); }
  void Save() { StoreAndClose(false, false); }
  void CheckAddresses();
  // A chosen text file inserted at the caret, in place of the selection.
  void InsertTextFile();
  void SetRowShown(int row, bool shown);  // 0 sender, 1 reply address, 2 Bcc
  void AddAttachments(const QStringList& files);
  void SetPriorityIndex(int index);

  const TComposeDraft& Draft() const { return draft_; }
  bool Modified() const { return modified_; }
  TAddressField* ToField() const { return E_to; }
  TAddressField* CcField() const { return E_cc; }
  TAddressField* BccField() const { return E_bcc; }
  QLineEdit* SubjectField() const { return E_subject; }
  QLineEdit* AttachField() const { return E_attach; }
  QPlainTextEdit* Body() const { return M_body; }
  // The height of a recipient field when it holds one line.
  int OneLineHeight() const { return oneLineHeight_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildToolbar();
  void BuildEnvelope();
  void Fill(const TDraftSource& source);
  void ShowDraft();
  void GatherDraft();
  void GrowField(TAddressField* field);
  void GrowLongFields();
  void ShowCaption();
  void ShowAttachments();
  void ShowRecipient(TAddressField* field);
  void Pick();
  void Attach();
  void ClipboardCommand(const char* slot);
  void PriorityPopup(const QPoint& globalPos);
  // The checks before storing: the SMTP server, then every recipient; false after
  // telling the user what is wrong.
  bool RecipientsReady();
  // Stores the draft; false when the encoder failed (shown, the window stays).
  bool StoreNow(bool queue);
  void StoreAndClose(bool queue, bool send);
  std::vector<TCompletion> Completions(const std::string& typed);

  TSystemManager& manager_;
  std::unique_ptr<std::vector<TOpenBook>> books_;
  TComposeDraft draft_;
  bool modified_ = false;
  bool filling_ = false;
  bool closing_ = false;
  int oneLineHeight_ = 0;

  QWidget* P_toolbar;
  QToolButton* SB_headers = nullptr;
  QWidget* P_envelop;
  QWidget* rows_[3][2] = {};  // sender, reply address, Bcc: title and field
  QPushButton* BtnTo;
  QPushButton* BtnCC;
  QPushButton* BtnBcc;
  QPushButton* BtnAttach;
  QLineEdit* E_from;
  QLineEdit* E_replyto;
  TAddressField* E_to;
  TAddressField* E_cc;
  TAddressField* E_bcc;
  QLineEdit* E_subject;
  QLineEdit* E_attach;
  QLabel* PaintBox;
  QMenu* POPMenu;
  QMenu* M_headers;
  QPlainTextEdit* M_body;
};

}  // namespace kestrel::ui
