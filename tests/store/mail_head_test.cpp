// Header entries: their stored form and their sort, checked against the plain insertion
// sort that defines the order.

#include "store/mail_head.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "text/text_bytes.h"
#include "store/day_count.h"

namespace kestrel {
namespace {

// Checks how header entries are packed into index records, how lists of them are sorted, and the
// day arithmetic under the date key. The record tests send a head through StoreHead and back
// through HeadOfRecord, while TextArea shows the raw bytes, padding included. The random sort test
// compares SortHeads with InsertionSort, which decides by Less, TextLess and Folded. Less takes
// the date order from SortableDate, so an error in that function could pass there; separate
// expectations cover it.
std::string TextArea(const TIdxRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r.bytes[kHeadTextsAt]), kHeadTextsSize);
}

TEST(MailHeadStore, TextsArePackedIntoTheirArea) {
  struct Row {
    const char* name;
    size_t address, subject;  // lengths of the texts given
    size_t storedAddress, storedSubject;
  };
  // When the lengths add up to less than 126, both texts are kept. Otherwise the address is cut to
  // at most 63 and the subject gets 126 less the stored address: 10 and 128 give 10 and 126 - 10 =
  // 116. With 60 and 66 the cut removes nothing. An address of 128 drops to 63 even though the
  // subject is empty.
  const Row rows[] = {
      {"together below 126 bytes: whole", 60, 65, 60, 65},
      {"exactly 126: cut", 60, 66, 60, 66},
      {"long both: 63 and what is left", 70, 80, 63, 63},
      {"short address, long subject", 10, 128, 10, 116},
      {"long address, empty subject", 128, 0, 63, 0},
      {"both empty", 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMailHead head;
    head.address = std::string(row.address, 'a');
    head.subject = std::string(row.subject, 's');
    TIdxRecord record;
    StoreHead(head, record);
    std::string expected =
        std::string(row.storedAddress, 'a') + '\0' + std::string(row.storedSubject, 's');
    // Filling up with NULs makes the comparison cover the unused tail as well, so StoreHead must
    // clear what the texts do not reach.
    expected.resize(kHeadTextsSize, '\0');
    EXPECT_EQ(TextArea(record), expected);
    TMailHead back = HeadOfRecord(record);
    EXPECT_EQ(back.address.size(), row.storedAddress);
    EXPECT_EQ(back.subject.size(), row.storedSubject);
  }
}

TEST(MailHeadStore, CutsKeepTwoByteCharactersWholeAndTextsEndAtNul) {
  TMailHead head;
  head.address = std::string(62, 'a') + "\xD6\xD0" + std::string(10, 'b');  // character at 62..63
  head.subject = std::string(100, 's');
  TIdxRecord record;
  StoreHead(head, record);
  TMailHead back = HeadOfRecord(record);
  // A plain cut at 63 would keep the first byte of the character and lose the second. The address
  // therefore stops at 62, and the subject gains the free byte: 126 - 62 = 64.
  EXPECT_EQ(back.address, std::string(62, 'a'));
  EXPECT_EQ(back.subject, std::string(64, 's'));

  head.address = std::string("ab\0cd", 5);
  head.subject = "subj";
  // The record still holds the longer texts from before, so this also shows that nothing of them
  // comes through.
  StoreHead(head, record);
  back = HeadOfRecord(record);
  EXPECT_EQ(back.address, "ab");
  EXPECT_EQ(back.subject, "subj");
}

TEST(MailHeadStore, DamagedAreaWithoutNulReadsWithinItsBounds) {
  TIdxRecord record;
  std::memset(&record.bytes[kHeadTextsAt], 'x', kHeadTextsSize);
  TMailHead head = HeadOfRecord(record);
  EXPECT_EQ(head.address, std::string(128, 'x'));
  EXPECT_EQ(head.subject, "");
}

// Every place of the two NULs in the area (none included), read with and without a pool:
// each text runs up to its NUL or the end of the area.
TEST(MailHeadStore, TextsEndAtTheirNulWhereverItIs) {
  THeadTextPool pool;
  // An index at or past kHeadTextsSize means that NUL is not placed. The loops thus cover two
  // NULs, one alone and none.
  for (size_t first = 0; first <= kHeadTextsSize; ++first) {
    for (size_t second = first + 1; second <= kHeadTextsSize + 1; ++second) {
      TIdxRecord record;
      std::string area(kHeadTextsSize, '\0');
      // The fill runs from 65 to 114 and is never 0, so the only NULs are those placed below.
      for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<char>('A' + i % 50);
      if (first < area.size()) area[first] = '\0';
      if (second < area.size()) area[second] = '\0';
      std::memcpy(&record.bytes[kHeadTextsAt], area.data(), area.size());
      const std::string_view all(area);
      const std::string_view address = all.substr(0, all.find('\0'));
      // When the address fills the whole area, its size + 1 lies past the end and substr would
      // throw; min turns that into an empty rest.
      const std::string_view rest = all.substr(std::min(address.size() + 1, all.size()));
      const std::string_view subject = rest.substr(0, rest.find('\0'));
      TMailHead plain, pooled;
      ReadHeadOf(record, plain);
      ReadHeadOf(record, pooled, &pool);
      ASSERT_EQ(plain.address, address) << first << " " << second;
      ASSERT_EQ(plain.subject, subject) << first << " " << second;
      ASSERT_EQ(pooled, plain) << first << " " << second;
    }
  }
}

TEST(MailHeadStore, NumberComesFromOffsetZero) {
  TMailHead head;
  head.number = 5;
  TIdxRecord record;
  StoreHead(head, record);
  record.SetIdentity(9);
  // The number is also stored at offset 13, and SetIdentity leaves that copy at 5. HeadOfRecord
  // must not read it from there.
  EXPECT_EQ(LoadInt32(&record.bytes[13]), 5);
  EXPECT_EQ(HeadOfRecord(record).number, 9);
}

// Text order written out on its own: a-z read as A-Z, except the second byte of a
// two-byte character (lead byte 0x81..0xFE), then unsigned bytes, a prefix first.
std::vector<unsigned> Folded(std::string_view text) {
  std::vector<unsigned> folded;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned c = static_cast<unsigned char>(text[i]);
    folded.push_back(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // The second byte is taken unfolded and skipped by ++i, so 0x81 'a' and 0x81 'A' stay
    // different. A lead byte at the very end stands alone.
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size())
      folded.push_back(static_cast<unsigned char>(text[++i]));
  }
  return folded;
}
bool TextLess(std::string_view a, std::string_view b) { return Folded(a) < Folded(b); }

