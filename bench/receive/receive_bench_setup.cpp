// receive_bench_setup DIR HOST PORT USER PASSWORD [delete]: a settings directory whose
// default connection fetches from HOST:PORT without TLS and leaves the messages on the
// server, so that every client of the benchmark fetches the same mailbox; with "delete"
// it deletes them there instead.

#include <cstdio>
#include <string>

#include "settings/keyring_password_store.h"
#include "settings/password_store.h"
#include "settings/prompt.h"
#include "settings/setup_manager.h"
#include "settings/startup.h"
#include "transfer/connection_security.h"
#include "transfer/pop_connections.h"

namespace {

class TStderrPrompt final : public kestrel::TPrompt {
 public:
  int Ask(std::string_view text, kestrel::TMsgKind, unsigned) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return kestrel::msgresult::kOK;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool leave = argc == 6;
  if (!leave && !(argc == 7 && std::string(argv[6]) == "delete")) {
    std::fputs("usage: receive_bench_setup DIR HOST PORT USER PASSWORD [delete]\n", stderr);
    return 64;
  }
  using namespace kestrel;
  TStderrPrompt prompt;
  TSettingsLocation location{argv[1], std::string(argv[1]) + "/" + kSettingsFileName};
  if (!CheckMailRoot(location, prompt)) return 2;
  TSetupManager setup(location.filePath);
  setup.Write(setting::kPOP3Host, argv[2]);
  setup.Write(setting::kPOP3Account, argv[4]);
  setup.Write(setting::kLeaveInServer, leave);
  WritePOP3Endpoint(setup, section::kConnection,
                    {TConnectionSecurity::kNone, static_cast<uint16_t>(std::stoi(argv[3])), {}});
  TSettingsPasswordStore passwords(setup, location.directory, nullptr);
  passwords.Save(DefaultConnection(setup, passwords).PasswordSlot(), argv[5]);
  return 0;
}
