// The nickname dialog in its two forms: its texts, what the edit form hands back, and
// "加到地址簿" storing the shown pair in the book chosen (the default book without asking
// when it is the only one).

#include "ui/addressbook/nickname_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "addressbook/address_books.h"
#include "resources/text_ids.h"
#include "tests/ui/addressbook/address_book_fixture.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

using test::AddressBookTest;
using TForm = TNicknameDialog::TForm;

// Checks TNicknameDialog alone, inside its modal loop and over real address books. The add button
// works only after OfferAddToBook has given the dialog its books: with the default book alone a
// click stores the pair at once, otherwise it fills PM_addrbook and storing waits for a menu item.
// What was stored is read back from the book files through Heads. LabelOf looks a label up by
// object name and uses the result unchecked, so the name must exist in the dialog.
QString LabelOf(const TNicknameDialog& dialog, const char* name) {
  return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

TEST(NicknameDialogTest, BothFormsCarryTheirTextsAndTheDisplayFormOnlyShows) {
  for (const TForm form : {TForm::kEdit, TForm::kDisplay}) {
    TNicknameDialog dialog(form, "\xCD\xF5\xCE\xE5", "wang@example.cn");  // 王五
    // Qt reports children of a window that is not shown as invisible, so the visibility checks
    // below depend on this call.
    dialog.show();
    const bool display = form == TForm::kDisplay;
    SCOPED_TRACE(display ? "display" : "edit");
    EXPECT_EQ(dialog.windowTitle(), T(text::kTitleAddressBook));
    EXPECT_EQ(LabelOf(dialog, "Label1"), T(text::kLabelNicknameName));
    EXPECT_EQ(LabelOf(dialog, "Label2"), T(text::kLabelMailAddress));
    EXPECT_EQ(dialog.BtnOK->text(), T(text::kButtonOK));
    EXPECT_EQ(dialog.BtnCancel->text(), T(text::kButtonCancel));
    EXPECT_EQ(dialog.BtnAddAddress->text(), T(text::kButtonAddAddressBook));
    EXPECT_EQ(dialog.E_name->text(), ToQt("\xCD\xF5\xCE\xE5"));
    EXPECT_EQ(dialog.E_name->isReadOnly(), display);
    EXPECT_EQ(dialog.E_mailaddress->isReadOnly(), display);
    EXPECT_EQ(dialog.BtnCancel->isVisible(), !display);
    EXPECT_FALSE(dialog.BtnAddAddress->isVisible());  // until a caller offers it
    if (display) {
      // The button's centre is mapped into the dialog's coordinates before it is compared. The
      // tolerance is an eighth of the width: in a dialog 400 wide the centre may lie from 150 to
      // 250.
      const int middle = dialog.BtnOK->mapTo(&dialog, dialog.BtnOK->rect().center()).x();
      EXPECT_NEAR(middle, dialog.width() / 2, dialog.width() / 8);
    }
  }
}

TEST(NicknameDialogTest, TheEditFormHandsBackWhatWasTypedOnOkOnly) {
  for (const bool ok : {true, false}) {
    // The handler is registered before Edit, which blocks until one of the two buttons closes the
    // dialog.
    test::OnModal([ok](QWidget& modal) {
      auto& dialog = dynamic_cast<TNicknameDialog&>(modal);
      dialog.E_name->clear();
      dialog.E_name->setFocus();
      test::Type(dialog.E_name, ToQt("\xC0\xEE\xCB\xC4"));  // 李四
      dialog.E_mailaddress->setText(QStringLiteral("li@example.cn"));
      (ok ? dialog.BtnOK : dialog.BtnCancel)->click();
    });
    // Edit takes both strings as input and output. They start with old values so that a cancel can
    // be seen to leave them alone, although other text was typed into the fields.
    std::string name = "old", address = "old@example.cn";
    EXPECT_EQ(TNicknameDialog::Edit(nullptr, name, address), ok);
    EXPECT_EQ(name, ok ? "\xC0\xEE\xCB\xC4" : "old");
    EXPECT_EQ(address, ok ? "li@example.cn" : "old@example.cn");
  }
}

class AddToBookTest : public AddressBookTest {};

TEST_F(AddToBookTest, WithTheDefaultBookAloneThePairIsStoredSilently) {
  Add(DefaultBase(), "zhao", "z@example.cn");
  Add(DefaultBase(), "Wang", "old@example.cn");
  // The nickname differs from the stored "Wang" in case only and still counts as the same entry.
  // The book keeps its own spelling and takes the new address.
  TNicknameDialog dialog(TForm::kDisplay, "wang", "new@example.cn");
  dialog.OfferAddToBook(Books());
  dialog.show();
  EXPECT_TRUE(dialog.BtnAddAddress->isVisible());
  dialog.BtnAddAddress->click();
  EXPECT_TRUE(dialog.PM_addrbook->actions().isEmpty());
  const std::vector<TAddressHead> heads = Heads(DefaultBase());
  ASSERT_EQ(heads.size(), 2u);  // the nickname was there: only its address changed
  EXPECT_EQ(heads[1].Nickname, "Wang");
  EXPECT_EQ(heads[1].Address, "new@example.cn");

  // "li" is not in the book yet, so this pair becomes a third entry.
  TNicknameDialog other(TForm::kDisplay, "li", "li@example.cn");
  other.OfferAddToBook(Books());
  other.BtnAddAddress->click();
  EXPECT_EQ(Heads(DefaultBase()).size(), 3u);
}

TEST_F(AddToBookTest, WithFurtherBooksTheChosenBookGetsThePair) {
  const std::string friends = NewBook(dir.File("Address"), "friends");
  TNicknameDialog dialog(TForm::kDisplay, "li", "li@example.cn");
  dialog.OfferAddToBook(Books());
  dialog.show();
  dialog.BtnAddAddress->click();
  const QList<QAction*> items = dialog.PM_addrbook->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), T(text::kListEntryDefaultAddressBook));
  EXPECT_EQ(items[1]->text(), QStringLiteral("friends"));
  // Nothing is stored until an item is triggered, and then the default book must stay empty.
  items[1]->trigger();
  EXPECT_TRUE(Heads(DefaultBase()).empty());
  ASSERT_EQ(Heads(friends).size(), 1u);
  EXPECT_EQ(Heads(friends)[0].Address, "li@example.cn");

  dialog.BtnAddAddress->click();  // the menu is made afresh, not grown
  EXPECT_EQ(dialog.PM_addrbook->actions().size(), 2);
  dialog.PM_addrbook->close();
}

}  // namespace
}  // namespace kestrel::ui