// The order as the mailbox window always had it: each entry moves in front of the first
// earlier entry that it is less than (ascending) or not less than (descending).
bool Less(const TMailHead& e, const TMailHead& o, int key) {
  switch (key) {
    case sortkey::kDate: return SortableDate(e.date) < SortableDate(o.date);
    case sortkey::kPriority: return e.priority < o.priority;
    case sortkey::kSize: return e.size < o.size;
    case sortkey::kAddress: return TextLess(e.address, o.address);
    case sortkey::kSubject: return TextLess(e.subject, o.subject);
    case sortkey::kLabel: return e.label < o.label;
  }
  // With a key not listed above no entry is less than another: ascending keeps the list as it is,
  // descending reverses it.
  return false;
}

void InsertionSort(THeadList& list, int key, bool ascending) {
  if (key == sortkey::kNone || list.empty()) return;
  for (size_t i = 1; i < list.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      bool l = Less(list[i], list[j], key);
      if (!ascending) l = !l;
      if (l) {
        // Copied first, because erase shifts the entries and list[i] would no longer be this one.
        // As j is below i, the erase does not move the insertion point.
        TMailHead e = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), e);
        break;
      }
    }
  }
}

THeadList RandomHeads(std::mt19937& rng, size_t n) {
  // Few distinct values, so that equal keys are common.
  const char* texts[] = {"abc",
                         "ABC",
                         "Abd",
                         "",
                         "\xD6\xD0\xCE\xC4",
                         "zeta",
                         "a",
                         "\xB0\xA1",
                         "\x81"
                         "A",
                         "\x81"
                         "a",
                         "\x81",
                         "[",
                         "_"};
  // 35430.0 and 35430.25 differ only in the time of day. Day 2 is 1 January 1900, so 2.0 and 1.99
  // lie on either side of a century's start.
  const double dates[] = {35430.0, 35430.25, 35795.9, -1435.5 /* year 96 */, -1100.0, 2.0,
                          1.99,    36526.0,  73051.0};
  THeadList list;
  for (size_t i = 0; i < n; ++i) {
    TMailHead h;
    // Distinct numbers tell entries with equal keys apart, so a wrong order among them shows.
    h.number = static_cast<int32_t>(i + 1);
    h.priority = static_cast<uint8_t>(rng() % 3 * 2 + 1);
    h.size = static_cast<int32_t>(rng() % 5) - 1;
    h.label = static_cast<uint16_t>(rng() % 3);
    h.date = dates[rng() % std::size(dates)];
    h.address = texts[rng() % std::size(texts)];
    h.subject = texts[rng() % std::size(texts)];
    list.push_back(h);
  }
  return list;
}

