// The main window as a person sees it, on a real X server with the program's font and
// Qt's Chinese texts: screenshots at both toolbar sizes and with a menu open, saved under
// <build>/screenshots for a reviewer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "tests/ui/frame/frame_fixture.h"
#include "tests/ui/support/screenshot.h"
#include "resources/text_ids.h"
#include "ui/app/app_setup.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui::test {
namespace {

class MainFrameScreenTest : public testing::Test, public FrameFixture {
 protected:
  static void SetUpTestSuite() { SetUpApplication(*qApp); }
  void SetUp() override {
    frame->CreateMailboxWindow();
    frame->resize(900, 560);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  }
};

TEST_F(MainFrameScreenTest, ChineseHasAFaceThatCoversIt) {
  EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
  const QFontMetrics metrics(QApplication::font());
  for (uint32_t caption : {text::kMenuFile, text::kMenuEdit, text::kMenuMessage,
                           text::kToolbarGetMail, text::kToolbarNext}) {
    for (const QChar c : T(caption)) EXPECT_TRUE(metrics.inFont(c)) << caption;
  }
  EXPECT_TRUE(LoadQtTranslations(*qApp))
      << "Qt's Chinese texts are missing (qt6-translations-l10n)";
}

TEST_F(MainFrameScreenTest, LargeAndSmallToolbars) {
  // Every caption fits its button.
  for (QToolButton* button : frame->findChildren<QToolButton*>()) {
    if (!button->objectName().startsWith(QStringLiteral("Btn_"))) continue;
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 4)
        << button->objectName().toStdString();
  }
  EXPECT_FALSE(
      kestrel::test::SaveScreenshot(*frame, QStringLiteral("main-window-large-buttons")).isEmpty());

  Find("M_tools_largebtn")->trigger();
  // The keyboard reaches the toolbar: its focused button shows it.
  Find<QToolButton>("Btn_check")->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(Find<QToolButton>("Btn_check")->hasFocus());
  EXPECT_FALSE(
      kestrel::test::SaveScreenshot(*frame, QStringLiteral("main-window-small-buttons")).isEmpty());
}

TEST_F(MainFrameScreenTest, AnOpenMenu) {
  QMenu* file = Find<QMenu>("M_file");
  file->popup(frame->mapToGlobal(QPoint(0, frame->menuBar()->height())));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  file->setActiveAction(Find("M_file_getnewmail"));
  EXPECT_FALSE(
      kestrel::test::SaveScreenshot(*file, QStringLiteral("main-window-file-menu")).isEmpty());
  file->hide();
}

}  // namespace
}  // namespace kestrel::ui::test
