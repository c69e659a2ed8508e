/*
 * Checks the conversion between byte strings in the system character set and Qt's Unicode strings,
 * in both directions, and the lookup of table texts.
 */
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

#include <gtest/gtest.h>

namespace kestrel::ui {
namespace {

// "中文" as system bytes.
const std::string kGb = "\xD6\xD0\xCE\xC4";

// A bad byte costs one replacement character, U+FFFD, and decoding goes on after it, so the
// characters on both sides survive.
TEST(TextConvert, KeepsEveryValidCharacterOfADamagedSubject) {
  struct Row {
    const char* name;
    std::string bytes;
    QString shown;
  };
  const Row rows[] = {
      {"clean", "Re: " + kGb, QStringLiteral(u"Re: 中文")},
      {"invalid byte in the middle", kGb + "\xFF" + kGb, QStringLiteral(u"中文\uFFFD中文")},
      {"lead byte cut off at the end", "Re: " + kGb + "\xD6", QStringLiteral(u"Re: 中文\uFFFD")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ToQt(row.bytes), row.shown);
  }
}

TEST(TextConvert, RoundTripsEveryUnicodeCharacter) {
  const QString text = QStringLiteral(u"收件箱 café 😀 한국");
  EXPECT_EQ(ToQt(FromQt(text)), text);
  EXPECT_EQ(FromQt(QStringLiteral(u"收件箱")), "\xCA\xD5\xBC\xFE\xCF\xE4");
}

TEST(TextConvert, TableTexts) {
  EXPECT_EQ(T(text::kInbox), QStringLiteral(u"收件箱"));
  // An id that the table does not have gives an empty text.
  EXPECT_EQ(T(9999999), QString());
}

}  // namespace
}  // namespace kestrel::ui
