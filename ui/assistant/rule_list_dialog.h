#pragma once
// TRuleListDialog: the assistant's rules, one row each in their order of priority. New,
// properties (also a double click) and remove edit the dialog's own copies, the arrows
// move the selected rule up or down keeping it selected, and the check square of a row
// turns its rule on or off. Only OK hands the list to the assistant; Cancel leaves its
// rules as they were.

#include <QDialog>

class QLabel;
class QListView;
class QPushButton;
class QToolButton;

namespace kestrel {
class TSystemManager;
}

namespace kestrel::ui {

class TRuleListModel;

class TRuleListDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TRuleListDialog(TSystemManager& manager, QWidget* parent = nullptr);

  void accept() override;  // OK: the rules to the assistant

  TRuleListModel& Model() { return *model_; }
  // The selected row, or -1.
  int SelectedRow() const;

  QLabel* Img_assist;
  QLabel* P_desc;
  QListView* ActionList;
  QPushButton* BtnNew;
  QPushButton* BtnRemove;
  QPushButton* BtnProperty;
  QToolButton* SB_up;
  QToolButton* SB_down;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;

 private:
  void NewRule();
  void EditRule();
  void RemoveRule();
  // Exchanges the selected rule with its neighbour, -1 above or 1 below.
  void MoveRule(int step);
  void Select(int row);

  TSystemManager& manager_;
  TRuleListModel* model_;
};

}  // namespace kestrel::ui
