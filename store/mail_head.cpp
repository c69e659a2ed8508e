#include "store/mail_head.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/text_bytes.h"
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

// Where the NULs of the text area are: bit i (of the 128) set when byte i is NUL. Found
// without a branch for each text, since the texts' lengths differ from head to head.
struct TNulBits {
  std::array<uint64_t, 2> words{};

  explicit TNulBits(const uint8_t* area) {
    static_assert(kHeadTextsSize == 128);
#if defined(__SSE2__)
    for (size_t w = 0; w < words.size(); ++w) {
      for (size_t part = 0; part < 4; ++part) {
        const auto* at = reinterpret_cast<const __m128i*>(area + 64 * w + 16 * part);
        const __m128i nuls = _mm_cmpeq_epi8(_mm_loadu_si128(at), _mm_setzero_si128());
        words[w] |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(nuls)))
                    << (16 * part);
      }
    }
#else
    for (size_t i = 0; i < kHeadTextsSize; ++i) {
      if (area[i] == 0) words[i / 64] |= uint64_t{1} << (i % 64);
    }
#endif
  }

  // The position of the first NUL at or after `from`; the area's size when there is none.
  size_t From(size_t from) const {
    for (size_t w = from / 64; w < words.size(); ++w) {
      const size_t skip = from > 64 * w ? from - 64 * w : 0;
      const uint64_t later = words[w] >> skip << skip;
      if (later != 0) return 64 * w + static_cast<size_t>(std::countr_zero(later));
    }
    return kHeadTextsSize;
  }
};

// Sorts entry positions by a three-way key comparison. Ties are broken by position:
// ascending keeps equal entries in their order; descending reverses them, as inserting
// each entry before the first one that is not greater does. The order is therefore total,
// and an unstable sort over a compact array gives exactly that result.
template <typename Item, typename Compare>
std::vector<size_t> OrderBy(std::vector<Item> items, bool ascending, Compare compare) {
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    int c = compare(a, b);
    if (c != 0) return ascending ? c < 0 : c > 0;
    return ascending ? a.position < b.position : a.position > b.position;
  });
  std::vector<size_t> order;
  order.reserve(items.size());
  for (const Item& item : items) order.push_back(item.position);
  return order;
}

template <typename Key>
struct TKeyed {
  Key key;
  uint32_t position;
};

template <typename Field>
std::vector<size_t> OrderByField(const THeadList& list, bool ascending, Field field) {
  using Key = decltype(field(list.front()));
  std::vector<TKeyed<Key>> items;
  items.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i)
    items.push_back({field(list[i]), static_cast<uint32_t>(i)});
  return OrderBy(std::move(items), ascending, [](const TKeyed<Key>& a, const TKeyed<Key>& b) {
    return a.key < b.key ? -1 : (b.key < a.key ? 1 : 0);
  });
}

// A text folded as CompareNoCase folds it, its first 32 bytes big-endian in four integers
// (zero-padded), so that the comparison of most texts never leaves the array being sorted.
constexpr size_t kKeyWords = 4;
constexpr size_t kKeyBytes = 8 * kKeyWords;
struct TTextKey {
  std::array<uint64_t, kKeyWords> prefix{};
  uint32_t start = 0, length = 0;
  uint32_t position = 0;
};

// Texts compare as CompareNoCase does: by their ASCII-folded bytes as unsigned values.
std::vector<size_t> OrderByText(const THeadList& list, bool ascending,
                                const THeadText TMailHead::*text) {
  size_t total = 0;
  for (const TMailHead& head : list) total += (head.*text).size();
  std::string folded;
  folded.reserve(total);
  std::vector<TTextKey> items(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string_view original = list[i].*text;
    TTextKey& item = items[i];
    item.start = static_cast<uint32_t>(folded.size());
    item.length = static_cast<uint32_t>(original.size());
    item.position = static_cast<uint32_t>(i);
    folded.append(original);
    for (size_t j = 0; j < original.size(); j += CharLength(original, j)) {
      folded[item.start + j] = AsciiUpper(original[j]);
    }
    for (size_t j = 0; j < kKeyBytes && j < original.size(); ++j) {
      uint64_t byte = static_cast<unsigned char>(folded[item.start + j]);
      item.prefix[j / 8] |= byte << (8 * (7 - j % 8));
    }
  }
  return OrderBy(std::move(items), ascending, [&](const TTextKey& a, const TTextKey& b) {
    for (size_t w = 0; w < kKeyWords; ++w) {
      if (a.prefix[w] != b.prefix[w]) return a.prefix[w] < b.prefix[w] ? -1 : 1;
    }
    std::string_view x(folded.data() + a.start, a.length), y(folded.data() + b.start, b.length);
    return x.compare(y);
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

void ReadHeadOf(const TIdxRecord& record, TMailHead& head, THeadTextPool* pool) {
  const uint8_t* b = record.bytes.data();
  head.number = record.Identity();
  head.state = b[kHeadStateAt];
  head.unread = b[kHeadUnreadAt];
  head.attachments = b[kHeadAttachAt];
  head.date = LoadDouble(b + kHeadDateAt);
  head.priority = b[kHeadPriorityAt];
  head.size = LoadInt32(b + kHeadSizeAt);
  if (head.size == 0) head.size = record.Length();
  // Each text runs up to its NUL or the end of the area.
  const char* area = reinterpret_cast<const char*>(b + kHeadTextsAt);
  const TNulBits nuls(b + kHeadTextsAt);
  const size_t addressEnd = nuls.From(0);
  const size_t subjectStart = std::min(addressEnd + 1, kHeadTextsSize);
  const std::string_view address(area, addressEnd);
  const std::string_view subject(area + subjectStart, nuls.From(subjectStart) - subjectStart);
  if (pool) {
    pool->Make(address, head.address);
    pool->Make(subject, head.subject);
  } else {
    head.address = address;
    head.subject = subject;
  }
  head.label = LoadUInt16(b + kHeadLabelAt);
}

TMailHead HeadOfRecord(const TIdxRecord& record) {
  TMailHead head;
  ReadHeadOf(record, head);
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
    case sortkey::kAddress: return OrderByText(list, ascending, &TMailHead::address);
    case sortkey::kSubject: return OrderByText(list, ascending, &TMailHead::subject);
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
  // The entries are gathered in their new order; the reads jump about the list, so each
  // is requested from memory a few steps before it is needed.
  constexpr size_t kAhead = 8;
  THeadList sorted;
  sorted.reserve(list.size());
  for (size_t i = 0; i < order.size(); ++i) {
    if (i + kAhead < order.size()) __builtin_prefetch(&list[order[i + kAhead]]);
    sorted.push_back(std::move(list[order[i]]));
  }
  list.swap(sorted);
}

size_t CountUnread(const THeadList& list) {
  return static_cast<size_t>(
      std::count_if(list.begin(), list.end(), [](const TMailHead& h) { return h.unread == 1; }));
}

}  // namespace kestrel
