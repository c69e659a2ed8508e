/*
 * Checks which parts of a line are taken as links and which kind a link's prefix gives it.
 * FindLinks returns spans of positions, which LinkTexts turns into strings so that the tables
 * compare readable text. LinkKindOf is tested on its own, with known prefixes and with texts it
 * must refuse.
 */
#include "message/text_links.h"

#include <gtest/gtest.h>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"

namespace kestrel {
namespace {

std::vector<std::u16string> LinkTexts(std::u16string_view line) {
  std::vector<std::u16string> texts;
  // `end` is one past the last character, so the difference is the length that substr takes.
  for (const TLinkSpan& link : FindLinks(line))
    texts.emplace_back(line.substr(link.start, link.end - link.start));
  return texts;
}

TEST(FindLinks, EndsAtBlankCommaNulOrLineEnd) {
  const struct {
    const char* name;
    // A string with its own length, because the NUL row holds 12 units with the zero at index 10,
    // where a plain literal would end.
    std::u16string line;
    std::vector<std::u16string> links;
  } cases[] = {
      {"at the end of the line", u"see http://a.example/x", {u"http://a.example/x"}},
      {"before a comma", u"http://a.example/x, then", {u"http://a.example/x"}},
      {"before a blank", u"ftp://f.example/p more", {u"ftp://f.example/p"}},
      {"before a NUL", std::u16string(u"gopher://g\0x", 12), {u"gopher://g"}},
      {"any letter case",
       u"HtTp://A mAiLtO:li@example.com",
       {u"HtTp://A", u"mAiLtO:li@example.com"}},
      {"inside a word", u"\u8bf7\u770bhttp://x\u3002", {u"http://x\u3002"}},
      {"a prefix alone is a link", u"http://", {u"http://"}},
      {"not a prefix", u"http:/x htp://y mailto", {}},
      {"the case of letters beyond a to z is kept", u"\u0131ttp://x", {}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LinkTexts(row.line), row.links);
  }
}

TEST(FindLinks, AtMostFiveInTheirOrder) {
  const std::u16string line = u"http://1 http://2 ftp://3 http://4 mailto:5 http://6 http://7";
  const std::vector<TLinkSpan> links = FindLinks(line);
  // The line holds seven links, so the last two must be dropped; the assertion also stops the test
  // before a list of another size is indexed.
  ASSERT_EQ(links.size(), kMaxLinksInLine);
  EXPECT_EQ(links[0], (TLinkSpan{0, 8}));
  EXPECT_EQ(line.substr(links[4].start, links[4].end - links[4].start), u"mailto:5");
}

// The search may not jump to the end of a link it has found: the spans here are 0 to 14 and 7 to
// 14.
TEST(FindLinks, OverlappingStartsAreEachALink) {
  // "ftp://" inside a longer link starts a second one that ends where the first does.
  EXPECT_EQ(LinkTexts(u"http://ftp://x"),
            (std::vector<std::u16string>{u"http://ftp://x", u"ftp://x"}));
}

TEST(LinkKindOf, ByPrefixOrError) {
  EXPECT_EQ(LinkKindOf(u"HTTP://x"), kLinkHttp);
  EXPECT_EQ(LinkKindOf(u"ftp://x"), kLinkFtp);
  EXPECT_EQ(LinkKindOf(u"Gopher://x"), kLinkGopher);
  EXPECT_EQ(LinkKindOf(u"mailto:a@b"), kLinkMailTo);
  // The prefix must stand at the very start, so a single leading blank is enough to fail.
  for (std::u16string_view text : {u"", u"www.example.com", u" http://x"}) {
    try {
      LinkKindOf(text);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), LoadText(text::kErrorInternal));
    }
  }
}

}  // namespace
}  // namespace kestrel
