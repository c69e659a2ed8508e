// The message operations and the system manager's window helpers, on real mailbox files.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using Note = test::RecordingHub::Note;

using test::RecordingHub;
using test::ScriptedPrompt;
using test::TempDir;

// Gives each test a manager over a fresh mail directory with a mailbox named work and four unread
// inbox messages, numbered 1 to 4.
class OperationsTest : public ::testing::Test {
 protected:
  OperationsTest() {
    dir.WriteMailSettings();
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
    manager->Registry().NewBox("work");
    // Cleared after the setup, so that the notes a test counts come from its own operations. Add
    // writes through TMailBox directly and leaves the recording empty, which the tests expecting
    // no calls rely on.
    hub.calls.clear();
    for (int i = 1; i <= 4; ++i) Add(inbox, "message " + std::to_string(i));
  }
  int32_t Add(const std::string& name, const std::string& text) {
    TMailBox box(manager->Registry().PathOfName(name));
    TMailHead head;
    head.unread = 1;
    head.subject = text;
    TMemoryStream s{text};
    box.AppendMessage(head, s);
    return head.number;
  }
  std::vector<std::string> Subjects(const std::string& name) {
    TMailBox box(manager->Registry().PathOfName(name));
    THeadList heads;
    box.LoadHeads(heads);
    std::vector<std::string> subjects;
    for (const auto& h : heads) subjects.push_back(h.subject);
    return subjects;
  }
  TMailHead Head(const std::string& name, int32_t number) {
    TMailHead head;
    EXPECT_TRUE(TMailBox(manager->Registry().PathOfName(name)).ReadHead(number, head));
    return head;
  }
  // The registry gives a full path while dir.Read takes one relative to the temporary directory,
  // hence the conversion.
  std::string IndexBytes(const std::string& name) {
    return dir.Read(
        std::filesystem::relative(manager->Registry().PathOfName(name) + ".IND", dir.path())
            .string());
  }
  TMessageOperations& ops() { return manager->Operations(); }

  TempDir dir;
  RecordingHub hub;
  ScriptedPrompt prompt;
  // Declared after dir, hub and prompt so that it is destroyed before them: it works with hub and
  // prompt, and it saves cached settings into the directory at its end.
  std::unique_ptr<TSystemManager> manager;
  const std::string inbox{LoadText(text::kInbox)};
  const std::string trash{LoadText(text::kTrashBox)};
};

TEST_F(OperationsTest, TransferMovesInListOrderAndTellsBothMailboxes) {
  manager->Attachments().Add(inbox, 3, 1, dir.File("att"));
  // The target is named in another case than it was registered with, and 9 is passed over without
  // stopping the batch. Message 3 is listed first and so becomes number 1 in work; message 1
  // becomes number 2.
  ops().TransferMessages(inbox, {3, 1, 9}, "WORK");
  EXPECT_EQ(Subjects("work"), (std::vector<std::string>{"message 3", "message 1"}));
  EXPECT_EQ(Subjects(inbox), (std::vector<std::string>{"message 2", "message 4"}));
  ASSERT_EQ(hub.calls.size(), 2u);
  EXPECT_EQ(hub.calls[0].note, Note::kUpdateMsgsDisplay);
  EXPECT_EQ(hub.calls[0].change, TMsgsChange::kRemoved);
  EXPECT_EQ(hub.calls[0].mailbox, inbox);
  EXPECT_EQ(hub.calls[0].numbers, (std::vector<int32_t>{3, 1}));  // 9 is no message
  // The target by its registered name, with the numbers the messages got there.
  EXPECT_EQ(hub.calls[1].note, Note::kUpdateMsgsDisplay);
  EXPECT_EQ(hub.calls[1].change, TMsgsChange::kAdded);
  EXPECT_EQ(hub.calls[1].mailbox, "work");
  EXPECT_EQ(hub.calls[1].numbers, (std::vector<int32_t>{1, 2}));
  // The extracted attachment follows its message (now number 1 of "work").
  EXPECT_EQ(manager->Attachments().Find("work", 1, 1), dir.File("att"));
  EXPECT_EQ(manager->Attachments().Find(inbox, 3, 1), "");
}

TEST_F(OperationsTest, AMoveThatFailsHalfWayTellsWhatMoved) {
  // Message 3's record points outside the box file: 1 moves, then the batch stops.
  std::string path = manager->Registry().PathOfName(inbox) + ".IND";
  std::string index = IndexBytes(inbox);
  // Records count from 0, so position 2 is message 3. The new offset, 1 << 28 or 268435456, lies
  // far beyond the end of the small box file, and moving that message fails.
  StoreInt32(reinterpret_cast<uint8_t*>(&index[RecordPosition(2) + kRecordOffsetAt]), 1 << 28);
  dir.Write(std::filesystem::relative(path, dir.path()).string(), index);
  EXPECT_THROW(ops().TransferMessages(inbox, {1, 3, 4}, "work"), EFileException);
  // Message 1 stays moved and is reported although the call throws; message 4, listed after the
  // failing one, is not moved.
  EXPECT_EQ(Subjects("work"), std::vector<std::string>{"message 1"});
  ASSERT_EQ(hub.calls.size(), 1u);
  EXPECT_EQ(hub.calls[0].numbers, std::vector<int32_t>{1});
}

TEST_F(OperationsTest, DeletingMovesToTrashAndInTheTrashDeletesForGood) {
  ops().DeleteMessages(inbox, {2});
  EXPECT_EQ(Subjects(trash), std::vector<std::string>{"message 2"});
  hub.calls.clear();
  // Message 2 of the inbox became number 1 in the trash. Deleting it there has no target mailbox,
  // so a single note follows.
  ops().DeleteMessages(trash, {1});
  EXPECT_TRUE(Subjects(trash).empty());
  ASSERT_EQ(hub.Count(Note::kUpdateMsgsDisplay), 1u);
  EXPECT_EQ(hub.calls[0].mailbox, trash);
}

