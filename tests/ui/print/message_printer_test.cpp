// Printing into a PDF file, checked from the file with poppler's tools (pdfinfo,
// pdftotext), as a reader of the printed pages would see them.

#include "ui/print/message_printer.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QApplication>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QStandardPaths>

#include "app/print_layout.h"
#include "settings/setup_manager.h"
#include "store/idx_file.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/print/print_preview_dialog.h"
#include "ui/print/printing_dialog.h"
#include "ui/shared/setting_font.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {
namespace {

QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  return QString::fromUtf8(process.readAllStandardOutput());
}

class PrintToPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
      GTEST_SKIP() << "poppler-utils is not installed";
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setFullPage(true);
  }
  int32_t Store(const std::string& subject, const std::string& body) {
    return test::StoreMessage(base, test::Crlf("From: Li <li@example.com>\nTo: wang@example.com\nSubject: " +
                                               subject + "\n\n" + body));
  }
  int Pages() {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const qsizetype at = info.indexOf(QStringLiteral("Pages:"));
    return at < 0 ? -1 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
  }
  QString Page(int page) {
    // pdftotext leaves out the blanks between Chinese and figures.
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page),
                                                 QStringLiteral("-l"), QString::number(page), pdf,
                                                 QStringLiteral("-")})
        .remove(QLatin1Char(' '));
  }
  bool Print(const std::vector<int32_t>& numbers) {
    return printer_.Print({base, numbers}, printer);
  }
  // The body lines that fill the first page of a message to its foot exactly or past it:
  // one more starts a second page.
  int LinesFillingAPage() {
    QPainter painter(&printer);  // the metrics of the printer's resolution
    const QFontMetrics metrics(QFont(SettingFont(setup, TFontKind::kPrint), &printer), &printer);
    painter.end();
    TPrintLayout layout(printer.width(), printer.height(), metrics.height());
    layout.BeginMessage();
    for (int i = 0; i < 4; ++i) layout.PlaceLine(false, metrics.height());
    layout.PlaceLine(true, 0);
    int lines = 0;
    while (layout.PlaceLine(false, metrics.height()).front().kind == TPrintStep::kLine) ++lines;
    return lines;
  }

  test::TempDir dir;
  std::string base = dir.File("in");
  QString pdf = QString::fromStdString(dir.File("out.pdf"));
  TSetupManager setup{dir.File("kestrel.INI")};
  test::ScriptedPrompt prompt;
  QPrinter printer{QPrinter::HighResolution};
  TMessagePrinter printer_{setup, prompt};
};

std::string Lines(int count, const std::string& word) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += word + " " + std::to_string(i) + "\n";
  return text;
}

TEST_F(PrintToPdfTest, EachMessageFromPageOneWithAFooterOnEveryPage) {
  const int32_t empty = Store("first", "");
  const int32_t longer = Store("second", Lines(120, "line"));
  const int32_t wide = Store("third", std::string(60, 'w') + " " + std::string(3000, 'q') + "\n");
  ASSERT_TRUE(Print({empty, longer, wide}));
  const int pages = Pages();
  ASSERT_GE(pages, 4);
  // Page 1 is the first message alone; the second begins on page 2 with its own page 1.
  EXPECT_TRUE(Page(1).contains(QStringLiteral("first")));
  EXPECT_TRUE(Page(1).contains(QStringLiteral(u"第1页")));
  EXPECT_FALSE(Page(1).contains(QStringLiteral("line1")));
  EXPECT_TRUE(Page(2).contains(QStringLiteral("second")));
  EXPECT_TRUE(Page(2).contains(QStringLiteral(u"第1页")));
  EXPECT_TRUE(Page(3).contains(QStringLiteral(u"第2页")));
  // The last message starts on a page of its own numbered 1 again; its long word wraps
  // within the margins and goes on to the next page, every character printed.
  int third = pages;
  while (third > 1 && !Page(third).contains(QStringLiteral("third"))) --third;
  EXPECT_TRUE(Page(third).contains(QStringLiteral(u"第1页")));
  qsizetype printed = 0;
  for (int page = third; page <= pages; ++page) printed += Page(page).count(QLatin1Char('q'));
  EXPECT_EQ(printed, 3000);
}

TEST_F(PrintToPdfTest, AMessageEndingAtTheFootGetsNoEmptyPage) {
  const int lines = LinesFillingAPage();
  ASSERT_GT(lines, 5);
  ASSERT_TRUE(Print({Store("full", Lines(lines, "row"))}));
  EXPECT_EQ(Pages(), 1);
  ASSERT_TRUE(Print({Store("over", Lines(lines + 1, "row"))}));
  EXPECT_EQ(Pages(), 2);
  EXPECT_TRUE(Page(2).contains(QStringLiteral("row%1").arg(lines + 1)));
  EXPECT_TRUE(Page(2).contains(QStringLiteral(u"第2页")));
}

TEST_F(PrintToPdfTest, CancelEndsTheJobAfterTheCurrentLine) {
  const int32_t first = Store("first", Lines(3, "one"));
  const int32_t second = Store("second", Lines(300, "two"));
  const int32_t third = Store("third", Lines(3, "three"));
  int lines = 0;
  // The first message is 8 lines; the second's 6th line is its first body line.
  printer_.GoOn = [&] { return ++lines < 8 + 6; };
  EXPECT_FALSE(Print({first, second, third}));
  ASSERT_EQ(Pages(), 2);
  const QString page = Page(2);
  EXPECT_TRUE(page.contains(QStringLiteral("two1")));
  EXPECT_FALSE(page.contains(QStringLiteral("two2")));
  EXPECT_TRUE(page.contains(QStringLiteral(u"第1页")));
}

TEST_F(PrintToPdfTest, ThePrintingWindowsCancelButtonStopsThePreviewsPdf) {
  const std::vector<int32_t> numbers = {Store("first", Lines(200, "one")),
                                        Store("second", Lines(3, "two"))};
  TWindowPump pump;
  TPrintPreviewDialog preview({base, numbers}, printer, setup, prompt, pump);
  // Pressed as soon as the printing window lets events through: after the first line.
  QTimer::singleShot(0, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* printing = qobject_cast<TPrintingDialog*>(window)) printing->CancelButton()->click();
    }
  });
  EXPECT_FALSE(preview.PrintToPdf(pdf));
  EXPECT_EQ(Pages(), 1);
  EXPECT_TRUE(Page(1).contains(QStringLiteral("li@example.com")));
  EXPECT_FALSE(Page(1).contains(QStringLiteral("first")));
  EXPECT_TRUE(Page(1).contains(QStringLiteral(u"第1页")));
}

}  // namespace
}  // namespace kestrel::ui
