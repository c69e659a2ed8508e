#pragma once
// A receive run on a fresh settings directory and mail directory, against a Dovecot of
// the test binary's own (started by the project's script, so these tests need no shared
// server and run beside the other transfer tests).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/file_io.h"
#include "settings/keyring_password_store.h"
#include "settings/password_store.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "app/system_manager.h"
#include "assistant/assist_file.h"
#include "assistant/mail_assistant.h"
#include "store/idx_file.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "tests/transfer/dovecot_sandbox.h"
#include "transfer/connection_security.h"
#include "transfer/pop_connections.h"
#include "transfer/receive_run.h"
#include "transfer/transfer_jobs.h"

namespace kestrel::test {

// One Dovecot for the whole test binary.
class ReceiveServer : public ::testing::Environment {
 public:
  void SetUp() override {
    if (geteuid() != 0 || !FileExists("/usr/sbin/dovecot")) return;
    char pattern[] = "/tmp/kestrel-receive-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    ::chmod(pattern, 0755);  // the server's auth and mail processes must traverse it
    const std::string command = "bash " KESTREL_SOURCE_DIR
                                "/scripts/test-servers/dovecot.sh start " +
                                dir_ + "/server >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) sandbox = DovecotSandbox::Load(dir_ + "/server");
  }
  void TearDown() override {
    if (dir_.empty()) return;
    const std::string command = "bash " KESTREL_SOURCE_DIR
                                "/scripts/test-servers/dovecot.sh stop " +
                                dir_ + "/server >/dev/null 2>&1";
    std::system(command.c_str());
    std::filesystem::remove_all(dir_);
  }
  static inline std::optional<DovecotSandbox> sandbox;

 private:
  std::string dir_;
};

// A test message of about `bodyLines` lines with a subject of its own.
inline std::string TestMessage(const std::string& subject, int bodyLines = 3) {
  std::string text =
      "From: =?UTF-8?B?5byg5LiJ?= <zhang@example.test>\nTo: test@example.test\n"
      "Subject: " +
      subject + "\nDate: Mon, 21 Dec 2026 10:30:00 +0800\n\n";
  for (int i = 0; i < bodyLines; ++i) text += "Line " + std::to_string(i) + " of " + subject + "\n";
  return text;
}

inline std::vector<std::string> TestMessages(int count, const std::string& prefix = "Message ") {
  std::vector<std::string> messages;
  for (int n = 1; n <= count; ++n) messages.push_back(TestMessage(prefix + std::to_string(n)));
  return messages;
}

// Adds messages to the server's mailbox without renumbering the ones there, so that
// their identifiers stay.
inline void AddServerMessages(const DovecotSandbox& sandbox,
                              const std::vector<std::string>& texts) {
  static int serial = 0;
  for (const std::string& text : texts) {
    const std::string name =
        sandbox.maildir + "/new/1800000000.M" + std::to_string(++serial) + "P2.kestrel";
    std::ofstream(name, std::ios::binary) << text;
    ::chown(name.c_str(), 65534, 65534);
  }
}

// Shows nothing.
class QuietDisplay final : public TJobDisplay {
 public:
  void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
  void ShowCounter(std::string_view text) override { counters.emplace_back(text); }
  void ShowCommand(std::string_view text) override {
    if (!text.empty()) commands.emplace_back(text);
  }
  void ShowPercent(int) override {}
  bool Sent(std::string_view prefix) const {
    for (const std::string& command : commands) {
      if (command.starts_with(prefix)) return true;
    }
    return false;
  }
  std::vector<std::string> commands;
  std::vector<std::string> statuses;
  std::vector<std::string> counters;
};

// The settings directory with a default connection to the sandbox, and the objects of a
// receive run over it.
class ReceiveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ReceiveServer::sandbox)
      GTEST_SKIP() << "Dovecot could not be started (needs root and dovecot)";
    server = &*ReceiveServer::sandbox;
    location = {dir.path(), dir.File(kSettingsFileName)};
    ASSERT_TRUE(InitializeMailRoot(location, prompt));
    TSetupManager setup(location.filePath);
    setup.Write(setting::kPOP3Host, "127.0.0.1");
    setup.Write(setting::kPOP3Account, server->user);
    WritePOP3Endpoint(setup, section::kConnection, PlainEndpoint());
    TSettingsPasswordStore store(setup, location.directory, nullptr);
    store.Save({"127.0.0.1", server->user, "Connection", "POP3Password"}, server->password);
  }

  TSecureEndpoint PlainEndpoint() const {
    return {TConnectionSecurity::kNone, server->plainPort, {}};
  }

  // Opens the core on the settings as they are now, telling `windows` (the recording hub
  // unless a test shows windows).
  void Open() { Open(hub); }
  void Open(TWindowHub& windows) {
    manager = std::make_unique<TSystemManager>(location.filePath, windows, prompt);
    passwords =
        std::make_unique<TSettingsPasswordStore>(manager->Setup(), location.directory, nullptr);
    assistant =
        std::make_unique<TMailAssistant>(JoinPath(manager->Setup().MailRoot(), kAssistFileName));
    run = std::make_unique<TReceiveRun>(*manager, *assistant, *passwords, pump);
  }
  void Close() {
    run.reset();
    assistant.reset();
    passwords.reset();
    manager.reset();
  }

  // One receive run through the receive job; the result box is expected when mail came.
  int Receive(TPasswordRequest askPassword = {}) {
    if (!manager) Open();
    TReceiveJob job(*run, display, std::move(askPassword));
    return run->Run([&job](TReceiveRequest& request) { return job.Run(request); });
  }

  void Set(const TFlagKey& key, bool value) { TSetupManager(location.filePath).Write(key, value); }

  std::string MailFile(std::string_view name) const { return JoinPath(dir.path() + "/mail", name); }

  THeadList Heads(const std::string& base = "in") const {
    THeadList heads;
    TMailBox(MailFile(base)).LoadHeads(heads);
    return heads;
  }
  std::vector<std::string> Subjects(const std::string& base = "in") const {
    std::vector<std::string> subjects;
    for (const TMailHead& head : Heads(base)) subjects.push_back(head.subject);
    return subjects;
  }
  // The identifier file's lines (CR LF ended), or nullopt when it does not exist.
  std::optional<std::vector<std::string>> UidlLines(std::string_view name = "uidl") const {
    auto bytes = ReadFileBytes(MailFile(name), 1 << 20);
    if (!bytes) return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes->find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(bytes->substr(start, end - start));
    }
    EXPECT_EQ(start, bytes->size()) << "the file ends with CR LF";
    return lines;
  }

  TempDir dir;
  TSettingsLocation location;
  const DovecotSandbox* server = nullptr;
  ScriptedPrompt prompt;
  RecordingHub hub;
  CountingPump pump;
  QuietDisplay display;
  std::unique_ptr<TSystemManager> manager;
  std::unique_ptr<TSettingsPasswordStore> passwords;
  std::unique_ptr<TMailAssistant> assistant;
  std::unique_ptr<TReceiveRun> run;
};

}  // namespace kestrel::test
