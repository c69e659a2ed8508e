#pragma once
// The mailbox window: the one working window of the program, an MDI child that closing
// only minimises. Left the mailbox outline, right the message list of the selected
// mailbox, below the preview of the focused message. It reads summaries and texts from
// the store, changes stored mail only through the system manager, and answers the
// notifications with which the system manager and the main window keep it current (the
// list follows every change, and new mail appears at the top whatever the sort).

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "store/mail_head.h"
#include "settings/msg_identify.h"
#include "ui/shared/child_window.h"

class QLineEdit;
class QMenu;
class QSplitter;
class QTimer;

namespace kestrel {
class TBoxObject;
class TSystemManager;
}  // namespace kestrel

namespace kestrel::ui {

class TBoxListModel;
class TBoxOutline;
class TFindDialog;
class TFrameWindow;
class TMailListModel;
class TMailListView;
class TPreviewPane;

class TMailboxWindow : public QWidget, public TChildWindow {
  Q_OBJECT
 public:
  // The tag by which the system manager's notifications find this window.
  static constexpr int kTag = 997;

  // `frame` (may be null) hears the status text and the mailbox popup's commands.
  TMailboxWindow(TSystemManager& manager, TFindDialog& find, TFrameWindow* frame,
                 QWidget* parent = nullptr);
  ~TMailboxWindow() override;

  // The notifications, as the window hub delivers them.
  TChildKind ChildKind() const override { return TChildKind::kMailbox; }
  bool QueryCommand(TCommandQuery query) override;
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) override;
  void UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) override;
  void SettingChanged(TSettingChange change) override;
  void RefreshMsg(const TMsgIdentify& message) override;
  void BoxListChanged() override;
  void BoxStateChanged() override;
  std::optional<std::string> GetCurrentBox() override;
  bool NeighbourMsg(bool forward, TMsgIdentify& message) override;
  // The viewer's StepMsg (show a given message) keeps its "not answered" default here.
  using TChildWindow::StepMsg;
  int StepMsg(bool forward) override;
  void SetSortOrder(int key, bool ascending) override;
  void FindNext() override;
  void OpenCurrentMsg() override;
  // The message popup: a copy of the main window's message menu, set by the frame.
  void SetMessagePopup(QMenu* popup);
  TBoxObject* CurrentBox() const;
  // The unread messages of every mailbox, as the outline counts them.
  size_t TotalUnread() const;

  // The window's place in the frame, its column widths and pane sizes, as the settings keep
  // them between runs: restored when the frame shows it (false when no place was saved,
  // and the frame then gives it the whole work area), saved when it closes. The sort
  // order is saved with them and applied as the window is made, to the first list it
  // loads.
  bool RestoreLayout();
  void SaveLayout();
  // The widths of the message list's columns, in their order.
  std::vector<int> ColumnWidths() const;

  // For the frame and the tests.
  TMailListView* List() const { return list_; }
  TMailListModel* ListModel() const { return listModel_; }
  TBoxOutline* Outline() const { return outline_; }
  TPreviewPane* Preview() const { return preview_; }
  QLineEdit* FilterBox() const { return filter_; }
  int SortKey() const { return sortKey_; }
  bool Ascending() const { return ascending_; }
  // Selects outline row `row` and loads its mailbox.
  void SelectBox(int row);
  // One step of the 200 ms clock (the timer calls it; tests too).
  void TimerStep();

 signals:
  // The count of unread messages over every mailbox of the outline changed.
  void UnreadChanged(qulonglong unread);
  // A message is to be opened in a viewer, or in a compose window for one waiting in the
  // outbox (the windows that open them come later).
  void OpenMessage(const TMsgIdentify& message, bool compose);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void ConnectSignals();
  void ApplyFonts();
  // The column widths of a ListHead value.
  void ApplyColumnWidths(std::string_view value);
  void ApplyLabels();
  void ReadSortOrder();
  void LoadCurrentBox();
  void ShowStatus();
  void PostUpdateCommands();
  void ShowPreview();
  void MarkPreviewRead();
  void HeaderClicked(int section);
  void SortKeepingSelection(int key, bool ascending);
  void RestoreSelection(int focusRow, const std::vector<int32_t>& numbers);
  std::vector<int32_t> SelectedNumbers() const;
  int FocusedRow() const;
  void FocusRow(int row, bool addToSelection);
  void DeleteSelected();
  void DropOnBox(int row);
  void BoxPopup(int row, const QPoint& globalPos);
  void FilterChanged(const QString& text);
  void RecountBox(std::string_view name);

  TSystemManager& manager_;
  TFindDialog& find_;
  TFrameWindow* frame_;
  TBoxListModel* boxModel_;
  TBoxOutline* outline_;
  TMailListModel* listModel_;
  TMailListView* list_;
  QLineEdit* filter_;
  TPreviewPane* preview_;
  QSplitter* upper_;
  QSplitter* vertical_;
  QTimer* timer_;
  QTimer* readTimer_;
  QMenu* boxPopup_;
  QPointer<QMenu> messagePopup_;
  std::string currentBoxName_;
  int sortKey_ = sortkey::kNone;
  bool ascending_ = true;
  // The number of the previewed message (kNoMessage none), and the two flags that keep a
  // nested preview from starting while one is built.
  int32_t previewed_ = kNoMessage;
  bool previewBusy_ = false;
  bool skipText_ = false;
};

// The header section of each sort key and back.
int SectionOfSortKey(int key);
int SortKeyOfSection(int section);

}  // namespace kestrel::ui
