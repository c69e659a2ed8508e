#pragma once
// TRemoteMailboxWindow: the messages waiting on a POP3 server, before they are fetched.
// The server list holds every connection, a disabled one too; for the chosen one the
// headers are listed through the progress window, each message with its mark (already
// fetched, fetch and keep, fetch and delete, delete only), which the user changes for the
// selected messages; execute carries the marks out on the server in one session. The
// sessions are the core's (TRemoteMailboxRun); the window shows their lists.

#include <QDialog>

#include <memory>
#include <vector>

#include "transfer/remote_mailbox.h"
#include "ui/progress/transfer_commands.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeView;

namespace kestrel {
class TReceiveRun;
class TRemoteMailboxRun;
enum class TRemoteCommand;
}  // namespace kestrel

namespace kestrel::ui {

class TRemoteHeaderModel;

class TRemoteMailboxWindow final : public QDialog {
  Q_OBJECT

 public:
  // `listWidths`: the widths of the mailbox window's message list, whose sender, subject,
  // date and size columns this window's take; empty: as the settings keep them.
  explicit TRemoteMailboxWindow(const TTransferContext& context,
                                const std::vector<int>& listWidths = {});
  ~TRemoteMailboxWindow() override;

  TRemoteMailbox& Remote() { return remote_; }
  // Gives the selected messages the mark (remotemark::k...), as the mark menu does.
  void MarkSelected(uint8_t mark);

  QPushButton* SB_OneServer;
  QPushButton* SB_mark;
  QPushButton* SB_doserver;
  QPushButton* SB_close;
  QLabel* P_servers;
  QListWidget* ServerList;
  QTreeView* MsgList;
  QMenu* PM_mark;
  QAction* PM_AF;
  QAction* PM_FND;
  QAction* PM_FD;
  QAction* PM_D;

 private:
  void BuildLayout();
  void ApplyColumnWidths(std::vector<int> listWidths);
  void ShowServer(int row);
  void OpenMarkMenu(const QPoint& at);
  void RunOnServer(TRemoteCommand command);

  TTransferContext context_;
  std::unique_ptr<TReceiveRun> run_;
  TRemoteMailbox remote_;
  std::unique_ptr<TRemoteMailboxRun> remoteRun_;
  TRemoteHeaderModel* model_;
};

}  // namespace kestrel::ui
