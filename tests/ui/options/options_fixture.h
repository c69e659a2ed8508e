#pragma once
// An options dialog on a fresh settings directory (first run done), with a scripted
// prompt, a hub that records the notifications, and the password store without a keyring
// unless a test gives it one.

#include <QApplication>
#include <QLineEdit>

#include <memory>
#include <string>

#include "app/system_manager.h"
#include "settings/file_io.h"
#include "settings/keyring_password_store.h"
#include "settings/password_store.h"
#include "settings/startup.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/options/options_dialog.h"
#include "tests/ui/support/driving.h"

namespace kestrel::ui::test {

class OptionsFixture {
 public:
  OptionsFixture() {
    InitializeMailRoot(Location(), prompt);
    manager = std::make_unique<TSystemManager>(Location().filePath, hub, prompt);
  }

  TSettingsLocation Location() const {
    return LocateSettings({{dir.path()}, dir.path(), dir.path()});
  }
  const std::string& SettingsFile() const { return manager->Setup().FileName(); }
  std::string SettingsBytes() const { return ReadFileBytes(SettingsFile(), 1 << 20).value_or(""); }
  // The settings as another reader of the file sees them.
  TSetupManager Reread() const { return TSetupManager(SettingsFile()); }

  // A dialog made now, shown and active, as the menu item opens it.
  TOptionsDialog& Open(std::unique_ptr<TKeyring> keyring = nullptr) {
    dialog.reset();
    passwords =
        std::make_unique<TSettingsPasswordStore>(manager->Setup(), dir.path(), std::move(keyring));
    dialog = std::make_unique<TOptionsDialog>(*manager, *passwords, prompt, pump);
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    return *dialog;
  }

  kestrel::test::TempDir dir;
  kestrel::test::ScriptedPrompt prompt;
  kestrel::test::RecordingHub hub;
  kestrel::test::CountingPump pump;
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TSettingsPasswordStore> passwords;
  std::unique_ptr<TOptionsDialog> dialog;
};

// Types `text` into `field` over what it holds, as a person replaces a field's value.
inline void TypeInto(QLineEdit* field, const QString& text) {
  field->selectAll();
  kestrel::test::TypeInto(field, text);
}

using kestrel::test::OnModal;

}  // namespace kestrel::ui::test