TEST(SortHeads, GivesTheInsertionSortOrderForEveryKeyAndDirection) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 200; ++round) {
    THeadList list = RandomHeads(rng, rng() % 40);
    for (int key = 0; key <= 6; ++key) {
      for (bool ascending : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << "round " << round << " key " << key << " asc " << ascending);
        // Both start from the unsorted list, since the order of equal keys depends on the order
        // before the sort.
        THeadList expected = list, actual = list;
        InsertionSort(expected, key, ascending);
        SortHeads(actual, key, ascending);
        ASSERT_EQ(actual, expected);
      }
    }
  }
}

std::vector<int32_t> Numbers(const THeadList& list) {
  std::vector<int32_t> n;
  for (const auto& h : list) n.push_back(h.number);
  return n;
}

TEST(SortHeads, TextsFoldToCapitalsSoBracketsAndUnderscoresFollowTheLetters) {
  THeadList list;
  int32_t number = 0;
  for (const char* subject : {"[tag] news", "zebra", "_under", "Apple", "mango"}) {
    TMailHead h;
    h.number = ++number;
    h.subject = subject;
    h.address = subject;
    list.push_back(h);
  }
  for (int key : {sortkey::kSubject, sortkey::kAddress}) {
    THeadList sorted = list;
    SortHeads(sorted, key, true);
    // Folded to capitals, Z is 0x5A, "[" 0x5B and "_" 0x5F, which puts entries 1 and 3 last.
    // Folding to small letters would put them first.
    EXPECT_EQ(Numbers(sorted), (std::vector<int32_t>{4, 5, 2, 1, 3})) << "key " << key;
  }
}

TEST(SortHeads, EqualPrioritiesKeepOrderAscendingAndSwapDescending) {
  THeadList list;
  int32_t number = 0;
  for (uint8_t p : {3, 1, 3, 5}) {
    TMailHead h;
    h.number = ++number;
    h.priority = p;
    list.push_back(h);
  }
  THeadList up = list;
  SortHeads(up, sortkey::kPriority, true);
  EXPECT_EQ(Numbers(up), (std::vector<int32_t>{2, 1, 3, 4}));
  SortHeads(list, sortkey::kPriority, false);
  // Entry 3 is not less than entry 1, so it moves in front of it, giving 3, 1, 2; then 4 with
  // priority 5 goes to the front.
  EXPECT_EQ(Numbers(list), (std::vector<int32_t>{4, 3, 1, 2}));
}

TEST(SortHeads, TwoAndFourDigitYearsSortTogether) {
  TMailHead newYear, lastDay;
  newYear.number = 1;
  newYear.date = static_cast<double>(DayNumberOf(1997, 1, 1));
  lastDay.number = 2;
  lastDay.date = static_cast<double>(DayNumberOf(96, 12, 31)) + 0.5;
  THeadList list{newYear, lastDay};
  SortHeads(list, sortkey::kDate, true);
  EXPECT_EQ(Numbers(list), (std::vector<int32_t>{2, 1}));
  // Normalised year 0 (1900) comes before year 1.
  EXPECT_LT(SortableDate(static_cast<double>(DayNumberOf(1900, 6, 1))),
            SortableDate(static_cast<double>(DayNumberOf(1, 1, 1))));
  // The time of day still orders one day.
  EXPECT_LT(SortableDate(35430.25), SortableDate(35430.75));
}

TEST(SortHeads, NotANumberDateHasAPlaceBeforeAll) {
  THeadList list(3);
  list[0].number = 1;
  list[0].date = 35000;
  list[1].number = 2;
  // A NaN compares false with every number, so a plain < would treat it as equal to all dates and
  // give the sort no consistent order.
  list[1].date = std::nan("");
  list[2].number = 3;
  list[2].date = -700000;
  SortHeads(list, sortkey::kDate, true);
  EXPECT_EQ(Numbers(list), (std::vector<int32_t>{2, 3, 1}));
}

TEST(CountUnread, CountsEntriesMarkedOne) {
  THeadList list(4);
  list[0].unread = 1;
  list[2].unread = 1;
  // Only the value 1 counts as unread, so this entry is left out.
  list[3].unread = 2;
  EXPECT_EQ(CountUnread(list), 2u);
}

TEST(DayCount, CalendarRoundTrip) {
  EXPECT_EQ(DayNumberOf(1899, 12, 30), 0);
  EXPECT_EQ(DayNumberOf(1900, 1, 1), 2);
  EXPECT_EQ(DayNumberOf(1997, 1, 1), 35431);
  // Days 60 and 61 are 28 February and 1 March 1900, a year without a leap day. -700000 falls
  // before year 1, which is why the year is signed.
  for (int64_t day : {-700000, -1, 0, 59, 60, 61, 35431, 2958465}) {
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CalendarOfDay(day, y, m, d);
    EXPECT_EQ(DayNumberOf(y, m, d), day);
  }
}

}  // namespace
}  // namespace kestrel
