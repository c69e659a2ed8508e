/*
 * Turns a font setting into a QFont whose chosen face is followed by fallback families.
 */
#include "ui/shared/setting_font.h"

#include "ui/shared/font_hinting.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {

QStringList FontFamilies(const QString& face) {
  QStringList families{face};
  for (const char16_t* cjk : {u"宋体", u"SimSun", u"Noto Sans CJK SC", u"WenQuanYi Micro Hei"}) {
    const QString name = QString::fromUtf16(cjk);
    // The face is not listed twice: SimSun gives four families, itself first and then the other
    // three.
    if (name != face) families << name;
  }
  return families;
}

QFont SettingFont(const TSetupManager& setup, TFontKind kind) {
  TFontSpec spec;
  setup.ApplyFont(spec, kind);
  QFont font;
  // An empty face, or a size of zero or less, leaves Qt's default in place.
  if (!spec.face.empty()) font.setFamilies(FontFamilies(ToQt(spec.face)));
  if (spec.size > 0) font.setPointSize(spec.size);
  FollowFontHinting(font);
  return font;
}

}  // namespace kestrel::ui
