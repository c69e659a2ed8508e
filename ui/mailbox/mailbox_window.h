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
#include "store/msg_identify.h"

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
class TDlg_find;
class TMailListModel;
class TMailListView;
class TPreviewPane;

class TF_tree : public QWidget {
  Q_OBJECT
 public:
  // The tag by which the system manager's notifications find this window.
  static constexpr int kTag = 997;

  TF_tree(TSystemManager& manager, TDlg_find& find, QWidget* parent = nullptr);
  ~TF_tree() override;

  // Notifications (see the window hub). Sent ones answer at once.
  std::optional<bool> QueryCommand(int code) const;
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) const;
  void UpdateMsgsDisplay(int code, const TMsgsIdentify& messages);
  void SettingChanged(int code);
  void RefreshMsg(const TMsgIdentify& message);
  void BoxListChanged();
  void BoxStateChanged();
  TBoxObject* GetCurrentBox() const;
  bool NeighbourMsg(bool forward, TMsgIdentify& message) const;
  // −1 when the step would leave the list.
  int StepMsg(bool next);
  void SetSortOrder(int key, bool ascending);
  void FindNext();
  // The message popup: a copy of the main window's message menu, set by the frame.
  void SetMessagePopup(QMenu* popup);

  // Writes the pane sizes, column widths and sort of the window to the settings.
  void SaveLayout();
  // The place of the window within the frame, as the settings keep it.
  void RestoreLayout();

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
  void StatusTextChanged(const QString& text);
  // The mailbox popup's commands: 1 properties, 2 compress, 3 encrypt or decrypt.
  void BoxCommand(int code);
  // A message is to be opened in a viewer or a compose window.
  void OpenMessage(const TMsgIdentify& message, bool compose);

 private:
  void BuildLayout();
  void ConnectSignals();
  void ApplyFonts();
  void ApplyLabels();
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
  void OpenFocused();
  void DeleteSelected();
  void DropOnBox(int row);
  void BoxPopup(int row, const QPoint& globalPos);
  void FilterChanged(const QString& text);
  void RecountBox(std::string_view name);

  TSystemManager& manager_;
  TDlg_find& find_;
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
  bool started_ = false;
};

// The header section of each sort key and back.
int SectionOfSortKey(int key);
int SortKeyOfSection(int section);

}  // namespace kestrel::ui
