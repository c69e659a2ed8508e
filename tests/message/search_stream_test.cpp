/*
 * Checks how SearchStream looks for a pattern from the stream's current position within a given
 * number of bytes. A table runs it over in-memory streams and compares both its result and the
 * position it leaves behind. A separate test expects an exception when the stream ends before the
 * limit.
 */
#include "message/search_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/stream.h"

namespace kestrel {
namespace {

struct TSearchCase {
  const char* name;
  std::string data;
  int64_t from;
  // Counted from `from`, not from the start of the data: from 1 with limit 6 covers bytes 1 to 6,
  // so the match at 4 just fits.
  int64_t limit;
  int64_t found;  // position of the match, -1 when none
};

TEST(SearchStream, FindsWithinTheLimitOnly) {
  const std::string filler(4095, 'x');
  const TSearchCase cases[] = {
      {"at the start", "--b rest", 0, 8, 0},
      {"after the start position", "--b --b", 1, 6, 4},
      {"across the window edge", filler + "--boundary", 0, 4105, 4095},
      {"in a line longer than the window", std::string(10000, 'y') + "--b", 0, 10003, 10000},
      {"after a zero byte", std::string("a\0b--b", 6), 0, 6, 3},
      {"match running past the limit", "xx--b", 0, 4, -1},
      {"not there", filler + filler, 0, 8190, -1},
      {"empty limit", "--b", 0, 0, -1},
  };
  for (const TSearchCase& row : cases) {
    SCOPED_TRACE(row.name);
    TMemoryStream stream(row.data);
    stream.SetPosition(row.from);
    // The pattern is picked by the row's name, so the two strings must change together.
    std::string pattern = std::string(row.name) == "across the window edge" ? "--boundary" : "--b";
    bool found = SearchStream(stream, pattern, row.limit);
    EXPECT_EQ(found, row.found >= 0);
    // A match leaves the stream on its first byte; a miss uses up the whole limit, so "xx--b" with
    // limit 4 ends at 4.
    EXPECT_EQ(stream.Position(), row.found >= 0 ? row.found : row.from + row.limit);
  }
}

TEST(SearchStream, StreamShorterThanTheLimitIsAnError) {
  TMemoryStream stream(std::string("abc"));
  try {
    SearchStream(stream, "zz", 10);
    ADD_FAILURE() << "no failure";
  } catch (const EMsgDecodeError& e) {
    EXPECT_EQ(e.Message(), std::string(LoadText(text::kErrorMessageFormat)));
  }
}

}  // namespace
}  // namespace kestrel
