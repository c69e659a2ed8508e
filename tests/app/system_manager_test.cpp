// What the system manager owns beside the registry: the assistant, the default address
// book and the values derived from the settings.

#include "app/system_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/exception.h"
#include "assistant/assistence.h"
#include "text/charset.h"
#include "store/idx_file.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

class SystemManagerTest : public ::testing::Test {
 protected:
  std::unique_ptr<TSystemManager> Manager(const std::string& extra = "") {
    std::filesystem::create_directory(dir.File("mail"));
    dir.Write("kestrel.INI", "[System]\r\nmailroot=" + dir.File("mail") +
                                 "\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\naddressbox=address\r\n" + extra);
    return std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
  }
  test::TempDir dir;
  test::RecordingHub hub;
  test::ScriptedPrompt prompt;
};

TEST_F(SystemManagerTest, OpensTheAssistantAndTheAddressBookInTheMailDirectory) {
  auto manager = Manager();
  EXPECT_TRUE(manager->Assistant().Rules().empty());
  EXPECT_EQ(manager->Assistant().Path(), dir.File("mail/assist.dat"));
  EXPECT_EQ(&manager->Assistant(), &manager->Assistant());  // one for the whole run
  EXPECT_EQ(manager->DefaultAddressBook().IndexFileName(), dir.File("mail/address.IND"));
}

TEST_F(SystemManagerTest, ADamagedRuleFileIsReportedAndKept) {
  const std::string damaged("\x05\x00\x00\x00garbage", 11);  // five rules announced
  auto manager = Manager();
  dir.Write("mail/assist.dat", damaged);
  prompt.Expect();
  EXPECT_TRUE(manager->Assistant().Rules().empty());
  EXPECT_EQ(prompt.asked().at(0).kind, TMsgKind::kError);
  manager.reset();  // nothing changed: the file stays for the user to repair
  EXPECT_EQ(dir.Read("mail/assist.dat"), damaged);
}

TEST_F(SystemManagerTest, NoMailDirectoryMeansNoAssistant) {
  dir.Write("kestrel.INI", "");
  TSystemManager manager(dir.File("kestrel.INI"), hub, prompt);
  try {
    manager.Assistant();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(charset::FromSystem(e.Message(), "UTF-8"), "找不到邮件目录");
  }
}

TEST_F(SystemManagerTest, SenderAddressEncodesAnEightBitNameOnlyWhenAsked) {
  const std::string name = "\xD5\xC5\xC8\xFD";  // a Chinese name in GB2312
  auto manager = Manager("[Connection]\r\nname=" + name + "\r\nMailAddress=zs@example.test\r\n");
  EXPECT_EQ(manager->SenderAddress(), name + " <zs@example.test>");
  manager->Setup().Write(setting::kSubject8bit, false);
  const std::string encoded = manager->SenderAddress();
  EXPECT_TRUE(encoded.starts_with("=?GB2312?")) << encoded;
  EXPECT_TRUE(encoded.ends_with("?= <zs@example.test>")) << encoded;
}

TEST_F(SystemManagerTest, RequireSMTPHostSaysWhenNoneIsSet) {
  auto manager = Manager();
  prompt.Expect();
  EXPECT_FALSE(manager->RequireSMTPHost());
  EXPECT_EQ(charset::FromSystem(prompt.asked().at(0).text, "UTF-8"), "尚未设置发送邮件服务器(SMTP)名字");
  manager->Setup().Write(setting::kSMTPHost, "smtp.example.test");
  EXPECT_TRUE(manager->RequireSMTPHost());
}

}  // namespace
}  // namespace kestrel
