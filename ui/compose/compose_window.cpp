/*
 * Runs the window in which a message is written: it builds the toolbar and the header fields,
 * shows a draft in them and stores it again. draft_ is the message behind the window; ShowDraft
 * copies it into the controls and GatherDraft copies the texts back just before storing, while
 * attachments and priority are changed in draft_ directly. Two flags steer the rest: filling_
 * keeps the window's own writes from counting as edits, and modified_ decides whether closing
 * asks. closing_ is set once the window is bound to close, so that nothing asks or closes a second
 * time.
 */
#include "ui/compose/compose_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

#include "addressbook/address_books.h"
#include "addressbook/address_completion.h"
#include "app/system_manager.h"
#include "message/header_fields.h"
#include "message/mail_address.h"
#include "message/mailto_url.h"
#include "resources/text_ids.h"
#include "settings/prompt.h"
#include "settings/setting_keys.h"
#include "text/charset.h"
#include "text/text_bytes.h"
#include "ui/addressbook/address_book_window.h"
#include "ui/addressbook/nickname_dialog.h"
#include "ui/compose/address_field.h"
#include "ui/compose/attachment_list_dialog.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/message_text_settings.h"
#include "ui/shared/setting_font.h"
#include "ui/shared/text_convert.h"
#include "ui/viewer/attachment_files.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitComposePictures() { Q_INIT_RESOURCE(compose); }

namespace kestrel::ui {
namespace {

constexpr int kToolbarHeight = 28;
constexpr int kTitleWidth = 80;
constexpr int kPictureSize = 32;
// A text file inserted into the body is read whole; larger files are no letter.
constexpr qint64 kMaxTextFile = 16 << 20;

// Indexed by the draft's priority index: 0 low, 1 normal, 2 high. The menu lists them the other
// way round.
constexpr const char* kPriorityPictures[] = {"priority_low", "priority_normal", "priority_high"};

QIcon Picture(const char* name) {
  // A static local is initialised once, so the first picture asked for registers the resources
  // before its icon is loaded.
  static const bool registered = (InitComposePictures(), true);
  (void)registered;
  return QIcon(QStringLiteral(":/compose/pictures/%1.svg").arg(QString::fromLatin1(name)));
}

QString Joined(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << ToQt(line);
  return list.join(QLatin1Char('\n'));
}

std::vector<std::string> BodyLines(const QPlainTextEdit& body) {
  std::vector<std::string> lines;
  for (QTextBlock block = body.document()->begin(); block.isValid(); block = block.next())
    lines.push_back(FromQt(block.text()));
  // An empty document still has one empty block; it counts as no body. Two empty blocks are kept
  // as two empty lines.
  if (lines.size() == 1 && lines.front().empty()) lines.clear();
  return lines;
}

QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // Folders and addresses on the network are left out, so a drop with nothing else in it is not
    // treated as attachments.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
  }
  return files;
}

// A menu of checkable items, each an object name and a text of the table.
QMenu* CheckableMenu(const char* name,
                     std::initializer_list<std::pair<const char*, uint32_t>> items,
                     QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QString::fromLatin1(name));
  for (const auto& [itemName, text] : items) {
    QAction* item = menu->addAction(T(text));
    item->setObjectName(QString::fromLatin1(itemName));
    item->setCheckable(true);
  }
  return menu;
}

QLineEdit* LineField(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setMaxLength(32767);
  return field;
}

}  // namespace

