#pragma once
// TNicknameDialog: a name and a mail address. In its edit form both can be changed (a new
// entry, a renamed one); in its display form they are read-only with OK alone, centred,
// and the caller may offer "加到地址簿", which stores the pair in an address book: the
// default book at once when it is the only one, else the book chosen from a menu opened
// under the button.

#include <QDialog>

#include <optional>
#include <string>

#include "ui/addressbook/address_books.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace kestrel::ui {

class TNicknameDialog final : public QDialog {
  Q_OBJECT

 public:
  enum class TForm { kEdit, kDisplay };

  TNicknameDialog(TForm form, const std::string& name, const std::string& address,
                  QWidget* parent = nullptr);

  // The edit form, modal; on OK `name` and `address` (system character set) are what was
  // typed.
  static bool Edit(QWidget* parent, std::string& name, std::string& address);
  // The display form, modal, with "加到地址簿" when `books` is given.
  static void Display(QWidget* parent, const std::string& name, const std::string& address,
                      const std::optional<TAddressBooks>& books);

  // Shows "加到地址簿" for `books`.
  void OfferAddToBook(TAddressBooks books);
  std::string Name() const;
  std::string Address() const;

  QLineEdit* E_name;
  QLineEdit* E_mailaddress;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
  QPushButton* BtnAddAddress;
  QMenu* PM_addrbook;

 private:
  void AddToBook();
  void StoreIn(const std::string& basePath);

  std::optional<TAddressBooks> books_;
};

}  // namespace kestrel::ui
