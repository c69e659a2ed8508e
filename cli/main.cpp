// The command-line front end: the same core, settings and mail directory as the windows.
//
//   kestrel-cli [-d DIR] COMMAND [OPERAND ...]   (the commands: command_table.cpp)
//   kestrel-cli --version | --help
//
// DIR is the settings directory (the start-up rules' first argument that does not begin
// with "-"); without it the one the windows use too (settings/startup.h). A command line
// that is not understood is refused before any file is touched.

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_core.h"
#include "cli/commands.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "cli/console.h"
#include "settings/exception.h"
#include "settings/startup.h"

namespace {

using namespace kestrel::cli;

constexpr std::string_view kComposeCommand = "compose";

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
    // compose has options of its own; they are its operands.
    if (!parsed.words.empty() && parsed.words[0] == kComposeCommand) {
      parsed.words.push_back(arg);
    } else if (arg == "--version") {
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

// Runs the command on a core of its own; the core is gone, and the settings written back,
// when this returns.
int RunOnCore(const TCommand& command, TContext& context, const TOperands& operands) {
  TCore core(context);
  try {
    return command.run(core, operands);
  } catch (const kestrel::Exception& e) {
    core.Error(e.Message());
    return kExitFailed;
  }
}

// Output that did not reach its file (a full disk) fails the run: the standard output is
// flushed here, before the process ends, so that its error can still be told.
int CheckOutput(int code, TConsolePrompt& prompt) {
  const int error = std::fflush(stdout) != 0 ? errno : 0;
  if (error == 0 && !std::ferror(stdout)) return code;
  prompt.Ask(kestrel::EFileException(kestrel::EFileException::kWrite,
                                     kestrel::LoadText(kestrel::text::kNameStandardOutput), error)
                 .Message(),
             kestrel::TMsgKind::kError, kestrel::msgbtn::kOK);
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const TArguments arguments = ParseArguments(argc, argv);
  if (arguments.version) {
    std::printf("Kestrel %s\n", kestrel::FileVersion());
    return kestrel::kExitNormal;
  }
  const TCommand* command = nullptr;
  if (!arguments.words.empty()) {
    command = FindCommand(arguments.words[0], arguments.words.size() - 1);
  }
  TTerminal terminal;
  if (arguments.help || arguments.bad || command == nullptr) {
    terminal.Print(arguments.help ? stdout : stderr, UsageText());
    return arguments.help ? kestrel::kExitNormal : kExitUsage;
  }
  const TOperands operands(arguments.words.begin() + 1, arguments.words.end());
  TConsolePrompt prompt(terminal);
  std::optional<TContext> context;
  try {
    kestrel::TCommandLine commandLine = kestrel::CurrentCommandLine(argc, argv);
    commandLine.args = arguments.settingsDir;
    context.emplace(TContext{terminal, prompt, kestrel::LocateSettings(commandLine)});
    if (!kestrel::CheckMailRoot(context->location, prompt)) return kestrel::kExitNoMailRoot;
  } catch (const kestrel::Exception& e) {
    prompt.Ask(e.Message(), kestrel::TMsgKind::kError, kestrel::msgbtn::kOK);
    return kestrel::kExitNoMailRoot;
  }
  int code;
  try {
    code = RunOnCore(*command, *context, operands);
  } catch (const kestrel::Exception& e) {
    prompt.Ask(e.Message(), kestrel::TMsgKind::kError, kestrel::msgbtn::kOK);
    code = kExitFailed;
  }
  code = CheckOutput(code, prompt);
  // Also an error reported while the core closed (a settings file that cannot be written).
  return code == kestrel::kExitNormal && prompt.Errors() > 0 ? kExitFailed : code;
}
