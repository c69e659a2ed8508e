#pragma once
// The fonts of the settings as Qt fonts. A face that the desktop lacks (the settings'
// defaults name faces of another platform) falls back through a list of Chinese faces, so
// that Chinese text never shows as boxes.

#include <QFont>
#include <QStringList>

#include "settings/setup_manager.h"

namespace kestrel::ui {

QFont SettingFont(const TSetupManager& setup, TFontKind kind);
// The family list for a face named in the settings: the face, then the CJK faces.
QStringList FontFamilies(const QString& face);

}  // namespace kestrel::ui
