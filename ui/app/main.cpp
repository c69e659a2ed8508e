// The window program `kestrel`. In this order: one running copy per settings directory
// (a later start hands over its arguments, brings the first copy forward and ends with 1),
// the mail directory (made on the first run; missing: exit 2), then the long-lived windows
// and the event loop (exit 0 when the main window closes).
//
//   kestrel [DIR] [mailto:ADDRESS]

#include <QApplication>

#include <memory>

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/file_io.h"
#include "settings/prompt.h"
#include "settings/startup.h"
#include "ui/app/app_setup.h"
#include "ui/app/single_instance.h"
#include "ui/frame/main_window.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/message_box.h"
#include "ui/shared/ui_window_hub.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {
namespace {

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
  if (!RunCommand(prompt, [&] { mailRootReady = CheckMailRoot(location, prompt); }) ||
      !mailRootReady) {
    return kExitNoMailRoot;
  }

  TUiWindowHub hub;
  TWindowPump pump;
  std::unique_ptr<TMainWindow> frame;
  if (!RunCommand(prompt,
                  [&] { frame = std::make_unique<TMainWindow>(location, hub, prompt, pump); })) {
    return kExitAlreadyRunning;
  }
  const std::string mailRoot = frame->Manager().Setup().MailRoot();
  if (!DirectoryExists(mailRoot)) {
    prompt.Ask(LoadFormat(text::kErrorDirectoryNotFound, {mailRoot}), TMsgKind::kError,
               msgbtn::kOK);
    return kExitAlreadyRunning;
  }
  if (!RunCommand(prompt, [&] { frame->CreateMailboxWindow(); })) return kExitAlreadyRunning;
  if (const std::optional<std::string> mailto = MailtoArgument(commandLine))
    frame->KeepMailto(*mailto);
  QObject::connect(&instance, &TSingleInstance::Started, frame.get(), &TMainWindow::StartedAgain);

  frame->show();
  app.exec();
  return kExitNormal;
}

}  // namespace
}  // namespace kestrel::ui

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kestrel::ui::SetUpApplication(app);
  return kestrel::ui::Run(argc, argv, app);
}
