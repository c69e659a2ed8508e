#pragma once
// Qt takes a font's hint style from fontconfig but not whether the font is to be hinted at
// all. A font whose fontconfig rules switch hinting off (as the package of the common CJK
// font does: its outlines are drawn well without, and badly by the auto-hinter) is drawn
// unhinted here too, as the desktop's other programs draw it.

#include <QFont>

namespace kestrel::ui {

// Asks for no hinting when fontconfig says that the family `font` resolves to is not hinted.
void FollowFontHinting(QFont& font);

}  // namespace kestrel::ui
