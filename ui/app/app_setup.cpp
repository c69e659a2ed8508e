/*
 * Prepares the QApplication before any window exists: pictures, names, icon, Qt's translations and
 * the interface font.
 */
#include "ui/app/app_setup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "ui/shared/font_hinting.h"
#include "ui/shared/text_convert.h"

// Q_INIT_RESOURCE does not work inside a namespace, so this function stands outside kestrel::ui.
static void InitAppPictures() { Q_INIT_RESOURCE(app); }

namespace kestrel::ui {

QFont InterfaceFont() {
  QFont font = QApplication::font();
  const QString system = font.family();
  // Families are tried in this order; the system's own font comes last as the fallback.
  font.setFamilies({T(text::kInterfaceFontName), QStringLiteral("SimSun"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                    system});
  font.setPointSize(T(text::kInterfaceFontSize).toInt());
  FollowFontHinting(font);
  return font;
}

bool LoadQtTranslations(QApplication& app) {
  // The application owns the translator, which must stay alive while installed; one that fails to
  // load is deleted at once.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QApplication::installTranslator(translator);
  return true;
}

void SetUpApplication(QApplication& app) {
  InitAppPictures();
  QApplication::setApplicationName(QStringLiteral("kestrel"));
  QGuiApplication::setDesktopFileName(QStringLiteral("kestrel"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/kestrel.svg")));
  // The result is ignored: without the translations the program still starts, with Qt's texts
  // untranslated.
  LoadQtTranslations(app);
  QApplication::setFont(InterfaceFont());
}

}  // namespace kestrel::ui
