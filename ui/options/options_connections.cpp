// The page of further connections: the list, its editor and the five lines about the
// selected one. Changes stay in the dialog's list until OK saves it, except that a
// deleted connection's identifier file goes at once.

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "ui/options/connection_dialog.h"
#include "ui/options/options_dialog.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

QString YesNo(bool value) { return T(value ? text::kValueYes : text::kValueNo); }

// Captions are reused as plain text here, where a mnemonic mark would show: "&Name:" becomes
// "Name:".
QString Caption(uint32_t label) { return T(label).remove(QLatin1Char('&')); }

}  // namespace

void TOptionsDialog::FillConnections() {
  // Read before clear(), which drops the current row.
  const int row = LB_conn->currentRow();
  LB_conn->clear();
  for (const TOneConnection& connection : connections_->Items()) {
    auto* item = new QListWidgetItem(ToQt(connection.Name), LB_conn);
    // Shown, not toggled here: the editor changes it.
    item->setData(Qt::CheckStateRole, connection.Enabled ? Qt::Checked : Qt::Unchecked);
  }
  // After row 2 of three is deleted, 2 < 2 fails and no row is restored; after row 0 is deleted,
  // the entry that moved up is selected.
  if (row >= 0 && row < LB_conn->count()) LB_conn->setCurrentRow(row);
  // When no row is restored there is no selection signal to rely on, and the buttons and details
  // must still match the new list.
  ConnectionClicked();
}

void TOptionsDialog::ConnectionClicked() {
  const int row = LB_conn->currentRow();
  // List rows and Items() share one order, so the row serves as index once checked; -1 means
  // nothing is selected.
  const bool selected = row >= 0 && row < static_cast<int>(connections_->Items().size());
  BtnCEdit->setEnabled(selected);
  BtnCDelete->setEnabled(selected);
  if (!selected) {
    M_conn->clear();
    return;
  }
  const TOneConnection& c = connections_->Items()[static_cast<size_t>(row)];
  // The two check box captions get their colon here, the field captions are used as they are. The
  // password is not among the lines.
  M_conn->setPlainText(Caption(text::kLabelConnectionName) + ToQt(c.Name) + QLatin1Char('\n') +
                       Caption(text::kLabelIncomingServer) + ToQt(c.POP3Server) + QLatin1Char('\n') +
                       Caption(text::kLabelPOP3Account) + ToQt(c.Account) + QLatin1Char('\n') +
                       Caption(text::kCheckLeaveCopyServer) + QLatin1Char(':') + YesNo(c.LeaveIt) +
                       QLatin1Char('\n') + Caption(text::kCheckEnableEntry) + QLatin1Char(':') +
                       YesNo(c.Enabled));
}

// The record stays local until the editor is accepted, so a cancel leaves the list untouched.
void TOptionsDialog::AddConnection() {
  TConnectionDialog editor(prompt_, this);
  TOneConnection connection;
  connection.Enabled = true;
  editor.Show(connection);
  if (editor.exec() != QDialog::Accepted) return;
  editor.Take(connection);
  // Asked before the new record joins the items it is given.
  connection.UidlFile = NewUidlFileName(connections_->Items());
  connections_->Items().push_back(std::move(connection));
  // Makes OkClicked in the options dialog save the list.
  connections_->Modified = true;
  FillConnections();
  // The new entry was appended, and its row exists only after the refill.
  LB_conn->setCurrentRow(LB_conn->count() - 1);
}

void TOptionsDialog::EditConnection() {
  const int row = LB_conn->currentRow();
  if (row < 0 || row >= static_cast<int>(connections_->Items().size())) return;
  // Used again after exec(), so nothing may add or erase entries while the editor is open, or the
  // reference would dangle.
  TOneConnection& connection = connections_->Items()[static_cast<size_t>(row)];
  TConnectionDialog editor(prompt_, this);
  editor.Show(connection);
  if (editor.exec() != QDialog::Accepted) return;
  editor.Take(connection);
  connections_->Modified = true;
  FillConnections();
}

void TOptionsDialog::DeleteConnection() {
  const int row = LB_conn->currentRow();
  if (row < 0 || row >= static_cast<int>(connections_->Items().size())) return;
  auto& items = connections_->Items();
  // Needs the entry for its file, so it has to come before erase().
  RunCommand(prompt_, [&] { DeleteUidlFile(manager_.Setup(), items[static_cast<size_t>(row)]); });
  items.erase(items.begin() + row);
  connections_->Modified = true;
  FillConnections();
}

}  // namespace kestrel::ui
