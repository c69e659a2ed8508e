#include "ui/addressbook/address_book_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "addressbook/address_books.h"
#include "addressbook/address_entries.h"
#include "app/system_manager.h"
#include "text/text_bytes.h"
#include "ui/addressbook/entry_delegate.h"
#include "ui/addressbook/entry_list_model.h"
#include "ui/addressbook/nickname_dialog.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

// The pictures of a static library are registered by hand.
static void InitAddressBookPictures() { Q_INIT_RESOURCE(addressbook); }

namespace kestrel::ui {
namespace {

constexpr int kPageProperty = 0;
constexpr int kPageToCc = 1;
constexpr int kLeftWidth = 190;
constexpr QSize kMailPicture(32, 32);

QIcon Picture(const char* name) {
  return QIcon(QStringLiteral(":/addressbook/") + QString::fromLatin1(name) +
               QStringLiteral(".svg"));
}

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QLabel* Label(const QString& text, const char* name, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  if (buddy) {
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
  }
  return label;
}

// Rows of (label, edit) in a grid.
void AddRows(QGridLayout* grid, std::initializer_list<std::pair<QLabel*, QWidget*>> rows) {
  int row = grid->rowCount();
  for (const auto& [label, edit] : rows) {
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row++, 1);
  }
}

std::vector<std::string> NoteLines(const QString& memo) {
  std::vector<std::string> lines;
  if (memo.isEmpty()) return lines;
  for (const QString& line : memo.split(QLatin1Char('\n'))) lines.push_back(FromQt(line));
  return lines;
}

QString MemoText(const std::vector<std::string>& notes) {
  QStringList lines;
  for (const std::string& line : notes) lines << ToQt(line);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

TAddressBookWindow::TAddressBookWindow(TAddressBooks books, TPage page, QWidget* parent)
    : QDialog(parent), books_(std::move(books)) {
  InitAddressBookPictures();
  setObjectName(QStringLiteral("TF_addrbook"));
  setWindowTitle(T(text::kTitleContacts));
  entries_ = new TEntryListModel(this);
  AskNickname = [this](std::string& name, std::string& address) {
    return TNicknameDialog::Edit(this, name, address);
  };
  AskText = [this](const QString& prompt, std::string& text) {
    return TInputDialog(this).Ask(prompt, false, text);
  };

  Notebook = new QStackedWidget(this);
  Notebook->setObjectName(QStringLiteral("Notebook"));
  Notebook->addWidget(BuildPropertyPage());
  Notebook->addWidget(BuildToCcPage());
  auto* middle = new QHBoxLayout;
  middle->addWidget(BuildLeftPanel());
  middle->addWidget(Notebook, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildToolPanel());
  layout->addLayout(middle, 1);
  layout->addWidget(BuildBottomPanel());

  SetExpanded(!books_.manager.Settings().compactAddress);
  (Expanded() ? SB_expand : SB_compact)->setChecked(true);
  Notebook->setCurrentIndex(page == TPage::kToCc ? kPageToCc : kPageProperty);
  if (page == TPage::kToCc) {
    // The picker: recipients only, no entry or book commands.
    ToolPanel->hide();
    BottomPanel->hide();
    ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  Run([this] {
    FillBooks();
    LoadBookEntries();
  });
  resize(page == TPage::kToCc ? QSize(560, 360) : QSize(560, 420));
}

TAddressBookWindow::~TAddressBookWindow() {
  books_.manager.Settings().compactAddress = !Expanded();
}

void TAddressBookWindow::Open(const TAddressBooks& books, QWidget* parent) {
  TAddressBookWindow window(books, TPage::kProperty, parent);
  window.exec();
}

std::optional<TPickedRecipients> TAddressBookWindow::PickRecipients(const TAddressBooks& books,
                                                                    QWidget* parent) {
  TAddressBookWindow window(books, TPage::kToCc, parent);
  if (window.exec() != QDialog::Accepted) return std::nullopt;
  return window.Picked();
}

QToolButton* TAddressBookWindow::SpeedButton(uint32_t textNumber, const char* name,
                                             void (TAddressBookWindow::*command)()) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(T(textNumber));
  button->setAccessibleName(button->text());
  button->setAutoRaise(true);
  if (command) {
    connect(button, &QToolButton::clicked, this,
            [this, command] { Run([this, command] { (this->*command)(); }); });
  }
  return button;
}

void TAddressBookWindow::Run(const std::function<void()>& command) {
  RunCommand(books_.manager.Prompt(), command);
}

QWidget* TAddressBookWindow::BuildToolPanel() {
  ToolPanel = new QWidget(this);
  ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
  Btn_new = SpeedButton(text::kButtonNew, "Btn_new", &TAddressBookWindow::NewEntry);
  Btn_rename = SpeedButton(text::kButtonRename, "Btn_rename", &TAddressBookWindow::RenameEntry);
  Btn_delete = SpeedButton(text::kButtonDelete, "Btn_delete", &TAddressBookWindow::DeleteEntry);
  Btn_save = SpeedButton(text::kButtonSave, "Btn_save", &TAddressBookWindow::SaveEntry);
  Btn_close = SpeedButton(text::kButtonClose, "Btn_close", nullptr);
  connect(Btn_close, &QToolButton::clicked, this, &QDialog::reject);
  Btn_new->setIcon(Picture("man"));
  Btn_rename->setIcon(Picture("writenote"));
  Btn_save->setIcon(Picture("note"));
  auto* row = new QHBoxLayout(ToolPanel);
  row->setContentsMargins(0, 0, 0, 0);
  for (QToolButton* button : {Btn_new, Btn_rename, Btn_delete, Btn_save, Btn_close}) {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(button);
  }
  row->addStretch();
  return ToolPanel;
}

QWidget* TAddressBookWindow::BuildLeftPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("LeftPanel"));
  panel->setFixedWidth(kLeftWidth);
  // Both pages list the entries of the book chosen here.
  CB_books = new QComboBox(panel);
  CB_books->setObjectName(QStringLiteral("CB_books"));
  CB_books->setAccessibleName(T(text::kTitleAddressBook));
  connect(CB_books, &QComboBox::activated, this, [this] { Run([this] { LoadBookEntries(); }); });
  E_input = Edit("E_input", panel);
  L_listbox = Label(T(text::kLabelList), "L_listbox", E_input, panel);
  connect(E_input, &QLineEdit::textEdited, this, [this] { IncrementalSearch(); });
  ListBox = new QListView(panel);
  ListBox->setObjectName(QStringLiteral("ListBox"));
  ListBox->setAccessibleName(L_listbox->text());
  ListBox->setModel(entries_);
  ListBox->setUniformItemSizes(true);
  ListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  delegate_ = new TEntryDelegate(ListBox);
  ListBox->setItemDelegate(delegate_);
  connect(ListBox, &QListView::clicked, this, [this](const QModelIndex& index) {
    Run([this, row = index.row()] { ClickRow(row); });
  });
  connect(ListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { Run([this] { ShowNote(); }); });

