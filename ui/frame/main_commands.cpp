// The commands of TMainWindow and the rules that enable them.

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPointer>
#include <QToolButton>

#include "app/mailbox_maintenance.h"
#include "app/mailbox_encryption.h"
#include "app/main_menu_rules.h"
#include "app/message_text_operations.h"
#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/password_store.h"
#include "settings/file_io.h"
#include "settings/prompt.h"
#include "settings/startup.h"
#include "settings/window_hub.h"
#include "ui/frame/main_window.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/encryption_dialogs.h"
#include "ui/dialogs/mailbox_properties_dialog.h"
#include "ui/dialogs/mailbox_name_dialog.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/dialogs/source_dialog.h"
#include "ui/options/options_dialog.h"
#include "ui/print/print_preview_dialog.h"
#include "ui/mailbox/mailbox_window.h"
#include "ui/progress/transfer_commands.h"
#include "ui/shared/child_window.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/ui_window_hub.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {
namespace {

// The system bytes an action stands for (a mailbox name), kept beside its shown text.
std::string BytesOf(const QAction* action) { return action->data().toByteArray().toStdString(); }

}  // namespace

// The result is the mailbox name, and the message numbers come back through the argument. Commands
// that act on the selected messages start here and do nothing when no name is returned.
std::optional<std::string> TMainWindow::Selection(std::vector<int32_t>& numbers) {
  return manager_->GetSelection(numbers);
}

// Toolbar buttons and message items follow the same selection. This matters even while the menus
// are closed, because Qt ignores the shortcut of a disabled action: Ctrl+D is dead as long as its
// item is off.
void TMainWindow::UpdateCommands() {
  Run([this] {
    const bool selected = manager_->HasSelection();
    for (QToolButton* button : {Btn_reply, Btn_forward, Btn_transfer, Btn_delete})
      button->setEnabled(selected);
    ApplyMessageRule(selected);
  });
}

// CreateMessageMenu fills the list. It also holds Print from the File menu and the entries of the
// label and transfer submenus, so switching those entries off shuts the whole submenu.
void TMainWindow::ApplyMessageRule(bool selected) {
  for (QAction* item : messageItems_) item->setEnabled(selected);
}

// Runs as the File, Edit or Message menu opens. The answers come from the active child, not from
// the manager as in UpdateCommands. With no child, the rule gets a TActiveWindow in its default
// state.
void TMainWindow::UpdateMenus() {
  TChildWindow* child = ActiveChild();
  TActiveWindow active;
  if (child) {
    active.exists = true;
    active.isMailboxWindow = child->ChildKind() == TChildKind::kMailbox;
    active.isComposeWindow = child->ChildKind() == TChildKind::kCompose;
    active.hasSelection = child->QueryCommand(TCommandQuery::kSelected);
  }
  const TFileMenuRule file = FileMenuRule(active);
  M_file_open->setEnabled(file.open);
  M_file_saveas->setEnabled(file.saveAs);
  // Find needs the dialog object as well, since Find() returns at once without it.
  M_edit_find->setEnabled(file.find && find_);
  const std::pair<QAction*, TCommandQuery> edits[] = {{M_edit_undo, TCommandQuery::kUndo},
                                                      {M_edit_copy, TCommandQuery::kCopy},
                                                      {M_edit_cut, TCommandQuery::kCut},
                                                      {M_edit_paste, TCommandQuery::kPaste}};
  // Without a child the test stops before QueryCommand, so the edit items go off.
  for (const auto& [item, query] : edits) item->setEnabled(child && child->QueryCommand(query));
  ApplyMessageRule(active.hasSelection);
}

void TMainWindow::UpdateBoxMenu() {
  // Everything goes off first, so that the early return below leaves no item enabled from the
  // mailbox that was current last time.
  for (QAction* item :
       {M_box_rename, M_box_delete, M_box_encrypt, M_box_compressone, M_box_property}) {
    item->setEnabled(false);
  }
  // Without a current mailbox the items that act on one stay off. The outline's entry knows
  // whether its mailbox is encrypted: asking opens no file.
  TBoxObject* current = tree_ ? tree_->CurrentBox() : nullptr;
  if (!current) return;
  const TBoxMenuRule rule = BoxMenuRule(current->Kind(), current->IsEncrypted());
  M_box_rename->setEnabled(rule.rename);
  M_box_delete->setEnabled(rule.remove);
  M_box_compressone->setEnabled(rule.compressOne);
  M_box_encrypt->setEnabled(rule.encrypt);
  M_box_encrypt->setText(T(rule.decrypts ? text::kMenuDecrypt : text::kMenuEncrypt));
  // The item's command reads this number when clicked: 0 encrypts, 1 decrypts. It has to change
  // together with the text, or a click would do the opposite of what the menu says.
  M_box_encrypt->setData(rule.decrypts ? 1 : 0);
  M_box_property->setEnabled(rule.properties);
}