TComposeWindow::TComposeWindow(TSystemManager& manager, const std::string& bookDirectory,
                               const TDraftSource& source, QWidget* parent)
    : QWidget(parent),
      manager_(manager),
      books_(std::make_unique<std::vector<TOpenBook>>()),
      draft_(NewDraft(manager.Registry().GetBoxPath(boxkind::kOutbox))) {
  // draft_ already holds a fresh draft for the outbox and books_ an empty list, so both can be
  // used even if the calls below do not replace them.
  setObjectName(QStringLiteral("TF_compose"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
  setWindowIcon(Picture("compose"));
  setWindowTitle(T(text::kTitleWriteMail));
  RunCommand(manager_.Prompt(), [&] {
    *books_ = OpenBooks(manager_.Registry().GetBoxPath(boxkind::kAddressBook), bookDirectory);
  });
  BuildToolbar();
  BuildEnvelope();
  M_body = new QPlainTextEdit(this);
  M_body->setObjectName(QStringLiteral("M_body"));
  M_body->setAccessibleName(T(text::kTitleWriteMail));
  M_body->setTabChangesFocus(false);
  M_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  M_body->setFont(SettingFont(manager_.Setup(), TFontKind::kMessage));
  ApplyWordwrap(*M_body, manager_.Settings().wordwrap);
  connect(M_body, &QPlainTextEdit::textChanged, this, [this] {
    // ShowDraft and Prefill raise filling_ while they write, so only changes from elsewhere mark
    // the message as edited.
    if (!filling_) modified_ = true;
  });
  connect(E_replyto, &QLineEdit::textChanged, this, [this] {
    if (!filling_) modified_ = true;
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(P_toolbar);
  layout->addWidget(P_envelop);
  layout->addWidget(M_body, 1);

  const TAddressBooks places{manager_, bookDirectory};
  // The choosers are stored as functions and called by the commands. They outlive the constructor,
  // so places is captured by value. A cancelled choice returns false and leaves picked as it was.
  PickRecipients = [this, places](TPickedRecipients& picked) {
    TArrowCursor arrow;
    const std::optional<TPickedRecipients> chosen =
        TAddressBookWindow::PickRecipients(places, this);
    if (chosen) picked = *chosen;
    return chosen.has_value();
  };
  OpenAddressBook = [this, places] {
    TArrowCursor arrow;
    TAddressBookWindow::Open(places, this);
  };
  ChooseTextFile = [this] {
    TArrowCursor arrow;
    return QFileDialog::getOpenFileName(
        this, QString(), QString(),
        T(text::kFilterTextFiles) + QStringLiteral(";;") + T(text::kFilterAllFiles));
  };
  ChooseAttachments = [this](QStringList& files) {
    TArrowCursor arrow;
    TAttachmentListDialog dialog(files, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Written only after OK, so on Cancel the caller still has its own list.
    files = dialog.Files();
    return true;
  };
  // A text edit receives its drags and drops on the viewport, a line edit on itself, so the filter
  // has to sit on different objects to catch files before the field takes them as text.
  for (QWidget* watched :
       std::initializer_list<QWidget*>{M_body->viewport(), E_to->viewport(), E_cc->viewport(),
                                       E_bcc->viewport(), E_subject, E_attach, E_replyto})
    watched->installEventFilter(this);
  for (QWidget* field : std::initializer_list<QWidget*>{E_to, E_cc, E_bcc})
    static_cast<TAddressField*>(field)->Complete = [this](const std::string& typed) {
      return Completions(typed);
    };

  // BuildDraft's result replaces draft_ only when it returns, so ShowDraft has a complete draft to
  // show in either case.
  RunCommand(
      manager_.Prompt(), [&] { Fill(source); }, TCursor::kHourglass);
  ShowDraft();
  resize(560, 330);
  // Must be measured before any field grows, because GrowField compares with it to tell whether a
  // field is still one line high.
  oneLineHeight_ = E_to->height();
  GrowLongFields();
  // A window that was only filled closes without a question.
  modified_ = false;
}

// Defined where TOpenBook is a complete type, which the unique_ptr needs to destroy the books.
TComposeWindow::~TComposeWindow() = default;

void TComposeWindow::BuildToolbar() {
  P_toolbar = new QWidget(this);
  P_toolbar->setObjectName(QStringLiteral("P_toolbar"));
  P_toolbar->setFixedHeight(kToolbarHeight);
  auto* row = new QHBoxLayout(P_toolbar);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(0);
  // Makes one button. An empty command leaves it unconnected, as for SB_headers, which opens its
  // menu instead.
  const auto button = [&](const char* name, const char* picture, uint32_t hint,
                          std::function<void()> command) {
    auto* b = new QToolButton(P_toolbar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(Picture(picture));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setToolTip(T(hint));
    b->setAccessibleName(T(hint));
    // Reached with Tab but not focused by a click: the text field keeps the focus, and
    // ClipboardCommand relies on that to find its target.
    b->setFocusPolicy(Qt::TabFocus);
    if (command) connect(b, &QToolButton::clicked, this, Command(manager_.Prompt(), command));
    row->addWidget(b);
    return b;
  };
  const auto gap = [&] { row->addSpacing(8); };
  button("SB_send", "send", text::kHintSendNow, [this] { Send(); });
  button("SB_queue", "queue", text::kChoicePutIntoOutboxWaitSent, [this] { Queue(); });
  button("SB_save", "save", text::kChoiceSaveButDoNotSend, [this] { Save(); });
  gap();
  button("SB_cut", "cut", text::kHintCut, [this] { ClipboardCommand("cut"); });
  button("SB_copy", "copy", text::kHintCopy, [this] { ClipboardCommand("copy"); });
  button("SB_paste", "paste", text::kHintPaste, [this] { ClipboardCommand("paste"); });
  gap();
  button("SB_checkaddress", "checkaddr", text::kHintCheckAddresses, [this] { CheckAddresses(); });
  button("SB_selectaddress", "pickaddress", text::kHintChooseAddressBook, [this] { Pick(); });
  button("SB_addressbook", "addressbook", text::kHintAddressBook, [this] { OpenAddressBook(); });
  gap();
  button("SB_loadtext", "loadtext", text::kHintUseFileMessageText, [this] { InsertTextFile(); });
  button("SB_attach", "attach", text::kHintInsertAttachment, [this] { Attach(); });
  SB_headers = button("SB_headers", "headers", text::kHintOtherHeaders, {});
  row->addStretch();

  // The order of the items is the row number handed to SetRowShown, so it must match the order in
  // which BuildEnvelope fills rows_: sender, reply address, blind copy.
  M_headers = CheckableMenu("M_headers",
                            {{"PM_from", text::kMenuSender},
                             {"PM_replyto", text::kMenuReplyAddress},
                             {"PM_bcc", text::kMenuBlindCopy}},
                            this);
  for (int i = 0; i < 3; ++i) {
    // toggled also fires when code checks an item, so Prefill can show the blind copy row by
    // checking its item.
    connect(M_headers->actions()[i], &QAction::toggled, this,
            [this, i](bool on) { SetRowShown(i, on); });
  }
  connect(SB_headers, &QToolButton::clicked, this,
          [this] { M_headers->popup(SB_headers->mapToGlobal(QPoint(0, SB_headers->height()))); });
}

void TComposeWindow::BuildEnvelope() {
  P_envelop = new QWidget(this);
  P_envelop->setObjectName(QStringLiteral("P_envelop"));
  auto* grid = new QGridLayout(P_envelop);
  grid->setContentsMargins(3, 3, 3, 3);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(3);
  grid->setColumnMinimumWidth(0, kTitleWidth);
  QFont titleFont = font();
  // The titles are bold unless this text is exactly "1".
  titleFont.setBold(LoadText(text::kInterfaceFontNotBold) != "1");
  const auto title = [&](QWidget* widget, int row, QWidget* buddy) {
    widget->setFont(titleFont);
    grid->addWidget(widget, row, 0, Qt::AlignTop);
    // Only labels have a buddy. The button titles open a chooser instead, but either kind lends
    // its caption to the field as accessible name.
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setBuddy(buddy);
    buddy->setAccessibleName(qobject_cast<QLabel*>(widget)
                                 ? qobject_cast<QLabel*>(widget)->text()
                                 : qobject_cast<QPushButton*>(widget)->text());
  };
  const auto label = [&](const char* name, uint32_t caption) {
    auto* l = new QLabel(T(caption), P_envelop);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  const auto push = [&](const char* name, uint32_t caption) {
    auto* b = new QPushButton(T(caption), P_envelop);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::TabFocus);
    return b;
  };
  E_from = LineField("E_from", P_envelop);
  E_from->setReadOnly(true);
  E_replyto = LineField("E_replyto", P_envelop);
  E_to = new TAddressField("E_to", P_envelop);
  E_cc = new TAddressField("E_cc", P_envelop);
  E_bcc = new TAddressField("E_bcc", P_envelop);
  E_subject = LineField("E_subject", P_envelop);
  E_attach = LineField("E_attach", P_envelop);
  E_attach->setReadOnly(true);
  BtnTo = push("BtnTo", text::kLabelComposeTo);
  BtnCC = push("BtnCC", text::kLabelComposeCc);
  BtnBcc = push("BtnBcc", text::kLabelComposeBcc);
  BtnAttach = push("BtnAttach", text::kLabelComposeAttachment);
  QLabel* L_from = label("L_from", text::kLabelComposeFrom);
  QLabel* L_replyto = label("L_replyto", text::kLabelComposeReplyTo);
  QLabel* L_subject = label("L_subject", text::kLabelComposeSubject);
  title(L_from, 0, E_from);
  title(L_replyto, 1, E_replyto);
  title(BtnTo, 2, E_to);
  title(BtnCC, 3, E_cc);
  title(BtnBcc, 4, E_bcc);
  title(L_subject, 5, E_subject);
  title(BtnAttach, 6, E_attach);
  // The fields in the order of the title rows above. A row added to one must be added to the other
  // at the same place, or titles and fields no longer stand side by side.
  const QWidget* fields[] = {E_from, E_replyto, E_to, E_cc, E_bcc, E_subject, E_attach};
  for (int row = 0; row < 7; ++row) grid->addWidget(const_cast<QWidget*>(fields[row]), row, 1);
  // The rows that M_headers can show or hide, title and field together.
  rows_[0][0] = L_from;
  rows_[0][1] = E_from;
  rows_[1][0] = L_replyto;
  rows_[1][1] = E_replyto;
  rows_[2][0] = BtnBcc;
  rows_[2][1] = E_bcc;
  const int oneLine = E_subject->sizeHint().height();
  for (TAddressField* field : {E_to, E_cc, E_bcc}) {
    // The fields start as high as the subject line; GrowField later raises this fixed height.
    field->setFixedHeight(oneLine);
    field->document()->setDocumentMargin(2);
    connect(field, &TAddressField::GrowRequested, this, [this, field] {
      // Queued, so the field is resized after the key press that asked for it has been dealt with,
      // not in the middle of it.
      QMetaObject::invokeMethod(
          this, [this, field] { GrowField(field); }, Qt::QueuedConnection);
    });
    connect(field, &TAddressField::EntryDoubleClicked, this,
            [this, field] { RunCommand(manager_.Prompt(), [&] { ShowRecipient(field); }); });
    connect(field, &QPlainTextEdit::textChanged, this, [this] {
      if (!filling_) modified_ = true;
    });
  }
  // Not bound to filling_: the window title follows the first recipient also when the program
  // fills the field.
  connect(E_to, &QPlainTextEdit::textChanged, this, &TComposeWindow::ShowCaption);
  connect(E_subject, &QLineEdit::textChanged, this, [this] {
    if (!filling_) modified_ = true;
  });
  for (QPushButton* b : {BtnTo, BtnCC, BtnBcc})
    connect(b, &QPushButton::clicked, this, Command(manager_.Prompt(), [this] { Pick(); }));
  connect(BtnAttach, &QPushButton::clicked, this, Command(manager_.Prompt(), [this] { Attach(); }));

  PaintBox = new QLabel(P_envelop);
  PaintBox->setObjectName(QStringLiteral("PaintBox"));
  PaintBox->setFixedSize(kPictureSize, kPictureSize);
  PaintBox->setToolTip(T(text::kHintClickHereSetPriority));
  PaintBox->setAccessibleName(T(text::kHintClickHereSetPriority));
  PaintBox->installEventFilter(this);
  // Beside the To and Cc rows: it starts at row 2 and spans two.
  grid->addWidget(PaintBox, 2, 2, 2, 1, Qt::AlignTop | Qt::AlignHCenter);
  grid->setColumnMinimumWidth(2, kPictureSize + 16);
  POPMenu = CheckableMenu("POPMenu",
                          {{"POP_High", text::kPriorityUrgent},
                           {"POP_normal", text::kPriorityNormal},
                           {"POP_low", text::kPriorityLow}},
                          this);
  for (int i = 0; i < 3; ++i) {
    // triggered, unlike toggled, does not fire for the setChecked calls in PriorityPopup, so
    // opening the menu sets no priority. Item 0, urgent, gives index 2 - 0 = 2.
    connect(POPMenu->actions()[i], &QAction::triggered, this,
            [this, i] { SetPriorityIndex(2 - i); });
  }
  // Hidden from the start, in agreement with the menu items, which start unchecked.
  for (auto& row : rows_) {
    row[0]->hide();
    row[1]->hide();
  }
}

// Builds the draft from its source and what the settings say of the user. Of the sender only the
// bare address is handed over, parsed out of the complete form.
void TComposeWindow::Fill(const TDraftSource& source) {
  const TSetupManager& setup = manager_.Setup();
  const TDraftPlace place{manager_.Registry().GetBoxPath(boxkind::kOutbox),
                          manager_.Names(),
                          setup.Read(setting::kOriginalReply),
                          ParseAddressItem(manager_.SenderAddress()).address,
                          LocalPath(PrivateDirectory()),
                          manager_.Prompt()};
  draft_ = BuildDraft(source, place);
}

// Adds a message given from outside to the window. Recipients are appended to those already there,
// while subject and body are replaced. As filling_ is up, this does not count as an edit.
void TComposeWindow::Prefill(const TMailtoMessage& message) {
  filling_ = true;
  E_to->AppendLines(message.to);
  E_cc->AppendLines(message.cc);
  E_bcc->AppendLines(message.bcc);
  // Checking the item runs SetRowShown through its toggled signal, so recipients in the blind copy
  // field are not hidden from the user.
  if (!message.bcc.empty()) M_headers->actions()[2]->setChecked(true);
  E_subject->setText(ToQt(message.subject));
  M_body->setPlainText(Joined(message.body));
  filling_ = false;
  GrowLongFields();
}

// Expects empty recipient fields, because the lines are appended to them; a second call would list
// every recipient twice.
void TComposeWindow::ShowDraft() {
  filling_ = true;
  // The sender as the user wrote it; the encoded form is only for the header.
  const TSetupManager& setup = manager_.Setup();
  const std::string name = setup.Read(setting::kName);
  const std::string address = setup.Read(setting::kMailAddress);
  // Without a name the address stands alone, with no angle brackets.
  E_from->setText(ToQt(name.empty() ? address : name + " <" + address + ">"));
  E_to->AppendLines(draft_.to);
  E_cc->AppendLines(draft_.cc);
  E_bcc->AppendLines(draft_.bcc);
  E_replyto->setText(ToQt(draft_.replyTo));
  E_subject->setText(ToQt(draft_.subject));
  // A long subject is shown from its beginning and not from its end.
  E_subject->setCursorPosition(0);
  M_body->setPlainText(Joined(draft_.body));
  SetPriorityIndex(draft_.priorityIndex);
  ShowAttachments();
  filling_ = false;
  ShowCaption();
}

// Attachments and priority are missing here because draft_ is kept up to date with them. The
// sender field is read-only and is not read back.
void TComposeWindow::GatherDraft() {
  draft_.to = E_to->Lines();
  draft_.cc = E_cc->Lines();
  draft_.bcc = E_bcc->Lines();
  draft_.replyTo = FromQt(E_replyto->text());
  draft_.subject = FromQt(E_subject->text());
  draft_.body = BodyLines(*M_body);
}

void TComposeWindow::ShowAttachments() {
  QStringList names;
  // The draft keeps file names as bytes in the encoding of the file system, AddAttachments
  // converting them one way and this the other.
  for (const std::string& file : draft_.attachments) names << QFile::decodeName(file.c_str());
  E_attach->setText(names.join(QStringLiteral("; ")));
  E_attach->setCursorPosition(0);
}

void TComposeWindow::AddAttachments(const QStringList& files) {
  for (const QString& file : files) {
    const std::string path = QFile::encodeName(file).toStdString();
    // Compared as encoded bytes, so a file dropped twice is attached once.
    if (std::find(draft_.attachments.begin(), draft_.attachments.end(), path) ==
        draft_.attachments.end())
      draft_.attachments.push_back(path);
  }
  ShowAttachments();
  modified_ = true;
}

void TComposeWindow::ShowCaption() {
  const std::vector<std::string> lines = E_to->Lines();
  setWindowTitle(lines.empty() ? T(text::kTitleWriteMail)
                               : T(text::kTitleWriteMail) + QStringLiteral(" (") +
                                     ToQt(lines.front()) + QStringLiteral(")"));
}

void TComposeWindow::GrowField(TAddressField* field) {
  // Grows a field only once: after the first time its height is above the one-line mark, and
  // further Enter keys change nothing.
  if (field->height() > oneLineHeight_) return;
  // One more line of text, and a scroll bar for whatever goes beyond two.
  field->setFixedHeight(field->height() + field->fontMetrics().height());
  field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  field->ensureCursorVisible();
}

void TComposeWindow::GrowLongFields() {
  for (TAddressField* field : {E_to, E_cc, E_bcc}) {
    // More than one block means more than one line, since the fields do not wrap.
    if (field->document()->blockCount() > 1) GrowField(field);
  }
}

void TComposeWindow::SetRowShown(int row, bool shown) {
  rows_[row][0]->setVisible(shown);
  rows_[row][1]->setVisible(shown);
  QAction* item = M_headers->actions()[row];
  // Keeps the menu in step when the row is shown by code. setChecked leads back here through
  // toggled, where the item then already has the wanted state, so it ends after one round.
  if (item->isChecked() != shown) item->setChecked(shown);
}

void TComposeWindow::SetPriorityIndex(int index) {
  draft_.priorityIndex = index;
  PaintBox->setPixmap(Picture(kPriorityPictures[index]).pixmap(kPictureSize, kPictureSize));
}

void TComposeWindow::PriorityPopup(const QPoint& globalPos) {
  const QList<QAction*> items = POPMenu->actions();
  // Clicking an item flips its own check mark and leaves the others, so the marks are set anew
  // from the draft each time the menu opens.
  for (int i = 0; i < 3; ++i) items[i]->setChecked(2 - i == draft_.priorityIndex);
  POPMenu->popup(globalPos);
}

// The slot is called by name because QLineEdit and QPlainTextEdit both have cut, copy and paste
// but no common base that declares them. A focused widget outside this window is left alone.
void TComposeWindow::ClipboardCommand(const char* slot) {
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr && isAncestorOf(focused) &&
      (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused)))
    QMetaObject::invokeMethod(focused, slot);
}

std::vector<TCompletion> TComposeWindow::Completions(const std::string& typed) {
  std::vector<TCompletion> found;
  // found stays empty if the command does not finish, and then no list is offered.
  RunCommand(manager_.Prompt(),
             [&] { found = CompleteRecipient(typed, *books_, TAddressField::kMaxSuggestions); });
  return found;
}

void TComposeWindow::CheckAddresses() {
  bool checked = false;
  bool failed = false;
  for (TAddressField* field : {E_to, E_cc, E_bcc}) {
    // isHidden tells whether the row was switched off, whereas isVisible would also be false while
    // the window itself is not shown.
    if (field == E_bcc && E_bcc->isHidden()) continue;
    const std::vector<std::string> lines = field->Lines();
    if (lines.empty()) continue;
    // With all the checked fields empty neither flag is set, and the user gets no message, not
    // even the one that the check passed.
    checked = true;
    for (const TRecipientFault& fault : CheckRecipients(lines, manager_, *books_)) {
      failed = true;
      manager_.Prompt().Ask(fault.reason, TMsgKind::kWarning, msgbtn::kOK);
    }
  }
  if (checked && !failed)
    manager_.Prompt().Ask(LoadText(text::kNoticeAddressCheckPassed), TMsgKind::kInformation,
                          msgbtn::kOK);
}

void TComposeWindow::ShowRecipient(TAddressField* field) {
  const std::string entry = field->EntryAtCaret();
  if (entry.empty()) return;
  // The entry is checked first, and only its first fault is shown; the nickname dialog opens for
  // an entry without faults.
  const std::vector<TRecipientFault> faults = CheckRecipients({entry}, manager_, *books_);
  if (!faults.empty()) {
    manager_.Prompt().Ask(faults.front().reason, TMsgKind::kWarning, msgbtn::kOK);
    return;
  }
  const std::string address = LookupAddress(entry, manager_.Names(), *books_);
  TArrowCursor arrow;
  // When the lookup finds no address, the entry itself is shown in its place.
  TNicknameDialog::Display(this, entry, address.empty() ? entry : address, std::nullopt);
}

void TComposeWindow::Pick() {
  TPickedRecipients picked;
  if (!PickRecipients(picked)) return;
  E_to->AppendLines(picked.to);
  E_cc->AppendLines(picked.cc);
  E_bcc->AppendLines(picked.bcc);
  GrowLongFields();
  // Picked blind copies must not end up in a row the user cannot see.
  if (!picked.bcc.empty() && E_bcc->isHidden()) SetRowShown(2, true);
  // Appending may have scrolled the fields, so each goes back to its first line.
  for (TAddressField* field : {E_to, E_cc, E_bcc}) field->verticalScrollBar()->setValue(0);
}

void TComposeWindow::InsertTextFile() {
  const QString file = ChooseTextFile();
  if (file.isEmpty()) return;
  QFile in(file);
  // Exactly 16 MiB is still accepted. Both failures are thrown, so nothing has been inserted by
  // then.
  if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxTextFile)
    throw EFileException(EFileException::kRead, QFile::encodeName(file).toStdString());
  const QByteArray bytes = in.readAll();
  // Files written here are in the system set; others are often UTF-8.
  const std::string text =
      charset::SniffToSystem(std::string_view(bytes.constData(), bytes.size()));
  // Goes in at the caret and replaces a selection, leaving the rest of the body as it is.
  M_body->insertPlainText(ToQt(text));
  modified_ = true;
}

void TComposeWindow::Attach() {
  QStringList files;
  for (const std::string& file : draft_.attachments) files << QFile::decodeName(file.c_str());
  if (!ChooseAttachments(files)) return;
  // The chooser returned the complete list, so the old one is dropped first; otherwise files
  // removed there would stay attached. On Cancel the line above has already returned.
  draft_.attachments.clear();
  AddAttachments(files);
}

// Requires the mail host and at least one line in the To field; Cc or Bcc alone do not do. After
// that every fault is shown, one message each, before the answer is given. A hidden Bcc field is
// checked as well, since GatherDraft stores its content too.
bool TComposeWindow::RecipientsReady() {
  if (!manager_.RequireSMTPHost()) return false;
  if (E_to->Lines().empty()) {
    manager_.Prompt().Ask(LoadText(text::kErrorNoMailAddressGiven), TMsgKind::kWarning,
                          msgbtn::kOK);
    return false;
  }
  bool failed = false;
  for (TAddressField* field : {E_to, E_cc, E_bcc}) {
    for (const TRecipientFault& fault : CheckRecipients(field->Lines(), manager_, *books_)) {
      failed = true;
      manager_.Prompt().Ask(fault.reason, TMsgKind::kWarning, msgbtn::kOK);
    }
  }
  return !failed;
}

bool TComposeWindow::StoreNow(bool queue) {
  GatherDraft();
  const bool stored = RunCommand(
      manager_.Prompt(), [&] { StoreDraft(draft_, queue, modified_, manager_, *books_); },
      TCursor::kHourglass);
  // Cleared only on success, so after a failed store closing still asks about the changes.
  if (stored) modified_ = false;
  return stored;
}

void TComposeWindow::StoreAndClose(bool queue, bool send) {
  if (!RecipientsReady() || !StoreNow(queue)) return;
  // Read after StoreNow, from the draft as it was stored, and kept in a local because the window
  // closes before the message is sent.
  const int32_t number = draft_.number;
  closing_ = true;
  // With WA_DeleteOnClose the object is deleted later from the event loop, so manager_ can still
  // be used in the next line.
  close();
  if (send) manager_.Hub().SendOne(number);
}

bool TComposeWindow::QueryCommand(TCommandQuery query) {
  // Commands on selected messages apply only once the draft has a number; other queries are always
  // answered with yes.
  return query != TCommandQuery::kSelected || draft_.number != kNoMessage;
}

std::optional<TMsgIdentify> TComposeWindow::GetSelectedMsgs(std::vector<int32_t>& numbers) {
  if (draft_.number == kNoMessage) return std::nullopt;
  // Appended, not assigned: numbers the caller already has in the vector remain.
  numbers.push_back(draft_.number);
  return TMsgIdentify{manager_.Registry().NameOfPath(draft_.boxPath), draft_.number};
}

void TComposeWindow::UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) {
  // Only the removal of this window's own stored message matters: the change must be a removal, in
  // the draft's mailbox, with the draft's number among those listed.
  if (change != TMsgsChange::kRemoved || draft_.number == kNoMessage || closing_) return;
  if (messages.mailboxName != manager_.Registry().NameOfPath(draft_.boxPath)) return;
  if (std::find(messages.numbers->begin(), messages.numbers->end(), draft_.number) ==
      messages.numbers->end())
    return;
  // The message behind the window is gone, so the window closes without asking and unsaved changes
  // go with it. The close is queued to let the sender of this notice finish first.
  modified_ = false;
  closing_ = true;
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TComposeWindow::SettingChanged(TSettingChange change) {
  FollowSettingChange(*M_body, manager_.Setup(), change);
}

bool TComposeWindow::ShowsBox(std::string_view boxFileName) {
  // Both sides go through NameOfPath, so names are compared and not paths. A window that is
  // closing no longer claims its mailbox.
  return !closing_ && manager_.Registry().NameOfPath(boxFileName) ==
                          manager_.Registry().NameOfPath(draft_.boxPath);
}

void TComposeWindow::closeEvent(QCloseEvent* event) {
  // Once the window has agreed to close, its frame closing it again asks nothing.
  if (modified_ && !closing_) {
    // Brought to the front so that the user sees which message the question is about.
    raise();
    const int answer = manager_.Prompt().Ask(LoadText(text::kConfirmMessageChangedSaveChanges),
                                             TMsgKind::kConfirmation, msgbtn::kYesNoCancel);
    if (answer == msgresult::kCancel ||
        (answer == msgresult::kYes && !StoreNow(draft_.state == sendstate::kQueued))) {
      event->ignore();
      return;
    }
  }
  closing_ = true;
  event->accept();
}

// Sees the events of the watched fields before they do. Returning true keeps an event from the
// field, and whatever is not handled here goes on to it, so dragged text can still be dropped as
// text.
bool TComposeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PaintBox && event->type() == QEvent::MouseButtonPress) {
    PriorityPopup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    return true;
  }
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types.
    auto* drag = static_cast<QDragMoveEvent*>(event);
    if (!LocalFiles(drag->mimeData()).isEmpty()) {
      drag->acceptProposedAction();
      return true;
    }
  }
  if (event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = LocalFiles(drop->mimeData());
    if (!files.isEmpty()) {
      AddAttachments(files);
      drop->acceptProposedAction();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Serves the parts of the window that the filter does not watch; there, too, only existing local
// files are accepted.
void TComposeWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TComposeWindow::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) return;
  AddAttachments(files);
  event->acceptProposedAction();
}

}  // namespace kestrel::ui