  SB_compact = SpeedButton(text::kButtonCollapse, "SB_compact", nullptr);
  SB_expand = SpeedButton(text::kButtonExpand, "SB_expand", nullptr);
  auto* group = new QButtonGroup(panel);
  for (QToolButton* button : {SB_compact, SB_expand}) {
    button->setCheckable(true);
    button->setAutoRaise(false);
    group->addButton(button);
  }
  connect(SB_expand, &QToolButton::toggled, this, [this](bool down) { SetExpanded(down); });
  PaintBox1 = new QLabel(panel);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setPixmap(SvgPicture(QStringLiteral(":/addressbook/mail.svg"), kMailPicture, *this));
  auto* views = new QHBoxLayout;
  views->addWidget(SB_compact);
  views->addWidget(SB_expand);
  views->addStretch();
  views->addWidget(PaintBox1);

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(CB_books);
  layout->addWidget(L_listbox);
  layout->addWidget(E_input);
  layout->addWidget(ListBox, 1);
  layout->addLayout(views);
  return panel;
}

QWidget* TAddressBookWindow::BuildPropertyPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("Property"));
  TabNotbook = new QTabWidget(page);
  TabNotbook->setObjectName(QStringLiteral("TabNotbook"));

  auto* mail = new QWidget(TabNotbook);
  E_mailaddress = Edit("E_mailaddress", mail);
  E_htel = Edit("E_htel", mail);
  E_otel = Edit("E_otel", mail);
  E_fax = Edit("E_fax", mail);
  auto* addressBox = new QGroupBox(T(text::kLabelEMailAddress), mail);
  addressBox->setObjectName(QStringLiteral("L_mailaddress"));
  E_mailaddress->setAccessibleName(addressBox->title());
  (new QVBoxLayout(addressBox))->addWidget(E_mailaddress);
  auto* phones = new QGroupBox(T(text::kLabelContactTelephone), mail);
  phones->setObjectName(QStringLiteral("GroupBox1"));
  auto* phoneGrid = new QGridLayout(phones);
  AddRows(phoneGrid, {{Label(T(text::kLabelHomeTelephone), "L_htel", E_htel, phones), E_htel},
                      {Label(T(text::kLabelOfficeTelephone), "L_otel", E_otel, phones), E_otel},
                      {Label(T(text::kLabelFax), "L_fax", E_fax, phones), E_fax}});
  auto* mailLayout = new QVBoxLayout(mail);
  mailLayout->addWidget(addressBox);
  mailLayout->addWidget(phones);
  mailLayout->addStretch();

  auto* contact = new QWidget(TabNotbook);
  E_postcode = Edit("E_postcode", contact);
  E_company = Edit("E_company", contact);
  E_address = Edit("E_address", contact);
  E_homepage = Edit("E_homepage", contact);
  auto* contactBox = new QGroupBox(T(text::kTabContactInformation), contact);
  contactBox->setObjectName(QStringLiteral("GroupBox2"));
  auto* contactGrid = new QGridLayout(contactBox);
  AddRows(contactGrid,
          {{Label(T(text::kLabelPostcode), "L_postcode", E_postcode, contactBox), E_postcode},
           {Label(T(text::kLabelOrganisationName), "L_company", E_company, contactBox), E_company},
           {Label(T(text::kLabelAddress), "L_address", E_address, contactBox), E_address},
           {Label(T(text::kLabelHomePage), "L_homepage", E_homepage, contactBox), E_homepage}});
  auto* contactLayout = new QVBoxLayout(contact);
  contactLayout->addWidget(contactBox);
  contactLayout->addStretch();

  auto* extra = new QWidget(TabNotbook);
  M_info = new QPlainTextEdit(extra);
  M_info->setObjectName(QStringLiteral("M_info"));
  auto* extraLayout = new QVBoxLayout(extra);
  extraLayout->addWidget(Label(T(text::kTabAdditionalInformation), "L_info", M_info, extra));
  extraLayout->addWidget(M_info, 1);

  TabNotbook->addTab(mail, Picture("sendmail"), T(text::kTabMailAddress));
  TabNotbook->addTab(contact, Picture("writenote"), T(text::kTabContactInformation));
  TabNotbook->addTab(extra, Picture("note"), T(text::kTabAdditionalInformation));

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TabNotbook, 1);
  return page;
}

