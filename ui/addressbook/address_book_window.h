#pragma once
// TAddressBookWindow: the entries of one address book at a time, chosen from the list of
// books. On its "Property" page an entry's address, telephones, contact details and notes
// are edited, entries are added, renamed and deleted, and books are created, renamed and
// deleted; on its "ToCc" page, without the entry and book buttons, it picks recipients
// for a message: nicknames moved into the To, Cc and Bcc lists.
//
// The list shows nicknames in the order of addressbook/entry_order.h; typing in the
// search field selects the first entry that does not sort before the typed text. The
// compact or expanded view is the setting "CompactAddress", kept between runs. Every
// command runs through the command runner: a book that cannot be read or written is
// reported and the window stays open.

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addressbook/address_note.h"
#include "ui/addressbook/address_books.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace kestrel {
class TAddressBox;
}

namespace kestrel::ui {

class TEntryDelegate;
class TEntryListModel;

// The nicknames picked for each recipient field, in the order of their lists.
struct TPickedRecipients {
  std::vector<std::string> to, cc, bcc;
};

class TAddressBookWindow final : public QDialog {
  Q_OBJECT

 public:
  enum class TPage { kProperty, kToCc };
  enum TTarget { kTo = 0, kCc = 1, kBcc = 2 };

  TAddressBookWindow(TAddressBooks books, TPage page, QWidget* parent = nullptr);
  ~TAddressBookWindow() override;

  // The address book command: the window on its "Property" page, modal.
  static void Open(const TAddressBooks& books, QWidget* parent);
  // The compose window's picker, modal over `parent`: the nicknames put into the To, Cc
  // and Bcc lists when the user pressed OK, nullopt when it was cancelled.
  static std::optional<TPickedRecipients> PickRecipients(const TAddressBooks& books,
                                                         QWidget* parent);

  TPickedRecipients Picked() const;
  bool Expanded() const;
  // The row an incremental search or a click selected, -1 for none.
  int CurrentRow() const;
  TEntryListModel* Entries() const { return entries_; }

  // The questions the commands ask, replaced by the tests: a nickname and an address
  // (the nickname dialog), and a line of text (the input dialog) under `prompt`.
  std::function<bool(std::string& name, std::string& address)> AskNickname;
  std::function<bool(const QString& prompt, std::string& text)> AskText;

  // Entry and book commands, as the buttons run them.
  void NewEntry();
  void RenameEntry();
  void DeleteEntry();
  void SaveEntry();
  void NewBook();
  void RenameBook();
  void DeleteBook();
  void AddTo(TTarget target);
  void RemoveFrom(TTarget target);

  QWidget* ToolPanel;
  QToolButton* Btn_new;
  QToolButton* Btn_rename;
  QToolButton* Btn_delete;
  QToolButton* Btn_save;
  QToolButton* Btn_close;
  QLabel* L_listbox;
  QLineEdit* E_input;
  QListView* ListBox;
  QToolButton* SB_compact;
  QToolButton* SB_expand;
  QLabel* PaintBox1;
  QComboBox* CB_books;
  QStackedWidget* Notebook;
  QTabWidget* TabNotbook;
  QLineEdit* E_mailaddress;
  QLineEdit* E_htel;
  QLineEdit* E_otel;
  QLineEdit* E_fax;
  QLineEdit* E_postcode;
  QLineEdit* E_company;
  QLineEdit* E_address;
  QLineEdit* E_homepage;
  QPlainTextEdit* M_info;
  QLabel* L_to;
  QLabel* L_cc;
  QLabel* L_bcc;
  std::array<QListWidget*, 3> targets_{};  // LB_to, LB_cc, LB_bcc
  QPushButton* BtnOK;
  QPushButton* BtnCancel;
  QWidget* BottomPanel;
  QToolButton* SBnewbook;
  QToolButton* SBrenamebook;
  QToolButton* SBdeletebook;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* BuildToolPanel();
  QWidget* BuildLeftPanel();
  QWidget* BuildPropertyPage();
  QWidget* BuildToCcPage();
  QWidget* BuildBottomPanel();
  QToolButton* SpeedButton(uint32_t textNumber, const char* name, void (TAddressBookWindow::*command)());
  void Run(const std::function<void()>& command);

  void FillBooks();
  void LoadBookEntries();
  void SelectRow(int row);
  void ClickRow(int row);
  void ShowNote();
  void IncrementalSearch();
  void SetExpanded(bool expanded);
  bool IsDefaultBookSelected() const;
  std::string SelectedBookPath() const;
  std::string SelectedBookName() const;
  bool ToCcPage() const;

  TAddressBooks books_;
  std::vector<TBookPlace> places_;  // the items of CB_books
  std::unique_ptr<TAddressBox> book_;
  TAddressNote note_;  // the entry on the details page
  TEntryListModel* entries_;
  TEntryDelegate* delegate_;
};

}  // namespace kestrel::ui
