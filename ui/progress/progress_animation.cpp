/*
 * Paints a tray and a letter whose height depends on the current frame, and lets a repeating timer
 * advance that frame. The counter runs forward in both directions of transfer; only paintEvent()
 * turns it round. Play() starts again at the first frame, while Stop() leaves the last one
 * standing.
 */
#include "ui/progress/progress_animation.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace kestrel::ui {

TProgressAnimation::TProgressAnimation(QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)) {
  setFixedSize(32, 32);
  timer_->setInterval(kFrameMs);
  connect(timer_, &QTimer::timeout, this, &TProgressAnimation::Step);
}

void TProgressAnimation::Play(bool reversed) {
  reversed_ = reversed;
  frame_ = 0;
  timer_->start();
  update();
}

void TProgressAnimation::Stop() { timer_->stop(); }

void TProgressAnimation::Step() {
  // Wraps from 7 back to 0, so the picture loops until Stop().
  frame_ = (frame_ + 1) % kFrames;
  update();
}

void TProgressAnimation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = palette().color(QPalette::WindowText);
  // The tray at the bottom.
  painter.setPen(QPen(ink, 1.5));
  painter.setBrush(palette().color(QPalette::Base));
  QPainterPath tray;
  tray.moveTo(3, 22);
  tray.lineTo(9, 22);
  tray.lineTo(11, 25);
  tray.lineTo(21, 25);
  tray.lineTo(23, 22);
  tray.lineTo(29, 22);
  tray.lineTo(29, 30);
  tray.lineTo(3, 30);
  tray.closeSubpath();
  painter.drawPath(tray);
  // The letter: from the top into the tray, or the other way round.
  const int step = reversed_ ? kFrames - 1 - frame_ : frame_;
  // The top edge moves from 1 (step 0) to 15 (step 7), two pixels a frame. Reversed, frame 0 gives
  // step 7, so the letter begins in the tray and rises.
  const qreal top = 1 + step * 2.0;
  const QRectF letter(8, top, 16, 11);
  painter.setBrush(QColor(255, 255, 255));
  painter.setPen(QPen(QColor(40, 90, 170), 1.5));
  painter.drawRect(letter);
  painter.drawLine(letter.topLeft(), QPointF(letter.center().x(), letter.top() + 6));
  painter.drawLine(letter.topRight(), QPointF(letter.center().x(), letter.top() + 6));
}

}  // namespace kestrel::ui
