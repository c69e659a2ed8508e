#pragma once
// The summary of one stored message (a header entry) as the windows and the mailbox
// operations hold it, its stored form in bytes 13..175 of an index record, lists of
// entries and their sort.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/head_text.h"
#include "store/idx_record.h"
#include "settings/msg_identify.h"

namespace kestrel {

// Send states.
namespace sendstate {
inline constexpr uint8_t kReceived = 0;
inline constexpr uint8_t kSent = 1;
inline constexpr uint8_t kQueued = 2;
inline constexpr uint8_t kSaved = 3;  // in the outbox, not queued
}  // namespace sendstate

// Priorities as the program writes them.
namespace priority {
inline constexpr uint8_t kHigh = 1;
inline constexpr uint8_t kNormal = 3;
inline constexpr uint8_t kLow = 5;
}  // namespace priority

// In memory each text holds at most this many bytes.
inline constexpr size_t kHeadTextMaxBytes = 128;

// Summary field positions within an index record.
inline constexpr size_t kHeadNumberCopyAt = 13;
inline constexpr size_t kHeadStateAt = 17;
inline constexpr size_t kHeadUnreadAt = 18;
inline constexpr size_t kHeadAttachAt = 19;
inline constexpr size_t kHeadDateAt = 20;
inline constexpr size_t kHeadPriorityAt = 28;
inline constexpr size_t kHeadSizeAt = 29;
inline constexpr size_t kHeadTextsAt = 33;
inline constexpr size_t kHeadTextsSize = 128;
inline constexpr size_t kHeadLabelAt = 161;

// The fields are ordered by size, so that no padding comes between them: a mailbox window
// holds one of these for every message of the mailbox it shows.
struct TMailHead {
  double date = 0;     // days since 30 December 1899, time of day as fraction
  int32_t number = 0;  // kNoMessage for a message not yet stored
  int32_t size = 0;
  uint16_t label = 0;
  uint8_t state = 0;
  uint8_t unread = 0;
  uint8_t attachments = 0;
  uint8_t priority = 0;
  THeadText address;  // sender (received) or first recipient (outgoing)
  THeadText subject;

  bool operator==(const TMailHead&) const = default;
};

// Owns its entries.
using THeadList = std::vector<TMailHead>;

// Writes the head's stored form into bytes 13..175 of the record (the identity copy at 13,
// the fields, the two texts packed into 128 bytes, the label, 13 zero bytes). The texts
// are packed whole when together they are shorter than 126 bytes; otherwise the address
// keeps at most 63 bytes and the subject what is left of 126. A text ends at its first NUL,
// and a cut never leaves half of a two-byte character behind.
void StoreHead(const TMailHead& head, TIdxRecord& record);
// The head of a record: the number from offset 0, the fields from the summary, each text
// read up to its NUL and cut to 128 bytes, and the record's length as size when the
// stored size is 0.
TMailHead HeadOfRecord(const TIdxRecord& record);
// The same into an existing entry (every field is set); with a pool the texts are made
// by it (loading many heads).
void ReadHeadOf(const TIdxRecord& record, TMailHead& head, THeadTextPool* pool = nullptr);

// Sort keys.
namespace sortkey {
inline constexpr int kNone = 0;
inline constexpr int kDate = 1;
inline constexpr int kPriority = 2;
inline constexpr int kSize = 3;
inline constexpr int kAddress = 4;
inline constexpr int kSubject = 5;
inline constexpr int kLabel = 6;
}  // namespace sortkey

// The order in which the entries stand after sorting: position i of the result names the
// entry that comes i-th. Ascending keeps entries with equal keys in their order; descending
// puts them in reverse order. Dates of year 1900 or later sort as the same day and time in
// year - 1900, so that two-digit and four-digit years sort together. Texts compare as
// CompareNoCase does (a-z folded to A-Z, so "[tag]" sorts after the letters). O(n log n). Key 0 (or
// an unknown key) keeps the order.
std::vector<size_t> SortedOrder(const THeadList& list, int key, bool ascending);
// Sorts the list in place into SortedOrder.
void SortHeads(THeadList& list, int key, bool ascending);
// The sort's view of a date (exposed for the tests' reference sort).
double SortableDate(double date);

// Entries whose unread field is 1.
size_t CountUnread(const THeadList& list);

}  // namespace kestrel
