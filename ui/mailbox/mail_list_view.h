#pragma once
// The message list: one row per message with uniform heights, several rows selectable,
// dragged rows carry their message numbers. It remembers whether a key is held down, so
// that the window's timer starts no preview while the arrow keys repeat.

#include <QTreeView>

namespace kestrel::ui {

class TMailHeader;

class TMailListView : public QTreeView {
  Q_OBJECT
 public:
  explicit TMailListView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  TMailHeader* Header() const { return header_; }
  bool KeyHeld() const { return keyHeld_; }

 signals:
  void EnterPressed();
  void DeletePressed();
  void RightPressed(const QPoint& globalPos);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TMailHeader* header_;
  bool keyHeld_ = false;
};

}  // namespace kestrel::ui
