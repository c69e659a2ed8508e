#pragma once
// The 32 x 32 picture that moves while a transfer runs: eight frames, 120 ms each. A
// letter travels into the tray when mail comes in and out of it when mail goes out.

#include <QWidget>

class QTimer;

namespace kestrel::ui {

class TProgressAnimation final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFrames = 8;
  static constexpr int kFrameMs = 120;

  explicit TProgressAnimation(QWidget* parent = nullptr);

  void Play(bool reversed);
  void Stop();
  int Frame() const { return frame_; }

  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Step();

  QTimer* timer_;
  int frame_ = 0;
  bool reversed_ = false;
};

}  // namespace kestrel::ui
