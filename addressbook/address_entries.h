#pragma once
// The entries of an address book. A book is a TAddressBox: each entry is one index
// record, whose summary holds the entry's head, and one text in the box file holding its
// details (address_note.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/address_note.h"
#include "store/idx_file.h"

namespace kestrel {

// An entry text longer than this is not the program's (details and notes are a few
// lines): reading one raises EFileException kRead naming the box file.
inline constexpr int32_t kMaxEntryTextBytes = 1 << 20;

// Appends the head of every present entry, in file order.
void LoadEntryHeads(TAddressBox& book, std::vector<TAddressHead>& heads);
// Clears `note`, then fills it from the entry `id`; an absent entry leaves it cleared.
void LoadNote(TAddressBox& book, int32_t id, TAddressNote& note);
// Stores `note` as a new entry (its texts cut to their widths); its head's Id becomes
// the issued identity.
// With `durable` false the entry is not flushed; the caller syncs the book after a batch.
void AddNote(TAddressBox& book, TAddressNote& note, bool durable = true);
// Replaces the head and details of the entry with the note's Id (nothing when absent).
void SaveNote(TAddressBox& book, TAddressNote& note);
// The address of the first entry whose nickname equals `nickname` ignoring the case of
// ASCII letters; empty when there is none.
std::string FindAddress(TAddressBox& book, std::string_view nickname);
// The identity of that entry, or kNoEntry.
int32_t FindEntry(TAddressBox& book, std::string_view nickname);
// Gives the entry of `nickname` the address, keeping its identity and details; a new
// entry when there is none.
void SetAddress(TAddressBox& book, std::string_view nickname, std::string_view address);
// Marks the entry deleted; false when there is none.
bool DeleteEntry(TAddressBox& book, int32_t id);

}  // namespace kestrel
