#pragma once
// The list of address books: the default book (in the mail directory, kept open by the
// system manager for the whole run) first, then the further books of the address-book
// directory (AddressDirectory(), settings/startup.h), each the pair <base>.IND / <base>.BOX
// named for the user by the title in its index header. And the recipient lookup that
// runs through them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/idx_file.h"

namespace kestrel {

class TRuntimeAddress;

struct TBookPlace {
  std::string name;  // display name: text::kListEntryDefaultAddressBook for the default book, else
                     // its title
  std::string basePath;  // without extension
};

struct TOpenBook {
  std::string name;
  std::unique_ptr<TAddressBox> book;
};

// The default book at `defaultBase`, then every "*.IND" file of `bookDirectory` in the
// order of their file names. Each further book's index header is read for its title, so
// an unreadable one makes the listing fail (EFileException).
std::vector<TBookPlace> ListBooks(const std::string& defaultBase, const std::string& bookDirectory);
// ListBooks with each book opened (a missing default book is created empty).
std::vector<TOpenBook> OpenBooks(const std::string& defaultBase, const std::string& bookDirectory);

// Creates an empty book titled `title` in `bookDirectory`, with a base name made from the
// title's Latin letters (MakeBookBaseName); returns its base path.
std::string NewBook(const std::string& bookDirectory, std::string_view title);
// The files keep their names; only the title (at most 16 bytes) changes.
void RenameBook(TAddressBox& book, std::string_view title);
// Deletes the book's two files (a missing one is not an error).
void DeleteBook(const std::string& basePath);

// The address that mail to `nickname` goes to: the name list of the run (exact names),
// else the first book in list order that knows the nickname (ASCII case ignored), else the
// nickname itself when it holds an "@", else empty (not an address).
std::string LookupAddress(std::string_view nickname, const TRuntimeAddress& names,
                          std::vector<TOpenBook>& books);

// The base name for a new pair of files in `directory`: the first five Latin letters of
// `name` in upper case, padded with "A", then the first number n from 1 for which
// directory/<letters><n><extension> does not exist. Two-byte characters never contribute
// letters. EFileException kCreate when 1 to 999 are all taken.
std::string MakeBookBaseName(const std::string& directory, std::string_view name,
                             std::string_view extension);

}  // namespace kestrel
