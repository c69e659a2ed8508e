#pragma once
// Taking over the address books of two other mail programs into an address book: the
// nickname file of Eudora ("nndbase.txt": "alias" and "note" lines) and the address book
// that Netscape exports as HTML ("address.htm"). A file is read and checked as a whole
// before the first entry is stored, so a malformed file adds nothing; a store failure
// half-way takes the entries already added back out (they are marked deleted).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/address_note.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "store/idx_file.h"

namespace kestrel {

class EAddressFormat : public Exception {
 public:
  EAddressFormat() : Exception(std::string(LoadText(text::kErrorInvalidAddressFormat))) {}
};

enum TImportKind { kImportEudora = 0, kImportNetscape = 1 };

// An address file is a few hundred kilobytes; a larger file is refused (EFileException
// kRead) before it is read into memory.
inline constexpr size_t kMaxImportFileBytes = 16u << 20;
// More entries than this are not an address book: the file is refused with
// EAddressFormat rather than filling the book for hours.
inline constexpr size_t kMaxImportEntries = 0xFFFF;

// The entries of a nickname file, in order: an "alias" line gives an entry (nickname, the
// first address of its list), a "note" line for the last alias adds note lines split at
// byte 3. Any other line raises EAddressFormat; a line feed alone ends the file.
std::vector<TAddressNote> ParseEudora(std::string_view bytes);
// The entries of an HTML address book: each "<DT><A HREF=" line with a "mailto:" link
// gives an entry (the link text is its nickname), the first "<DD>" line after it its
// note. A link with "ALIASOF=", or without "</A>", ends the file.
std::vector<TAddressNote> ParseNetscape(std::string_view bytes);

// Parses the file named `fileName` and adds its entries to `book`; returns how many were
// added. A file that does not exist raises EFileException kOpen; an error while storing
// leaves no entry of the file in the book.
size_t ImportEudora(TAddressBox& book, const std::string& fileName);
size_t ImportNetscape(TAddressBox& book, const std::string& fileName);
// By kind (TImportKind); any other kind adds nothing and gives 0.
size_t ImportAddresses(TAddressBox& book, int kind, const std::string& fileName);

namespace detail {

// The lines of an import file as the importers see them: each ends at a line feed (not
// included) and at its first zero byte. A last line without a line feed is dropped, and a
// line feed alone ends the file (an empty line written as CR LF does not).
class TImportLines {
 public:
  explicit TImportLines(std::string_view bytes) : rest_(bytes) {}
  // The next line; false at the end of the file.
  bool Next(std::string_view& line);

 private:
  std::string_view rest_;
};

// Adds a parsed entry; one more than kMaxImportEntries raises EAddressFormat.
void AddEntry(std::vector<TAddressNote>& entries, const TAddressNote& note);
// Raises EAddressFormat when an entry's text is longer than a book reads back.
void CheckEntryTexts(const std::vector<TAddressNote>& entries);

}  // namespace detail
}  // namespace kestrel