QWidget* TAddressBookWindow::BuildToCcPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("ToCc"));
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  const char* names[3][5] = {{"SB_addto", "SB_removeto", "L_to", "LB_to", nullptr},
                             {"SB_addcc", "SB_removecc", "L_cc", "LB_cc", nullptr},
                             {"SB_addbcc", "SB_removebcc", "L_bcc", "LB_bcc", nullptr}};
  QLabel** labels[] = {&L_to, &L_cc, &L_bcc};
  for (int target = kTo; target <= kBcc; ++target) {
    auto* add = new QToolButton(page);
    auto* remove = new QToolButton(page);
    add->setObjectName(QString::fromLatin1(names[target][0]));
    remove->setObjectName(QString::fromLatin1(names[target][1]));
    add->setText(QStringLiteral("->"));
    remove->setText(QStringLiteral("<-"));
    auto* list = new QListWidget(page);
    list->setObjectName(QString::fromLatin1(names[target][3]));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    targets_[target] = list;
    *labels[target] = Label(QString(), names[target][2], list, page);
    connect(add, &QToolButton::clicked, this,
            [this, target] { AddTo(static_cast<TTarget>(target)); });
    connect(remove, &QToolButton::clicked, this,
            [this, target] { RemoveFrom(static_cast<TTarget>(target)); });
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    const int row = 2 * target;
    grid->addWidget(*labels[target], row, 1);
    grid->addLayout(buttons, row + 1, 0);
    grid->addWidget(list, row + 1, 1);
  }
  const TDialogButtons buttons = MakeOkCancel(*this);
  BtnOK = buttons.ok;
  BtnCancel = buttons.cancel;
  buttons.box->setParent(page);
  grid->addWidget(buttons.box, 6, 0, 1, 2);
  return page;
}

