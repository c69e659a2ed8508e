#pragma once
// TProcessingDialog: what a mailbox's cipher is doing (encrypting or decrypting) and a
// gauge of its progress, shown while the step runs and closed when it ends, also when it
// fails.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;

namespace kestrel {
class TPump;
}  // namespace kestrel

namespace kestrel::ui {

class TProcessingDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TProcessingDialog(QWidget* parent = nullptr);

  // Shows `caption` over the gauge and runs `step`, which sets the gauge through the
  // callback it is given (percent 0..100); `pump` lets the window repaint at each setting.
  // What `step` raises passes on, after the dialog has closed.
  void Run(const QString& caption, TPump& pump,
           const std::function<void(const std::function<void(int percent)>&)>& step);

  QLabel* L_caption;
  QProgressBar* Gauge;
};

}  // namespace kestrel::ui
