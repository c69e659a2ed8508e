// The encrypt and decrypt commands run through their whole sequence with scripted
// questions: the checks before anything is asked, a wrong password that changes nothing,
// and the mailbox window told of each change.

#include "app/mailbox_encryption.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/file_io.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using test::RecordingHub;

// Given to each encryption in these tests, through EncryptBox or straight to EncryptMailbox.
// DecryptBox takes no such argument, so Decrypt() below passes none.
constexpr TPwHashLimits kFastHash{1, 1 << 20};

// Answers the password questions from a script; nullopt stands for Cancel.
class ScriptedDialogs : public TEncryptionDialogs {
 public:
  std::optional<std::string> NewPassword() override { return Next("new"); }
  std::optional<std::string> Password() override { return Next("password"); }
  // Stands in for the progress window: it runs the whole step before it returns. The callback
  // overwrites lastPercent at each report, so the last report is what a test reads afterwards, and
  // -1 means that none came.
  void Process(TMailboxCipher::TDirection direction, const TStep& step) override {
    // The work goes into the same list as the questions, so one comparison shows both what was
    // asked and that the password came before the cipher ran.
    asked.push_back(direction == TMailboxCipher::kEncipher ? "encipher" : "decipher");
    step([this](const TMailboxCipher& cipher) { lastPercent = cipher.Percent(); });
  }

  // One entry for each question a test expects, taken from the front; a command that asks less
  // leaves the rest in place.
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> asked;
  int lastPercent = -1;

 private:
  // A question beyond the script fails the test but is still answered, as Cancel: the command can
  // then end in an orderly way, and front() is never called on an empty deque.
  std::optional<std::string> Next(const char* question) {
    asked.push_back(question);
    EXPECT_FALSE(answers.empty()) << "unexpected question: " << question;
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class MailboxEncryptionTest : public ::testing::Test {
 protected:
  MailboxEncryptionTest() {
    dir.WriteMailSettings();
    // The manager is built on the settings file's directory and keeps working with hub and prompt,
    // so WriteMailSettings has to come first.
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
    manager->Registry().NewBox("work");
    box = manager->Registry().FindBox("work");
    TMailHead head;
    TMemoryStream text{std::string("Subject: secret\r\n\r\nthe text\r\n")};
    box->Mailbox().AppendMessage(head, text);
    number = head.number;
    // Forgets whatever the setup reported, so that the counts of kBoxStateChanged in the tests
    // start at zero.
    hub.calls.clear();
  }
  bool Encrypt() { return EncryptBox(*box, hub, prompt, dialogs, kFastHash); }
  bool Decrypt() { return DecryptBox(*box, hub, prompt, dialogs); }
  // A file that can't be read gives "(none)", which lets a test compare for a missing file as it
  // does for contents.
  std::string Bytes(const char* extension) {
    return ReadFileBytes(box->BasePath() + extension, size_t{1} << 20).value_or("(none)");
  }
  // Gives the text of the exception a command raises. A command that raises nothing yields a text
  // that matches no expected message, so the comparison fails and shows why.
  std::string Refusal(const std::function<void()>& command) {
    try {
      command();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(nothing raised)";
  }

  // Members are destroyed from the last to the first: the box goes before its manager, the manager
  // before the hub and prompt it was given, and the directory with the files last. Keep this order
  // when adding members.
  test::TempDir dir;
  RecordingHub hub;
  test::ScriptedPrompt prompt;
  ScriptedDialogs dialogs;
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TBoxObject> box;
  int32_t number = kNoMessage;
};

TEST_F(MailboxEncryptionTest, EncryptThenDecryptAndAWrongPasswordBetween) {
  // Taken before the encryption, because decryption has to bring back the box file byte for byte.
  const std::string plain = Bytes(".BOX");
  dialogs.answers = {"pw"};
  EXPECT_TRUE(Encrypt());
  EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"new", "encipher"}));
  EXPECT_EQ(dialogs.lastPercent, 100);
  EXPECT_TRUE(box->IsEncrypted());
  // Encryption leaves no plain box file behind; the content is then under kEncipheredExtension.
  EXPECT_EQ(Bytes(".BOX"), "(none)");
  EXPECT_EQ(hub.Count(RecordingHub::Note::kBoxStateChanged), 1u);

