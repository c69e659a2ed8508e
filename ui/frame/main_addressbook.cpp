// The address book commands of TMainWindow: the address book window, and File › Import of
// another program's address file into the default book.

#include "settings/startup.h"
#include "ui/addressbook/address_book_window.h"
#include "ui/addressbook/address_import_command.h"
#include "ui/frame/main_window.h"

namespace kestrel::ui {

TAddressBooks TMainWindow::AddressBooks() const {
  return {*manager_, AddressDirectory(location_)};
}

void TMainWindow::OpenAddressBook() { TAddressBookWindow::Open(AddressBooks(), this); }

void TMainWindow::ImportAddressBook(int kind) {
  const QString file = ChooseImportFile ? ChooseImportFile(kind) : ui::ChooseImportFile(kind, this);
  if (!file.isEmpty()) ImportAddressFile(*manager_, kind, file);
}

}  // namespace kestrel::ui
