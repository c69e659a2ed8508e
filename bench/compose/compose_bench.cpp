// compose_bench COMMAND DIR: one step of the compose window benchmark on the settings
// directory DIR (kestrel.INI beside the mail directory); timed inside, printing seconds and
// the peak memory in KB.
//   reply     a reply to the last message of the inbox, opened and shown
//   forward   the same for a forward (its attachments written to files)
//   complete  the median, over the letters of the names in DIR/typed.txt typed one at a
//             time into the To field, of the time from a letter to the list shown
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/compose_draft.h"
#include "app/system_manager.h"
#include "bench/support/bench_support.h"
#include "settings/exception.h"
#include "settings/prompt.h"
#include "settings/window_hub.h"
#include "store/idx_file.h"
#include "ui/compose/address_field.h"
#include "ui/compose/compose_window.h"

using namespace kestrel;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

double Complete(ui::TComposeWindow& window, const std::string& typedFile) {
  ui::TAddressField* to = window.ToField();
  QAbstractItemView* popup = to->Completer()->popup();
  std::vector<double> times;
  std::ifstream in(typedFile);
  for (std::string name; std::getline(in, name);) {
    to->clear();
    to->setFocus();
    for (const char letter : name) {
      const Clock::time_point start = Clock::now();
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(letter)));
      QApplication::sendEvent(to, &press);
      QCoreApplication::processEvents();
      popup->viewport()->repaint();
      times.push_back(Seconds(start));
    }
  }
  if (times.empty()) return 0;
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: compose_bench reply|forward|complete DIR\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string command = argv[1];
  const std::string dir = argv[2];
  bench::TBenchPrompt prompt(msgresult::kNo);
  TNullWindowHub hub;
  try {
    TSystemManager manager(dir + "/kestrel.INI", hub, prompt);
    const std::string inbox = manager.Registry().GetBoxPath(boxkind::kInbox);
    TDraftSource source;
    if (command == "reply" || command == "forward") {
      source = {command == "reply" ? composemode::kReply : composemode::kForward, inbox,
                bench::LastMessage(inbox)};
    } else if (command != "complete") {
      return 2;
    }
    const Clock::time_point start = Clock::now();
    auto* window = new ui::TComposeWindow(manager, dir + "/Address", source);
    window->show();
    QCoreApplication::processEvents();
    const double opened = Seconds(start);
    const double figure = command == "complete" ? Complete(*window, dir + "/typed.txt") : opened;
    std::printf("%.6f %ld\n", figure, bench::PeakKb());
    delete window;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