// The position in the menu is the label number. Item 0 stands for no label and the settings count
// from index 0, so item 3 shows labels[2]. Names are read at each opening, so a changed name
// appears without rebuilding the menu.
void TMainWindow::UpdateLabelMenu() {
  const QList<QAction*> items = M_msg_label->actions();
  for (int label = 0; label < items.size(); ++label) {
    items[label]->setText(label == 0 ? T(text::kLabelListEntryNone)
                                     : ToQt(manager_->Settings().labels[label - 1].name));
  }
}

void TMainWindow::TransferMenuChanged() {
  const std::vector<std::string> names = manager_->Registry().BuildTransferMenu();
  for (QMenu* menu : {M_msg_transfer, Pop_transfer}) {
    // clear() deletes the actions this menu owns, and their connections go with them, so refilling
    // leaves no old entries behind.
    menu->clear();
    for (const std::string& name : names) {
      QAction* item = menu->addAction(ToQt(name));
      // The shown text has been converted for display. The raw bytes are kept beside it because
      // the command needs the mailbox name exactly as the registry gave it.
      item->setData(QByteArray::fromStdString(name));
      // The name is copied out of the item before the command runs. Should a transfer lead to this
      // menu being rebuilt, the item is gone but the command still has its own string.
      connect(item, &QAction::triggered, this,
              [this, item] { Run([this, name = BytesOf(item)] { TransferTo(name); }); });
    }
  }
}

// The items are those for getting mail, sending the queue and the options; the last one joins the
// list in CreateToolsMenu.
void TMainWindow::OnJobRunning(bool running) {
  for (QAction* item : jobItems_) item->setEnabled(!running);
  Btn_check->setEnabled(!running);
}

void TMainWindow::GetNewMail() {
  // Tested again although OnJobRunning switches the menu items off, so that a call by another
  // route starts no second job.
  if (pump_.JobRunning()) return;
  ReceiveNewMail({this, *manager_, PasswordStore(), pump_, notifier_.get()});
}

void TMainWindow::SendQueue() {
  if (pump_.JobRunning()) return;
  ui::SendQueue({this, *manager_, PasswordStore(), pump_});
}

// Sends the message with this number whatever the selection is, and does nothing while a job runs.
void TMainWindow::SendOne(int32_t number) {
  Run([this, number] {
    if (!pump_.JobRunning()) SendMessages({this, *manager_, PasswordStore(), pump_}, {number});
  });
}

void TMainWindow::SaveAs() {
  const QString file =
      QFileDialog::getSaveFileName(this, QString(), QString(), T(text::kFilterTextFiles));
  if (file.isEmpty()) return;
  // The selection is read after the file dialog has closed, so it is the one in force at that
  // moment.
  std::vector<int32_t> numbers;
  const std::optional<std::string> box = Selection(numbers);
  if (!box || numbers.empty()) return;
  QString path = file;
  // A name without an extension gets one: "report" becomes "report.TXT", while "report.log" stays.
  // The dot is looked for in the whole path, so the suffix test is what catches "mail.old/report",
  // where only the folder has a dot.
  if (!path.contains(QLatin1Char('.'), Qt::CaseInsensitive) || QFileInfo(path).suffix().isEmpty()) {
    path += QStringLiteral(".TXT");
  }
  THourglass hourglass;
  SaveMessageAsText(manager_->Registry().PathOfName(*box), numbers,
                    QFile::encodeName(path).toStdString(), prompt_, pump_);
}

void TMainWindow::PrintSelected() {
  std::vector<int32_t> numbers;
  const std::optional<std::string> box = Selection(numbers);
  if (!box || numbers.empty()) return;
  // The printer is created on first use and then kept. PrinterSetup works on the same object, so
  // the page chosen there applies to later previews.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  TPrintPreviewDialog preview({manager_->Registry().PathOfName(*box), numbers}, *printer_,
                              manager_->Setup(), prompt_, pump_, this);
  preview.exec();
}

void TMainWindow::PrinterSetup() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPageSetupDialog(printer_.get(), this).exec();
}

void TMainWindow::ShowSource() {
  std::vector<int32_t> numbers;
  const std::optional<std::string> box = Selection(numbers);
  if (!box || numbers.empty()) return;
  // Of several selected messages the first one is shown, whereas printing and saving take the
  // whole list.
  TSourceDialog(manager_->Registry().PathOfName(*box), numbers.front(), prompt_, this).exec();
}

// True opens the dialog and stops if it is cancelled. False goes straight to the text left in the
// dialog, which is how F3 repeats a search. An empty text starts no search either way.
void TMainWindow::Find(bool showDialog) {
  if (!find_) return;
  if (showDialog && find_->exec() != QDialog::Accepted) return;
  if (!find_->Text().empty()) hub_.FindNext();
}