TEST_F(OperationsTest, SameMailboxOrEmptyListDoesNothing) {
  std::string before = IndexBytes(inbox);
  ops().TransferMessages(inbox, {1, 2}, inbox);
  ops().TransferMessages(inbox, {}, "work");
  ops().SetUnread(inbox, {}, 0);
  EXPECT_EQ(IndexBytes(inbox), before);
  EXPECT_TRUE(hub.calls.empty());
}

TEST_F(OperationsTest, EncryptedTargetIsRefusedWithAWarning) {
  TMailBox(manager->Registry().PathOfName("work")).SetEncrypted(true);
  prompt.Expect(msgresult::kOK);
  ops().TransferMessages(inbox, {1}, "work");
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text, LoadText(text::kErrorMailCannotMovedIntoEncrypted));
  EXPECT_EQ(prompt.asked()[0].kind, TMsgKind::kWarning);
  EXPECT_EQ(Subjects(inbox).size(), 4u);
  EXPECT_TRUE(hub.calls.empty());
}

TEST_F(OperationsTest, EmptyTrashMarksEverythingDeleted) {
  ops().DeleteMessages(inbox, {1, 2, 4});
  hub.calls.clear();
  ops().EmptyTrash();
  EXPECT_TRUE(Subjects(trash).empty());
  ASSERT_EQ(hub.calls.size(), 1u);
  // These are the numbers the three messages got in the trash, not 1, 2 and 4 as they were in the
  // inbox.
  EXPECT_EQ(hub.calls[0].numbers, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(hub.calls[0].change, TMsgsChange::kRemoved);
}

TEST_F(OperationsTest, SettingAFieldWritesAndTellsOnlyWhatChanged) {
  // Add stores each message with unread set to 1, so clearing it is a real change for 2 and 3; 9
  // does not exist and is left out of the note.
  ops().SetUnread(inbox, {2, 9, 3}, 0);
  EXPECT_EQ(Head(inbox, 2).unread, 0);
  EXPECT_EQ(Head(inbox, 1).unread, 1);
  ASSERT_EQ(hub.calls.size(), 1u);
  EXPECT_EQ(hub.calls[0].change, TMsgsChange::kChanged);
  EXPECT_EQ(hub.calls[0].numbers, (std::vector<int32_t>{2, 3}));

  // Already read: nothing written, nothing told.
  std::string before = IndexBytes(inbox);
  hub.calls.clear();
  ops().SetUnread(inbox, {2, 3}, 0);
  EXPECT_EQ(IndexBytes(inbox), before);
  EXPECT_TRUE(hub.calls.empty());

  ops().SetLabel(inbox, {4}, 6);
  EXPECT_EQ(Head(inbox, 4).label, 6);
  ops().SetSendState(inbox, {1, 4}, sendstate::kSent);
  EXPECT_EQ(Head(inbox, 1).state, sendstate::kSent);
  EXPECT_EQ(hub.calls.back().numbers, (std::vector<int32_t>{1, 4}));
  // An unknown number is skipped, but an unknown mailbox is an error.
  EXPECT_THROW(ops().SetLabel("no such box", {1}, 1), Exception);
}

TEST_F(OperationsTest, SelectionAndNeighbours) {
  std::vector<int32_t> numbers{99};
  // Three answers are told apart: no selection at all leaves the caller's list untouched, a
  // selection without a mailbox returns an empty name and clears the list, and a full one returns
  // the name with its numbers.
  EXPECT_FALSE(manager->GetSelection(numbers));
  EXPECT_EQ(numbers, std::vector<int32_t>{99});
  hub.hasSelection = true;
  EXPECT_EQ(manager->GetSelection(numbers), std::optional<std::string>(""));
  EXPECT_TRUE(numbers.empty());
  hub.selectedBox = TMsgIdentify{"work", kNoMessage};
  hub.selectedNumbers = {5, 6};
  EXPECT_EQ(manager->GetSelection(numbers), std::optional<std::string>("work"));
  EXPECT_EQ(numbers, (std::vector<int32_t>{5, 6}));

  // Without an answer from the window, file order.
  EXPECT_EQ(manager->NeighbourMessage(inbox, 2, true), 3);
  // An answer from the window wins over file order, even though the inbox holds no message 42.
  hub.neighbour = [](bool, TMsgIdentify& m) {
    m.number = 42;
    return true;
  };
  EXPECT_EQ(manager->NeighbourMessage(inbox, 2, true), 42);
}

TEST(SystemManager, CachedSettingsAreSavedAtDestruction) {
  TempDir dir;
  dir.Write("kestrel.INI", "[System]\r\nmailroot=" + dir.path() + "\r\n");
  RecordingHub hub;
  ScriptedPrompt prompt;
  {
    TSystemManager manager(dir.File("kestrel.INI"), hub, prompt);
    // The file was written without a wordwrap entry, so the manager starts from the default and
    // flips it. The inner scope ends the manager before the file is read again; a value that was
    // not saved would load as the default and fail the last check.
    manager.Settings().SetWordwrap(!manager.Settings().wordwrap, hub);
    EXPECT_EQ(hub.Count(Note::kSettingChanged), 1u);
  }
  TSetupManager setup(dir.File("kestrel.INI"));
  EXPECT_EQ(TCachedSettings::Load(setup).wordwrap, !TCachedSettings().wordwrap);
}

}  // namespace
}  // namespace kestrel
