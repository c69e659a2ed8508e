/*
 * Shows a name and an address in a modal dialog, either for editing or for display. The
 * constructor builds both forms from the same widgets and then hides or locks what the display
 * form does not use. Edit hands the typed texts back through its arguments, while Display can
 * offer to store the pair through AddToBook, which writes to the default book or lets a menu item
 * lead to StoreIn.
 */
#include "ui/addressbook/nickname_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "addressbook/address_entries.h"
#include "app/system_manager.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {
namespace {

QLineEdit* Field(const char* name, const std::string& text, QWidget* parent) {
  auto* field = new QLineEdit(ToQt(text), parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setMinimumWidth(240);
  // The cursor goes to the start so that a text longer than the field shows its beginning.
  field->setCursorPosition(0);
  return field;
}

}  // namespace

TNicknameDialog::TNicknameDialog(TForm form, const std::string& name, const std::string& address,
                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("TDlg_nickname"));
  setWindowTitle(T(text::kTitleAddressBook));
  E_name = Field("E_name", name, this);
  E_mailaddress = Field("E_mailaddress", address, this);
  auto* grid = new QGridLayout;
  const std::pair<uint32_t, QLineEdit*> rows[] = {{text::kLabelNicknameName, E_name},
                                                  {text::kLabelMailAddress, E_mailaddress}};
  for (int row = 0; row < 2; ++row) {
    auto* label = new QLabel(T(rows[row].first), this);
    label->setObjectName(QStringLiteral("Label%1").arg(row + 1));
    // The buddy lets a shortcut in the label's text move the focus to its field.
    label->setBuddy(rows[row].second);
    rows[row].second->setAccessibleName(label->text());
    grid->addWidget(label, row, 0);
    grid->addWidget(rows[row].second, row, 1);
  }
  const TDialogButtons buttons = MakeOkCancel(*this);
  BtnOK = buttons.ok;
  BtnCancel = buttons.cancel;
  BtnAddAddress = new QPushButton(T(text::kButtonAddAddressBook), this);
  BtnAddAddress->setObjectName(QStringLiteral("BtnAddAddress"));
  BtnAddAddress->hide();
  PM_addrbook = new QMenu(this);
  PM_addrbook->setObjectName(QStringLiteral("PM_addrbook"));
  connect(BtnAddAddress, &QPushButton::clicked, this, &TNicknameDialog::AddToBook);
  // The add button at the left; OK and Cancel at the right, or OK alone in the middle.
  auto* row = new QGridLayout;
  row->addWidget(BtnAddAddress, 0, 0, Qt::AlignLeft);
  if (form == TForm::kDisplay) {
    BtnCancel->hide();
    E_name->setReadOnly(true);
    E_mailaddress->setReadOnly(true);
    row->addWidget(buttons.box, 0, 1, Qt::AlignCenter);
    // Equal stretch on the empty column 2 and on the button's column 0 keeps the OK box towards
    // the middle.
    row->setColumnStretch(0, 1);
    row->setColumnStretch(2, 1);
  } else {
    row->addWidget(buttons.box, 0, 1);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(row);
  E_name->setFocus();
}

bool TNicknameDialog::Edit(QWidget* parent, std::string& name, std::string& address) {
  TNicknameDialog dialog(TForm::kEdit, name, address, parent);
  dialog.E_name->selectAll();
  FixDialog(dialog);
  // Cancelling returns before the assignments, so the caller's strings change only on OK.
  if (dialog.exec() != QDialog::Accepted) return false;
  name = dialog.Name();
  address = dialog.Address();
  return true;
}

void TNicknameDialog::Display(QWidget* parent, const std::string& name,
                              const std::string& address,
                              const std::optional<TAddressBooks>& books) {
  TNicknameDialog dialog(TForm::kDisplay, name, address, parent);
  if (books) dialog.OfferAddToBook(*books);
  FixDialog(dialog);
  dialog.exec();
}

void TNicknameDialog::OfferAddToBook(TAddressBooks books) {
  // TAddressBooks holds a reference and so cannot be assigned; emplace builds a new one in place.
  // The manager it refers to must outlive the dialog.
  books_.emplace(std::move(books));
  BtnAddAddress->show();
}

std::string TNicknameDialog::Name() const { return FromQt(E_name->text()); }
std::string TNicknameDialog::Address() const { return FromQt(E_mailaddress->text()); }

void TNicknameDialog::AddToBook() {
  if (!books_) return;
  TPrompt& prompt = books_->manager.Prompt();
  RunCommand(prompt, [this, &prompt] {
    // The list is read anew at each click, inside RunCommand, so a failure while reading it is
    // handled there too.
    const std::vector<TBookPlace> places = books_->List();
    if (places.size() == 1) {
      SetAddress(books_->manager.DefaultAddressBook(), Name(), Address());
      return;
    }
    // The menu lives as long as the dialog; without clearing it a second click would list every
    // book twice.
    PM_addrbook->clear();
    for (const TBookPlace& place : places) {
      QAction* item = PM_addrbook->addAction(ToQt(place.name));
      // The path is captured by value because popup returns at once, and `places` is gone by the
      // time an item is picked.
      connect(item, &QAction::triggered, this, [this, &prompt, path = place.basePath] {
        // The outer RunCommand has ended by then, so storing needs one of its own.
        RunCommand(prompt, [this, &path] { StoreIn(path); });
      });
    }
    PM_addrbook->popup(BtnAddAddress->mapToGlobal(QPoint(0, BtnAddAddress->height())));
  });
}

void TNicknameDialog::StoreIn(const std::string& basePath) {
  // The chosen book is opened for this one store and closed when the function ends.
  TAddressBox book(basePath);
  SetAddress(book, Name(), Address());
}

}  // namespace kestrel::ui
