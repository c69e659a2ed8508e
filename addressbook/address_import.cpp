#include "addressbook/address_import.h"

#include <optional>

#include "addressbook/address_entries.h"
#include "settings/file_io.h"

namespace kestrel {
namespace detail {

bool TImportLines::Next(std::string_view& line) {
  const size_t end = rest_.find('\n');
  if (end == std::string_view::npos) return false;  // an unfinished last line
  if (end == 0) return false;                       // a line feed alone
  line = rest_.substr(0, end);
  line = line.substr(0, line.find('\0'));
  rest_.remove_prefix(end + 1);
  return true;
}

void AddEntry(std::vector<TAddressNote>& entries, const TAddressNote& note) {
  if (entries.size() >= kMaxImportEntries) throw EAddressFormat();
  entries.push_back(note);
}

void CheckEntryTexts(const std::vector<TAddressNote>& entries) {
  for (const TAddressNote& entry : entries) {
    if (FormatNote(entry).size() > static_cast<size_t>(kMaxEntryTextBytes)) throw EAddressFormat();
  }
}

}  // namespace detail

namespace {

std::string ReadImportFile(const std::string& fileName) {
  std::optional<std::string> bytes = ReadFileBytes(fileName, kMaxImportFileBytes);
  if (!bytes) RaiseFileError(EFileException::kOpen, fileName);
  return std::move(*bytes);
}

// Marks the entries deleted again. A failure here changes nothing for the caller, who
// is already handling the error that made the import stop.
void TakeBack(TAddressBox& book, const std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    try {
      book.DeleteMessage(id);
    } catch (const Exception&) {
    }
  }
}

// An import adds all its entries or none, also when the disk fails half-way. The entries
// are flushed together at the end, not one by one, and the book is locked and opened once
// for all of them.
size_t StoreEntries(TAddressBox& book, std::vector<TAddressNote> entries) {
  std::vector<int32_t> added;
  try {
    const TIdxFile::TAppendBatch batch(book);
    for (TAddressNote& entry : entries) {
      AddNote(book, entry, /*durable=*/false);
      added.push_back(entry.head.Id);
    }
    book.Sync();
  } catch (const Exception&) {
    TakeBack(book, added);
    throw;
  }
  return entries.size();
}

}  // namespace

size_t ImportEudora(TAddressBox& book, const std::string& fileName) {
  return StoreEntries(book, ParseEudora(ReadImportFile(fileName)));
}

size_t ImportNetscape(TAddressBox& book, const std::string& fileName) {
  return StoreEntries(book, ParseNetscape(ReadImportFile(fileName)));
}

size_t ImportAddresses(TAddressBox& book, int kind, const std::string& fileName) {
  switch (kind) {
    case kImportEudora: return ImportEudora(book, fileName);
    case kImportNetscape: return ImportNetscape(book, fileName);
    default: return 0;
  }
}

}  // namespace kestrel
