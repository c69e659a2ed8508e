// The screenshot support itself: the test runs on the private X server, and a shown
// window's picture lands under the build directory.

#include "tests/ui/support/screenshot.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>

#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::test {
namespace {

TEST(Screenshot, ARealServerPicturesAShownWindow) {
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QLabel label(ui::T(text::kInbox));
  label.resize(200, 60);
  label.show();
  const QString path = SaveScreenshot(label, QStringLiteral("screenshot-support"));
  ASSERT_FALSE(path.isEmpty());
  const QImage image(path);
  EXPECT_EQ(image.size(), label.size() * label.devicePixelRatio());
}

}  // namespace
}  // namespace kestrel::test
