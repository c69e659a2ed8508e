// The mailbox window on a large mailbox, as a person meets it:
//   mailbox_bench make DIR COUNT   a mail directory whose user mailbox "big" holds COUNT
//                                  messages (Chinese and English subjects and senders)
//   mailbox_bench mh DIR COUNT     the same COUNT messages as an MH folder DIR, for the peer
//   mailbox_bench show DIR         starts, opens "big" and stays until it is ended (the probe
//                                  times it from the outside, as it times the peer)
//   mailbox_bench run DIR          one round: prints, in seconds, one "name value" a line:
//     open     from choosing "big" in the outline to its rows painted
//     core     LoadHeads and SortHeads alone, by date, in the same process
//     resort   from a click on the subject header to the resorted rows painted
//     filter   from one letter typed into the filter box to the narrowed rows painted
//     scroll   from the top to the bottom by pages, every page painted
//     pages    how many pages that was, and page_ms the time of one
//     rss_mb   peak resident memory of the process
// The window runs on whatever Qt platform the environment names (offscreen or Xvfb).

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/system_manager.h"
#include "bench/support/bench_support.h"
#include "settings/prompt.h"
#include "settings/window_hub.h"
#include "store/day_count.h"
#include "store/idx_file.h"
#include "store/stream.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/mailbox/box_outline.h"
#include "ui/mailbox/mail_list_model.h"
#include "ui/mailbox/mail_list_view.h"
#include "ui/mailbox/mailbox_window.h"

namespace {

using namespace kestrel;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Settings(const std::string& dir) { return dir + "/kestrel.INI"; }

// Message number i of the large mailbox: its summary and its text.
TMailHead HeadOf(int i) {
  static const char* subjects[] = {"\xBB\xE1\xD2\xE9\xCD\xA8\xD6\xAA", "Quarterly report",
                                   "Re: lunch on Friday", "\xD6\xDC\xB1\xA8",
                                   "[list] build failed"};
  static const char* senders[] = {"\xD5\xC5\xC8\xFD", "Li Rongqing", "wang@example.com",
                                  "\xC0\xEE\xCB\xC4", "Zhao"};
  TMailHead head;
  head.unread = i % 3 == 0;
  head.address = senders[i % 5];
  head.subject = std::string(subjects[(i / 5) % 5]) + " " + std::to_string(i);
  head.date = DayNumberOf(2020 + i % 7, 1 + i % 12, 1 + i % 28) + (i % 1440) / 1440.0;
  head.label = static_cast<uint16_t>(i % 9);
  return head;
}

// The text carries the summary's sender, subject and date, so that the peer shows the same rows.
std::string TextOf(const TMailHead& head, int i) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[64];
  std::snprintf(date, sizeof date, "%d %s %d %02d:%02d:00 +0000", 1 + i % 28, months[i % 12],
                2020 + i % 7, i % 1440 / 60, i % 60);
  return "From: " + head.address + "\r\nSubject: " + head.subject + "\r\nDate: " + date +
         "\r\n\r\nHello " + std::to_string(i) + "\r\n";
}

int Make(const std::string& dir, int count) {
  std::filesystem::create_directories(dir + "/mail");
  FILE* ini = std::fopen(Settings(dir).c_str(), "w");
  std::fprintf(ini,
               "[System]\r\nmailroot=%s/"
               "mail\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\naddressbox=address\r\n",
               dir.c_str());
  std::fclose(ini);
  bench::TBenchPrompt prompt(msgresult::kOK, true);
  TNullWindowHub hub;
  TSystemManager manager(Settings(dir), hub, prompt);
  manager.Registry().NewBox("big");
  TMailBox box(manager.Registry().PathOfName("big"));
  for (int i = 0; i < count; ++i) {
    TMailHead head = HeadOf(i);
    const std::string text = TextOf(head, i);
    head.size = static_cast<int32_t>(text.size());
    TMemoryStream stream{text};
    box.AppendMessage(head, stream, false);
  }
  box.Sync();
  return 0;
}

