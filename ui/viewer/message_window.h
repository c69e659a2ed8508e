#pragma once
// The message viewer: one stored message in its own MDI child. Above, the subject and the
// envelope (sender names with their addresses as tooltip, recipients, date, subject) with
// the priority picture; then the text, in the message font and wrapped as the settings
// say, with its links; below, when the message has attachments, the attachment bar.
//
// The viewer shows what the core decodes and changes stored mail only through the system
// manager: it marks its message read when it closes or moves on to another one, and
// closes itself when its message is removed. (The frame re-evaluates its commands when a
// child is activated.)

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/message_view.h"
#include "settings/msg_identify.h"
#include "ui/shared/child_window.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace kestrel {
struct TAttachmentView;
class TMsgDecode;
class TSystemManager;
}  // namespace kestrel

namespace kestrel::ui {

class TAttachmentBar;
class TLinkOpener;

class TMessageWindow final : public QWidget, public TChildWindow {
  Q_OBJECT
 public:
  // Text longer than kMaxShownBytes is cut after its first kShownBytes, with a warning.
  static constexpr size_t kMaxShownBytes = 8'000'000;
  static constexpr size_t kShownBytes = 7'500'000;

  // Shows `message`; a failure to decode it is shown and the window shows what there is.
  TMessageWindow(TSystemManager& manager, const TMsgIdentify& message, QWidget* parent = nullptr);
  ~TMessageWindow() override;

  // The notifications, as the window hub delivers them.
  TChildKind ChildKind() const override { return TChildKind::kViewer; }
  bool QueryCommand(TCommandQuery query) override;
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) override;
  void UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) override;
  void SettingChanged(TSettingChange change) override;
  bool ShowsBox(std::string_view boxFileName) override;
  void StepMsg(const TMsgIdentify& message) override;
  using TChildWindow::StepMsg;

  // Attachment `index`: opened with the desktop's default program, saved to a chosen
  // file, or every attachment saved into a chosen directory.
  void OpenAttachment(int index);
  void SaveAttachment(int index);
  void SaveAllAttachments();

  // The file dialogs, replaced by the tests: a file to save `proposed` as, and a directory.
  std::function<QString(const QString& proposed)> ChooseSaveFile;
  std::function<QString()> ChooseDirectory;
  // Opens a file with the desktop's default program; false when there is none.
  std::function<bool(const QString& file)> OpenDocument;

  // Where further address books are, for adding the sender to one (without it, the sender
  // goes into the default book).
  void SetAddressBookDirectory(std::string directory) { addressDirectory_ = std::move(directory); }
  // The sender's names and addresses in the nickname dialog, which offers to add them to
  // an address book (a double click on the sender does this).
  void ShowSender();

  const TMsgIdentify& Message() const { return message_; }
  QPlainTextEdit* Body() const { return M_body; }
  TAttachmentBar* AttachBar() const { return P_attach; }
  TLinkOpener* Links() const { return links_; }
  int PriorityIndex() const { return priority_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void Load();
  void ShowEnvelope(const TEnvelopeView& envelope);
  void ShowText(const std::string& text);
  void ShowAttachments(const std::vector<TAttachmentView>& attachments);
  void MarkRead();
  void ClosePlace();
  std::unique_ptr<TMsgDecode> Decode() const;
  void PriorityPopup(const QPoint& globalPos);

  TSystemManager& manager_;
  TMsgIdentify message_;
  std::string basePath_;
  std::string addressDirectory_;
  TAddressView sender_;
  int priority_ = 1;  // 0 low, 1 normal, 2 high
  bool closed_ = false;
  bool removed_ = false;

  QLabel* P_speedbar;
  QWidget* P_envelop;
  QLineEdit* L_msender;
  QLineEdit* L_mreceiver;
  QLineEdit* L_mdate;
  QLineEdit* L_msubject;
  QLabel* PaintBox;
  QMenu* POPMenu;
  QPlainTextEdit* M_body;
  TAttachmentBar* P_attach;
  TLinkOpener* links_;
};

}  // namespace kestrel::ui
