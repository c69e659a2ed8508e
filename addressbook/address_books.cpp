#include "addressbook/address_books.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "addressbook/address_entries.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/mailbox_recovery.h"
#include "message/header_fields.h"
#include "message/runtime_address.h"
#include "text/text_bytes.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel {
namespace {
constexpr size_t kBaseLetters = 5;
constexpr int kMaxBaseNumber = 999;
constexpr size_t kIndexExtensionSize = std::string_view(kIndexExtension).size();

// The base paths of the "*.IND" files of the directory, sorted by file name. The work files
// of a compress are no books (opening the book settles them).
std::vector<std::string> FurtherBookBases(const std::string& bookDirectory) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(bookDirectory, error);
  if (error == std::errc::no_such_file_or_directory) return {};  // no further books yet
  // A failed open or a failed step ends the loop through `error` instead of throwing. The check
  // after the loop turns it into an exception, so a half-read directory is not taken for the full
  // list.
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code statError;  // a dangling link is simply not a book
    // A name no longer than the extension would leave an empty base name.
    if (!it->is_regular_file(statError) || name.size() <= kIndexExtensionSize ||
        !name.ends_with(kIndexExtension) || IsCompressWorkFile(name)) {
      continue;
    }
    names.push_back(name.substr(0, name.size() - kIndexExtensionSize));
  }
  if (error) RaiseFileError(EFileException::kRead, bookDirectory);
  // Directory iteration has no defined order. Sorting fixes the order of the list, and with it
  // which book wins when two know the same nickname.
  std::sort(names.begin(), names.end());
  std::vector<std::string> bases;
  for (const std::string& name : names) bases.push_back(JoinPath(bookDirectory, name));
  return bases;
}

// Steps by whole characters, so the second byte of a two-byte character is not mistaken for a
// letter. "Bob-2 x" gives BOBX, padded to BOBXA; a name without Latin letters gives AAAAA.
std::string BaseLetters(std::string_view name) {
  std::string letters;
  for (size_t i = 0; i < name.size() && letters.size() < kBaseLetters; i += CharLength(name, i)) {
    const char c = AsciiUpper(name[i]);
    if (CharLength(name, i) == 1 && c >= 'A' && c <= 'Z') letters.push_back(c);
  }
  letters.resize(kBaseLetters, 'A');
  return letters;
}

}  // namespace

std::vector<TBookPlace> ListBooks(const std::string& defaultBase,
                                  const std::string& bookDirectory) {
  std::vector<TBookPlace> places{
      {std::string(LoadText(text::kListEntryDefaultAddressBook)), defaultBase}};
  for (const std::string& base : FurtherBookBases(bookDirectory)) {
    places.push_back({TAddressBox(base).Header().Title(), base});
  }
  return places;
}

std::vector<TOpenBook> OpenBooks(const std::string& defaultBase, const std::string& bookDirectory) {
  std::vector<TOpenBook> books;
  // The list is a temporary that lives as long as the loop, so its names can be moved out.
  for (TBookPlace& place : ListBooks(defaultBase, bookDirectory)) {
    books.push_back({std::move(place.name), std::make_unique<TAddressBox>(place.basePath)});
  }
  return books;
}

std::string MakeBookBaseName(const std::string& directory, std::string_view name,
                             std::string_view extension) {
  const std::string letters = BaseLetters(name);
  // The lowest free number wins, so gaps are filled: with BOBXA1 and BOBXA3 present the result is
  // BOBXA2.
  for (int n = 1; n <= kMaxBaseNumber; ++n) {
    const std::string base = letters + std::to_string(n);
    if (!FileExists(JoinPath(directory, base + std::string(extension)))) return base;
  }
  // Taking a number in use would give two books the same files.
  RaiseFileError(EFileException::kCreate,
                 JoinPath(directory, letters + std::to_string(kMaxBaseNumber)));
}

std::string NewBook(const std::string& bookDirectory, std::string_view title) {
  const std::string basePath =
      JoinPath(bookDirectory, MakeBookBaseName(bookDirectory, title, kIndexExtension));
  TAddressBox(basePath).WriteTitle(title);
  return basePath;
}

void RenameBook(TAddressBox& book, std::string_view title) { book.WriteTitle(title); }

void DeleteBook(const std::string& basePath) {
  // The index first: a book without it no longer lists, whatever happens to the box file.
  DeleteFileIfPresent(basePath + kIndexExtension);
  DeleteFileIfPresent(basePath + kBoxExtension);
}

std::string LookupAddress(std::string_view nickname, const TRuntimeAddress& names,
                          std::vector<TOpenBook>& books) {
  if (std::string value = names.FindValue(nickname); !value.empty()) return value;
  for (TOpenBook& book : books) {
    // An entry with an empty address counts as not found, so a later book can still supply one.
    if (std::string address = FindAddress(*book.book, nickname); !address.empty()) return address;
  }
  return HasAtSign(nickname) ? std::string(nickname) : std::string();
}

}  // namespace kestrel
