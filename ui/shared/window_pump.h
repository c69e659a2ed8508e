#pragma once
// The pump of the windows: the core calls Pump() between slices of a blocking wait and
// the windows' events are processed in it, so labels repaint and the Cancel button acts.
// While a job runs (a TJobScope lives), the commands that would start another one must
// be off: the frame disables them on JobRunningChanged and tests JobRunning() before it
// acts on anything that arrives from outside the user's input (a timer, a posted check
// request, a second start), so nothing re-enters the core.

#include <QObject>

#include "settings/pump.h"

namespace kestrel::ui {

class TWindowPump : public QObject, public TPump {
  Q_OBJECT

 public:
  explicit TWindowPump(QObject* parent = nullptr) : QObject(parent) {}

  void Pump() override;
  bool JobRunning() const { return jobs_ > 0; }

 signals:
  void JobRunningChanged(bool running);

 private:
  friend class TJobScope;
  void Enter();
  void Leave();

  int jobs_ = 0;
};

// A job of the core under way, for as long as it lives.
class TJobScope {
 public:
  explicit TJobScope(TWindowPump& pump) : pump_(pump) { pump_.Enter(); }
  ~TJobScope() { pump_.Leave(); }
  TJobScope(const TJobScope&) = delete;
  TJobScope& operator=(const TJobScope&) = delete;

 private:
  TWindowPump& pump_;
};

}  // namespace kestrel::ui