// The same messages as an MH folder (one file a message, named 1, 2, ...) for the peer.
int MakeMh(const std::string& dir, int count) {
  std::filesystem::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    const std::string text = TextOf(HeadOf(i), i);
    FILE* file = std::fopen((dir + "/" + std::to_string(i + 1)).c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fclose(file) != 0) {
      std::fprintf(stderr, "mailbox_bench: cannot write %s\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}

void Paint(ui::TMailboxWindow& tree) {
  QCoreApplication::processEvents();
  tree.List()->viewport()->repaint();
}

// The mailbox window on the mail directory, shown with the outline but no mailbox chosen
// yet: a tall list, as on a laptop screen given over to it.
struct TShownWindow {
  explicit TShownWindow(const std::string& dir) : manager(Settings(dir), hub, prompt) {
    tree.resize(1000, 1000);
    tree.show();
    tree.findChild<QSplitter*>(QStringLiteral("H_Split"))->setSizes({880, 120});
    Paint(tree);
  }
  bench::TBenchPrompt prompt{msgresult::kOK, true};
  TNullWindowHub hub;
  TSystemManager manager;
  ui::TFindDialog find;
  ui::TMailboxWindow tree{manager, find, nullptr};
};

void OpenBig(ui::TMailboxWindow& tree) {
  tree.SelectBox(static_cast<ui::TBoxListModel*>(tree.Outline()->model())->RowOfName("big"));
  Paint(tree);
}

// A start that opens "big" and stays until it is ended, for timing from the outside.
int Show(const std::string& dir) {
  TShownWindow shown(dir);
  OpenBig(shown.tree);
  return QApplication::exec();
}

int Run(const std::string& dir) {
  TShownWindow shown(dir);
  ui::TMailboxWindow& tree = shown.tree;
  TSystemManager& manager = shown.manager;

  auto start = Clock::now();
  OpenBig(tree);
  std::printf("open %.6f\n", Since(start));

  start = Clock::now();
  THeadList heads;
  TMailBox(manager.Registry().PathOfName("big")).LoadHeads(heads);
  SortHeads(heads, sortkey::kDate, true);
  std::printf("core %.6f\n", Since(start));
  heads.clear();
  heads.shrink_to_fit();

  QHeaderView* header = tree.List()->header();
  const QPoint subject(header->sectionViewportPosition(ui::mailcol::kSubject) + 5,
                       header->height() / 2);
  start = Clock::now();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, subject);
  Paint(tree);
  std::printf("resort %.6f\n", Since(start));

  tree.FilterBox()->setFocus();
  start = Clock::now();
  QTest::keyClick(tree.FilterBox(), Qt::Key_Q);
  Paint(tree);
  std::printf("filter %.6f\n", Since(start));
  tree.FilterBox()->clear();
  Paint(tree);

  tree.List()->setFocus();
  tree.List()->setCurrentIndex(tree.ListModel()->index(0, 0));
  QScrollBar* bar = tree.List()->verticalScrollBar();
  int pages = 0;
  start = Clock::now();
  while (bar->value() < bar->maximum()) {
    QTest::keyClick(tree.List(), Qt::Key_PageDown);
    Paint(tree);
    ++pages;
  }
  const double scrolled = Since(start);
  std::printf("scroll %.6f\npages %d\npage_ms %.3f\n", scrolled, pages,
              pages ? scrolled * 1000 / pages : 0.0);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("rss_mb %.1f\n", usage.ru_maxrss / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 4 && args[1] == QLatin1String("make"))
    return Make(args[2].toStdString(), args[3].toInt());
  if (args.size() == 4 && args[1] == QLatin1String("mh"))
    return MakeMh(args[2].toStdString(), args[3].toInt());
  if (args.size() == 3 && args[1] == QLatin1String("run")) return Run(args[2].toStdString());
  if (args.size() == 3 && args[1] == QLatin1String("show")) return Show(args[2].toStdString());
  std::fprintf(stderr, "usage: mailbox_bench make DIR COUNT | mh DIR COUNT | run DIR | show DIR\n");
  return 64;
}