QWidget* TAddressBookWindow::BuildBottomPanel() {
  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  SBnewbook = SpeedButton(text::kButtonNewAddressBook, "SBnewbook", &TAddressBookWindow::NewBook);
  SBrenamebook =
      SpeedButton(text::kButtonRenameAddressBook, "SBrenamebook", &TAddressBookWindow::RenameBook);
  SBdeletebook =
      SpeedButton(text::kButtonDeleteAddressBook, "SBdeletebook", &TAddressBookWindow::DeleteBook);
  auto* row = new QHBoxLayout(BottomPanel);
  row->setContentsMargins(0, 0, 0, 0);
  for (QToolButton* button : {SBnewbook, SBrenamebook, SBdeletebook}) row->addWidget(button);
  row->addStretch();
  return BottomPanel;
}

bool TAddressBookWindow::ToCcPage() const { return Notebook->currentIndex() == kPageToCc; }

void TAddressBookWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (ToCcPage()) {
    L_to->setText(T(text::kLabelRecipient) + QStringLiteral(":"));
    L_cc->setText(T(text::kLabelCarbonCopy) + QStringLiteral(":"));
    L_bcc->setText(T(text::kLabelBcc));
    BtnOK->setText(T(text::kButtonOK));
    BtnCancel->setText(T(text::kButtonCancel));
  }
  for (QLabel* label : {L_to, L_cc, L_bcc}) label->buddy()->setAccessibleName(label->text());
  if (entries_->rowCount() > 0) Run([this] { ClickRow(0); });
}

void TAddressBookWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) IncrementalSearch();
}

void TAddressBookWindow::FillBooks() {
  places_ = books_.List();
  const QSignalBlocker blocker(CB_books);
  CB_books->clear();
  for (const TBookPlace& place : places_) CB_books->addItem(ToQt(place.name));
  CB_books->setCurrentIndex(0);
}

void TAddressBookWindow::LoadBookEntries() {
  THourglass hourglass;
  entries_->SetHeads({});
  book_.reset();
  note_.Clear();
  ShowNote();
  book_ = std::make_unique<TAddressBox>(SelectedBookPath());
  std::vector<TAddressHead> heads;
  LoadEntryHeads(*book_, heads);
  entries_->SetHeads(std::move(heads));
  if (isVisible() && entries_->rowCount() > 0) ClickRow(0);
}

void TAddressBookWindow::SelectRow(int row) {
  const QModelIndex index = entries_->index(row, 0);
  ListBox->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  ListBox->scrollTo(index);
}

int TAddressBookWindow::CurrentRow() const {
  const QModelIndex index = ListBox->currentIndex();
  return index.isValid() && ListBox->selectionModel()->isSelected(index) ? index.row() : -1;
}

void TAddressBookWindow::ClickRow(int row) {
  SelectRow(row);
  ShowNote();  // also when the cursor was on the row already
  E_input->setText(ToQt(entries_->Head(row).Nickname));  // no search: setText is not an edit
}

// The entry the list's cursor is on fills the details page; whatever moved it (a click,
// the keys, the search), the page shows the entry that Save writes to.
void TAddressBookWindow::ShowNote() {
  if (ToCcPage()) return;
  const int row = CurrentRow();
  if (row >= 0 && book_) {
    LoadNote(*book_, entries_->Head(row).Id, note_);
  } else {
    note_.Clear();
  }
  const std::pair<QLineEdit*, const std::string*> fields[] = {
      {E_mailaddress, &note_.head.Address}, {E_htel, &note_.HomeTel},
      {E_otel, &note_.OfficeTel},           {E_fax, &note_.Fax},
      {E_postcode, &note_.PostCode},        {E_company, &note_.Company},
      {E_address, &note_.HomeAddress},      {E_homepage, &note_.HomePage}};
  for (const auto& [edit, value] : fields) {
    edit->setText(ToQt(*value));
    edit->setCursorPosition(0);
  }
  M_info->setPlainText(MemoText(note_.Notes));
}

void TAddressBookWindow::IncrementalSearch() {
  const int row = entries_->FirstNotBefore(FromQt(E_input->text()));
  if (row >= 0) SelectRow(row);
}

bool TAddressBookWindow::Expanded() const { return delegate_->Expanded(); }

void TAddressBookWindow::SetExpanded(bool expanded) {
  delegate_->SetExpanded(expanded);
  ListBox->doItemsLayout();
  ListBox->viewport()->update();
}

void TAddressBookWindow::NewEntry() {
  if (!book_) return;
  std::string name, address;
  if (!AskNickname(name, address)) return;
  note_.Clear();
  note_.head.Nickname = CutText(name, addresswidth::kNickname);
  note_.head.Address = CutText(address, addresswidth::kAddress);
  AddNote(*book_, note_);
  ClickRow(entries_->Insert(note_.head));
}

