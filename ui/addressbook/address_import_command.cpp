/*
 * Asks for an address file and imports it into the default book, as two separate steps that the
 * caller joins by passing the same kind and the chosen name.
 */
#include "ui/addressbook/address_import_command.h"

#include <QFile>
#include <QFileDialog>

#include "addressbook/address_import.h"
#include "app/system_manager.h"
#include "settings/prompt.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel::ui {

QString ChooseImportFile(int kind, QWidget* parent) {
  // Every kind other than kImportEudora gets the Netscape filter and file name.
  const bool eudora = kind == kImportEudora;
  QFileDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ImportFileDialog"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(eudora ? QStringLiteral("*.txt(Eudora) (*.txt)")
                              : QStringLiteral("*.htm(Netscape) (*.htm)"));
  dialog.selectFile(eudora ? QStringLiteral("nndbase.txt") : QStringLiteral("address.htm"));
  // Cancelling gives an empty string, which the caller has to test for before importing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void ImportAddressFile(TSystemManager& manager, int kind, const QString& fileName) {
  // If this raises, the information box below is never reached, so a count is told only for a
  // finished import.
  const size_t added = ImportAddresses(manager.DefaultAddressBook(), kind, QFile::encodeName(fileName).toStdString());
  manager.Prompt().Ask(
      LoadFormat(text::kResultAddressesImportedIntoAddressBook, {static_cast<int64_t>(added)}),
      TMsgKind::kInformation, msgbtn::kOK);
}

}  // namespace kestrel::ui
