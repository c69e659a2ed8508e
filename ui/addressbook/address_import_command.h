#pragma once
// File › Import: another program's address file taken into the default address book. The
// file is imported whole or not at all (addressbook/address_import.h); the number of
// addresses added is told in an information box.

#include <QString>

namespace kestrel {
class TSystemManager;
}

class QWidget;

namespace kestrel::ui {

// An existing file of `kind` (TImportKind) chosen in an open-file dialog that proposes the
// program's usual file name; empty when none was chosen.
QString ChooseImportFile(int kind, QWidget* parent);
// Imports `fileName` into the default book and tells the count; a failure raises, for the
// command runner to show.
void ImportAddressFile(TSystemManager& manager, int kind, const QString& fileName);

}  // namespace kestrel::ui
