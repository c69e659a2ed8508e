/*
 * Processes Qt's pending events on request and counts the jobs under way.
 */
#include "ui/shared/window_pump.h"

#include <QCoreApplication>

namespace kestrel::ui {

void TWindowPump::Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TWindowPump::Enter() {
  if (jobs_++ == 0) emit JobRunningChanged(true);
}

void TWindowPump::Leave() {
  // With two nested jobs the inner Leave goes from 2 to 1 and emits nothing.
  if (--jobs_ == 0) emit JobRunningChanged(false);
}

}  // namespace kestrel::ui
