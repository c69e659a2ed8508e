// The command-line front end as a user meets it: what a wrong command line leaves behind,
// how mail text reaches the terminal, and the exit codes of reported errors.

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "app/system_manager.h"
#include "assistant/mail_assistant.h"
#include "resources/text_table.h"
#include "settings/file_io.h"
#include "settings/keyring_password_store.h"
#include "settings/password_store.h"
#include "store/maintenance.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "store/idx_file.h"
#include "tests/support/front_end.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel::test {
namespace {

// Runs the command-line front end as a user would and checks its exit code, its two output streams
// and the files it leaves. The fixture gives each test a fresh directory with a mail root. Store
// fills the inbox directly through TMailBox, and Run starts a command on the same directory, so
// test and front end see each other's work through the files. Tests that need a second
// installation set up another directory and call RunFrontEnd themselves.
class FrontEndTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE returns from its function, which a constructor does not allow; a failure here also
  // keeps the test body from running.
  void SetUp() override {
    location = {dir.path(), dir.File(kSettingsFileName)};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
  }

  // Gives the path without an extension, as TMailBox takes it. The mail root is read from the
  // settings file on each call.
  std::string BoxPath(const std::string& base) const {
    return JoinPath(TSetupManager(location.filePath).MailRoot(), base);
  }

  // Stores `text` in the inbox with the summary given; returns its number.
  int32_t Store(const std::string& text, const std::string& address = "a@example.org",
                const std::string& subject = "Subject") {
    TMailBox box(BoxPath("in"));
    TMailHead head;
    // The message has no number yet; AppendMessage puts the new one into head, from where it is
    // returned.
    head.number = kNoMessage;
    head.address = address;
    head.subject = subject;
    TMemoryStream stream(text);
    box.AppendMessage(head, stream);
    return head.number;
  }

  // Puts the -d option in front, so the command works on this fixture's directory and not on the
  // user's own settings.
  FrontEndOutcome Run(const std::string& arguments, const std::string& input = {},
                      const std::string& locale = "C.UTF-8", const std::string& outputFile = {}) {
    return RunFrontEnd("-d " + dir.path() + " " + arguments, input, locale, outputFile);
  }

  // The password kept for the slot, read as the windows read it (no keyring).
  std::string StoredPassword(const TPasswordSlot& slot) {
    TSetupManager setup(location.filePath);
    return TSettingsPasswordStore(setup, location.directory, nullptr).Read(slot);
  }

  TempDir dir;
  TSettingsLocation location;
  ScriptedPrompt prompt;
};

// Uses no fixture, since that would create files. Each row gets an empty directory that has to
// stay empty: a wrong command line must be refused before any setup is done.
TEST(FrontEndUsageTest, AWrongCommandLineTouchesNoFile) {
  const char* const rows[] = {"frobnicate",       "list",         "show inbox",
                              "list inbox extra", "search inbox", "--bogus list inbox"};
  for (const char* arguments : rows) {
    SCOPED_TRACE(arguments);
    TempDir empty;
    const FrontEndOutcome outcome = RunFrontEnd("-d " + empty.path() + " " + arguments);
    EXPECT_EQ(outcome.exitCode, 64);
    EXPECT_EQ(outcome.out, "");
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(outcome.err.rfind("usage: kestrel", 0), 0u) << outcome.err;
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
  }
}

// The content is compared as well as the inode, because a write in place would keep the inode.
TEST_F(FrontEndTest, ACommandThatChangesNoSettingLeavesTheFileAlone) {
  struct stat before {};
  ASSERT_EQ(::stat(location.filePath.c_str(), &before), 0);
  const std::string bytes = dir.Read(kSettingsFileName);
  EXPECT_EQ(Run("list inbox").exitCode, 0);
  struct stat after {};
  ASSERT_EQ(::stat(location.filePath.c_str(), &after), 0);
  // A rewrite replaces the file, so a new inode would show it even with the same bytes.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(dir.Read(kSettingsFileName), bytes);
}

