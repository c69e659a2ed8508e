#pragma once
// A reader of mailbox and address-book pairs written from the file layout alone, sharing no
// code with the store, so that the stress checks do not trust the readers they test.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::stress {

struct TReadRecord {
  int32_t id = 0;
  bool deleted = false;
  int32_t offset = 0;
  int32_t length = 0;
  uint8_t state = 0;
  uint8_t unread = 0;
  uint16_t label = 0;
  std::string address;  // of a mail summary
  std::string subject;
  std::string nickname;  // of an address entry (same bytes, read the entry's way)
  std::string entryAddress;
  // The text, when the record points just behind a separator inside the box file.
  std::optional<std::string> text;
};

struct TReadPair {
  int32_t counter = 0;
  bool encrypted = false;
  std::vector<TReadRecord> records;  // every whole record, deleted ones too, in file order
};

// Reads base.IND and base.BOX; nullopt when the index is missing or shorter than its header.
std::optional<TReadPair> ReadPair(const std::string& base);

}  // namespace kestrel::stress
