// viewer_bench COMMAND DIR: one step of the viewer benchmark on the settings directory DIR
// (kestrel.INI beside the mail directory), whose inbox holds the message to open; timed
// inside, printing "seconds peak-kilobytes".
//   decode   the last inbox message as the windows get it from the core (ViewMessage)
//   viewer   the same message opened in a message viewer, until its text is shown: the
//            first window of the run, which also loads the fonts and the type database
//   again    a second viewer on it, timed alone (as a user opens the next message)
#include <QApplication>
#include <QPlainTextEdit>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/message_view.h"
#include "app/system_manager.h"
#include "bench/support/bench_support.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/prompt.h"
#include "settings/window_hub.h"
#include "store/idx_file.h"
#include "ui/viewer/message_window.h"

using namespace kestrel;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: viewer_bench decode|viewer DIR\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string command = argv[1];
  bench::TBenchPrompt prompt;
  TNullWindowHub hub;
  try {
    TSystemManager manager(std::string(argv[2]) + "/kestrel.INI", hub, prompt);
    const std::string inbox(LoadText(text::kInbox));
    const std::string base = manager.Registry().PathOfName(inbox);
    std::vector<int32_t> numbers;
    TMailBox(base).LoadIdentities(numbers);
    if (numbers.empty()) throw Exception("the inbox is empty");
    const auto open = [&] {
      ui::TMessageWindow viewer(manager, TMsgIdentify{inbox, numbers.back()});
      viewer.show();
      QCoreApplication::processEvents();
      return static_cast<size_t>(viewer.Body()->document()->characterCount());
    };
    if (command == "again") open();
    const auto t0 = std::chrono::steady_clock::now();
    size_t shown = 0;
    if (command == "decode") {
      shown = ViewMessage(base, numbers.back(), prompt).body.size();
    } else if (command == "viewer" || command == "again") {
      shown = open();
    } else {
      throw Exception("unknown command " + command);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    std::printf("%.4f %ld %zu\n", took.count(), bench::PeakKb(), shown);
  } catch (const Exception& e) {
    std::fprintf(stderr, "viewer_bench: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
