/*
 * Shows one message with its envelope, text and attachments, and opens or saves the attachments.
 * Load finds the mailbox's path, decodes the message and hands the parts to ShowEnvelope, ShowText
 * and ShowAttachments; each later open or save decodes the message again, so no decoder is kept.
 * These steps run inside RunCommand with the manager's prompt. StepMsg puts another message into
 * the same window. The flags closed_ and removed_ decide whether the message is still marked read
 * when the window closes.
 */
#include "ui/viewer/message_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

#include "app/message_text_operations.h"
#include "app/system_manager.h"
#include "app/message_view.h"
#include "message/msg_decode.h"
#include "resources/text_ids.h"
#include "settings/window_hub.h"
#include "text/text_bytes.h"
#include "ui/addressbook/nickname_dialog.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/link_opener.h"
#include "ui/shared/message_text_settings.h"
#include "ui/shared/setting_font.h"
#include "ui/shared/text_convert.h"
#include "ui/viewer/attachment_bar.h"
#include "ui/viewer/attachment_files.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitViewerPictures() { Q_INIT_RESOURCE(viewer); }

namespace kestrel::ui {
namespace {

constexpr int kSpeedbarHeight = 27;
constexpr int kEnvelopeHeight = 72;
constexpr int kTitleWidth = 68;
constexpr int kFieldLeft = 80;
constexpr int kFieldHeight = 17;
constexpr int kPictureSize = 32;
// The Length of a section is its encoded bytes; Base64 turns 1365 of them into about 1K.
constexpr int64_t kEncodedBytesPerK = 1365;

// The index is priority_: 0 low, 1 normal, 2 high. kPriorityTexts follows the same order, so the
// two must change together.
constexpr const char* kPriorityPictures[] = {":/viewer/pictures/priority_low.svg",
                                             ":/viewer/pictures/priority_normal.svg",
                                             ":/viewer/pictures/priority_high.svg"};
constexpr uint32_t kPriorityTexts[] = {text::kPriorityLow, text::kPriorityNormal,
                                       text::kPriorityUrgent};

QIcon Picture(const char* file) {
  // The static runs the registration once, before the first ":/viewer" path is used; without it
  // those paths would not be found.
  static const bool registered = (InitViewerPictures(), true);
  (void)registered;
  return QIcon(QString::fromLatin1(file));
}

QLineEdit* Field(const char* name, int top, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setReadOnly(true);
  field->setFrame(false);
  field->setMaxLength(std::numeric_limits<int>::max());  // a long subject is shown whole
  field->setGeometry(kFieldLeft, top, 100, kFieldHeight);
  return field;
}

QLabel* Title(uint32_t text, int top, QWidget* parent) {
  auto* label = new QLabel(T(text) + QStringLiteral(":"), parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setGeometry(0, top, kTitleWidth - 6, kFieldHeight);
  QPalette white = label->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(white);
  // The text table decides the weight: titles are bold unless this entry is exactly "1".
  if (LoadText(text::kInterfaceFontNotBold) != "1") {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }
  return label;
}

// The first `limit` bytes of `text` or fewer, ending at a character.
std::string_view CutAtCharacter(std::string_view text, size_t limit) {
  // The end moves by whole characters: with two-byte characters and a limit of 5 it stops at 4
  // instead of splitting the third one.
  size_t end = 0;
  while (end < text.size() && end + CharLength(text, end) <= limit) end += CharLength(text, end);
  return text.substr(0, end);
}

QString Caption(const TAttachmentView& attachment) {
  // Lower case is applied after the conversion, because a byte of a Chinese character can look
  // like a capital letter. The size is rounded down: 1364 encoded bytes show as 0K, 4096 as 3K.
  return ToQt(attachment.name).toLower() +
         QStringLiteral(" (%1K)").arg(attachment.encodedSize / kEncodedBytesPerK);
}

}  // namespace

TMessageWindow::TMessageWindow(TSystemManager& manager, const TMsgIdentify& message,
                               QWidget* parent)
    : QWidget(parent), manager_(manager), message_(message) {
  setObjectName(QStringLiteral("TF_viewer"));
  // The window deletes itself once it is closed, so a pointer to it must not be kept beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(Picture(":/viewer/pictures/viewer.svg"));
  BuildLayout();
  // The two choosers return an empty path when the user cancels, and their callers then do
  // nothing.
  ChooseSaveFile = [this](const QString& proposed) {
    TArrowCursor arrow;
    return QFileDialog::getSaveFileName(this, T(text::kButtonSave), proposed,
                                        T(text::kFilterAllFiles));
  };
  ChooseDirectory = [this] {
    TArrowCursor arrow;
    return QFileDialog::getExistingDirectory(this, T(text::kTitleSaveAllAttachments));
  };
  OpenDocument = [](const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  };
  resize(550, 320);
  // Comes last, because it fills the widgets that BuildLayout has made.
  Load();
}

TMessageWindow::~TMessageWindow() = default;

void TMessageWindow::BuildLayout() {
  P_speedbar = new QLabel(this);
  P_speedbar->setObjectName(QStringLiteral("P_speedbar"));
  P_speedbar->setFixedHeight(kSpeedbarHeight);
  // The subject comes from the mail; as plain text, any markup in it is shown and not interpreted.
  P_speedbar->setTextFormat(Qt::PlainText);
  P_speedbar->setFrameShape(QFrame::Panel);
  P_speedbar->setFrameShadow(QFrame::Raised);
  P_speedbar->setIndent(6);
  QFont bold = P_speedbar->font();
  bold.setBold(true);
  P_speedbar->setFont(bold);

  P_envelop = new QWidget(this);
  P_envelop->setObjectName(QStringLiteral("P_envelop"));
  P_envelop->setFixedHeight(kEnvelopeHeight);
  auto* titles = new QWidget(P_envelop);
  titles->setObjectName(QStringLiteral("P_envtitle"));
  titles->setGeometry(0, 0, kTitleWidth, kEnvelopeHeight - 1);
  titles->setAutoFillBackground(true);
  QPalette grey = titles->palette();
  grey.setColor(QPalette::Window, QColor(128, 128, 128));
  titles->setPalette(grey);
  const uint32_t captions[] = {text::kLabelSender, text::kLabelRecipient, text::kLabelDate,
                               text::kLabelSubject};
  L_msender = Field("L_msender", 4, P_envelop);
  L_mreceiver = Field("L_mreceiver", 20, P_envelop);
  L_mdate = Field("L_mdate", 36, P_envelop);
  L_msubject = Field("L_msubject", 52, P_envelop);
  QLineEdit* const fields[] = {L_msender, L_mreceiver, L_mdate, L_msubject};
  // Titles and fields are paired by index, so both arrays must keep the same order. Each title
  // takes its height in the envelope from its field.
  for (int i = 0; i < 4; ++i) {
    QLabel* title = Title(captions[i], fields[i]->y(), titles);
    title->setBuddy(fields[i]);
    fields[i]->setAccessibleName(title->text());
  }
  PaintBox = new QLabel(P_envelop);
  PaintBox->setObjectName(QStringLiteral("PaintBox"));
  PaintBox->setFixedSize(kPictureSize, kPictureSize);
  PaintBox->installEventFilter(this);
  // Installed only now, because the filter's resize branch uses the four fields and PaintBox,
  // which must exist by then.
  P_envelop->installEventFilter(this);
  L_msender->installEventFilter(this);
  POPMenu = new QMenu(this);
  POPMenu->setObjectName(QStringLiteral("POPMenu"));
  // Counting down puts the high priority at the top of the menu. The index is stored as the item's
  // data, which PriorityPopup compares with priority_.
  for (int index = 2; index >= 0; --index) {
    QAction* item = POPMenu->addAction(T(kPriorityTexts[index]));
    item->setObjectName(QString::fromLatin1(index == 2   ? "POP_High"
                                            : index == 1 ? "POP_normal"
                                                         : "POP_low"));
    item->setCheckable(true);
    item->setData(index);
  }

  M_body = new QPlainTextEdit(this);
  M_body->setObjectName(QStringLiteral("M_body"));
  M_body->setReadOnly(true);
  // This must follow setReadOnly, which sets the interaction flags itself and would drop selection
  // by keyboard.
  M_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  M_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  M_body->setFont(SettingFont(manager_.Setup(), TFontKind::kMessage));
  ApplyWordwrap(*M_body, manager_.Settings().wordwrap);
  links_ = new TLinkOpener(M_body, manager_.Setup(), manager_.Prompt());

  P_attach = new TAttachmentBar(this);
  connect(P_attach, &TAttachmentBar::OpenRequested, this, &TMessageWindow::OpenAttachment);
  connect(P_attach, &TAttachmentBar::SaveRequested, this, &TMessageWindow::SaveAttachment);
  connect(P_attach, &TAttachmentBar::SaveAllRequested, this, &TMessageWindow::SaveAllAttachments);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(P_speedbar);
  layout->addWidget(P_envelop);
  layout->addWidget(M_body, 1);
  layout->addWidget(P_attach);

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Esc acts only while the focus is in this window or its children, so it does not close another
  // window of the frame.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &TMessageWindow::ClosePlace);
}

std::unique_ptr<TMsgDecode> TMessageWindow::Decode() const {
  // basePath_ must already belong to the mailbox of message_; Load sees to that before its first
  // call.
  return DecodeMessage(basePath_, message_.number, manager_.Prompt());
}

void TMessageWindow::Load() {
  // Looked up on each load, since StepMsg may have moved to a message in another mailbox.
  basePath_ = manager_.Registry().PathOfName(message_.mailboxName);
  RunCommand(
      manager_.Prompt(),
      [this] {
        const std::unique_ptr<TMsgDecode> decoder = Decode();
        ShowEnvelope(EnvelopeOf(*decoder));
        ShowText(decoder->Text());
        ShowAttachments(AttachmentsOf(*decoder));
      },
      TCursor::kHourglass);
}

void TMessageWindow::ShowEnvelope(const TEnvelopeView& envelope) {
  // The field shows only the names; the names and addresses are kept here in the system's bytes
  // for ShowSender.
  sender_ = envelope.from;
  const std::pair<QLineEdit*, const TAddressView*> addresses[] = {{L_msender, &envelope.from},
                                                                  {L_mreceiver, &envelope.to}};
  for (const auto& [field, address] : addresses) {
    field->setText(ToQt(address->names));
    field->setToolTip(ToQt(address->addresses));
    // setText leaves the cursor at the end, which would scroll a long value to its tail.
    field->setCursorPosition(0);
  }
  const QString subject = ToQt(envelope.subject);
  L_msubject->setText(subject);
  L_msubject->setCursorPosition(0);
  P_speedbar->setText(subject);
  L_mdate->setText(ToQt(envelope.dateText));
  // Priority 1 becomes index 2 (high) and 5 becomes 0 (low); any other value, such as 2 or 4,
  // counts as normal.
  priority_ = envelope.priority == 1 ? 2 : envelope.priority == 5 ? 0 : 1;
  PaintBox->setPixmap(Picture(kPriorityPictures[priority_]).pixmap(kPictureSize));
  PaintBox->setToolTip(T(kPriorityTexts[priority_]));
  PaintBox->setAccessibleName(T(kPriorityTexts[priority_]));
  // Built from the two fields, so it has to come after both are filled.
  setWindowTitle(L_msender->text() + QStringLiteral(", ") + L_mdate->text());
}

void TMessageWindow::ShowText(const std::string& text) {
  std::string_view shown = text;
  // One limit decides whether the text is cut and another how much of it remains. A text of
  // exactly kMaxShownBytes is shown whole and without the warning.
  if (shown.size() > kMaxShownBytes) {
    TArrowCursor arrow;
    manager_.Prompt().Ask(LoadText(text::kWarningMessageTooLarge), TMsgKind::kWarning, msgbtn::kOK);
    // The cut is made on the system's bytes, before ToQt, so that no half character at the end
    // turns into U+FFFD.
    shown = CutAtCharacter(shown, kShownBytes);
  }
  QString body = ToQt(shown);
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  M_body->setPlainText(body);
}

void TMessageWindow::ShowAttachments(const std::vector<TAttachmentView>& attachments) {
  std::vector<TAttachmentTileText> tiles;
  for (size_t i = 0; i < attachments.size(); ++i) {
    const TAttachmentView& attachment = attachments[i];
    // Nothing is extracted just for an icon. When the list knows no file, the path is empty and
    // AttachmentIcon goes by the name. The position is narrowed in the same way as in
    // ExtractedAttachment, so both look up the same entry.
    const std::string known = manager_.Attachments().Find(message_.mailboxName, message_.number,
                                                          static_cast<uint16_t>(i));
    tiles.push_back(
        {Caption(attachment), AttachmentIcon(AttachmentFileName(attachment.name), QtPath(known))});
  }
  P_attach->SetTiles(tiles);
}

void TMessageWindow::OpenAttachment(int index) {
  // The bar's Current() gives -1 when it has no tiles.
  if (index < 0) return;
  RunCommand(manager_.Prompt(), [&] {
    QString file;
    {
      // The inner block ends the hourglass and releases the decoder before a question is asked or
      // another program is started.
      THourglass hourglass;
      const std::unique_ptr<TMsgDecode> decoder = Decode();
      // The message has been decoded afresh, so the tile's index is tested against what was found
      // this time.
      if (static_cast<size_t>(index) >= decoder->Attachments().size()) return;
      file = ExtractedAttachment(manager_.Attachments(), *decoder, message_,
                                 static_cast<size_t>(index));
    }
    // Now that the file exists, its content can help to choose the icon, where the tile may have
    // had only the name to go by.
    P_attach->SetIcon(index, AttachmentIcon(file, file));
    // The question is asked only for a runnable file. Any answer but Yes ends the command, and the
    // extracted file stays recorded for the next time.
    if (IsRunnable(file) &&
        manager_.Prompt().Ask(
            LoadFormat(text::kWarningRunnableAttachment, {FromQt(QFileInfo(file).fileName())}),
            TMsgKind::kWarning, msgbtn::kYesNo | msgbtn::kNoIsDefault) != msgresult::kYes) {
      return;
    }
    if (!OpenDocument(file)) {
      manager_.Prompt().Ask(LoadText(text::kErrorNoAssociatedProgramOpenFile), TMsgKind::kError,
                            msgbtn::kOK);
    }
  });
}

void TMessageWindow::SaveAttachment(int index) {
  if (index < 0) return;
  RunCommand(manager_.Prompt(), [&] {
    // Declared outside the block because it is needed twice: its attachment name is proposed in
    // the dialog, and it writes the file afterwards. The hourglass covers the decoding and the
    // writing but not the dialog between them.
    std::unique_ptr<TMsgDecode> decoder;
    {
      THourglass hourglass;
      decoder = Decode();
    }
    if (static_cast<size_t>(index) >= decoder->Attachments().size()) return;
    const QString target =
        ChooseSaveFile(AttachmentFileName(decoder->Attachments()[static_cast<size_t>(index)].Name));
    if (target.isEmpty()) return;
    THourglass hourglass;
    decoder->SaveAttachFile(static_cast<size_t>(index), LocalPath(target));
  });
}

void TMessageWindow::SaveAllAttachments() {
  RunCommand(manager_.Prompt(), [&] {
    // The directory is asked for first, so that cancelling costs no decoding.
    const QString directory = ChooseDirectory();
    if (directory.isEmpty()) return;
    THourglass hourglass;
    const std::unique_ptr<TMsgDecode> decoder = Decode();
    const std::vector<TMsgAttachment>& attachments = decoder->Attachments();
    for (size_t i = 0; i < attachments.size(); ++i) {
      // UnusedPath is called just before each write, so it sees the files already saved: of two
      // attachments named a.txt, the second becomes "a (2).txt". Existing files in the directory
      // are not overwritten either.
      decoder->SaveAttachFile(
          i, LocalPath(UnusedPath(directory, AttachmentFileName(attachments[i].Name))));
    }
    TArrowCursor arrow;
    // An exception during the loop skips this notice, so it appears only after the last attachment
    // has been written.
    manager_.Prompt().Ask(LoadFormat(text::kNoticeAttachmentsSaved,
                                     {static_cast<int64_t>(attachments.size()), FromQt(directory)}),
                          TMsgKind::kInformation, msgbtn::kOK);
  });
}

bool TMessageWindow::QueryCommand(TCommandQuery query) {
  switch (query) {
    case TCommandQuery::kCopy: {
      // This is the child that last had the focus within this window. Only a text field or the
      // body can have something to copy.
      QWidget* focus = focusWidget();
      if (auto* line = qobject_cast<QLineEdit*>(focus)) return line->hasSelectedText();
      if (focus == M_body) return M_body->textCursor().hasSelection();
      return false;
    }
    // A viewer holds exactly one message, which counts as selected.
    case TCommandQuery::kSelected: return true;
    default: return false;
  }
}

std::optional<TMsgIdentify> TMessageWindow::GetSelectedMsgs(std::vector<int32_t>& numbers) {
  // The number is appended; what the caller's list already holds is kept.
  numbers.push_back(message_.number);
  return TMsgIdentify{message_.mailboxName, message_.number};
}

void TMessageWindow::UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) {
  // Only a removal in this window's own mailbox matters, and a notification without a list of
  // numbers is ignored.
  if (change != TMsgsChange::kRemoved || messages.mailboxName != message_.mailboxName ||
      !messages.numbers)
    return;
  for (int32_t number : *messages.numbers) {
    if (number == message_.number) {
      // Set at once, not when the queued close runs, so that MarkRead already leaves the removed
      // message alone.
      removed_ = true;
      // Not while the sender is still inside its notification.
      QMetaObject::invokeMethod(this, &TMessageWindow::ClosePlace, Qt::QueuedConnection);
      return;
    }
  }
}

void TMessageWindow::SettingChanged(TSettingChange change) {
  FollowSettingChange(*M_body, manager_.Setup(), change);
}

bool TMessageWindow::ShowsBox(std::string_view boxFileName) {
  // A closed window lives on until Qt deletes it later; closed_ keeps it from claiming the box
  // during that time.
  return !closed_ && manager_.Registry().NameOfPath(boxFileName) == message_.mailboxName;
}

void TMessageWindow::StepMsg(const TMsgIdentify& message) {
  // The old message is marked while message_ still names it. The tiles are then cleared before
  // Load, so that a failed decoding does not leave the old attachments beside the new message.
  MarkRead();
  message_ = message;
  P_attach->SetTiles({});
  Load();
}

void TMessageWindow::MarkRead() {
  if (removed_) return;
  RunCommand(manager_.Prompt(), [this] {
    manager_.Operations().SetUnread(message_.mailboxName, {message_.number}, 0);
  });
}

void TMessageWindow::ClosePlace() {
  // Inside the frame the window sits in an MDI subwindow. Closing that one also closes this
  // widget, so closeEvent runs on both paths.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    sub->close();
  } else {
    close();
  }
}

