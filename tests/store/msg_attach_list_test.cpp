// The cache of extracted attachments.

#include "store/msg_attach_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

// Follows two extracted files through lookup, renaming and the end of the list that owns them. The
// inner block destroys the list, so the files can be checked afterwards.
TEST(MsgAttachList, FindIsExactRenameFollowsTheMessageDestroyingDeletesTheFiles) {
  test::TempDir dir;
  std::string a = dir.Write("a.tmp", "x"), b = dir.Write("b.tmp", "y");
  {
    TMsgAttachList list;
    list.Add("Inbox", 4, 0, a);
    list.Add("Inbox", 4, 1, b);
    EXPECT_EQ(list.Find("Inbox", 4, 1), b);
    EXPECT_EQ(list.Find("inbox", 4, 1), "");  // letter case counts
    EXPECT_EQ(list.Find("Inbox", 5, 1), "");
    list.Rename("Inbox", 4, "Work", 17);
    EXPECT_EQ(list.Find("Work", 17, 0), a);
    EXPECT_EQ(list.Find("Inbox", 4, 0), "");
    // The entries can no longer be found but still count, which lets the list delete their files
    // at its end.
    list.Rename("Work", 17, "", kNoMessage);  // deleted for good
    EXPECT_EQ(list.Find("Work", 17, 0), "");
    EXPECT_EQ(list.Count(), 2u);
  }
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
}

}  // namespace
}  // namespace kestrel
