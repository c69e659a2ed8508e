// addressbook_window_bench COMMAND DIR: one step of the address book window benchmark on
// the settings directory DIR (kestrel.INI beside the mail directory), whose default book
// holds the entries; timed inside, printing seconds.
//   open     the window made and shown with every entry listed
//   search   the median, over the letters of the typed names, of the time from a letter
//            typed into the search field to the list shown with its entry selected
//            (the names are the lines of DIR/typed.txt)
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/system_manager.h"
#include "bench/support/bench_support.h"
#include "settings/exception.h"
#include "settings/prompt.h"
#include "settings/window_hub.h"
#include "ui/addressbook/address_book_window.h"

using namespace kestrel;

namespace {

// Shown: the events handled and the list painted.
void Show(ui::TAddressBookWindow& window) {
  QCoreApplication::processEvents();
  window.ListBox->viewport()->repaint();
}

double Search(ui::TAddressBookWindow& window, const std::string& typedFile) {
  return bench::MedianTypingSeconds(
      typedFile,
      [&] {
        window.E_input->clear();
        window.E_input->setFocus();
      },
      [&](char letter) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(letter)));
        QApplication::sendEvent(window.E_input, &press);
        Show(window);
      });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: addressbook_window_bench open|search DIR\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string command = argv[1];
  const std::string dir = argv[2];
  bench::TBenchPrompt prompt;
  TNullWindowHub hub;
  try {
    TSystemManager manager(dir + "/kestrel.INI", hub, prompt);
    const auto start = std::chrono::steady_clock::now();
    ui::TAddressBookWindow window({manager, dir + "/Address"},
                                  ui::TAddressBookWindow::TPage::kProperty);
    window.show();
    Show(window);
    const double opened = bench::SecondsSince(start);
    if (command == "open") {
      std::printf("%.6f %d\n", opened, window.ListBox->model()->rowCount());
    } else if (command == "search") {
      std::printf("%.6f\n", Search(window, dir + "/typed.txt"));
    } else {
      return 2;
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
