// The viewer on a real X server, saved for a reviewer: a Chinese message with a link and
// attachments of several types, with the desktop's icons.

#include "tests/ui/support/screenshot.h"
#include "tests/ui/viewer/viewer_fixture.h"
#include "ui/viewer/attachment_bar.h"

namespace kestrel::ui {
namespace {

TEST_F(ViewerTest, ChineseMessageWithAttachments) {
  // 张三, 下周会议安排, and a body of three Chinese lines with a link.
  std::string message = WithAttachments(
      "\xC0\xEE\xCB\xC4\xA3\xBA\n\n\xCF\xC2\xD6\xDC\xD2\xBB\xC9\xCF\xCE\xE7\xBE\xC5\xB5\xE3"
      "\xD4\xDA\xB6\xFE\xC2\xA5\xBB\xE1\xD2\xE9\xCA\xD2\xBF\xAA\xBB\xE1\xA3\xAC\xD7\xCA\xC1\xCF"
      "\xBC\xFB\xB8\xBD\xBC\xFE\xA1\xA3\n\xD2\xE9\xB3\xCC\xD2\xB2\xB7\xC5\xD4\xDA "
      "http://intranet.example.com/meeting, \xC7\xEB\xCF\xC8\xBF\xB4\xD2\xBB\xCF\xC2\xA1\xA3\n\n"
      "\xD5\xC5\xC8\xFD\n",
      {{"\xBB\xE1\xD2\xE9\xD2\xE9\xB3\xCC.pdf", std::string(40000, 'p')},
       {"budget-2027.xlsx", std::string(12000, 'x')},
       {"photo.jpg", std::string(90000, 'j')},
       {"\xB8\xBD\xBC\xFE.zip", std::string(3000, 'z')},
       {"notes.txt", "notes"}});
  message.replace(message.find("From: a@example.com"), 19,
                  "From: =?gb2312?B?1cXI/Q==?= <zhang@example.com>");
  message.replace(message.find("To: b@example.com"), 17,
                  "To: =?gb2312?B?wO7LxA==?= <li@example.com>\nX-Priority: 1\n"
                  "Date: Mon, 21 Dec 2026 10:30:00 +0000");
  message.replace(message.find("Subject: files"), 14,
                  "Subject: =?gb2312?B?z8LW3Lvh0umwssXF?=");
  std::unique_ptr<TMessageWindow> viewer(Open(Store(message)));
  viewer->resize(640, 440);
  viewer->AttachBar()->Select(0);
  EXPECT_FALSE(test::SaveScreenshot(*viewer, QStringLiteral("viewer-chinese")).isEmpty());
}

}  // namespace
}  // namespace kestrel::ui