void TMainWindow::NewBox() {
  std::string name;
  if (TMailboxNameDialog(manager_->Registry(), this).Ask(T(text::kPromptNameMailboxCreate), name))
    manager_->Registry().NewBox(name);
}

void TMainWindow::RenameCurrentBox() {
  const std::unique_ptr<TBoxObject> current = manager_->Registry().CurrentBox();
  // The kind is checked here too, so the command does not depend on how fresh the state of the
  // menu item is.
  if (!current || current->Kind() != boxkind::kUser) return;
  const std::string oldName = current->Name();
  // Ask receives the old name as the starting value and may write over it, so RenameBox needs the
  // separate copy to find the mailbox.
  std::string name = oldName;
  if (TMailboxNameDialog(manager_->Registry(), this)
          .Ask(T(text::kPromptRenameMailboxPlaceholder, {std::string_view(oldName)}), name)) {
    manager_->Registry().RenameBox(oldName, name);
  }
}

void TMainWindow::About() { TAboutDialog(this).exec(); }

// The slot is found by its name at run time. That lets one routine serve the three editor classes,
// which have no common base declaring these slots.
void TMainWindow::EditRequest(const char* slot) {
  // Only an edit control of the active child takes the request.
  QWidget* focus = QApplication::focusWidget();
  QMdiSubWindow* active = mdiArea_->activeSubWindow();
  if (!focus || !active || !active->isAncestorOf(focus)) return;
  if (focus->inherits("QLineEdit") || focus->inherits("QTextEdit") ||
      focus->inherits("QPlainTextEdit")) {
    QMetaObject::invokeMethod(focus, slot);
  }
}

void TMainWindow::SortClicked(QAction* item) {
  // Qt has already toggled the clicked item. The ascending item keeps that toggle and leaves the
  // key alone. For a key, the marks are cleared and set by hand, so clicking the checked key again
  // does not leave the menu without one.
  if (item != M_sort_ascender) {
    for (QAction* sortItem : sortItems_) sortItem->setChecked(false);
    item->setChecked(true);
  }
  // The key is read back from the marks, with the index in sortItems_ doubling as the TSortItem
  // value: if the item at index 3 is checked, SortKeyOf gets TSortItem 3.
  int key = SortKeyOf(TSortItem::kNone);
  for (size_t i = 0; i < sortItems_.size(); ++i) {
    if (sortItems_[i]->isChecked()) key = SortKeyOf(static_cast<TSortItem>(i));
  }
  hub_.SetSortOrder(key, M_sort_ascender->isChecked());
}

void TMainWindow::StepMessage(bool forward) {
  TChildWindow* child = ActiveChild();
  if (!child) return;
  // A mailbox window steps by itself and answers -1 when it cannot. Another kind of child is told
  // which message to show, so its neighbour is looked up first.
  if (child->ChildKind() == TChildKind::kMailbox) {
    if (child->StepMsg(forward) == -1) QApplication::beep();
    return;
  }
  std::vector<int32_t> numbers;
  const std::optional<std::string> box = Selection(numbers);
  if (!box || numbers.empty()) return;
  // With several messages selected, the step starts from the first number in the list.
  const int32_t neighbour = manager_->NeighbourMessage(*box, numbers.front(), forward);
  if (neighbour == kNoMessage) {
    QApplication::beep();
    return;
  }
  child->StepMsg(TMsgIdentify{*box, neighbour});
}

void TMainWindow::TransferTo(const std::string& boxName) {
  std::vector<int32_t> numbers;
  if (const std::optional<std::string> box = Selection(numbers)) {
    manager_->Operations().TransferMessages(*box, numbers, boxName);
  }
}

void TMainWindow::Delete() {
  std::vector<int32_t> numbers;
  if (const std::optional<std::string> box = Selection(numbers)) {
    THourglass hourglass;
    manager_->Operations().DeleteMessages(*box, numbers);
  }
}

void TMainWindow::MarkUnread(bool unread) {
  std::vector<int32_t> numbers;
  if (const std::optional<std::string> box = Selection(numbers)) {
    manager_->Operations().SetUnread(*box, numbers, unread ? 1 : 0);
  }
}

// The Message menu passes 0 to 7, where 0 is the entry for no label.
void TMainWindow::SetLabel(int label) {
  std::vector<int32_t> numbers;
  if (const std::optional<std::string> box = Selection(numbers)) {
    manager_->Operations().SetLabel(*box, numbers, static_cast<uint16_t>(label));
  }
}

