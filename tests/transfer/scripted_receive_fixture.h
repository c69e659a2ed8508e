#pragma once
// A receive run against a scripted POP3 server on loopback, for the faults a real server will
// not produce: the default connection points at the server, logs in as "test" with a stored
// password, and the run's seams are recorded.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/system_manager.h"
#include "assistant/mail_assistant.h"
#include "settings/keyring_password_store.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "tests/transfer/scripted_server.h"
#include "transfer/connection_security.h"
#include "transfer/receive_run.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::test {

// The answer to TOP n 0 of a message with this subject.
inline std::string Top(const std::string& subject) {
  return "+OK\r\nFrom: li@example.test\r\nSubject: " + subject + "\r\n\r\n.\r\n";
}

// The greeting, no CAPA, a login and STAT of `count` messages.
inline ScriptedServer& Session(ScriptedServer& server, int count) {
  return server.Send("+OK ready\r\n")
      .Expect("CAPA")
      .Send("-ERR\r\n")
      .Expect("USER test")
      .Send("+OK\r\n")
      .Expect("PASS secret")
      .Send("+OK\r\n")
      .Expect("STAT")
      .Send("+OK " + std::to_string(count) + " 300\r\n");
}

class NullDisplay final : public TJobDisplay {
 public:
  void ShowStatus(std::string_view) override {}
  void ShowCounter(std::string_view) override {}
  void ShowCommand(std::string_view) override {}
  void ShowPercent(int) override {}
};

class ScriptedReceiveTest : public ::testing::Test {
 protected:
  void Open(const ScriptedServer& server, bool leaveOnServer) {
    location = {dir.path(), dir.File(kSettingsFileName), {}};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    {
      TSetupManager setup(location.filePath);
      setup.Write(setting::kPOP3Host, "127.0.0.1");
      setup.Write(setting::kPOP3Account, "test");
      setup.Write(setting::kLeaveInServer, leaveOnServer);
      WritePOP3Endpoint(setup, section::kConnection,
                        {TConnectionSecurity::kNone, server.Port(), {}});
      TSettingsPasswordStore(setup, location.directory, nullptr)
          .Save({"127.0.0.1", "test", "Connection", "POP3Password"}, "secret");
    }
    manager = std::make_unique<TSystemManager>(location.filePath, hub, prompt);
    passwords =
        std::make_unique<TSettingsPasswordStore>(manager->Setup(), location.directory, nullptr);
    assistant = std::make_unique<TMailAssistant>(dir.File("assist.dat"));
    run = std::make_unique<TReceiveRun>(*manager, *assistant, *passwords, TNullPump::Instance());
  }
  // Runs `body` as the progress window would run the job.
  template <typename TBody>
  int RunJob(TBody body) {
    TReceiveJob job(*run, display, {});
    return body([&job](TReceiveRequest& request) { return job.Run(request); });
  }

  TempDir dir;
  TSettingsLocation location;
  ScriptedPrompt prompt;
  RecordingHub hub;
  NullDisplay display;
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TSettingsPasswordStore> passwords;
  std::unique_ptr<TMailAssistant> assistant;
  std::unique_ptr<TReceiveRun> run;
};

}  // namespace kestrel::test
