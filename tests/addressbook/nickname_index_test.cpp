// The nickname index behind the lookup: it answers as a scan of the book would, also right
// after the book was changed through another object or had its files replaced.

#include "addressbook/nickname_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "addressbook/address_entries.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

// Checks that nickname lookups through one book object stay right while the book changes behind
// it. The changes come through a second object on the same path or by renaming other files over
// the book's own, and after each one FindAddress is asked again. Prefix completion and the removal
// of the index file are tested on books of their own.
void Add(TAddressBox& book, const std::string& nickname, const std::string& address) {
  TAddressNote note;
  note.head.Nickname = nickname;
  note.head.Address = address;
  AddNote(book, note);
}

TEST(NicknameIndexTest, LookupsFollowEveryChangeOfTheBook) {
  test::TempDir dir;
  TAddressBox fresh(dir.File("fresh"));  // to replace the book's files later, unseen
  Add(fresh, "zhao", "z1");
  TAddressBox book(dir.File("address"));
  Add(book, "wang", "w1");
  Add(book, "Wang", "second");
  // Asked once before the changes, so that an index kept for the book is already older than they
  // are.
  ASSERT_EQ(FindAddress(book, "WANG"), "w1");
  TAddressBox other(dir.File("address"));  // as a window holds it
  struct Step {
    const char* name;
    std::function<void()> change;
    std::string nickname, address;
  };
  // The order matters, as each step starts from the book the previous one left: once the entry
  // with w2 is deleted, "Wang" with its address "second" is the first match.
  const std::vector<Step> steps = {
      {"address changed in place", [&] { SetAddress(other, "wang", "w2"); }, "wang", "w2"},
      {"entry added", [&] { Add(other, "li", "l1"); }, "LI", "l1"},
      {"first entry deleted", [&] { DeleteEntry(other, FindEntry(other, "wang")); }, "wang",
       "second"},
      {"files replaced by another program",
       [&] {
         std::filesystem::rename(dir.File("fresh.IND"), dir.File("address.IND"));
         std::filesystem::rename(dir.File("fresh.BOX"), dir.File("address.BOX"));
       },
       "zhao", "z1"},
      {"files replaced: the old entries are gone", [] {}, "li", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(FindAddress(book, step.nickname), step.address);
  }
}

TEST(NicknameIndexTest, CompletionListsTheNicknamesStartingWithAPrefixInFileOrder) {
  test::TempDir dir;
  TAddressBox book(dir.File("address"));
  for (const char* nickname : {"wangli", "li", "Wang", "\xCD\xF5"}) Add(book, nickname, "a");
  std::vector<std::string> found;
  for (const TAddressHead* head : NicknameIndexOf(book)->StartingWith("WAN"))
    found.push_back(head->Nickname);
  // The prefix ignores case like the lookup, and the results keep file order; sorted by name,
  // "Wang" would come first.
  EXPECT_EQ(found, (std::vector<std::string>{"wangli", "Wang"}));
  EXPECT_EQ(NicknameIndexOf(book)->StartingWith("").size(), 4u);
}

TEST(NicknameIndexTest, AMissingBookFailsAsAScanWould) {
  test::TempDir dir;
  TAddressBox book(dir.File("address"));
  Add(book, "wang", "w1");
  EXPECT_EQ(FindAddress(book, "wang"), "w1");
  std::filesystem::remove(dir.File("address.IND"));
  // The same lookup has just succeeded, so an answer remembered from it must not hide that the
  // index file is gone.
  EXPECT_THROW(FindAddress(book, "wang"), EFileException);
}

}  // namespace
}  // namespace kestrel