TEST_F(FrontEndTest, MailTextIsConvertedForTheTerminalWithItsControlsShown) {
  // The system set: "张三" as sender; an escape sequence, a byte that is no GB18030
  // character, a bell and "主题" in the subject.
  const int32_t number = Store("x\r\n", "\xD5\xC5\xC8\xFD",
                               "\x1b[2Jbad\xFF"
                               "byte\x07 \xD6\xF7\xCC\xE2");
  struct Row {
    const char* locale;
    std::string expected;
  };
  // Controls are shown as a caret and the character 64 places higher: 1B becomes ^[ and 07 becomes
  // ^G. A byte that cannot be converted becomes U+FFFD, or "?" in the C locale, where each Chinese
  // character also turns into one "?".
  const Row rows[] = {
      {"C.UTF-8", "\t张三\t^[[2Jbad\uFFFDbyte^G 主题\n"},
      {"C", "\t??\t^[[2Jbad?byte^G ??\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    const FrontEndOutcome outcome = Run("list inbox", {}, row.locale);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // A row is the number, two state columns, sender and subject, separated by tabs.
    const std::string head = std::to_string(number) + "\t-\t--";
    EXPECT_EQ(outcome.out, head + row.expected);
  }
}

TEST_F(FrontEndTest, ALeadByteBeforeAControlAndAC1ControlReachTheTerminalSafely) {
  // A lead byte followed by a control: the control's shown form "^A" gives the lead its
  // trail byte, as the whole row's conversion always did. U+0080 as a four-byte character.
  const int32_t number = Store("x\r\n", "a",
                               "\x81\x01\x81\x30\x81\x30"
                               "end");
  struct Row {
    const char* locale;
    std::string expected;
  };
  // 81 01 is first shown as 81 "^A". The caret, 5E, is a valid trail byte, so 81 5E converts to
  // one character and the "A" is left over. The four-byte character for U+0080 is a control too
  // and is replaced, which gives "?", "A", "?" and "end" in the C locale.
  const Row rows[] = {
      {"C.UTF-8", "\ta\t\u4E5BA\uFFFDend\n"},
      {"C", "\ta\t?A?end\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    const FrontEndOutcome outcome = Run("list inbox", {}, row.locale);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, std::to_string(number) + "\t-\t--" + row.expected);
  }
}

TEST_F(FrontEndTest, SearchListsTheMatchingMessagesAsListDoes) {
  const int32_t inBody = Store(
      "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n"
      "Mime-Version: 1.0\r\n\r\nbmVlZGxl\r\n",
      "b@example.org", "first");
  Store("Subject: other\r\n\r\nnothing here\r\n", "c@example.org", "second");
  const int32_t inSubject = Store("Subject: a Needle\r\n\r\nbody\r\n", "d@example.org", "third");
  // The decoder refuses it: searched as stored, and counted on the error stream.
  const int32_t refused =
      Store("Content-Type: multipart/mixed\r\n\r\nthe needle\r\n", "e@example.org", "fourth");
  // The expected rows are cut out of the list output, so the test holds both commands to the same
  // row format without spelling it out.
  const FrontEndOutcome list = Run("list inbox");
  // The capitals show that case is ignored. The first message holds the word just in base64, so
  // finding it means the body was decoded.
  const FrontEndOutcome search = Run("search inbox NEEDLE");
  EXPECT_EQ(search.exitCode, 0) << search.err;
  std::string expected;
  for (size_t at = 0; at < list.out.size();) {
    const size_t end = list.out.find('\n', at) + 1;
    const std::string row = list.out.substr(at, end - at);
    // The tab after the number keeps 1 from matching a row that starts with 12.
    if (row.starts_with(std::to_string(inBody) + "\t") ||
        row.starts_with(std::to_string(inSubject) + "\t") ||
        row.starts_with(std::to_string(refused) + "\t")) {
      expected += row;
    }
    at = end;
  }
  EXPECT_EQ(search.out, expected);
  // Makes sure the three rows were really found; two empty texts would compare equal above.
  EXPECT_NE(expected.find("first"), std::string::npos);
  EXPECT_NE(expected.find("third"), std::string::npos);
  EXPECT_NE(expected.find("fourth"), std::string::npos);
  // 有 1 封邮件无法解码，已按原文查找
  EXPECT_EQ(
      search.err,
      "\xE6\x9C\x89 1 \xE5\xB0\x81\xE9\x82\xAE\xE4\xBB\xB6\xE6\x97\xA0\xE6\xB3\x95\xE8\xA7\xA3\xE7"
      "\xA0\x81\xEF\xBC\x8C\xE5\xB7\xB2\xE6\x8C\x89\xE5\x8E\x9F\xE6\x96\x87\xE6\x9F\xA5\xE6\x89\xBE"
      "\n");
}

TEST_F(FrontEndTest, ShowPrintsLongLinesWholeAndBodyControlsShown) {
  const std::string longLine(100000, 'x');
  const int32_t number =
      Store("From: a@example.org\r\nSubject: s\r\n\r\n" + longLine + "\x1b]0;title\x07\r\nend\r\n");
  const FrontEndOutcome outcome = Run("show inbox " + std::to_string(number));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // The newline in front and the text after the long line show that it was neither broken nor cut.
  // CR LF comes out as a plain newline.
  EXPECT_NE(outcome.out.find("\n" + longLine + "^[]0;title^G\nend\n"), std::string::npos);
}

TEST_F(FrontEndTest, EveryReportedErrorEndsWithExitCodeOne) {
  const int32_t refused = Store("Content-Type: multipart/mixed\r\n\r\nno boundary\r\n");
  struct Row {
    std::string arguments;
    int exitCode;
  };
  // Errors met while running a command give 1. A message number that is not a number is a mistake
  // in the command line and gives 64.
  const Row rows[] = {
      {"show inbox " + std::to_string(refused), 1},  // the decoder refused the message
      {"show inbox 999", 1},                         // no such message
      {"list nowhere", 1},                           // no such mailbox
      {"show inbox 12x", 64},                        // not a number
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    const FrontEndOutcome outcome = Run(row.arguments);
    EXPECT_EQ(outcome.exitCode, row.exitCode);
    EXPECT_NE(outcome.err, "");
  }
}

TEST_F(FrontEndTest, OutputThatDoesNotReachItsFileIsAnError) {
  Store("Subject: s\r\n\r\nbody\r\n");
  // Writes to /dev/full fail with "no space left". With buffered output the failure may not show
  // until the flush, so the exit code has to take that flush into account.
  const FrontEndOutcome outcome = Run("list inbox", {}, "C.UTF-8", "/dev/full");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("磁盘空间不足"), std::string::npos) << outcome.err;
}

TEST_F(FrontEndTest, PasswordsAreStoredAndForgottenPerAccount) {
  {
    TSetupManager setup(location.filePath);
    setup.Write(setting::kPOP3Host, "pop.example.org");
    setup.Write(setting::kPOP3Account, "li");
    setup.Write(setting::kSMTPHost, "smtp.example.org");
  }
  // Both slots use the account "li" although just the POP3 account is set: the SMTP slot falls
  // back on it.
  const TPasswordSlot pop{"pop.example.org", "li", "Connection", "POP3Password"};
  const TPasswordSlot smtp{"smtp.example.org", "li", "Connection", "SMTPPassword"};
  // Without an argument the command means the POP3 password; the same holds for forget-password
  // below.
  EXPECT_EQ(Run("password", "pop secret\n").exitCode, 0);
  EXPECT_EQ(Run("password smtp", "smtp secret\n").exitCode, 0);
  EXPECT_EQ(StoredPassword(pop), "pop secret");
  EXPECT_EQ(StoredPassword(smtp), "smtp secret");
  EXPECT_EQ(Run("forget-password").exitCode, 0);
  EXPECT_EQ(StoredPassword(pop), "");
  EXPECT_EQ(StoredPassword(smtp), "smtp secret");

  // Nothing given, an account nobody has: errors, and nothing changes.
  EXPECT_EQ(Run("password smtp", "").exitCode, 1);
  // The line above gives no password at all, this one an unknown account. Both fail, and the
  // stored SMTP password survives.
  EXPECT_EQ(Run("password nobody", "x\n").exitCode, 1);
  EXPECT_EQ(StoredPassword(smtp), "smtp secret");
}

TEST_F(FrontEndTest, AReadOnlySettingsFileIsAnError) {
  // Root may write whatever the mode says, so the expected error would not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "file modes do not bind root";
  {
    TSetupManager setup(location.filePath);
    setup.Write(setting::kPOP3Host, "pop.example.org");
    setup.Write(setting::kPOP3Account, "li");
  }
  // Saving the settings replaces the file, so the directory's write permission is what counts. The
  // mode is given back right after the run, so that files in the directory can be removed again.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
  const FrontEndOutcome outcome = Run("password", "secret\n");
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("文件写入错误"), std::string::npos) << outcome.err;
}

