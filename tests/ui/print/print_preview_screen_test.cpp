// The print preview on a real X server, saved for a reviewer: two Chinese messages, each
// from its own page 1.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPrinter>

#include "settings/setup_manager.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/support/screenshot.h"
#include "ui/print/print_preview_dialog.h"
#include "ui/print/printing_dialog.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {
namespace {

// Sets up a PDF printer and two stored messages, opens the preview over them, and saves pictures
// of the preview and the printing window. The mail, settings file and prompt are local to the
// first test. The second test needs none of them, because it gives the printing window a name and
// a page number directly. The only check is that each screenshot came back with a path, so the
// look of the pages is left to whoever opens the pictures.
TEST(PrintPreviewScreen, TwoMessages) {
  test::TempDir dir;
  const std::string base = dir.File("in");
  std::string body;
  for (int i = 1; i <= 30; ++i) {
    body += "\xB5\xDA " + std::to_string(i) +
            " \xD0\xD0\xA3\xBA\xCF\xC2\xD6\xDC\xD2\xBB\xC9\xCF\xCE\xE7\xBE\xC5\xB5\xE3\xBF\xAA"
            "\xBB\xE1\xA3\xAC\xC7\xEB\xD7\xBC\xCA\xB1\xB5\xBD\xB3\xA1\xA1\xA3\n";  // 第 i 行：...
  }
  // A braced list is evaluated from left to right, so the numbers stand in the order in which the
  // messages are stored.
  const std::vector<int32_t> numbers = {
      test::StoreMessage(base, test::Crlf("From: =?gb2312?B?1cXI/Q==?= <zhang@example.com>\n"
                                          "To: li@example.com\nSubject: =?gb2312?B?z8LW3Lvh0umwssXF?=\n"
                                          "Date: Mon, 21 Dec 2026 10:30:00 +0000\n\n" + body)),
      test::StoreMessage(base, test::Crlf("From: Li <li@example.com>\nTo: zhang@example.com\n"
                                          "Subject: Re: meeting\n\nSee you there.\n"))};
  TSetupManager setup(dir.File("kestrel.INI"));
  test::ScriptedPrompt prompt;
  TWindowPump pump;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A5));
  TPrintPreviewDialog preview({base, numbers}, printer, setup, prompt, pump);
  preview.resize(820, 620);
  preview.show();
  // Lets the pending show and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::SaveScreenshot(preview, QStringLiteral("print-preview")).isEmpty());
}

TEST(PrintPreviewScreen, ThePrintingWindow) {
  TPrintingDialog printing(QStringLiteral("HP-LaserJet-M404"));
  printing.SetPage(3);
  printing.show();
  EXPECT_FALSE(test::SaveScreenshot(printing, QStringLiteral("printing-window")).isEmpty());
}

}  // namespace
}  // namespace kestrel::ui
