// compose: a message written from the command line is queued in the outbox through the
// encoder, its texts taken from the terminal's character set.

#include <gtest/gtest.h>

#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/msg_decode.h"
#include "settings/file_io.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "store/idx_file.h"
#include "tests/support/front_end.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel::test {
namespace {

// Runs the compose command with a body on standard input and checks what it leaves in the outbox.
// Each test first sets up a mail root, and those that get as far as a message also store the
// sender's address. The accepted message is followed from the printed number to its summary, then
// through the decoder to headers, text and attachment. Refused command lines are judged by exit
// code and error text.
TEST(ComposeTest, QueuesTheMessageThroughTheEncoder) {
  TempDir dir;
  TSettingsLocation location{dir.path(), dir.File(kSettingsFileName)};
  ScriptedPrompt prompt;
  ASSERT_TRUE(InitializeMailRoot(location, prompt));
  TSetupManager(location.filePath).WriteText("Connection", "MailAddress", "me@example.test");
  const std::string file = dir.Write("report.txt", "attached");
  const FrontEndOutcome outcome =
      RunFrontEnd("-d " + dir.path() +
                      " compose -t '\"Li, Si\" <li@x.org>, bare@x.org' -c cc@x.org -b hidden@x.org"
                      " -s '测试 subject' " +
                      file,
                  "你好\n.dot\n", "C.UTF-8");
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;

  TMailBox outbox(JoinPath(TSetupManager(location.filePath).MailRoot(), "out"));
  THeadList heads;
  outbox.LoadHeads(heads);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(outcome.out, std::to_string(heads[0].number) + "\n");
  EXPECT_EQ(heads[0].state, sendstate::kQueued);
  // The terminal's text arrives as UTF-8; the summary keeps it in the system's character set, two
  // bytes for each Chinese character.
  const std::string gbSubject = "\xB2\xE2\xCA\xD4 subject";  // 测试 in GB2312
  EXPECT_EQ(heads[0].subject, gbSubject);
  std::unique_ptr<TWindowStream> stream = outbox.OpenMessage(heads[0].number);
  TMsgDecode decoder(*stream, 0, stream->Size());
  decoder.Decode();
  const THeaderLines& header = decoder.Headers();
  EXPECT_EQ(GetHeaderField(header, "From:"), "me@example.test");
  // The comma inside the quotes belongs to the name and does not separate recipients.
  EXPECT_EQ(GetHeaderField(header, "To:"), "\"Li, Si\" <li@x.org>, bare@x.org");
  EXPECT_EQ(GetHeaderField(header, "CC:"), "cc@x.org");
  EXPECT_EQ(GetHeaderField(header, "BCC:"), "hidden@x.org");
  // The header itself holds plain ASCII with the subject as an encoded word, while the summary
  // above holds the decoded bytes.
  EXPECT_FALSE(HasEightBit(GetHeaderField(header, "Subject:")));
  EXPECT_EQ(DecodeHeaderWord(GetHeaderField(header, "Subject:")), gbSubject);
  // Line ends become CR LF, and the line starting with a dot is stored as typed, without a second
  // dot.
  EXPECT_EQ(decoder.Text(), "\xC4\xE3\xBA\xC3\r\n.dot\r\n");
  ASSERT_EQ(decoder.Attachments().size(), 1u);
  // Just the last part of the path is passed on as the attachment's name.
  EXPECT_EQ(decoder.Attachments()[0].Name, "report.txt");
}

TEST(ComposeTest, ARecipientThatIsNoAddressQueuesNothing) {
  TempDir dir;
  TSettingsLocation location{dir.path(), dir.File(kSettingsFileName), {}};
  ScriptedPrompt prompt;
  ASSERT_TRUE(InitializeMailRoot(location, prompt));
  TSetupManager(location.filePath).WriteText("Connection", "MailAddress", "me@example.test");
  // The first recipient is a proper address; one bad entry still stops the whole message.
  const FrontEndOutcome outcome =
      RunFrontEnd("-d " + dir.path() + " compose -t 'li@x.test, 张三' -s hi", "body\n", "C.UTF-8");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("\xE2\x80\x9C\xE5\xBC\xA0\xE4\xB8\x89\xE2\x80\x9D"), std::string::npos)
      << outcome.err;  // “张三”
  EXPECT_TRUE(outcome.out.empty()) << outcome.out;
  TMailBox outbox(JoinPath(TSetupManager(location.filePath).MailRoot(), "out"));
  THeadList heads;
  outbox.LoadHeads(heads);
  EXPECT_TRUE(heads.empty());
}

TEST(ComposeTest, AnUnknownOptionIsAUsageError) {
  TempDir dir;
  TSettingsLocation location{dir.path(), dir.File(kSettingsFileName)};
  ScriptedPrompt prompt;
  ASSERT_TRUE(InitializeMailRoot(location, prompt));
  const FrontEndOutcome outcome = RunFrontEnd("-d " + dir.path() + " compose -x y", "", "C.UTF-8");
  // 64 is the usual exit code for a usage error, as opposed to 1 for a command that failed while
  // running.
  EXPECT_EQ(outcome.exitCode, 64);
  EXPECT_NE(outcome.err.find("-x"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace kestrel::test
