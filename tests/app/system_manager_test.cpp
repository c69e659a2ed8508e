// What the system manager owns beside the registry: the assistant, the default address
// book and the values derived from the settings.

#include "app/system_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/exception.h"
#include "assistant/mail_assistant.h"
#include "text/charset.h"
#include "store/idx_file.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

class SystemManagerTest : public ::testing::Test {
 protected:
  std::unique_ptr<TSystemManager> Manager(const std::string& extra = "") {
    dir.WriteMailSettings(extra);
    return std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
  }
  test::TempDir dir;
  test::RecordingHub hub;
  test::ScriptedPrompt prompt;
};

TEST_F(SystemManagerTest, OpensTheAssistantAndTheAddressBookInTheMailDirectory) {
  auto manager = Manager();
  // Made at start-up: the empty rule file and the empty default book.
  EXPECT_EQ(dir.Read("mail/assist.dat").size(), 21u);
  EXPECT_EQ(dir.Read("mail/address.IND").size(), 64u);
  EXPECT_TRUE(std::filesystem::exists(dir.File("mail/address.BOX")));
  EXPECT_TRUE(manager->Assistant().Rules().empty());
  EXPECT_EQ(manager->Assistant().Path(), dir.File("mail/assist.dat"));
  // Both calls must return the same object, so rules changed through one reference are seen
  // through the other.
  EXPECT_EQ(&manager->Assistant(), &manager->Assistant());  // one for the whole run
  EXPECT_EQ(manager->DefaultAddressBook().IndexFileName(), dir.File("mail/address.IND"));
}

TEST_F(SystemManagerTest, ADamagedRuleFileIsReportedAtStartUpAndKept) {
  // The explicit length of 11 (4 count bytes and 7 of text) is needed because the count contains
  // zero bytes, at which a plain C string would end.
  const std::string damaged("\x05\x00\x00\x00garbage", 11);  // five rules announced
  std::filesystem::create_directory(dir.File("mail"));
  dir.Write("mail/assist.dat", damaged);
  // The answer must be scripted before the manager is built, since the error is already shown
  // during construction.
  prompt.Expect();
  auto manager = Manager();
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked().at(0).kind, TMsgKind::kError);
  // Later uses (a receive filing by the rules) ask nothing more.
  EXPECT_TRUE(manager->Assistant().Rules().empty());
  EXPECT_EQ(prompt.asked().size(), 1u);
  // Destroying the manager before reading the file also covers a save at shutdown: an empty rule
  // list written then would overwrite the damaged bytes.
  manager.reset();  // nothing changed: the file stays for the user to repair
  EXPECT_EQ(dir.Read("mail/assist.dat"), damaged);
}

// Without a mail directory in the settings the manager can still be constructed; the failure comes
// only when the assistant is asked for.
TEST_F(SystemManagerTest, NoMailDirectoryMeansNoAssistant) {
  dir.Write("kestrel.INI", "");
  TSystemManager manager(dir.File("kestrel.INI"), hub, prompt);
  try {
    manager.Assistant();
    ADD_FAILURE();
  } catch (const Exception& e) {
    // The message is in the system character set, so it is converted before being compared with
    // the UTF-8 literal.
    EXPECT_EQ(charset::FromSystem(e.Message(), "UTF-8"), "找不到邮件目录");
  }
}

TEST_F(SystemManagerTest, SenderAddressIsAnOutgoingAddressItem) {
  const std::string name = "\xD5\xC5\xC8\xFD";  // a Chinese name in GB2312
  struct TRow {
    const char* name;
    std::string settings;
    std::string expected;
  };
  // The name is encoded in the outgoing set: D5 C5 C8 FD becomes =D5=C5=C8=FD by default, but with
  // UTF-8 selected it is converted first and gives six other bytes. A comma would separate two
  // addresses in a header, hence the quotes.
  const TRow rows[] = {
      {"8-bit name: encoded words of the system set", "name=" + name + "\r\n",
       "=?GB2312?Q?=D5=C5=C8=FD?= <zs@example.test>"},
      {"8-bit name in UTF-8", "name=" + name + "\r\n[Send]\r\nOutgoingCharSet=UTF-8\r\n",
       "=?UTF-8?Q?=E5=BC=A0=E4=B8=89?= <zs@example.test>"},
      {"a comma is quoted", "name=Zhang, San\r\n", "\"Zhang, San\" <zs@example.test>"},
      {"no name: the bare address", "", "zs@example.test"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The first section line puts each row's name key into [Connection], next to the mail address.
    auto manager = Manager("[Connection]\r\nMailAddress=zs@example.test\r\n" + row.settings);
    EXPECT_EQ(manager->SenderAddress(), row.expected);
  }
}

TEST_F(SystemManagerTest, RequireSMTPHostSaysWhenNoneIsSet) {
  auto manager = Manager();
  prompt.Expect();
  EXPECT_FALSE(manager->RequireSMTPHost());
  EXPECT_EQ(charset::FromSystem(prompt.asked().at(0).text, "UTF-8"),
            "尚未设置发送邮件服务器(SMTP)名字");
  manager->Setup().Write(setting::kSMTPHost, "smtp.example.test");
  EXPECT_TRUE(manager->RequireSMTPHost());
}

}  // namespace
}  // namespace kestrel
