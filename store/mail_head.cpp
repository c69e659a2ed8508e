#include "store/mail_head.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "message/text_bytes.h"
#include "store/day_count.h"

namespace kestrel {

namespace {

// Texts shorter than this together are stored whole.
constexpr size_t kWholeTextsBelow = 126;
constexpr size_t kCutAddressBytes = 63;

// The first day of 1900 in the day count; earlier dates sort as they are.
constexpr double kFirstDayOf1900 = 2.0;
// Beyond any calendar date: left as it is rather than converted.
constexpr double kFarFuture = 1e9;

void PutText(uint8_t* at, std::string_view text) { std::memcpy(at, text.data(), text.size()); }

// The text from `from` up to the next NUL or the end of the area.
std::string_view AreaText(std::string_view area, size_t from) {
  if (from >= area.size()) return {};
  std::string_view rest = area.substr(from);
  return rest.substr(0, rest.find('\0'));
}

template <typename Less>
std::vector<size_t> StableOrder(size_t n, bool ascending, Less less) {
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  if (ascending) {
    std::stable_sort(order.begin(), order.end(), less);
  } else {
    // Inserting each entry before the first one that is not greater leaves equal entries
    // in reverse order: a stable descending sort of the reversed list.
    std::reverse(order.begin(), order.end());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(b, a); });
  }
  return order;
}

template <typename Key>
std::vector<size_t> OrderByKeys(const std::vector<Key>& keys, bool ascending) {
  return StableOrder(keys.size(), ascending, [&](size_t a, size_t b) { return keys[a] < keys[b]; });
}

template <typename Field>
std::vector<size_t> OrderByField(const THeadList& list, bool ascending, Field field) {
  using Key = decltype(field(list.front()));
  std::vector<Key> keys;
  keys.reserve(list.size());
  for (const TMailHead& head : list) keys.push_back(field(head));
  return OrderByKeys(keys, ascending);
}

std::vector<size_t> OrderByText(const THeadList& list, bool ascending,
                                const std::string TMailHead::*text) {
  return StableOrder(list.size(), ascending, [&](size_t a, size_t b) {
    return CompareNoCase(list[a].*text, list[b].*text) < 0;
  });
}

}  // namespace

void StoreHead(const TMailHead& head, TIdxRecord& record) {
  uint8_t* b = record.bytes.data();
  std::fill(b + kIdxSummaryOffset, b + kIdxRecordSize, uint8_t{0});
  StoreInt32(b + kHeadNumberCopyAt, head.number);
  b[kHeadStateAt] = head.state;
  b[kHeadUnreadAt] = head.unread;
  b[kHeadAttachAt] = head.attachments;
  StoreDouble(b + kHeadDateAt, head.date);
  b[kHeadPriorityAt] = head.priority;
  StoreInt32(b + kHeadSizeAt, head.size);
  std::string_view address = FitText(head.address, kHeadTextMaxBytes);
  std::string_view subject = FitText(head.subject, kHeadTextMaxBytes);
  if (address.size() + subject.size() >= kWholeTextsBelow) {
    address = FitText(address, kCutAddressBytes);
    subject = FitText(subject, kWholeTextsBelow - address.size());
  }
  PutText(b + kHeadTextsAt, address);
  PutText(b + kHeadTextsAt + address.size() + 1, subject);
  StoreUInt16(b + kHeadLabelAt, head.label);
}

TMailHead HeadOfRecord(const TIdxRecord& record) {
  const uint8_t* b = record.bytes.data();
  TMailHead head;
  head.number = record.Identity();
  head.state = b[kHeadStateAt];
  head.unread = b[kHeadUnreadAt];
  head.attachments = b[kHeadAttachAt];
  head.date = LoadDouble(b + kHeadDateAt);
  head.priority = b[kHeadPriorityAt];
  head.size = LoadInt32(b + kHeadSizeAt);
  if (head.size == 0) head.size = record.Length();
  std::string_view area(reinterpret_cast<const char*>(b + kHeadTextsAt), kHeadTextsSize);
  std::string_view address = AreaText(area, 0);
  head.address.assign(address);
  head.subject.assign(AreaText(area, address.size() + 1));
  head.label = LoadUInt16(b + kHeadLabelAt);
  return head;
}

double SortableDate(double date) {
  // A date that is not a number gets one place, before every other, so that the order
  // stays well defined.
  if (std::isnan(date)) return -std::numeric_limits<double>::infinity();
  if (date < kFirstDayOf1900 || date >= kFarFuture) return date;
  const double day = std::floor(date);
  int64_t y = 0;
  unsigned m = 0, d = 0;
  CalendarOfDay(static_cast<int64_t>(day), y, m, d);
  const int64_t normalised = DayNumberOf(y - 1900, m, d);
  return static_cast<double>(normalised) + (date - day);
}

std::vector<size_t> SortedOrder(const THeadList& list, int key, bool ascending) {
  switch (key) {
    case sortkey::kDate:
      return OrderByField(list, ascending, [](const TMailHead& h) { return SortableDate(h.date); });
    case sortkey::kPriority:
      return OrderByField(list, ascending, [](const TMailHead& h) { return h.priority; });
    case sortkey::kSize:
      return OrderByField(list, ascending, [](const TMailHead& h) { return h.size; });
    case sortkey::kAddress:
      return OrderByText(list, ascending, &TMailHead::address);
    case sortkey::kSubject:
      return OrderByText(list, ascending, &TMailHead::subject);
    case sortkey::kLabel:
      return OrderByField(list, ascending, [](const TMailHead& h) { return h.label; });
    default: {
      std::vector<size_t> order(list.size());
      std::iota(order.begin(), order.end(), size_t{0});
      return order;
    }
  }
}

void SortHeads(THeadList& list, int key, bool ascending) {
  if (key == sortkey::kNone || list.empty()) return;
  std::vector<size_t> order = SortedOrder(list, key, ascending);
  THeadList sorted;
  sorted.reserve(list.size());
  for (size_t i : order) sorted.push_back(std::move(list[i]));
  list.swap(sorted);
}

size_t CountUnread(const THeadList& list) {
  return static_cast<size_t>(
      std::count_if(list.begin(), list.end(), [](const TMailHead& h) { return h.unread == 1; }));
}

}  // namespace kestrel
