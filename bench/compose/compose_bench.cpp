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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

namespace {

double Complete(ui::TComposeWindow& window, const std::string& typedFile) {
  ui::TAddressField* to = window.ToField();
  QAbstractItemView* popup = to->Completer()->popup();
  return bench::MedianTypingSeconds(
      typedFile,
      [&] {
        to->clear();
        to->setFocus();
      },
      [&](char letter) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(letter)));
        QApplication::sendEvent(to, &press);
        QCoreApplication::processEvents();
        popup->viewport()->repaint();
      });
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
    const auto start = std::chrono::steady_clock::now();
    auto* window = new ui::TComposeWindow(manager, dir + "/Address", source);
    window->show();
    QCoreApplication::processEvents();
    const double opened = bench::SecondsSince(start);
    const double figure = command == "complete" ? Complete(*window, dir + "/typed.txt") : opened;
    std::printf("%.6f %ld\n", figure, bench::PeakKb());
    delete window;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
