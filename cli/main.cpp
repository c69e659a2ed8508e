// The command-line front end: the same core, settings and mail directory as the windows.
//
//   kestrel [-d DIR] receive
//   kestrel [-d DIR] send
//   kestrel [-d DIR] list MAILBOX
//   kestrel [-d DIR] show MAILBOX NUMBER
//   kestrel --version
//
// DIR is the settings directory (the start-up rules' first argument that does not begin
// with "-"); without it the executable's directory, or ~/.config/kestrel.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "settings/exception.h"
#include "settings/startup.h"
#include "cli/commands.h"
#include "cli/console.h"

namespace {

constexpr const char* kUsage =
    "usage: kestrel [-d DIR] receive | send | list MAILBOX | show MAILBOX NUMBER\n"
    "       kestrel --version\n"
    "MAILBOX is a mailbox's name, or inbox, outbox, trash.\n";

struct TArguments {
  std::vector<std::string> settingsDir;  // none, or the one directory
  std::vector<std::string> words;        // the command and its operands
  bool version = false;
  bool help = false;
  bool bad = false;
};

TArguments ParseArguments(int argc, char** argv) {
  TArguments parsed;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "-h" || arg == "--help") {
      parsed.help = true;
    } else if (arg == "-d" && i + 1 < argc && parsed.settingsDir.empty()) {
      parsed.settingsDir.push_back(argv[++i]);
    } else if (!arg.empty() && arg[0] == '-') {
      parsed.bad = true;
    } else {
      parsed.words.push_back(arg);
    }
  }
  return parsed;
}

int RunCommand(kestrel::cli::TContext& context, const std::vector<std::string>& words) {
  using namespace kestrel::cli;
  const std::string& command = words[0];
  if (command == "receive" && words.size() == 1) return Receive(context);
  if (command == "send" && words.size() == 1) return Send(context);
  if (command == "list" && words.size() == 2) return List(context, words[1]);
  if (command == "show" && words.size() == 3) return Show(context, words[1], words[2]);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const TArguments arguments = ParseArguments(argc, argv);
  if (arguments.version) {
    std::printf("Kestrel %s\n", kestrel::FileVersion());
    return kestrel::kExitNormal;
  }
  if (arguments.help || arguments.bad || arguments.words.empty()) {
    std::fputs(kUsage, arguments.help ? stdout : stderr);
    return arguments.help ? kestrel::kExitNormal : kestrel::cli::kExitUsage;
  }
  kestrel::cli::TTerminal terminal;
  kestrel::cli::TConsolePrompt prompt(terminal);
  std::optional<kestrel::cli::TContext> context;
  try {
    kestrel::TCommandLine commandLine = kestrel::CurrentCommandLine(argc, argv);
    commandLine.args = arguments.settingsDir;
    context.emplace(kestrel::cli::TContext{terminal, prompt, kestrel::LocateSettings(commandLine)});
    if (!kestrel::CheckMailRoot(context->location, prompt)) return kestrel::kExitNoMailRoot;
  } catch (const kestrel::Exception& e) {
    prompt.Ask(e.Message(), kestrel::TMsgKind::kError, kestrel::msgbtn::kOK);
    return kestrel::kExitNoMailRoot;
  }
  try {
    return RunCommand(*context, arguments.words);
  } catch (const kestrel::Exception& e) {
    prompt.Ask(e.Message(), kestrel::TMsgKind::kError, kestrel::msgbtn::kOK);
    return kestrel::cli::kExitFailed;
  }
}
