// The frame's place on the screens and the mailbox window's place in the work area.

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include "app/main_menu_rules.h"
#include "app/system_manager.h"
#include "settings/screen_place.h"
#include "settings/setting_keys.h"
#include "settings/setting_values.h"
#include "ui/frame/main_window.h"
#include "ui/mailbox/mailbox_window.h"

namespace kestrel::ui {
namespace {

// The last two values are width and height, not the right and bottom edges.
TScreenRect ScreenRectOf(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

std::vector<TScreenRect> WorkAreas() {
  std::vector<TScreenRect> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back(ScreenRectOf(screen->availableGeometry()));
  return areas;
}

// Other state bits, such as the one for the active window, do not count against being normal.
bool IsNormal(Qt::WindowStates states) {
  return !(states & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

}  // namespace

void TMainWindow::RestorePlace() {
  const std::vector<int> items = ReadWindowPlace(manager_->Setup().Read(setting::kMainPlace));
  TScreenRect first;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    first = FirstStartPlace(ScreenRectOf(screen->availableGeometry()));
  // The first-start place is the default, and the stored values are laid over it.
  TWindowPlace place{0, first.left, first.top, first.width, first.height};
  ApplyWindowPlace(items, place);
  // If either size is unusable both are replaced: a stored 0 by 500 takes the default width and
  // height, not a mix.
  if (place.width <= 0 || place.height <= 0) {
    place.width = first.width;
    place.height = first.height;
  }
  const TScreenRect kept =
      KeepOnScreens({place.left, place.top, place.width, place.height}, WorkAreas());
  // Before the frame has a window of its own, move() places its outer frame.
  if (kept.width > 0 && kept.height > 0) resize(kept.width, kept.height);
  move(kept.left, kept.top);
  // Noted before the state is set, so a frame that starts maximised still has a normal place to
  // save.
  normalPlace_ = QRect(kept.left, kept.top, kept.width, kept.height);
  // The codes are those SavePlace writes: 0 normal, 1 minimised, 2 maximised.
  if (place.state == 1) setWindowState(Qt::WindowMinimized);
  if (place.state == 2) setWindowState(Qt::WindowMaximized);
}

void TMainWindow::SavePlace() {
  TWindowPlace place;
  place.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  // In any other state the last normal place is saved, so the frame can later return to it.
  if (place.state == 0) NoteNormalPlace();
  place.left = normalPlace_.x();
  place.top = normalPlace_.y();
  place.width = normalPlace_.width();
  place.height = normalPlace_.height();
  manager_->Setup().Write(setting::kMainPlace, FormatWindowPlace(place));
}

// The frame's own top left, as move() takes it, with the size of its contents.
void TMainWindow::NoteNormalPlace() {
  if (IsNormal(windowState())) normalPlace_ = QRect(pos(), size());
}

void TMainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  NoteNormalPlace();
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  NoteNormalPlace();
}

// treeFill_ has three states: no value ends the filling for good here, a null rectangle means not
// filled yet, and anything else is the geometry set last time.
void TMainWindow::FillWorkArea() {
  QMdiSubWindow* sub = tree_ ? qobject_cast<QMdiSubWindow*>(tree_->parentWidget()) : nullptr;
  if (!sub || !treeFill_) return;
  // A mailbox window moved or sized by the user keeps the place it was given.
  if (!treeFill_->isNull() && sub->geometry() != *treeFill_) {
    treeFill_.reset();
    return;
  }
  sub->setGeometry(mdiArea_->viewport()->rect());
  // Read back rather than copied from the viewport, because the window may limit its size;
  // otherwise the next comparison would take that for a change by the user.
  treeFill_ = sub->geometry();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The event still goes on to the base class, so the area handles its own resize.
  if (event->type() == QEvent::Resize && watched == mdiArea_->viewport()) FillWorkArea();
  return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::ShowSortMarks() {
  if (!tree_) return;
  // setChecked does not send triggered, so showing the marks does not sort again.
  for (size_t i = 0; i < sortItems_.size(); ++i)
    sortItems_[i]->setChecked(SortKeyOf(static_cast<TSortItem>(i)) == tree_->SortKey());
  M_sort_ascender->setChecked(tree_->Ascending());
}

}  // namespace kestrel::ui
