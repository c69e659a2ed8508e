// The maintenance of mailboxes as both front ends offer it: the properties as texts,
// compress and check of one mailbox, and compress-all with its progress.

#include "app/mailbox_maintenance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/system_manager.h"
#include "message/date_text.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/file_io.h"
#include "store/maintenance.h"
#include "store/mailbox_cipher.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

// Unlike a reader with a fallback, value() throws when the file can't be read, which ends the test
// there.
std::string Bytes(const std::string& path) { return ReadFileBytes(path, size_t{1} << 24).value(); }

// Each test starts with two empty user mailboxes beside the fixed ones. They are created as
// "work", then "locked", and the compress-all test expects them in that order.
class MailboxMaintenanceTest : public ::testing::Test {
 protected:
  MailboxMaintenanceTest() {
    dir.WriteMailSettings();
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
    manager->Registry().NewBox("work");
    manager->Registry().NewBox("locked");
  }
  std::unique_ptr<TBoxObject> Box(std::string_view name) {
    return manager->Registry().FindBox(name);
  }
  // The record takes 16 bytes more than the text, for its separator. The number is returned so
  // that a caller can delete the message again.
  int32_t Add(TBoxObject& box, size_t bytes) {
    TMailHead head;
    TMemoryStream text{std::string(bytes, 'x')};
    box.Mailbox().AppendMessage(head, text);
    return head.number;
  }

  test::TempDir dir;
  test::RecordingHub hub;
  test::ScriptedPrompt prompt;
  std::unique_ptr<TSystemManager> manager;
};

TEST_F(MailboxMaintenanceTest, PropertiesCompressAndCheckOfOneMailbox) {
  std::unique_ptr<TBoxObject> work = Box("work");
  Add(*work, 1520);  // 1536 bytes with its separator
  // 1008 bytes and the separator make 1024. Deleting drops the message from the count but leaves
  // its bytes in the file: 1536 + 1024 = 2560 bytes, shown as 2.5K with 1.0K of waste.
  work->Mailbox().DeleteMessage(Add(*work, 1024 - 16));
  TMailboxProperties properties = MailboxProperties(*work);
  EXPECT_EQ(properties.name, "work");
  EXPECT_EQ(properties.created,
            DateText(work->Mailbox().ReadHeader().CreationTime(), TDateForm::kSecond));
  // Keeps the comparison above from passing on two empty texts.
  EXPECT_FALSE(properties.created.empty());
  EXPECT_EQ(properties.count, 1);
  EXPECT_EQ(properties.size, "2.5K");
  EXPECT_EQ(properties.waste, "1.0K");

  // The deleted record's leftover space is not an error.
  EXPECT_EQ(CheckMailbox(*work).text, LoadText(text::kResultNoErrors));
  // Drops the 1024 wasted bytes, which leaves the 1536 of the remaining message: 1.5K.
  CompressMailbox(*work, TNullPump::Instance());
  properties = MailboxProperties(*work);
  EXPECT_EQ(properties.size, "1.5K");
  EXPECT_EQ(properties.waste, "0.0K");

  // A record whose separator was overwritten is one bad record.
  const std::string boxFile = work->Mailbox().BoxFileName();
  std::string bytes = Bytes(boxFile);
  // Flips one bit in the first record's separator. The file keeps its length, so the damage shows
  // in the content alone.
  bytes[0] ^= 1;
  WriteFileAtomically(boxFile, bytes);
  const TCheckResult bad = CheckMailbox(*work);
  EXPECT_EQ(bad.badRecords, 1);
  EXPECT_EQ(bad.text, LoadFormat(text::kResultIndexErrors, {std::string_view("1")}));
}

TEST_F(MailboxMaintenanceTest, AnEncryptedMailboxIsRefusedAndSkippedByCompressAll) {
  std::unique_ptr<TBoxObject> locked = Box("locked");
  Add(*locked, 100);
  EncryptMailbox(locked->Mailbox(), "pw", {}, {1, 1 << 20});
  EXPECT_THROW(CompressMailbox(*locked, TNullPump::Instance()), EOperateOnEncrypted);
  EXPECT_THROW(CheckMailbox(*locked), EOperateOnEncrypted);
  // Read after the two refused calls and compared at the end, to show that compress-all passes
  // over the encrypted file without changing a byte.
  const std::string sealed = Bytes(locked->BasePath() + kEncipheredExtension);

  std::unique_ptr<TBoxObject> work = Box("work");
  // Leaves a mailbox of nothing but waste, so a size of 0.0K afterwards proves that it was
  // compressed.
  work->Mailbox().DeleteMessage(Add(*work, 50));
  std::vector<std::string> steps;
  // Both callbacks write to one list, which fixes their order relative to each other. The count
  // given is of entries already done, so it runs from 0/6 to 5/6: five mailboxes, then the address
  // book.
  CompressAllBoxes(
      manager->Registry(), dir.File("Address"), TNullPump::Instance(),
      [&](bool busy) { steps.push_back(busy ? "busy" : "normal"); },
      [&](const std::string& name, size_t done, size_t total) {
        steps.push_back(name + " " + std::to_string(done) + "/" + std::to_string(total));
      });
  const std::string inbox(LoadText(text::kInbox)), outbox(LoadText(text::kOutbox)),
      trash(LoadText(text::kTrashBox)), book(LoadText(text::kListEntryDefaultAddressBook));
  // The encrypted mailbox is announced and counted like the others although it is skipped. The
  // busy state ends before the address book's turn.
  EXPECT_EQ(steps,
            (std::vector<std::string>{"busy", inbox + " 0/6", outbox + " 1/6", trash + " 2/6",
                                      "work 3/6", "locked 4/6", "normal", book + " 5/6"}));
  EXPECT_EQ(MailboxProperties(*work).size, "0.0K");
  EXPECT_EQ(Bytes(locked->BasePath() + kEncipheredExtension), sealed);
}

}  // namespace
}  // namespace kestrel