  // A wrong password: told so, and not a byte changes.
  const std::string index = Bytes(".IND"), sealed = Bytes(kEncipheredExtension);
  dialogs.asked.clear();
  dialogs.answers = {"wrong"};
  prompt.Expect();
  EXPECT_FALSE(Decrypt());
  EXPECT_EQ(prompt.asked().back().text, LoadText(text::kErrorIncorrectDecryptionPassword));
  EXPECT_EQ(prompt.asked().back().kind, TMsgKind::kWarning);
  // No "decipher" follows the question: the password is found wrong before Process is called.
  EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"password"}));
  EXPECT_EQ(Bytes(".IND"), index);
  EXPECT_EQ(Bytes(kEncipheredExtension), sealed);
  // Still the one note from the encryption, as a failed attempt tells the window nothing.
  EXPECT_EQ(hub.Count(RecordingHub::Note::kBoxStateChanged), 1u);

  dialogs.asked.clear();
  dialogs.answers = {"pw"};
  EXPECT_TRUE(Decrypt());
  EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"password", "decipher"}));
  EXPECT_FALSE(box->IsEncrypted());
  EXPECT_EQ(Bytes(".BOX"), plain);
  EXPECT_EQ(Bytes(kEncipheredExtension), "(none)");
  EXPECT_EQ(hub.Count(RecordingHub::Note::kBoxStateChanged), 2u);
}

// A mailbox another window shows is refused before anything is asked, either way.
TEST_F(MailboxEncryptionTest, AMailboxShownInAnotherWindowIsRefused) {
  // The entry is the base path without an extension, so the same entry blocks the mailbox both in
  // its plain and in its encrypted state.
  hub.shownBoxFiles = {box->BasePath()};
  const std::string refusal =
      LoadFormat(text::kErrorMailboxHasOpenMessageWindows, {std::string_view("work")});
  prompt.Expect();
  EXPECT_FALSE(Encrypt());
  EXPECT_EQ(prompt.asked().back().text, refusal);
  // Encrypts through the store, since the command itself is refused here. Without this step
  // Decrypt would raise the "not encrypted" error instead of reaching the open-window refusal. The
  // store call sends the hub no note, so the count below stays at zero.
  EncryptMailbox(box->Mailbox(), "pw", {}, kFastHash);
  prompt.Expect();
  EXPECT_FALSE(Decrypt());
  EXPECT_EQ(prompt.asked().back().text, refusal);
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(hub.Count(RecordingHub::Note::kBoxStateChanged), 0u);
}

// Two ways of not doing the work are kept apart: a command that cannot apply raises an exception
// with a message, while a cancelled question just returns false.
TEST_F(MailboxEncryptionTest, CommandsThatCannotApplyAndCancelledQuestions) {
  const std::unique_ptr<TBoxObject> inbox = manager->Registry().FindBox(LoadText(text::kInbox));
  // The script is still empty here, so a question asked before the refusal would fail the test as
  // well.
  EXPECT_EQ(Refusal([&] { EncryptBox(*inbox, hub, prompt, dialogs, kFastHash); }),
            LoadFormat(text::kErrorFixedMailboxNotEncrypted, {LoadText(text::kInbox)}));
  EXPECT_EQ(Refusal([&] { Decrypt(); }),
            LoadFormat(text::kErrorMailboxNotEncrypted, {std::string_view("work")}));
  dialogs.answers = {std::nullopt};
  EXPECT_FALSE(Encrypt());
  EXPECT_FALSE(box->IsEncrypted());

  // Encrypted by another program since the entry last looked.
  TMailBox other(box->BasePath());
  // Done through a second TMailBox on the same files, so box is not told. Encrypt has to look at
  // the mailbox's present state; going by what it knew before, it would ask for a new password.
  EncryptMailbox(other, "pw", {}, kFastHash);
  EXPECT_EQ(Refusal([&] { Encrypt(); }),
            LoadFormat(text::kErrorMailboxAlreadyEncrypted, {std::string_view("work")}));
  dialogs.answers = {std::nullopt};
  EXPECT_FALSE(Decrypt());
  EXPECT_TRUE(box->IsEncrypted());
  // Refusals, cancelled questions and the encryption done through the other object all leave the
  // hub without a note.
  EXPECT_EQ(hub.Count(RecordingHub::Note::kBoxStateChanged), 0u);
}

}  // namespace
}  // namespace kestrel
