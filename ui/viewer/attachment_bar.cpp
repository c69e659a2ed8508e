/*
 * Lays out the attachment tiles beside three buttons and turns clicks into requests that carry a
 * tile's index. A press on a tile leads to Select, which marks that tile, clears the others and
 * enables Open and Save; a double click is passed on as OpenRequested. The selection is kept in
 * each tile's "tag" property, from which Current finds it again. No file is touched here: the
 * owner supplies the tiles and answers the request signals.
 */
#include "ui/viewer/attachment_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "resources/text_ids.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

constexpr int kBarHeight = 74;
constexpr int kTileSize = 64;
constexpr int kTileStep = 66;
constexpr int kIconSize = 32;

QPushButton* Button(uint32_t text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(T(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

TAttachmentTile::TAttachmentTile(int index, const TAttachmentTileText& text, QWidget* parent)
    : QFrame(parent), index_(index) {
  setObjectName(QStringLiteral("Tile%1").arg(index));
  setFixedSize(kTileSize, kTileSize);
  setAutoFillBackground(true);
  setAccessibleName(text.caption);
  setToolTip(text.caption);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("Icon"));
  icon->setGeometry((kTileSize - kIconSize) / 2, 0, kIconSize, kIconSize);
  icon->setPixmap(text.icon.pixmap(kIconSize, kIconSize));
  // The name may break anywhere, so that none of it is cut off; its size stays whole.
  const qsizetype sizeAt = text.caption.lastIndexOf(QStringLiteral(" ("));
  QString breakable;
  for (qsizetype i = 0; i < text.caption.size(); ++i) {
    breakable += text.caption[i];
    // A zero-width space lets the label wrap here. In "abc.txt (12K)" the size starts at 7, so the
    // first six characters get one and the last letter of the name does not, as a real space
    // follows it. Without " (" the position is -1 and nothing is inserted.
    if (i + 1 < sizeAt) breakable += QChar(0x200B);
  }
  caption_ = new QLabel(breakable, this);
  caption_->setObjectName(QStringLiteral("Caption"));
  // As plain text, a file name that looks like markup is shown as it is written.
  caption_->setTextFormat(Qt::PlainText);
  caption_->setGeometry(0, 36, kTileSize, 32);
  caption_->setWordWrap(true);
  caption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont small = caption_->font();
  small.setPointSize(8);
  caption_->setFont(small);
  // The labels let mouse events through, so a press anywhere on them reaches the tile's own
  // handlers.
  for (QWidget* child : {static_cast<QWidget*>(icon), static_cast<QWidget*>(caption_)})
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  // This has to follow the creation of caption_, whose palette SetSelected changes.
  SetSelected(false);
}

void TAttachmentTile::SetSelected(bool selected) {
  setProperty("tag", selected ? 1 : 0);
  QPalette colours = palette();
  // An unselected tile takes its background from its parent, so it must have one; SetTiles passes
  // row_.
  colours.setColor(QPalette::Window, selected ? QColor(128, 128, 128)
                                              : parentWidget()->palette().color(QPalette::Window));
  colours.setColor(QPalette::WindowText, selected ? Qt::white : Qt::black);
  setPalette(colours);
  caption_->setPalette(colours);
}

void TAttachmentTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit Pressed(index_);
  QFrame::mousePressEvent(event);
}

void TAttachmentTile::mouseDoubleClickEvent(QMouseEvent* event) {
  // The press before a double click has already selected the tile. The base handler is not called,
  // because QWidget's would call mousePressEvent and emit Pressed a second time.
  if (event->button() == Qt::LeftButton) emit DoubleClicked(index_);
}

TAttachmentBar::TAttachmentBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("P_attach"));
  setFixedHeight(kBarHeight);
  BtnOpen = Button(text::kButtonOpen, "BtnOpen", this);
  BtnSave = Button(text::kButtonSave, "BtnSave", this);
  BtnSaveAll = Button(text::kButtonSaveAll, "BtnSaveAll", this);
  BtnOpen->setProperty("tag", 0);
  BtnSave->setProperty("tag", 1);
  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(1);
  for (QPushButton* button : {BtnOpen, BtnSave, BtnSaveAll}) {
    button->setEnabled(false);
    buttons->addWidget(button);
  }
  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
  ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area leaves the row's size alone; SetTiles sets it, and a row wider than the view
  // scrolls.
  ScrollBox->setWidgetResizable(false);
  row_ = new QWidget;
  // The scroll area takes ownership of row_, and row_ owns the tiles.
  ScrollBox->setWidget(row_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(buttons);
  layout->addWidget(ScrollBox, 1);
  connect(BtnOpen, &QPushButton::clicked, this, [this] { emit OpenRequested(Current()); });
  connect(BtnSave, &QPushButton::clicked, this, [this] { emit SaveRequested(Current()); });
  connect(BtnSaveAll, &QPushButton::clicked, this, &TAttachmentBar::SaveAllRequested);
  hide();
}

void TAttachmentBar::SetTiles(const std::vector<TAttachmentTileText>& tiles) {
  // Deleting a tile also takes it out of row_. The selection goes with the old tiles, which is why
  // Open and Save are disabled again below.
  qDeleteAll(tiles_);
  tiles_.clear();
  for (size_t i = 0; i < tiles.size(); ++i) {
    auto* tile = new TAttachmentTile(static_cast<int>(i), tiles[i], row_);
    tile->move(2 + kTileStep * static_cast<int>(i), 2);
    // A child added to a parent that is already visible stays hidden until it is shown.
    tile->show();
    connect(tile, &TAttachmentTile::Pressed, this, &TAttachmentBar::Select);
    connect(tile, &TAttachmentTile::DoubleClicked, this, &TAttachmentBar::OpenRequested);
    tiles_.push_back(tile);
  }
  // Three tiles give a row of 4 + 66 * 3 = 202 by 68; the last one covers 134 to 198.
  row_->resize(4 + kTileStep * static_cast<int>(tiles.size()), kTileSize + 4);
  BtnOpen->setEnabled(false);
  BtnSave->setEnabled(false);
  BtnSaveAll->setEnabled(!tiles_.empty());
  setVisible(!tiles_.empty());
}

void TAttachmentBar::SetIcon(int index, const QIcon& icon) {
  // The range is tested here because Tile() indexes the vector without a check.
  if (index < 0 || index >= Count()) return;
  Tile(index)->findChild<QLabel*>(QStringLiteral("Icon"))->setPixmap(icon.pixmap(kIconSize, kIconSize));
}

int TAttachmentBar::Current() const {
  for (TAttachmentTile* tile : tiles_) {
    if (tile->Selected()) return tile->Index();
  }
  return tiles_.empty() ? -1 : 0;
}

void TAttachmentBar::Select(int index) {
  // A press on the tile that is already selected changes nothing.
  if (index < 0 || index >= Count() || Tile(index)->Selected()) return;
  for (TAttachmentTile* tile : tiles_) tile->SetSelected(tile->Index() == index);
  BtnOpen->setEnabled(true);
  BtnSave->setEnabled(true);
}

}  // namespace kestrel::ui
