/*
 * Stores and reads address entries, each split between an index record, whose summary holds the
 * head, and a text in the box file with the details. Both writers cut the caller's note first and
 * then build the two halves from it. Lookups by nickname go through the shared index of
 * NicknameIndexOf and not through a scan of their own.
 */
#include "addressbook/address_entries.h"

#include <optional>

#include "addressbook/nickname_index.h"
#include "settings/exception.h"
#include "store/stream.h"

namespace kestrel {
namespace {

TIdxRecord RecordOf(const TAddressHead& head) {
  TIdxRecord record;
  record.SetIdentity(head.Id);
  StoreHead(head, record.Summary());
  return record;
}

}  // namespace

void LoadEntryHeads(TAddressBox& book, std::vector<TAddressHead>& heads) {
  book.ScanRecords([&](const TIdxRecord& record, int64_t) {
    if (!record.Deleted()) heads.push_back(LoadHead(record.Summary(), record.Identity()));
    return true;
  });
}

void LoadNote(TAddressBox& book, int32_t id, TAddressNote& note) {
  note.Clear();
  const std::optional<TIdxRecord> record = book.GetRecord(id);
  if (!record) return;
  // Checked before the text is read, so a damaged length does not cause a huge read.
  if (record->Length() > kMaxEntryTextBytes)
    RaiseFileError(EFileException::kRead, book.BoxFileName());
  note.head = LoadHead(record->Summary(), id);
  TMemoryStream text;
  if (book.ReadMessage(id, text)) ParseNote(text.Bytes(), note);
}

void AddNote(TAddressBox& book, TAddressNote& note, bool durable) {
  note.CutToWidths();
  TIdxRecord record = RecordOf(note.head);
  TMemoryStream text(FormatNote(note));
  book.Append(record, text, 0, text.Size(), durable);
  // Set after the append has returned; if it throws, the note keeps its old Id.
  note.head.Id = record.Identity();
}

void SaveNote(TAddressBox& book, TAddressNote& note) {
  note.CutToWidths();
  TIdxRecord record = RecordOf(note.head);
  TMemoryStream text(FormatNote(note));
  book.ReplaceText(record, text);
}

std::string FindAddress(TAddressBox& book, std::string_view nickname) {
  // Find points into the index, so this pointer must be held until the result has been copied out.
  const std::shared_ptr<const TNicknameIndex> index = NicknameIndexOf(book);
  const TAddressHead* head = index->Find(nickname);
  return head ? head->Address : std::string();
}

int32_t FindEntry(TAddressBox& book, std::string_view nickname) {
  const std::shared_ptr<const TNicknameIndex> index = NicknameIndexOf(book);
  const TAddressHead* head = index->Find(nickname);
  return head ? head->Id : kNoEntry;
}

void SetAddress(TAddressBox& book, std::string_view nickname, std::string_view address) {
  TAddressNote note;
  const int32_t id = FindEntry(book, nickname);
  if (id != kNoEntry) {
    // SaveNote rewrites head and details together, so the old entry is loaded first or its details
    // would be lost. The stored spelling of the nickname stays: "BOB" updates "Bob" without
    // renaming it.
    LoadNote(book, id, note);
    note.head.Address = address;
    SaveNote(book, note);
    return;
  }
  note.head.Nickname = nickname;
  note.head.Address = address;
  AddNote(book, note);
}

bool DeleteEntry(TAddressBox& book, int32_t id) { return book.DeleteMessage(id); }

}  // namespace kestrel