void TMessageWindow::PriorityPopup(const QPoint& globalPos) {
  // The picture shows the priority; the menu names it without letting it change.
  for (QAction* item : POPMenu->actions()) {
    item->setChecked(item->data().toInt() == priority_);
    item->setEnabled(false);
  }
  POPMenu->popup(globalPos);
}

void TMessageWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    // Set before MarkRead, so that a further close event, even one arriving during it, does not
    // mark the message again.
    closed_ = true;
    MarkRead();
  }
  QWidget::closeEvent(event);
}

void TMessageWindow::ShowSender() {
  TNicknameDialog::Display(this, sender_.names, sender_.addresses,
                           TAddressBooks{manager_, addressDirectory_});
}

bool TMessageWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == L_msender && event->type() == QEvent::MouseButtonDblClick) {
    ShowSender();
    // Returning true ends the event here, so the field does not also select the word under the
    // mouse.
    return true;
  }
  if (watched == PaintBox && event->type() == QEvent::MouseButtonPress) {
    PriorityPopup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    return true;
  }
  if (watched == P_envelop && event->type() == QEvent::Resize && P_envelop->width() >= 80) {
    // An envelope 550 wide gives fields of 406, from 80 to 486, and puts the picture at 502, 20
    // from the top. The resize event then goes on to the base class, unlike the two mouse events
    // above.
    const int width = P_envelop->width() - kFieldLeft - 64;
    for (QLineEdit* field : {L_msender, L_mreceiver, L_mdate, L_msubject})
      field->resize(width, kFieldHeight);
    PaintBox->move(P_envelop->width() - 48, (kEnvelopeHeight - kPictureSize) / 2);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrel::ui
