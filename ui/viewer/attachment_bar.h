#pragma once
// The viewer's attachment bar: Open and Save (and Save all) beside a row of tiles, one per
// attachment, each with the desktop's icon for its type and a caption of its name and
// size. A tile is selected by a press; a double click opens it.

#include <QFrame>
#include <QIcon>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kestrel::ui {

struct TAttachmentTileText {
  QString caption;  // the name in lower case and its size, "name (12K)"
  QIcon icon;
};

class TAttachmentTile final : public QFrame {
  Q_OBJECT
 public:
  TAttachmentTile(int index, const TAttachmentTileText& text, QWidget* parent);
  int Index() const { return index_; }
  bool Selected() const { return property("tag").toInt() == 1; }
  void SetSelected(bool selected);
  QLabel* Caption() const { return caption_; }

 signals:
  void Pressed(int index);
  void DoubleClicked(int index);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int index_;
  QLabel* caption_;
};

class TAttachmentBar final : public QWidget {
  Q_OBJECT
 public:
  explicit TAttachmentBar(QWidget* parent = nullptr);

  // Replaces the tiles; hides the bar when there are none.
  void SetTiles(const std::vector<TAttachmentTileText>& tiles);
  void SetIcon(int index, const QIcon& icon);
  int Count() const { return static_cast<int>(tiles_.size()); }
  // The selected tile, or the first one when none is selected (-1 without tiles).
  int Current() const;
  void Select(int index);
  TAttachmentTile* Tile(int index) const { return tiles_[static_cast<size_t>(index)]; }

 signals:
  void OpenRequested(int index);
  void SaveRequested(int index);
  void SaveAllRequested();

 private:
  QPushButton* BtnOpen;
  QPushButton* BtnSave;
  QPushButton* BtnSaveAll;
  QScrollArea* ScrollBox;
  QWidget* row_;
  std::vector<TAttachmentTile*> tiles_;
};

}  // namespace kestrel::ui
