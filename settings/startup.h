#pragma once
// Where the settings file lives and the start-up checks of the mail directory.

#include <optional>
#include <string>
#include <vector>

namespace kestrel {

class TPrompt;

inline constexpr const char* kProgramTitle = "Kestrel";
inline constexpr const char* kApplicationTitle = "Kestrel: Internet Mail";
// The settings file is named after the program: "kestrel.INI". Every front end of the
// program (the windows and the command line) shares it.
inline constexpr const char* kSettingsFileName = "kestrel.INI";

// Exit codes of the program.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitAlreadyRunning = 1;  // also: mail root gone when the windows start
inline constexpr int kExitNoMailRoot = 2;

// "FileVersion": the version this program was built as.
const char* FileVersion();

struct TCommandLine {
  std::vector<std::string> args;  // without the program name
  std::string executableDir;      // the directory of the running executable
  std::string configHome;         // $XDG_CONFIG_HOME, or ~/.config
  std::string dataHome{};         // $XDG_DATA_HOME, or ~/.local/share
  bool fromBuildTree = false;     // the executable runs where the build put it
};

// The command line of this process: its arguments, /proc/self/exe, the environment.
TCommandLine CurrentCommandLine(int argc, char** argv);

struct TSettingsLocation {
  std::string directory;  // the settings directory
  std::string filePath;   // directory + "/kestrel.INI"
  // Where the first start's mail directory and the address books go when that is not the
  // settings directory (an installed program's); empty: the settings directory.
  std::string separateData{};
  const std::string& DataDirectory() const {
    return separateData.empty() ? directory : separateData;
  }
};

// The first "mailto:" argument (either letter case), which the desktop hands the program
// as the mail handler; it is kept for a compose window and never names a directory.
std::optional<std::string> MailtoArgument(const TCommandLine& commandLine);

// The settings directory is the first argument that does not begin with "-" and is no
// "mailto:" address; otherwise the executable's directory when it holds a settings file
// (a portable copy) or the executable runs from its build tree; otherwise, as for any
// installed program, configHome + "/kestrel", with the data in dataHome + "/kestrel".
// Elsewhere the data directory is the settings directory. Nothing is made here.
TSettingsLocation LocateSettings(const TCommandLine& commandLine);

// The start-up check: a first run (no settings file, or "Initialized" false) sets the
// mail directory up; a missing mail directory is reported through `prompt` and gives
// false, and the program ends with kExitNoMailRoot.
bool CheckMailRoot(const TSettingsLocation& location, TPrompt& prompt);
// The first-run set-up: makes the settings directory when it is missing (readable by its
// owner only), creates "<data directory>/mail" and writes the six "System" keys. False
// (after an error box with the system's reason) when the settings directory cannot be
// made; raises EFileException kCreate when the mail directory cannot be.
bool InitializeMailRoot(const TSettingsLocation& location, TPrompt& prompt);

// "<data directory>/Address", created when missing (EFileException kCreate when it
// cannot be).
std::string AddressDirectory(const TSettingsLocation& location);

}  // namespace kestrel
