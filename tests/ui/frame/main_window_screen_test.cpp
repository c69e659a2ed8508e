// The main window as a person sees it, on a real X server with the program's font and
// Qt's Chinese texts: screenshots at both toolbar sizes and with a menu open, saved under
// <build>/screenshots for a reviewer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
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

// The box around every pixel of `area` in `image` that differs from the area's top-left
// pixel (the background): what was drawn there.
QRect InkBounds(const QImage& image, const QRect& area) {
  const QRgb background = image.pixel(area.topLeft());
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

TEST_F(MainFrameScreenTest, LargeAndSmallToolbars) {
  // Every caption fits its button.
  for (QToolButton* button : frame->findChildren<QToolButton*>()) {
    if (!button->objectName().startsWith(QStringLiteral("Btn_"))) continue;
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 4)
        << button->objectName().toStdString();
  }
  QWidget* toolbar = Find<QWidget>("P_toolbar");
  const auto toolbarInk = [&](const QString& name) {
    const QString path = kestrel::test::SaveScreenshot(*frame, name);
    EXPECT_FALSE(path.isEmpty());
    const QImage shot(path);
    EXPECT_EQ(shot.size(), frame->size());
    const QRect area(toolbar->mapTo(frame.get(), QPoint(0, 0)), toolbar->size());
    return InkBounds(shot, area).translated(-area.topLeft());
  };
  const int buttons = static_cast<int>(
      frame->findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^Btn_"))).size());

  // Large: the pictures reach into the last of the 65-wide buttons and captions stand
  // under them, lower than a small button reaches.
  const QRect large = toolbarInk(QStringLiteral("main-window-large-buttons"));
  EXPECT_GT(large.right(), 16 + (buttons - 1) * 65);
  EXPECT_GT(large.bottom(), 3 + 24);

  Find("M_tools_largebtn")->trigger();
  // The keyboard reaches the toolbar: its focused button shows it.
  Find<QToolButton>("Btn_check")->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(Find<QToolButton>("Btn_check")->hasFocus());
  // Small: everything drawn stays inside the row of 32 x 24 buttons, pictures only.
  const QRect small = toolbarInk(QStringLiteral("main-window-small-buttons"));
  EXPECT_EQ(toolbar->height(), 30);
  EXPECT_GT(small.right(), 16 + (buttons - 1) * 32);
  EXPECT_LT(small.right(), 16 + buttons * 32);
  EXPECT_LT(small.bottom(), 3 + 24);
}

TEST_F(MainFrameScreenTest, AnOpenMenu) {
  QMenu* file = Find<QMenu>("M_file");
  file->popup(frame->mapToGlobal(QPoint(0, frame->menuBar()->height())));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  QAction* active = Find("M_file_getnewmail");
  file->setActiveAction(active);
  const QString path =
      kestrel::test::SaveScreenshot(*file, QStringLiteral("main-window-file-menu"));
  ASSERT_FALSE(path.isEmpty());
  const QImage shot(path);
  EXPECT_EQ(shot.size(), file->size());
  // Every item shows its caption, and the active one stands out from the others.
  const auto background = [&](QAction* item) {
    const QRect row = file->actionGeometry(item);
    return shot.pixel(row.left() + 2, row.center().y());
  };
  for (QAction* item : file->actions()) {
    if (item->isSeparator() || item->menu()) continue;
    SCOPED_TRACE(item->objectName().toStdString());
    const QRect row = file->actionGeometry(item).adjusted(2, 1, -2, -1);
    EXPECT_FALSE(InkBounds(shot, row).isEmpty());
    if (item != active) {
      EXPECT_NE(background(item), background(active));
    }
  }
  file->hide();
}

}  // namespace
}  // namespace kestrel::ui::test
