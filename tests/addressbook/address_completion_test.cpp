// Completion of a recipient being typed, over every address book.

#include "addressbook/address_completion.h"

#include <gtest/gtest.h>

#include "addressbook/address_books.h"
#include "addressbook/address_entries.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

TEST(AddressCompletion, NicknamesAndAddressesOfEveryBookInOrder) {
  test::TempDir dir;
  NewBook(dir.path(), "work");
  std::vector<TOpenBook> books = OpenBooks(dir.File("address"), dir.path());
  ASSERT_EQ(books.size(), 2u);
  SetAddress(*books[0].book, "Wang", "wang@example.org");
  SetAddress(*books[0].book, "li", "wa@example.org");  // by its address
  SetAddress(*books[0].book, "zhao", "zhao@example.org");
  SetAddress(*books[1].book, "wang", "other@example.org");  // the lookup finds the first
  SetAddress(*books[1].book, "Wanda", "wanda@example.org");
  SetAddress(*books[1].book, "\xCD\xF5", "w2@example.org");  // 王

  struct Row {
    const char* typed;
    size_t limit;
    std::vector<std::string> entries;
  };
  const Row rows[] = {
      {"wa", 10, {"Wang", "li", "Wanda"}},
      {" WAN", 10, {"Wang", "Wanda"}},
      {"wa", 2, {"Wang", "li"}},
      {"\xCD\xF5", 10, {"\xCD\xF5"}},
      {"q", 10, {}},
      {"", 10, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    std::vector<std::string> entries;
    for (const TCompletion& c : CompleteRecipient(row.typed, books, row.limit)) entries.push_back(c.entry);
    EXPECT_EQ(entries, row.entries);
  }
  EXPECT_EQ(CompleteRecipient("wang", books, 10).front().address, "wang@example.org");
}

}  // namespace
}  // namespace kestrel
