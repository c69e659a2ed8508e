#pragma once
// The message list: one row per message with uniform heights, several rows selectable,
// dragged rows carry their message numbers. It remembers whether a key is held down, so
// that the window's timer starts no preview while the arrow keys repeat. A table view, as
// the list is flat: a tree view keeps a record of its own for every row (4 MB for 100,000
// messages), a table only the rows' common height.

#include <QTableView>

namespace kestrel::ui {

class TMailHeader;

class TMailListView : public QTableView {
  Q_OBJECT
 public:
  explicit TMailListView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  TMailHeader* Header() const { return header_; }
  // The column header, as the window and the tests size and click its sections.
  QHeaderView* header() const;
  bool KeyHeld() const { return keyHeld_; }

 signals:
  void EnterPressed();
  void DeletePressed();
  void RightPressed(const QPoint& globalPos);

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FitRowHeight();

  TMailHeader* header_;
  bool keyHeld_ = false;
};

}  // namespace kestrel::ui