TEST_F(FrontEndTest, CompressAndCheckAMailbox) {
  Store("one\r\n");
  const int32_t gone = Store("two\r\n");
  Store("three\r\n");
  // Deleting leaves the message's space in the mailbox file as waste; compress is what takes it
  // out, as the zero below shows.
  ASSERT_TRUE(TMailBox(BoxPath("in")).DeleteMessage(gone));
  EXPECT_EQ(Run("compress inbox").exitCode, 0);
  TMailBox box(BoxPath("in"));
  EXPECT_EQ(Statistics(box).count, 2);
  EXPECT_EQ(Statistics(box).waste, 0);

  FrontEndOutcome checked = Run("check inbox");
  EXPECT_EQ(checked.exitCode, 0);
  EXPECT_EQ(checked.out, "无错误\n");
  // Overwrite the separator before the first message.
  std::string bytes = dir.Read("mail/in.BOX");
  // Damages the first message's separator and leaves the file's length alone, so check has to look
  // at the content to notice.
  bytes[0] = 'X';
  dir.Write("mail/in.BOX", bytes);
  checked = Run("check inbox");
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(checked.err, "有1个邮件索引错误\n");
}

// A script hands the password over on standard input, one line per question.
TEST_F(FrontEndTest, EncryptAndDecryptAMailbox) {
  {
    // The block ends the manager before the front end opens the same files.
    RecordingHub hub;
    TSystemManager manager(location.filePath, hub, prompt);
    manager.Registry().NewBox("work");
  }
  const std::string base = BoxPath("WORKA1");
  {
    TMailBox box(base);
    TMailHead head;
    head.subject = "secret";
    TMemoryStream text(std::string("Subject: secret\r\n\r\nthe text\r\n"));
    box.AppendMessage(head, text);
  }
  // Kept to show at the end that encrypting and decrypting give back the same bytes.
  const std::string plain = dir.Read("mail/WORKA1.BOX");
  struct Row {
    const char* name;
    const char* command;
    const char* input;
    int exitCode;
    const char* err;
    bool encryptedAfter;
  };
  // The rows run in order on one mailbox, and each starts in the state the one before left.
  // Encrypting reads the password twice, decrypting once. The empty password is refused after the
  // first line, so that input needs no second one.
  const Row rows[] = {
      {"passwords that differ", "encrypt work", "one\ntwo\n", 1, "两个口令不一致\n", false},
      {"no password", "encrypt work", "\n", 1, "口令不能为空\n", false},
      {"a fixed mailbox", "encrypt inbox", "pw\npw\n", 1, "系统邮箱 收件箱 不能加密\n", false},
      {"a plain one opened", "decrypt work", "pw\n", 1, "邮箱 work 没有加密\n", false},
      {"locked", "encrypt work", "中文\n中文\n", 0, "", true},
      {"locked again", "encrypt work", "pw\npw\n", 1, "邮箱 work 已经加密\n", true},
      {"a wrong password", "decrypt work", "pw\n", 1, "口令不正确\n", true},
      {"opened", "decrypt work", "中文\n", 0, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const FrontEndOutcome outcome = Run(row.command, row.input);
    EXPECT_EQ(outcome.exitCode, row.exitCode);
    EXPECT_EQ(outcome.err, row.err);
    // Looks at "work" in every row, also in the one that tries the inbox.
    EXPECT_EQ(TMailBox(base).IsEncrypted(), row.encryptedAfter);
    // The summaries stay readable while the texts are locked.
    EXPECT_NE(Run("list work").out.find("secret"), std::string::npos);
  }
  EXPECT_EQ(dir.Read("mail/WORKA1.BOX"), plain);
}

// Every stored text of a mailbox, in its order.
std::vector<std::string> Texts(const std::string& basePath) {
  TMailBox box(basePath);
  THeadList heads;
  box.LoadHeads(heads);
  std::vector<std::string> texts;
  for (const TMailHead& head : heads) {
    std::unique_ptr<TWindowStream> stream = box.OpenMessage(head.number);
    std::string text(static_cast<size_t>(stream->Size()), '\0');
    // Shrinks the text to what was really read, so a short read shows up as a shorter text and not
    // as trailing zero bytes.
    text.resize(stream->Read(text.data(), text.size()));
    texts.push_back(text);
  }
  return texts;
}

TEST_F(FrontEndTest, AnExportedMailboxImportsByteForByteFiledByTheRules) {
  // Lines that start with "From " would look like the start of a new message in an mbox file, so
  // they have to be quoted on export and restored on import. A line that already reads ">From "
  // must come back with its own ">" intact, and the empty line at the end must survive as well.
  const std::string work =
      "From: Li <li@example.org>\r\nSubject: Report for work\r\n\r\nFrom the start\r\n>From "
      "quoted\r\n\r\n";
  const std::string holiday = "From: b@example.org\r\nSubject: Holiday\r\n\r\nbody\r\n";
  Store(work);
  Store(holiday);
  const std::string mbox = dir.File("all.mbox");
  EXPECT_EQ(Run("export inbox " + mbox).exitCode, 0);

  // Another installation, with a rule that files the work report in its own mailbox.
  TempDir other;
  const TSettingsLocation there{other.path(), other.File(kSettingsFileName)};
  ASSERT_TRUE(InitializeMailRoot(there, prompt));
  std::string workBase;
  {
    RecordingHub hub;
    TSystemManager manager(there.filePath, hub, prompt);
    // NewBox returns the base name, which is joined to the mail root to read the mailbox later.
    workBase = JoinPath(manager.Setup().MailRoot(), manager.Registry().NewBox("Work"));
    TFilterRule rule;
    // In capitals, while the subject says "for work": rules ignore case.
    rule.SubjectCond = "FOR WORK";
    rule.TargetBox = "Work";
    manager.Assistant().ReplaceRules({rule});
    // Puts the rules on disk, where the front end started below reads them.
    manager.Assistant().SaveIfModified();
  }
  const FrontEndOutcome imported = RunFrontEnd("-d " + other.path() + " import " + mbox);
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(imported.out, "已引入 2 封邮件\n");
  EXPECT_EQ(Texts(workBase), std::vector<std::string>{work});
  // The inbox holds the other message alone; the filed one is not stored there a second time.
  EXPECT_EQ(Texts(JoinPath(TSetupManager(there.filePath).MailRoot(), "in")),
            std::vector<std::string>{holiday});

  // An export adds to the file; it never replaces what the file holds.
  EXPECT_EQ(Run("export inbox " + mbox).exitCode, 0);
  // The file now holds the same two messages twice, and the import reports four.
  EXPECT_EQ(RunFrontEnd("-d " + other.path() + " import " + mbox).out, "已引入 4 封邮件\n");
}

TEST_F(FrontEndTest, ExportImportExportGivesTheSameFile) {
  // As another program writes an mbox: LF lines, a quoted "From ", Chinese, a last line
  // without its end.
  const std::string theirs =
      "From li@example.org Mon Jan  1 00:00:00 2001\n"
      "From: Li <li@example.org>\nDate: Mon, 1 Jan 2001 08:00:00 +0000\n"
      "Subject: =?GB2312?B?1tDOxA==?=\n\nThe start\n>From quoted\n\xD6\xD0\xCE\xC4\n\n"
      "From b@example.org Tue Jan  2 00:00:00 2001\n"
      "From: b@example.org\nDate: Tue, 2 Jan 2001 09:30:00 +0000\n\nno end";
  const std::string source = dir.Write("theirs.mbox", theirs);
  ASSERT_EQ(Run("import " + source).exitCode, 0);
  const std::string first = dir.File("first.mbox");
  ASSERT_EQ(Run("export inbox " + first).exitCode, 0);
  const std::string exported = dir.Read("first.mbox");
  // Exported files use plain line feeds, although the stored mail has CR LF.
  EXPECT_EQ(exported.find('\r'), std::string::npos) << exported;
  // Stored mail has CR LF lines, whatever the file had.
  EXPECT_NE(Texts(BoxPath("in"))[0].find("\r\nFrom quoted\r\n"), std::string::npos);

  TempDir other;
  const TSettingsLocation there{other.path(), other.File(kSettingsFileName)};
  ASSERT_TRUE(InitializeMailRoot(there, prompt));
  ASSERT_EQ(RunFrontEnd("-d " + other.path() + " import " + first).exitCode, 0);
  const std::string second = other.File("second.mbox");
  ASSERT_EQ(RunFrontEnd("-d " + other.path() + " export inbox " + second).exitCode, 0);
  // The first export is compared, not the source, whose last line has no end. The separator lines
  // are part of the comparison, so what they say has to survive the import too.
  EXPECT_EQ(other.Read("second.mbox"), exported);
}

TEST_F(FrontEndTest, AnExportThatFillsTheDiskLeavesTheFileAsItWas) {
  // Each message takes a little over 3000 bytes. Two of them and the old content stay near 6200
  // bytes, so the third one crosses the limit of 8192.
  for (int i = 0; i < 4; ++i) Store("Subject: big\r\n\r\n" + std::string(3000, 'a' + i) + "\r\n");
  const std::string before = "From x@example.org Mon Jan  1 00:00:00 2001\nSubject: old\n\nold\n";
  const std::string mbox = dir.Write("kept.mbox", before);
  // A file may not grow past 8 KB: the disk is full half way through the third message.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Lowers the soft limit and leaves the hard one, so the old value can be set again without
  // special rights.
  small.rlim_cur = 8192;
  // The default action of this signal ends the process. Ignored, it lets the write fail with an
  // error that the program can report. A started process inherits both the ignored signal and the
  // limit.
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const FrontEndOutcome outcome = Run("export inbox " + mbox);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("kept.mbox"), std::string::npos) << outcome.err;
  // The messages that did fit are taken back as well: the file is restored to its old content, not
  // left with a partial export.
  EXPECT_EQ(dir.Read("kept.mbox"), before);
}

