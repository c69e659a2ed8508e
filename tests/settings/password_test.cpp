#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "settings/exception.h"
#include "settings/keyring_password_store.h"
#include "settings/password_list.h"
#include "settings/password_scramble.h"
#include "settings/password_store.h"
#include "settings/setup_manager.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

const std::string kKey = "k3Y-8byt";

TEST(PasswordScramble, RoundTripsAndSaltsEachTime) {
  for (const std::string& password :
       std::vector<std::string>{"a", "secret", "\xBF\xDA\xC1\xEE", std::string(255, '\xFE')}) {
    SCOPED_TRACE(password);
    const std::string stored = ScramblePassword(password, kKey);
    EXPECT_EQ(stored.size(), 2 + 2 * password.size());
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(UnscramblePassword(stored, kKey), password);
  }
  // Two forms of the same password differ in their first pair; both read back alike.
  std::string first = ScramblePassword("pw", kKey), second;
  for (int i = 0; i < 64 && (second.empty() || second.substr(0, 2) == first.substr(0, 2)); ++i) {
    second = ScramblePassword("pw", kKey);
  }
  EXPECT_NE(first.substr(0, 2), second.substr(0, 2));
  EXPECT_EQ(UnscramblePassword(second, kKey), "pw");
}

TEST(PasswordScramble, MatchesTheStoredForm) {
  // Forms worked out by hand: S = sum(key) mod 255; the first pair is salt xor S; each byte
  // is v = ((c + prev) mod 255) xor the next key byte, the key starting over at its end.
  const std::string key8 = "\x01\x02\x03\x04\x05\x06\x07\x08";  // S = 36 = 0x24
  const std::string key2 = "\x01\x02";                          // S = 3
  const struct {
    const char* name;
    std::string key;
    std::string stored;
    std::string password;
  } rows[] = {
      // salt 0: (65 + 0) xor 1 = 0x40
      {"salt 0", key8, "2440", "A"},
      // salt 0x10: (65 + 16) xor 1 = 0x50, then (66 + 0x50) xor 2 = 0x90
      {"a salt chained into each byte", key8, "345090", "AB"},
      // salt 0x10: (254 + 16) mod 255 = 15, xor 1 = 0x0E; reading back wraps below prev
      {"a sum past 255", key8, "340E", "\xFE"},
      // salt 0: 0x40, (65 + 64) xor 2 = 0x83, (65 + 131) xor 1 = 0xC5 (key byte 1 again)
      {"the key starts over", key2, "034083C5", "AAA"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(UnscramblePassword(row.stored, row.key), row.password);
  }
}

TEST(PasswordScramble, BadStoredFormsReadAsEmpty) {
  const std::string good = ScramblePassword("abc", kKey);
  const struct {
    const char* name;
    std::string stored;
  } rows[] = {
      {"empty", ""},
      {"only the salt", good.substr(0, 2)},
      {"not hexadecimal", good.substr(0, 4) + "ZZ"},
      {"a lone digit", "7"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(UnscramblePassword(row.stored, kKey), "");
  }
  // A trailing odd digit is ignored.
  EXPECT_EQ(UnscramblePassword(good + "F", kKey), "abc");
  EXPECT_EQ(ScramblePassword("", kKey), "");
}

TEST(PasswordList, RemembersOnePerExactPair) {
  TPasswordList list;
  list.Remember("pop.example.test", "me", "one");
  list.Remember("POP.example.test", "me", "two");  // another host: case counts
  list.Remember("pop.example.test", "me", "three");
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(1).password, "three");  // replaced and moved to the end
  EXPECT_EQ(list.Lookup("pop.example.test", "me", 3), "thr");
  EXPECT_FALSE(list.Lookup("pop.example.test", "ME"));
  list.Forget("POP.example.test", "me");
  EXPECT_EQ(list.Count(), 1u);
  list.Clear();
  EXPECT_EQ(list.Find("pop.example.test", "me"), nullptr);
}

class PasswordStoreTest : public ::testing::Test {
 protected:
  TPasswordSlot slot{"pop.example.test", "me", "Connection", "POP3Password"};
  test::TempDir dir;
  TSetupManager setup{dir.File("kestrel.INI")};
};

TEST_F(PasswordStoreTest, WithoutKeyringStoresScrambledWithTheInstallationKey) {
  TSettingsPasswordStore store(setup, dir.path(), nullptr);
  store.Save(slot, "hunter2");
  const std::string stored = setup.ReadText("Connection", "POP3Password");
  EXPECT_EQ(stored.size(), 2u + 2 * 7);
  EXPECT_EQ(dir.Read("kestrel.INI").find("hunter2"), std::string::npos);
  EXPECT_EQ(store.Read(slot), "hunter2");

  // The key is random, made once, owner-only; another store object uses the same one.
  struct stat st {};
  ASSERT_EQ(::stat(dir.File(kScrambleKeyFileName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TSettingsPasswordStore again(setup, dir.path(), nullptr);
  EXPECT_EQ(again.Read(slot), "hunter2");
  EXPECT_NE(UnscramblePassword(stored, "00000000"), "hunter2");

  store.Save(slot, "");
  EXPECT_EQ(setup.ReadText("Connection", "POP3Password", "x"), "");
  EXPECT_EQ(store.Read(slot), "");
}

TEST_F(PasswordStoreTest, ADamagedKeyFileIsReported) {
  dir.Write(kScrambleKeyFileName, "not hex at all\n");
  setup.WriteText("Connection", "POP3Password", "0011");
  TSettingsPasswordStore store(setup, dir.path(), nullptr);
  EXPECT_THROW(store.Read(slot), EFileException);
}

// Runs only inside tests/settings/with_keyring.sh, which starts a private session bus with an
// unlocked keyring; the plain run checks that no keyring means none is used.
TEST_F(PasswordStoreTest, KeyringHoldsThePasswordAndTheSettingsNone) {
  if (!std::getenv("KESTREL_KEYRING_TEST")) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus) {
      EXPECT_EQ(TKeyring::Connect(), nullptr);
    }
    GTEST_SKIP() << "needs the keyring session of with_keyring.sh";
  }
  auto keyring = TKeyring::Connect();
  ASSERT_NE(keyring, nullptr);
  TSettingsPasswordStore store(setup, dir.path(), std::move(keyring));
  ASSERT_TRUE(store.UsesKeyring());
  store.Save(slot, "in the keyring");
  EXPECT_EQ(setup.ReadText("Connection", "POP3Password", "x"), "");
  EXPECT_EQ(store.Read(slot), "in the keyring");
  TPasswordSlot other = slot;
  other.account = "someone else";
  EXPECT_EQ(store.Read(other), "");
  store.Save(slot, "");
  EXPECT_EQ(store.Read(slot), "");
}

// A POP3 and an SMTP login on the same host and account: two entries, kept and cleared
// apart; an entry of an earlier version (no protocol) serves both once and is gone after.
TEST_F(PasswordStoreTest, KeyringKeepsPop3AndSmtpApart) {
  if (!std::getenv("KESTREL_KEYRING_TEST"))
    GTEST_SKIP() << "needs the keyring session of with_keyring.sh";
  auto keyring = TKeyring::Connect();
  ASSERT_NE(keyring, nullptr);
  TKeyring* raw = keyring.get();
  TSettingsPasswordStore store(setup, dir.path(), std::move(keyring));
  TPasswordSlot pop{"mail.example.test", "me", "Connection", "POP3Password"};
  TPasswordSlot smtp{"mail.example.test", "me", "Connection", "SMTPPassword",
                     std::string(kSmtpProtocol)};
  store.Save(pop, "pop secret");
  store.Save(smtp, "smtp secret");
  EXPECT_EQ(store.Read(pop), "pop secret");
  EXPECT_EQ(store.Read(smtp), "smtp secret");
  store.Save(smtp, "");
  EXPECT_EQ(store.Read(smtp), "");
  EXPECT_EQ(store.Read(pop), "pop secret");
  store.Save(pop, "");

  TPasswordSlot oldPop{"old.example.test", "me", "Connection", "POP3Password"};
  TPasswordSlot oldSmtp = oldPop;
  oldSmtp.key = "SMTPPassword";
  oldSmtp.protocol = kSmtpProtocol;
  ASSERT_TRUE(raw->StoreWithoutProtocol(oldPop.host, oldPop.account, "shared"));
  EXPECT_EQ(store.Read(oldSmtp), "shared");
  EXPECT_EQ(store.Read(oldPop), "shared");
  store.Save(oldPop, "");  // cleared for POP3, the old entry does not bring it back
  EXPECT_EQ(store.Read(oldPop), "");
  EXPECT_EQ(store.Read(oldSmtp), "shared");
  store.Save(oldSmtp, "");
  EXPECT_EQ(store.Read(oldSmtp), "");
}

}  // namespace
}  // namespace kestrel
