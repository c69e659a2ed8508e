/*
 * Feeds HTML to HtmlToText and compares the plain text it returns byte for byte. A table covers
 * markup, links, entities and broken input; two separate tests cover references to no character
 * and GB text. The expected strings fix the output's form: lines end with CR LF, including the
 * last, while empty input gives an empty string.
 */
#include "message/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

struct THtmlCase {
  const char* name;
  std::string html;
  std::string text;
};

const THtmlCase kCases[] = {
    // Tags and white space
    {"tags dropped, blanks collapsed", "<b>Hello</b>\n   <i>world</i>", "Hello world\r\n"},
    {"br breaks a line", "one<br>two<BR/>three", "one\r\ntwo\r\nthree\r\n"},
    {"paragraphs get one blank line", "<p>one</p><p>two</p>", "one\r\n\r\ntwo\r\n"},
    {"divs start lines", "<div>a</div><div>b</div>", "a\r\nb\r\n"},
    {"table cells are separated", "<table><tr><td>a</td><td>b</td></tr></table>", "a b\r\n"},
    {"pre keeps its lines", "<pre>a  b\nc</pre>", "a  b\r\nc\r\n"},
    // What is not text
    {"script and style are dropped", "<style>p{}</style><script>x<y</script>ok", "ok\r\n"},
    {"head and title are dropped", "<html><head><title>T</title></head><body>b</body>", "b\r\n"},
    {"comments are dropped", "a<!-- <p>hidden</p> -->b", "ab\r\n"},
    {"quoted > inside an attribute", "<a title=\"x>y\">link</a>", "link\r\n"},
    {"lone < is text", "a < b", "a < b\r\n"},
    // Links keep their target next to their text
    {"link target after its text", "see <a href=\"http://x.test/a?b=1&amp;c=2\">the page</a>.",
     "see the page <http://x.test/a?b=1&c=2>.\r\n"},
    {"unquoted target, name in capitals", "<A HREF=http://x.test>here</A>",
     "here <http://x.test>\r\n"},
    {"text that is the target is not repeated", "<a href='http://x.test'>http://x.test</a>",
     "http://x.test\r\n"},
    {"mail link showing its address", "<a href=\"mailto:a@x.test\">a@x.test</a>", "a@x.test\r\n"},
    {"anchor inside the page is left out", "<a href=\"#top\">top</a>", "top\r\n"},
    {"image link shows its target", "<a href=\"http://x.test\"><img src=i.png></a>",
     "<http://x.test>\r\n"},
    // Entities
    {"named entities", "&lt;a&gt; &amp; &quot;q&quot;", "<a> & \"q\"\r\n"},
    {"numeric entities", "&#65;&#x42;", "AB\r\n"},
    {"non-ASCII entity in the system set", "&#20013;", "\xD6\xD0\r\n"},
    {"unknown entity stays", "&bogus; &", "&bogus; &\r\n"},
    // Hostile input ends
    {"unclosed tag", "text<div class=\"x", "text\r\n"},
    {"unclosed comment", "a<!-- b", "a\r\n"},
    {"unclosed script", "a<script>b", "a\r\n"},
    {"empty", "", ""},
};

TEST(HtmlToText, RendersTable) {
  for (const THtmlCase& row : kCases) {
    SCOPED_TRACE(row.name);
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing row, each
    // under its name.
    EXPECT_EQ(HtmlToText(row.html), row.text);
  }
}

// Neither zero nor the surrogate D800 is a character, so both references must give the same
// substitute.
TEST(HtmlToText, ReferenceToNoCharacterGivesTheReplacementCharacter) {
  // U+FFFD has a four-byte form in the system set; two of them, then the line end.
  std::string text = HtmlToText("&#0;&#xD800;");
  // Two substitutes of 4 bytes and CR LF make 4 + 4 + 2 = 10.
  EXPECT_EQ(text.size(), 10u);
  EXPECT_EQ(text.substr(0, 4), text.substr(4, 4));
}

TEST(HtmlToText, GbTextPassesThrough) {
  // Trail bytes of GBK are never taken for markup.
  EXPECT_EQ(HtmlToText("<p>\xC4\xE3\xBA\xC3</p>"), "\xC4\xE3\xBA\xC3\r\n");
}

}  // namespace
}  // namespace kestrel
