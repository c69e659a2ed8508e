/*
 * Writes the settings of two connections first and only then builds the system manager, the
 * password store and the window on them. Tests put a listing into the window with Listed and
 * Header, act on its widgets, and read the outcome from the window, the scripted prompt and the
 * pump.
 */
#pragma once
// A remote mailbox window over a fresh settings directory with the default connection and
// a disabled further one, and a listed server faked into its lists.

#include <gtest/gtest.h>

#include <QListWidget>

#include <memory>
#include <string>

#include "app/system_manager.h"
#include "settings/keyring_password_store.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "transfer/pop_connections.h"
#include "ui/remote/remote_mailbox_window.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {

class RemoteWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const TSettingsLocation location{dir.path(), dir.File(kSettingsFileName), {}};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    {
      // The setup, store and connection list live only in this block, so they are gone before the
      // manager is created on the same settings file.
      TSetupManager setup(location.filePath);
      setup.Write(setting::kPOP3Host, "pop.example.test");
      setup.Write(setting::kPOP3Account, "li");
      TSettingsPasswordStore store(setup, location.directory, nullptr);
      TConnections connections(setup, store);
      TOneConnection other;
      other.Name = "\xB9\xA4\xD7\xF7\xD3\xCA\xCF\xE4";  // 工作邮箱
      other.POP3Server = "pop.work.test";
      other.Account = "li.work";
      other.Enabled = false;
      other.UidlFile = "1.uid";
      connections.Items().push_back(other);
      connections.Save();
    }
    manager = std::make_unique<TSystemManager>(location.filePath, hub, prompt);
    passwords =
        std::make_unique<TSettingsPasswordStore>(manager->Setup(), location.directory, nullptr);
    window = std::make_unique<TRemoteMailboxWindow>(
        TTransferContext{nullptr, *manager, *passwords, pump});
  }

  // Puts `headers` into the list of the first server as a listing would, and shows them.
  void Listed(std::vector<TMsgHeader> headers) {
    window->Remote().MarkList(0) = std::move(headers);
    // Selecting the current row again would emit no change signal, so the selection leaves row 0
    // and comes back to make the window show the new list.
    window->ServerList->setCurrentRow(1);
    window->ServerList->setCurrentRow(0);
  }
  static TMsgHeader Header(std::string from, std::string subject, std::string uidl,
                           uint8_t mark) {
    TMsgHeader header;
    header.From = std::move(from);
    header.Subject = std::move(subject);
    header.Uidl = std::move(uidl);
    header.Mark = mark;
    header.Size = 2048;
    header.Date = 46388.5;
    return header;
  }

  // Members are destroyed in reverse order: the window goes before the password store, manager and
  // pump it was built with, and the directory goes last.
  test::TempDir dir;
  test::ScriptedPrompt prompt;
  test::RecordingHub hub;
  TWindowPump pump;
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TSettingsPasswordStore> passwords;
  std::unique_ptr<TRemoteMailboxWindow> window;
};

}  // namespace kestrel::ui
