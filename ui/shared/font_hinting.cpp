/*
 * Looks up the fontconfig match for a font's resolved family and switches Qt's hinting off when
 * that match disables it.
 */
#include "ui/shared/font_hinting.h"

#include <fontconfig/fontconfig.h>

#include <QFontInfo>

namespace kestrel::ui {

namespace {

// Whether fontconfig hints `family` (as it is matched for drawing, its rules applied).
bool HintedByFontconfig(const QString& family) {
  FcPattern* pattern = FcPatternCreate();
  // A failed lookup counts as hinted, which leaves the font unchanged.
  if (pattern == nullptr) return true;
  const QByteArray name = family.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  // The rules and defaults have to be in the pattern before FcFontMatch() is asked.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return true;
  // Stays true when the match carries no hinting value.
  FcBool hinted = FcTrue;
  FcPatternGetBool(match, FC_HINTING, 0, &hinted);
  FcPatternDestroy(match);
  return hinted != FcFalse;
}

}  // namespace

void FollowFontHinting(QFont& font) {
  // A preference that was already chosen wins.
  if (font.hintingPreference() != QFont::PreferDefaultHinting) return;
  if (!HintedByFontconfig(QFontInfo(font).family()))
    font.setHintingPreference(QFont::PreferNoHinting);
}

}  // namespace kestrel::ui