void TMainWindow::CompressCurrentBox() {
  const std::unique_ptr<TBoxObject> current = manager_->Registry().CurrentBox();
  if (!current) return;
  THourglass hourglass;
  CompressMailbox(*current, pump_);
}

void TMainWindow::CompressAll() {
  // CompressAllBoxes decides when the hourglass is wanted. Being optional, it can be put up and
  // taken down repeatedly within one run.
  std::optional<THourglass> hourglass;
  CompressAllBoxes(
      manager_->Registry(), AddressDirectory(location_), pump_,
      [&hourglass](bool busy) {
        if (busy) {
          hourglass.emplace();
        } else {
          hourglass.reset();
        }
      },
      [this](const std::string& name, size_t, size_t) {
        ShowStatusText(T(text::kStatusCompressingBox, {std::string_view(name)}));
        pump_.Pump();
      });
  ShowStatusText({});
}

void TMainWindow::ShowBoxProperties() {
  const std::unique_ptr<TBoxObject> current = manager_->Registry().CurrentBox();
  if (current) TMailboxPropertiesDialog(*current, prompt_, pump_, this).exec();
}

// The flag comes from the data UpdateBoxMenu stored on the menu item, not from a new look at the
// mailbox.
void TMainWindow::LockCurrentBox(bool encrypt) {
  const std::unique_ptr<TBoxObject> current = manager_->Registry().CurrentBox();
  if (!current) return;
  TWindowEncryptionDialogs dialogs(this, prompt_, pump_);
  if (encrypt) {
    EncryptBox(*current, hub_, prompt_, dialogs);
  } else {
    DecryptBox(*current, hub_, prompt_, dialogs);
  }
}

void TMainWindow::DeleteCurrentBox() {
  const std::unique_ptr<TBoxObject> current = manager_->Registry().CurrentBox();
  if (!current || current->Kind() != boxkind::kUser) return;
  const std::string name = current->Name();
  const std::string question = LoadFormat(text::kConfirmDeleteMailbox, {std::string_view(name)}) +
                               "\r\n" +
                               std::string(LoadText(text::kWarningOnceMailboxDeletedMailCannot));
  // Any answer other than Yes leaves the mailbox alone.
  if (prompt_.Ask(question, TMsgKind::kConfirmation, msgbtn::kYesNo) == msgresult::kYes) {
    manager_->Registry().DeleteBox(name);
  }
}

void TMainWindow::EmptyTrash() {
  const std::string trash(LoadText(text::kTrashBox));
  const std::string question =
      LoadFormat(text::kWarningMailDeletedCannotRestored, {std::string_view(trash)}) + "\r\n\r\n" +
      LoadFormat(text::kConfirmEmpty, {std::string_view(trash)});
  if (prompt_.Ask(question, TMsgKind::kConfirmation, msgbtn::kYesNo) == msgresult::kYes) {
    manager_->Operations().EmptyTrash();
  }
}

void TMainWindow::ClearPasswords() { manager_->Passwords().Clear(); }

void TMainWindow::ShowOptions() {
  TOptionsDialog dialog(*manager_, PasswordStore(), prompt_, pump_, this);
  dialog.exec();
}

void TMainWindow::ArrangeIcons() {
  // The minimised children in a row along the bottom of the area, left to right.
  int x = 0;
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (!window->isMinimized()) continue;
    const QSize size = window->size();
    // Two windows 160 wide and 30 high in an area 600 high go to (0, 570) and (160, 570).
    window->move(x, mdiArea_->viewport()->height() - size.height());
    x += size.width();
  }
}

void TMainWindow::UpdateWindowMenu() {
  // The list of children follows the separator: "&1 title" and so on, the active one checked.
  const QList<QAction*> items = M_win->actions();
  // Whatever follows the separator is an entry from the last opening. The loop walks a copy of the
  // action list, so removing entries from the menu does not shift the indexes.
  for (qsizetype i = items.indexOf(windowListSeparator_) + 1; i < items.size(); ++i) {
    M_win->removeAction(items[i]);
    delete items[i];
  }
  const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
  windowListSeparator_->setVisible(!windows.isEmpty());
  int number = 1;
  for (QMdiSubWindow* window : windows) {
    // Only a single digit can serve as access key, so the ninth window gets "&9 " and the tenth a
    // plain "10 ".
    const QString prefix =
        number < 10 ? QStringLiteral("&%1 ").arg(number) : QStringLiteral("%1 ").arg(number);
    QAction* item = M_win->addAction(prefix + window->windowTitle());
    item->setCheckable(true);
    item->setChecked(window == mdiArea_->activeSubWindow());
    // The guarded pointer turns null if the window is destroyed while its entry still exists, and
    // the click then does nothing.
    connect(item, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
      if (window) mdiArea_->setActiveSubWindow(window);
    });
    ++number;
  }
}

}  // namespace kestrel::ui
