#pragma once
// TProgressDialog: the small modal window every transfer runs in. It shows the session's
// status line, the message counter, the command trace and a gauge, and offers Cancel (Esc
// and the window's close button mean Cancel too). It does not start the job while it
// opens: the job starts from the event loop once the window is shown and painted, and the
// window closes itself when the job returns, normally or by an exception, which is kept
// for the caller to report after the window has gone. Cancel never closes the window by
// itself: it asks the session to stop, and the window closes when the job has returned.

#include <QDialog>

#include <exception>
#include <functional>

#include "transfer/transfer_jobs.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrel::ui {

class TProgressAnimation;

class TProgressDialog final : public QDialog, public TJobDisplay {
  Q_OBJECT

 public:
  enum class TMode { kReceive, kSend };
  using TJob = std::function<void()>;

  // `job` runs the transfer with this window as its display; `cancel` stops the session
  // under way (it is called from inside the pump).
  TProgressDialog(QWidget* parent, TMode mode, TJob job, TJob cancel);
  ~TProgressDialog() override;

  // Shows the window, runs the job and returns once the window has closed; what the job
  // raised is rethrown here.
  void RunModal();
  bool JobRunning() const { return running_; }

  void ShowStatus(std::string_view text) override;
  void ShowCounter(std::string_view text) override;
  void ShowCommand(std::string_view text) override;
  void ShowPercent(int percent) override;

  void reject() override;  // Esc and the Cancel button

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void StartJob();
  void CancelJob();

  TMode mode_;
  TJob job_;
  TJob cancel_;
  std::exception_ptr failure_;
  bool started_ = false;
  bool running_ = false;
  bool cancelRequested_ = false;
  TProgressAnimation* Animating;
  QLabel* L_status;
  QLabel* L_current;
  QLabel* L_command;
  QProgressBar* Gauge;
  QPushButton* BtnCancel;
};

}  // namespace kestrel::ui
