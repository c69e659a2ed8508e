/*
 * Checks the rules that enable main menu items, as plain functions from a state to a set of flags,
 * with no window needed. The File menu rule is run over a table of active windows, the mailbox
 * rule over mailbox kinds with and without encryption, and the sort items are matched to their
 * numeric keys.
 */
#include "app/main_menu_rules.h"

#include <gtest/gtest.h>

#include "app/box_registry.h"
#include "store/mail_head.h"

namespace kestrel {
namespace {

TEST(MainMenuRules, FileMenuFollowsTheActiveChildAndItsSelection) {
  struct Row {
    const char* name;
    TActiveWindow active;
    bool open, saveAs, find;
  };
  // As the rows show, the flags stand for a child window, a mailbox window, a compose window and a
  // message at hand. The compose flag outweighs the last one: its row has a message, yet nothing
  // is enabled.
  const Row rows[] = {
      {"no child", {}, false, false, false},
      {"mailbox window, nothing selected", {true, true, false, false}, false, false, true},
      {"mailbox window with a selection", {true, true, false, true}, true, true, true},
      {"viewer with its message", {true, false, false, true}, false, true, false},
      {"compose window", {true, false, true, true}, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TFileMenuRule rule = FileMenuRule(row.active);
    EXPECT_EQ(rule.open, row.open);
    EXPECT_EQ(rule.saveAs, row.saveAs);
    EXPECT_EQ(rule.find, row.find);
  }
}

TEST(MainMenuRules, FixedMailboxesAreNeverRenamedDeletedOrEncrypted) {
  for (uint8_t kind : {boxkind::kInbox, boxkind::kOutbox, boxkind::kTrash}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const TBoxMenuRule rule = BoxMenuRule(kind, false);
    EXPECT_FALSE(rule.rename || rule.remove || rule.encrypt);
    EXPECT_TRUE(rule.compressOne && rule.properties);
  }
}

TEST(MainMenuRules, AnEncryptedUserMailboxCanOnlyBeDecrypted) {
  const TBoxMenuRule plain = BoxMenuRule(boxkind::kUser, false);
  EXPECT_TRUE(plain.rename && plain.remove && plain.encrypt && plain.compressOne &&
              plain.properties);
  EXPECT_FALSE(plain.decrypts);

  const TBoxMenuRule locked = BoxMenuRule(boxkind::kUser, true);
  // The encrypt item stays enabled for an encrypted mailbox because it then works the other way;
  // decrypts tells which.
  EXPECT_TRUE(locked.encrypt && locked.decrypts);
  EXPECT_FALSE(locked.rename || locked.remove || locked.compressOne || locked.properties);
}

TEST(MainMenuRules, SortItemsGiveTheHeaderListKeys) {
  EXPECT_EQ(SortKeyOf(TSortItem::kNone), sortkey::kNone);
  // Compared with literal numbers, so renumbering the keys fails here.
  EXPECT_EQ(SortKeyOf(TSortItem::kDate), 1);
  EXPECT_EQ(SortKeyOf(TSortItem::kPriority), 2);
  EXPECT_EQ(SortKeyOf(TSortItem::kSize), 3);
  EXPECT_EQ(SortKeyOf(TSortItem::kAddress), 4);
  EXPECT_EQ(SortKeyOf(TSortItem::kSubject), 5);
}

}  // namespace
}  // namespace kestrel
