// mailto: links as messages to write.

#include "message/mailto_url.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using Lines = std::vector<std::string>;

TEST(MailtoUrl, TheLinkCarriesRecipientsSubjectAndBody) {
  struct Row {
    const char* url;
    Lines to, cc, bcc;
    std::string subject;
    Lines body;
  };
  const Row rows[] = {
      {"mailto:wang@example.org", {"wang@example.org"}, {}, {}, "", {}},
      {"MAILTO:a@x.org,b@x.org?cc=c@x.org&BCC=d@x.org&to=e@x.org",
       {"a@x.org", "b@x.org", "e@x.org"}, {"c@x.org"}, {"d@x.org"}, "", {}},
      // UTF-8, percent-encoded, in the system set; "+" is no blank.
      {"mailto:?to=%22Li%2C%20Si%22%20%3Cli@x.org%3E&subject=%E4%BD%A0%E5%A5%BD+1"
       "&body=line%201%0D%0Aline%202%0A%E4%BD%A0",
       {"\"Li, Si\" <li@x.org>"}, {}, {}, "\xC4\xE3\xBA\xC3+1",
       {"line 1", "line 2", "\xC4\xE3"}},
      // Fields nobody asked for never reach the message; a fragment is no part of it.
      {"mailto:a@x.org?attach=/etc/passwd&X-Header=1&subject=hi#frag", {"a@x.org"}, {}, {}, "hi", {}},
      // A lone "%" or a bad escape is kept as it is; a field without "=" is skipped.
      {"mailto:a@x.org?subject=100%&body=%zz&cc", {"a@x.org"}, {}, {}, "100%", {"%zz"}},
      {"mailto:", {}, {}, {}, "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    const std::optional<TMailtoMessage> message = ParseMailto(row.url);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->to, row.to);
    EXPECT_EQ(message->cc, row.cc);
    EXPECT_EQ(message->bcc, row.bcc);
    EXPECT_EQ(message->subject, row.subject);
    EXPECT_EQ(message->body, row.body);
  }
}

TEST(MailtoUrl, OtherSchemesAreNoMailtoLink) {
  EXPECT_FALSE(ParseMailto("http://x.org"));
  EXPECT_FALSE(ParseMailto("mail:a@x.org"));
  EXPECT_FALSE(ParseMailto(""));
}

}  // namespace
}  // namespace kestrel
