// Fonts are hinted or not as fontconfig's rules for them say, which Qt alone does not follow.

#include "ui/shared/font_hinting.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QStringList>

namespace kestrel::ui {
namespace {

TEST(FontHinting, FollowsTheFontconfigRulesOfTheFamilyTheFontResolvesTo) {
  struct Row {
    const char* family;
    QFont::HintingPreference expected;
  };
  // The CJK font's package switches its hinting off; DejaVu is hinted at text sizes.
  const Row rows[] = {{"WenQuanYi Micro Hei", QFont::PreferNoHinting},
                      {"DejaVu Sans", QFont::PreferDefaultHinting}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.family);
    const QString family = QString::fromLatin1(row.family);
    if (!QFontDatabase::hasFamily(family)) {
      ADD_FAILURE() << "font not installed (scripts/packages)";
      continue;
    }
    QFont font(family, 9);
    FollowFontHinting(font);
    EXPECT_EQ(font.hintingPreference(), row.expected);
  }
  // Through a family list, as the settings' fonts are given, and a choice made stays.
  QFont listed;
  listed.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
  FollowFontHinting(listed);
  EXPECT_EQ(listed.hintingPreference(), QFont::PreferNoHinting);
  QFont chosen(QStringLiteral("WenQuanYi Micro Hei"), 9);
  chosen.setHintingPreference(QFont::PreferFullHinting);
  FollowFontHinting(chosen);
  EXPECT_EQ(chosen.hintingPreference(), QFont::PreferFullHinting);
}

}  // namespace
}  // namespace kestrel::ui
