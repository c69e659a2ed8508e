// The texts the progress display shows for the sessions' status codes, the counter and
// the results.

#include <gtest/gtest.h>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "transfer/socket_session.h"
#include "transfer/receive_run.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::test {
namespace {

// Checks which text is chosen for a status code, a counter and a receive result. The expected
// strings come from the same text table, so a change of wording does not break these tests, while
// a wrong text id or argument does.
TEST(JobsStatus, EveryStatusCodeShowsItsText) {
  struct Row {
    uint8_t status;
    uint32_t text;  // 0: no text
  };
  // A text of 0 expects an empty string: kSendComplete has none, and neither do 13 and 255.
  const Row rows[] = {
      {mailstatus::kIdle, text::kStatusIdle},
      {mailstatus::kLoggingIn, text::kStatusLogging},
      {mailstatus::kResolving, text::kStatusResolvingHostAddress},
      {mailstatus::kConnecting, text::kStatusConnecting},
      {mailstatus::kLoggingOut, text::kStatusLoggingOut},
      {mailstatus::kCanceled, text::kStatusCancelled},
      {mailstatus::kTimedOut, text::kStatusTimedOut},
      {mailstatus::kSendComplete, 0},
      {mailstatus::kReceiving, text::kProgressReceivingMail},
      {mailstatus::kDeleting, text::kProgressDeleting},
      {mailstatus::kReceivingOne, text::kProgressReceivingMail},
      {mailstatus::kSendingEnvelope, text::kProgressSendingEnvelope},
      {mailstatus::kSendingContent, text::kProgressSendingMessageBody},
      {13, 0},
      {255, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.status));
    EXPECT_EQ(StatusText(row.status), row.text == 0 ? std::string_view() : LoadText(row.text));
  }
}

// What is left includes the message in progress, so it is total - current + 1: message 2 of 5
// gives 5 - 2 + 1 = 4, and 1 of 1 gives 1.
TEST(JobsStatus, CounterCountsTheCurrentMessageAsLeft) {
  EXPECT_EQ(CounterText(5, 2), LoadFormat(text::kProgressAllLeft, {int64_t{5}, int64_t{4}}));
  EXPECT_EQ(CounterText(1, 1), LoadFormat(text::kProgressAllLeft, {int64_t{1}, int64_t{1}}));
}

// Zero selects a sentence of its own instead of the counted one.
TEST(JobsStatus, ResultTextsForSomeAndForNoMail) {
  EXPECT_EQ(ReceiveResultText(3), LoadFormat(text::kResultNewMessagesReceived, {int64_t{3}}));
  EXPECT_EQ(ReceiveResultText(0), LoadText(text::kResultSorryNoNewMail));
}

}  // namespace
}  // namespace kestrel::test
