#pragma once
// The column header of the message list: a click counts only when the mouse is released
// over the section it was pressed on, the last section fills the rest of the width and
// cannot be sized by its right edge, and an edge stays between its section's left edge + 2
// and the header's width − 2. The sort mark follows the window's sort key.

#include <QHeaderView>

namespace kestrel::ui {

class TMailHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit TMailHeader(QWidget* parent = nullptr);

  // Shows the sort mark on `section` (−1 none) in the given direction.
  void ShowSortMark(int section, bool ascending);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // While the user drags an edge, it stays inside the header.
  void KeepEdgeInside(int section, int oldSize, int newSize);

  bool dragging_ = false;
  bool clamping_ = false;
};

}  // namespace kestrel::ui
