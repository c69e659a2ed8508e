#pragma once
// What the window program sets up before its first window: the interface font and Qt's
// own texts in Chinese. Window tests that show what a person sees do the same.

#include <QFont>

class QApplication;

namespace kestrel::ui {

// The interface font: "宋体" (text::kInterfaceFontName) at 9 points (text::kInterfaceFontSize), or
// the first CJK face that fontconfig has, so Chinese never shows as boxes.
QFont InterfaceFont();

// Qt's own dialogs (file choosers, standard buttons) in Chinese, from Debian's qtbase
// translations; false when they are not installed.
bool LoadQtTranslations(QApplication& app);

// Both of the above, the program's name and its icon.
void SetUpApplication(QApplication& app);

}  // namespace kestrel::ui
