/*
 * Finds out where settings and mail live and sets them up on a first run. CurrentCommandLine
 * collects arguments and directories from the process, LocateSettings picks the settings directory
 * from them, and CheckMailRoot accepts what is there or passes on to InitializeMailRoot; a start
 * needs them in that order. Failures reach the caller in two ways, as a message with a false
 * result or as an exception. AddressDirectory can be asked later and makes its directory itself.
 */
#include "settings/startup.h"

#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/ini_file.h"
#include "settings/prompt.h"
#include "settings/setting_keys.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "text/text_bytes.h"
#include "kestrel_version.h"

namespace kestrel {
namespace {

std::string ExecutableDirectory(const char* argv0) {
  std::string exe(4096, '\0');
  // The link gives the real path of the running program, even when it was started through a
  // symbolic link. readlink writes no terminator, so the string is cut to the returned length;
  // argv[0] is used only if the call fails.
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n > 0) {
    exe.resize(static_cast<size_t>(n));
    return DirectoryOf(exe);
  }
  return DirectoryOf(argv0 ? argv0 : ".");
}

std::string CurrentDirectory() {
  std::string cwd(4096, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return ".";
  // getcwd ends the path with a zero byte inside the larger buffer; the string must end there, or
  // the zeros would become part of later paths.
  cwd.resize(cwd.find('\0'));
  return cwd;
}

// An XDG base directory: the variable when it holds an absolute path, else its default
// under the home directory.
std::string BaseDirectory(const char* variable, std::string_view underHome) {
  if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  // Without a usable HOME the result is relative to the working directory.
  return JoinPath(home && *home ? home : ".", underHome);
}

// The build writes the programs into <build>/bin, beside the build's CMakeCache.txt; an
// install never puts one there.
bool IsBuildTree(const std::string& executableDir) {
  // For programs in /src/build/bin this looks for /src/build/CMakeCache.txt.
  return FileExists(JoinPath(DirectoryOf(executableDir), "CMakeCache.txt"));
}

// "mailto:", in either letter case: what the desktop hands a mail handler.
bool IsMailtoArgument(std::string_view arg) {
  constexpr std::string_view kScheme = "mailto:";
  if (arg.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    // Only the argument is lowered, so kScheme itself must stay in lower case.
    if (AsciiLower(arg[i]) != kScheme[i]) return false;
  }
  return true;
}

// The directory named on the command line, if one is.
const std::string* DirectoryArgument(const TCommandLine& commandLine) {
  for (const std::string& arg : commandLine.args) {
    // The first match wins. Skipping empty arguments also lets LocateSettings call front() on the
    // result. The pointer leads into `commandLine` and is valid only as long as that is.
    if (!arg.empty() && arg[0] != '-' && !IsMailtoArgument(arg)) return &arg;
  }
  return nullptr;
}

void WriteFirstRunKeys(const std::string& settingsPath, const std::string& mailRoot) {
  TIniFile ini(settingsPath);
  // All keys go out in one Update, so the file doesn't get the "Initialized" flag without the mail
  // directory that CheckMailRoot then relies on.
  ini.Update([&](TIniDocument& doc) {
    using namespace setting;
    const auto text = [&doc](const TTextKey& k, std::string_view v) {
      doc.WriteString(k.section, k.key, v);
    };
    text(kMailRoot, mailRoot);
    text(kInbox, "in");
    text(kOutbox, "out");
    text(kTrashbox, "trash");
    text(kAddressbox, "address");
    doc.WriteBool(kInitialized.section, kInitialized.key, true);
  });
}

void ShowError(TPrompt& prompt, const std::string& text) {
  prompt.Ask(text, TMsgKind::kError, msgbtn::kOK);
}

}  // namespace

const char* FileVersion() { return KESTREL_FILE_VERSION; }

TCommandLine CurrentCommandLine(int argc, char** argv) {
  TCommandLine commandLine;
  for (int i = 1; i < argc; ++i) commandLine.args.emplace_back(argv[i]);
  commandLine.executableDir = ExecutableDirectory(argc > 0 ? argv[0] : nullptr);
  commandLine.configHome = BaseDirectory("XDG_CONFIG_HOME", ".config");
  commandLine.dataHome = BaseDirectory("XDG_DATA_HOME", ".local/share");
  // Reads executableDir, so it has to follow that assignment.
  commandLine.fromBuildTree = IsBuildTree(commandLine.executableDir);
  return commandLine;
}

std::optional<std::string> MailtoArgument(const TCommandLine& commandLine) {
  for (const std::string& arg : commandLine.args) {
    if (IsMailtoArgument(arg)) return arg;
  }
  return std::nullopt;
}

// The first rule that fits decides: a directory argument, then the program's own directory for a
// build tree or when a settings file lies there, then the user's base directories. Only the last
// rule sets separateData. An argument "work" given in /home/u leads to /home/u/work.
TSettingsLocation LocateSettings(const TCommandLine& commandLine) {
  TSettingsLocation location;
  const std::string& exeDir = commandLine.executableDir;
  if (const std::string* dir = DirectoryArgument(commandLine)) {
    // The mail directory is written into the settings from this path, so a relative one
    // is made absolute: it must mean the same from any working directory.
    location.directory = dir->front() == '/' ? *dir : JoinPath(CurrentDirectory(), *dir);
  } else if (commandLine.fromBuildTree || FileExists(JoinPath(exeDir, kSettingsFileName))) {
    location.directory = exeDir;
  } else {
    // An installed program: a writable bin directory is no place for settings and mail.
    location.directory = JoinPath(commandLine.configHome, "kestrel");
    location.separateData = JoinPath(commandLine.dataHome, "kestrel");
  }
  // Trims "/data//" to "/data"; the size test keeps the root "/" from becoming empty.
  while (location.directory.size() > 1 && location.directory.back() == '/')
    location.directory.pop_back();
  location.filePath = JoinPath(location.directory, kSettingsFileName);
  return location;
}

// A missing file and a file without the flag both count as a first run, and the latter gets its
// mail directory and box keys written anew. Once the flag is set, a missing mail directory is
// reported and not created, and the result is false.
bool CheckMailRoot(const TSettingsLocation& location, TPrompt& prompt) {
  if (!FileExists(location.filePath)) return InitializeMailRoot(location, prompt);
  const TIniFile ini(location.filePath);
  const TFlagKey& initialized = setting::kInitialized;
  if (!ini.ReadBool(initialized.section, initialized.key, false))
    return InitializeMailRoot(location, prompt);
  const std::string mailRoot =
      ini.ReadString(setting::kMailRoot.section, setting::kMailRoot.key, "");
  if (!DirectoryExists(mailRoot)) {
    ShowError(prompt, LoadFormat(text::kErrorMailDirectoryMissing, {mailRoot}) + "\r\n" +
                          std::string(LoadText(text::kHintCheckSettingsFile)));
    return false;
  }
  return true;
}

bool InitializeMailRoot(const TSettingsLocation& location, TPrompt& prompt) {
  if (!MakeDirectories(location.directory)) {
    // errno is saved at once, because building and showing the message may make calls that change
    // it.
    const int error = errno;
    ShowError(prompt,
              LoadFormat(text::kErrorCannotMakeDirectory, {std::string_view(location.directory)}) +
                  "\r\n" + SystemReasonText(error));
    return false;
  }
  const std::string mailRoot = JoinPath(location.DataDirectory(), "mail");
  // This failure is raised, while the one above returns false, so callers must be ready for both.
  // The keys are written last: if this step fails, the flag is not set and the next start tries
  // again.
  if (!MakeDirectories(mailRoot)) RaiseFileError(EFileException::kCreate, mailRoot, errno);
  // The keys are written through a separate TIniFile, so a TSetupManager created earlier sees them
  // only after Reopen.
  WriteFirstRunKeys(location.filePath, mailRoot);
  return true;
}

// The directory is made on request and not during the first run, so each caller gets a path that
// exists or an exception.
std::string AddressDirectory(const TSettingsLocation& location) {
  const std::string dir = JoinPath(location.DataDirectory(), "Address");
  if (!MakeDirectories(dir)) RaiseFileError(EFileException::kCreate, dir, errno);
  return dir;
}

}  // namespace kestrel
