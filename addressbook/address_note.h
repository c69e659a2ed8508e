#pragma once
// One address book entry: its head (nickname and address, kept in the index record) and
// its contact details (kept as text lines in the box file, where a mailbox keeps a
// message).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// Widths of the stored texts, in bytes.
namespace addresswidth {
inline constexpr size_t kNickname = 32;
inline constexpr size_t kAddress = 64;
inline constexpr size_t kTelephone = 24;  // HomeTel, OfficeTel, Fax
inline constexpr size_t kCompany = 255;
inline constexpr size_t kHomeAddress = 64;
inline constexpr size_t kPostCode = 16;
inline constexpr size_t kHomePage = 255;
}  // namespace addresswidth

inline constexpr int32_t kNoEntry = -1;

struct TAddressHead {
  int32_t Id = kNoEntry;  // identity of the entry's index record; -1 before it is stored
  uint8_t Flag = 0;
  std::string Nickname;
  std::string Address;

  bool operator==(const TAddressHead&) const = default;
};

struct TAddressNote {
  TAddressHead head;
  std::string HomeTel;
  std::string OfficeTel;
  std::string Fax;
  std::string Company;
  std::string HomeAddress;
  std::string PostCode;
  std::string HomePage;
  std::vector<std::string> Notes;

  bool operator==(const TAddressNote&) const = default;
  void Clear() { *this = TAddressNote(); }
  // Cuts every text to its width, as it is stored.
  void CutToWidths();
};

// The entry text: "HomeTel: ", "OfficeTel: ", "Company: ", "HomeAddress: ", "PostCode: ",
// "Fax: ", "HomePage: " lines, an empty line, then the note lines; CR LF after each.
std::string FormatNote(const TAddressNote& note);
// Reads the details of an entry text into `note` (its head untouched): the keys from the
// lines before the first empty line, each cut to its width; every later line is a note.
void ParseNote(std::string_view text, TAddressNote& note);

// Bytes 13..175 of the entry's index record: the identity copy, Flag, then Nickname and
// Address each as a length byte and its bytes (cut to 32 and 64), the rest zero.
void StoreHead(const TAddressHead& head, uint8_t* summary);
// The head stored in a summary, with `id` (taken from the record's offset 0).
TAddressHead LoadHead(const uint8_t* summary, int32_t id);

}  // namespace kestrel
