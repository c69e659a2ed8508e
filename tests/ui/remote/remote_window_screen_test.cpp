// The remote mailbox window on a real X server, pictured under <build>/screenshots.

#include <QGuiApplication>
#include <QImage>

#include "tests/ui/remote/remote_window_fixture.h"
#include "tests/ui/support/screenshot.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

using RemoteWindowScreen = RemoteWindowFixture;

// Each row carries a different mark, so one picture shows all four side by side. The platform is
// asserted first, because the picture is meant to come from a real X server.
TEST_F(RemoteWindowScreen, ListedServer) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  Listed({Header(FromQt(QStringLiteral(u"张三")), FromQt(QStringLiteral(u"周报：第一周")), "u1",
                 remotemark::kFetched),
          Header("Wang Wu", FromQt(QStringLiteral(u"会议通知")), "u2", remotemark::kFetchKeep),
          Header("newsletter@example.com", "Weekly digest", "u3", remotemark::kFetchDelete),
          Header(FromQt(QStringLiteral(u"广告")), FromQt(QStringLiteral(u"优惠活动")), "u4",
                 remotemark::kDeleteOnly)});
  window->show();
  const QString path = test::SaveScreenshot(*window, QStringLiteral("remote-mailbox"));
  // An empty path means that the directory or the file could not be written; loading the picture
  // back then shows that the file holds a readable image.
  ASSERT_FALSE(path.isEmpty());
  EXPECT_FALSE(QImage(path).isNull());
}

}  // namespace
}  // namespace kestrel::ui