TEST_F(FrontEndTest, ABoxCutInsideItsLastMessageStaysReportedAfterAnImport) {
  Store("Subject: one\r\n\r\nfirst body\r\n");
  Store("Subject: two\r\n\r\nsecond body that is cut\r\n");
  const std::string box = dir.Read("mail/in.BOX");
  // Takes ten bytes off the last text while the index still records its full length.
  dir.Write("mail/in.BOX", box.substr(0, box.size() - 10));
  EXPECT_EQ(Run("check inbox").err, "有1个邮件索引错误\n");
  const std::string mbox =
      dir.Write("new.mbox", "From a@b Mon Jan  1 00:00:00 2001\nSubject: new\n\nnew body\n");
  const FrontEndOutcome imported = Run("import " + mbox);
  // Import has to refuse here. Bytes added at the end could fill the gap, and the cut message
  // would then seem complete, with part of a new message as its tail.
  EXPECT_EQ(imported.exitCode, 1);
  EXPECT_EQ(imported.err, "邮箱文件比索引所记的短，最后一封邮件的正文不完整：请先删除这封邮件\n");
  const FrontEndOutcome checked = Run("check inbox");
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(checked.err, "有1个邮件索引错误\n");

  // Once the cut message is deleted, mail comes in again.
  TMailBox inbox(BoxPath("in"));
  THeadList heads;
  inbox.LoadHeads(heads);
  // The last summary belongs to the cut message. With it gone, no record reaches past the end of
  // the file, and the same import succeeds.
  ASSERT_TRUE(inbox.DeleteMessage(heads.back().number));
  EXPECT_EQ(Run("import " + mbox).exitCode, 0);
  EXPECT_EQ(Run("check inbox").out, "无错误\n");
}

TEST_F(FrontEndTest, CheckFindsATextThatRunsIntoTheNextOne) {
  Store("Subject: one\r\n\r\nfirst body\r\n");
  Store("Subject: two\r\n\r\nsecond\r\n");
  // The first record claims the second message's separator and text too.
  std::string index = dir.Read("mail/in.IND");
  // The first record follows the index header directly, so its length field is at the header size
  // plus the field's offset within a record.
  const size_t lengthAt = kIdxHeaderSize + kRecordLengthAt;
  // Twenty more bytes stay inside the file, since the second text alone is 24 bytes long.
  // Comparing with the file's size would not find this; the record has to be compared with the
  // start of the next message.
  StoreInt32(reinterpret_cast<uint8_t*>(&index[lengthAt]),
             LoadInt32(reinterpret_cast<const uint8_t*>(&index[lengthAt])) + 20);
  dir.Write("mail/in.IND", index);
  const FrontEndOutcome checked = Run("check inbox");
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(checked.err, "有1个邮件索引错误\n");
}

}  // namespace
}  // namespace kestrel::test
