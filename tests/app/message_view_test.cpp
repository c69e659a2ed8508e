// A stored message as both front ends show it: its envelope as display texts, its body
// and its attachment list.

#include "app/message_view.h"

#include <gtest/gtest.h>

#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using test::Crlf;

class MessageViewTest : public ::testing::Test {
 protected:
  TMessageView View(const std::string& text) {
    return ViewMessage(base_, test::StoreMessage(base_, Crlf(text)), prompt_);
  }

  test::TempDir dir_;
  std::string base_ = dir_.File("in");
  test::ScriptedPrompt prompt_;
};

// The mbox envelope line above the header begins with "From " like the sender's field;
// only "From:" names the sender.
TEST_F(MessageViewTest, TheEnvelopeComesFromTheFieldsNamedWithTheirColon) {
  const TMessageView view = View(
      "From wang@example.com Mon Jan  4 12:53:47 PST 1993\n"
      "From: =?gb2312?B?zfXO5Q==?= <wang@example.com>\n"
      "Reply-To: other@example.com\n"
      "To: Li Si <li@example.org>, zhao@example.org\n"
      "Cc: \"Qian, Yi\" <qian@example.org>\n"
      "Subject: =?gb2312?Q?=BB=E1=D2=E9?=\n"
      "Date: Sat, 12 Jul 97 10:30:00 +0800\n"
      "X-Priority: 1 (Highest)\n\nbody\n");
  const TEnvelopeView& envelope = view.envelope;
  EXPECT_EQ(envelope.from.names, "\xCD\xF5\xCE\xE5");  // 王五
  EXPECT_EQ(envelope.from.addresses, "wang@example.com");
  EXPECT_EQ(envelope.to.names, "Li Si, zhao@example.org");
  EXPECT_EQ(envelope.to.addresses, "li@example.org, zhao@example.org");
  EXPECT_EQ(envelope.cc.names, "Qian, Yi");
  EXPECT_EQ(envelope.subject, "\xBB\xE1\xD2\xE9");  // 会议
  EXPECT_EQ(envelope.dateText, "1997-07-12 10:30");
  EXPECT_EQ(envelope.priority, 1);
  EXPECT_EQ(view.body, "body\r\n");
  EXPECT_TRUE(view.attachments.empty());
}

TEST_F(MessageViewTest, AMessageWithoutFieldsHasAnEmptyEnvelope) {
  const TMessageView view = View("X-Note: nothing here\n\ntext\n");
  EXPECT_EQ(view.envelope.from.names, "");
  EXPECT_EQ(view.envelope.subject, "");
  EXPECT_EQ(view.envelope.date, 0);
  EXPECT_EQ(view.envelope.dateText, "");
  EXPECT_EQ(view.envelope.priority, 3);
}

// Each attachment with its name, the type a desktop opens it by, and its sizes.
TEST_F(MessageViewTest, AttachmentsWithNamesTypesAndSizes) {
  const TMessageView view = View(
      "Mime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nthe text\n"
      "--b\nContent-Type: Application/PDF; name=report.pdf\n"
      "Content-Transfer-Encoding: base64\n\nAAAAAAAA\n"
      "--b\nContent-Type: application/octet-stream; name=photo.jpg\n"
      "Content-Transfer-Encoding: base64\n\nAAAA\n"
      "--b\nContent-Type: application/octet-stream; name=data\n\nraw\n"
      "--b--\n");
  EXPECT_EQ(view.body, "the text\r\n");
  ASSERT_EQ(view.attachments.size(), 3u);
  struct Row {
    const char* name;
    const char* mimeType;
    int64_t encoded;
    int64_t size;
  };
  const Row expected[] = {
      // The line break before a delimiter belongs to the delimiter.
      {"report.pdf", "application/pdf", 8, 6},
      {"photo.jpg", "image/jpeg", 4, 3},  // nothing says what it is but its name
      {"data", "application/octet-stream", 3, 3},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(view.attachments[i].name, expected[i].name);
    EXPECT_EQ(view.attachments[i].mimeType, expected[i].mimeType);
    EXPECT_EQ(view.attachments[i].encodedSize, expected[i].encoded);
    EXPECT_EQ(view.attachments[i].size, expected[i].size);
  }
}

}  // namespace
}  // namespace kestrel