void TAddressBookWindow::RenameEntry() {
  const int row = CurrentRow();
  if (row < 0 || !book_) return;
  std::string name = note_.head.Nickname, address = note_.head.Address;
  if (!AskNickname(name, address)) return;
  note_.head.Nickname = CutText(name, addresswidth::kNickname);
  note_.head.Address = CutText(address, addresswidth::kAddress);
  SaveNote(*book_, note_);
  ClickRow(entries_->Replace(row, note_.head));
}

void TAddressBookWindow::DeleteEntry() {
  const int row = CurrentRow();
  if (row < 0 || !book_) return;
  kestrel::DeleteEntry(*book_, entries_->Head(row).Id);
  entries_->Remove(row);
  if (entries_->rowCount() > 0) {
    SelectRow(std::min(row, entries_->rowCount() - 1));
  } else {
    ShowNote();
  }
}

void TAddressBookWindow::SaveEntry() {
  const int row = CurrentRow();
  if (row < 0 || !book_) return;
  note_.head.Address = FromQt(E_mailaddress->text());
  note_.HomeTel = FromQt(E_htel->text());
  note_.OfficeTel = FromQt(E_otel->text());
  note_.Fax = FromQt(E_fax->text());
  note_.PostCode = FromQt(E_postcode->text());
  note_.Company = FromQt(E_company->text());
  note_.HomeAddress = FromQt(E_address->text());
  note_.HomePage = FromQt(E_homepage->text());
  note_.Notes = NoteLines(M_info->toPlainText());
  note_.CutToWidths();
  SaveNote(*book_, note_);
  SelectRow(entries_->Replace(row, note_.head));
}

void TAddressBookWindow::AddTo(TTarget target) {
  QModelIndexList selected = ListBox->selectionModel()->selectedRows();
  std::sort(selected.begin(), selected.end());
  for (const QModelIndex& index : selected) targets_[target]->addItem(index.data().toString());
}

void TAddressBookWindow::RemoveFrom(TTarget target) {
  QListWidget* list = targets_[target];
  for (int row = list->count() - 1; row >= 0; --row) {
    if (list->item(row)->isSelected()) delete list->takeItem(row);
  }
}

TPickedRecipients TAddressBookWindow::Picked() const {
  TPickedRecipients picked;
  std::vector<std::string>* lists[] = {&picked.to, &picked.cc, &picked.bcc};
  for (int target = kTo; target <= kBcc; ++target) {
    for (int row = 0; row < targets_[target]->count(); ++row) {
      lists[target]->push_back(FromQt(targets_[target]->item(row)->text()));
    }
  }
  return picked;
}

bool TAddressBookWindow::IsDefaultBookSelected() const { return CB_books->currentIndex() <= 0; }

std::string TAddressBookWindow::SelectedBookPath() const {
  const int index = CB_books->currentIndex();
  return index < 0 ? std::string() : places_[static_cast<size_t>(index)].basePath;
}

std::string TAddressBookWindow::SelectedBookName() const {
  const int index = CB_books->currentIndex();
  return index < 0 ? std::string() : places_[static_cast<size_t>(index)].name;
}

void TAddressBookWindow::NewBook() {
  std::string title;
  if (!AskText(T(text::kPromptNameNewAddressBook), title)) return;
  kestrel::NewBook(books_.directory, title);
  FillBooks();
  LoadBookEntries();
}

void TAddressBookWindow::RenameBook() {
  if (IsDefaultBookSelected() || !book_) {
    QApplication::beep();
    return;
  }
  std::string title = SelectedBookName();
  if (!AskText(T(text::kPromptRenameAddressBookPlaceholder, {std::string_view(title)}), title)) {
    return;
  }
  kestrel::RenameBook(*book_, title);
  const int index = CB_books->currentIndex();
  FillBooks();
  CB_books->setCurrentIndex(index);
}

void TAddressBookWindow::DeleteBook() {
  if (IsDefaultBookSelected() || !book_) {
    QApplication::beep();
    return;
  }
  const std::string question =
      LoadFormat(text::kConfirmDeleteAddressBook, {std::string_view(SelectedBookName())});
  if (books_.manager.Prompt().Ask(question, TMsgKind::kConfirmation, msgbtn::kYesNo) !=
      msgresult::kYes) {
    return;
  }
  book_.reset();
  kestrel::DeleteBook(SelectedBookPath());
  FillBooks();
  LoadBookEntries();
}

}  // namespace kestrel::ui
