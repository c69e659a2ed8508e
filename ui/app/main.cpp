// The window program `kestrel`. In this order: one running copy per settings directory
// (a later start hands over its arguments, brings the first copy forward and ends with 1),
// the mail directory (made on the first run; missing: exit 2), then the long-lived windows
// and the event loop (exit 0 when the main window closes).
//
//   kestrel [DIR] [mailto:ADDRESS]

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "app/system_manager.h"
#include "settings/file_io.h"
#include "settings/prompt.h"
#include "settings/startup.h"
#include "ui/app/single_instance.h"
#include "ui/frame/main_frame.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/message_box.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/ui_window_hub.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {
namespace {

// Qt's own dialogs (file choosers, its standard buttons) speak the interface's language.
void LoadQtTranslations(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }
}

// The interface font: "宋体" (text 920) at 9 points, or the first CJK face fontconfig has.
QFont InterfaceFont() {
  QFont font = QApplication::font();
  font.setFamilies({T(920), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("WenQuanYi Micro Hei"), font.family()});
  font.setPointSize(ToQt(LoadText(922)).toInt());
  return font;
}

// What a later start handed over: the window comes forward and keeps a mail address.
void Started(TF_main& frame, const std::vector<std::string>& args) {
  TCommandLine commandLine;
  commandLine.args = args;
  if (const std::optional<std::string> mailto = MailtoArgument(commandLine)) frame.KeepMailto(*mailto);
  frame.BringForward();
}

int Run(int argc, char** argv, QApplication& app) {
  const TCommandLine commandLine = CurrentCommandLine(argc, argv);
  TWindowPrompt prompt;
  TSettingsLocation location;
  if (!RunCommand(prompt, [&] { location = LocateSettings(commandLine); })) return kExitNoMailRoot;

  TSingleInstance instance(location.directory);
  if (!instance.Claim()) {
    instance.HandOver(commandLine.args);
    return kExitAlreadyRunning;
  }

  bool mailRootReady = false;
  if (!RunCommand(prompt, [&] { mailRootReady = CheckMailRoot(location, prompt); }) || !mailRootReady) {
    return kExitNoMailRoot;
  }

  TUiWindowHub hub;
  TWindowPump pump;
  std::unique_ptr<TF_main> frame;
  if (!RunCommand(prompt, [&] { frame = std::make_unique<TF_main>(location.filePath, hub, prompt, pump); })) {
    return kExitAlreadyRunning;
  }
  const std::string mailRoot = frame->Manager().Setup().MailRoot();
  if (!DirectoryExists(mailRoot)) {
    prompt.Ask("Directory not find: " + mailRoot, TMsgKind::kError, msgbtn::kOK);
    return kExitAlreadyRunning;
  }
  if (const std::optional<std::string> mailto = MailtoArgument(commandLine)) frame->KeepMailto(*mailto);
  QObject::connect(&instance, &TSingleInstance::Started, frame.get(),
                   [&frame](const std::vector<std::string>& args) { Started(*frame, args); });

  frame->show();
  app.exec();
  return kExitNormal;
}

}  // namespace
}  // namespace kestrel::ui

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kestrel"));
  QGuiApplication::setDesktopFileName(QStringLiteral("kestrel"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/kestrel.svg")));
  kestrel::ui::LoadQtTranslations(app);
  QApplication::setFont(kestrel::ui::InterfaceFont());
  return kestrel::ui::Run(argc, argv, app);
}
