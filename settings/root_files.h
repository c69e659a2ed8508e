#pragma once
// Files of the mail directory that belong to the settings: the signature "sig" and the
// line lists such as the identifier files of the receive run ("uidl", "<n>.uid"). Lines
// are written with CR LF; LF alone is read as a line end too. Every function raises
// Exception with text::kErrorMailDirectoryNotFound when the mail directory setting is empty.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class TSetupManager;
class TPrompt;

// The program's own signature in the mail root.
inline constexpr const char* kSignatureFileName = "sig";

// Larger list files are not the program's: reading one raises EFileException kRead.
inline constexpr size_t kMaxRootFileBytes = 64u << 20;

// By "Signature"/"SigType": 1 the file "sig" of the mail root, 2 the file named by
// "Signature"/"ExternalFile", 0 nothing. A missing file loads nothing; a read failure is
// shown through `prompt` as an error and loads nothing.
std::vector<std::string> LoadSignature(const TSetupManager& setup, TPrompt& prompt);
void SaveSignature(const TSetupManager& setup, const std::vector<std::string>& lines);

// The lines of a file of the mail root (empty when it does not exist).
std::vector<std::string> LoadRootList(const TSetupManager& setup, std::string_view fileName);
// Each line of the file in turn, none held after its call (nothing when it does not exist).
void ForEachRootLine(const TSetupManager& setup, std::string_view fileName,
                     const std::function<void(std::string_view line)>& take);
// Replaces the file atomically with the lines; an empty list deletes the file instead.
void SaveRootList(const TSetupManager& setup, const std::vector<std::string>& lines,
                  std::string_view fileName);
// The same for `count` lines handed out by `line`, a few thousand at a time, so that a long
// list is never joined in memory.
void SaveRootLines(const TSetupManager& setup, size_t count,
                   const std::function<std::string_view(size_t index)>& line,
                   std::string_view fileName);
// Adds lines at the end of the file and flushes them to disk before returning.
void AppendRootList(const TSetupManager& setup, const std::vector<std::string>& lines,
                    std::string_view fileName);
void DeleteRootFile(const TSetupManager& setup, std::string_view fileName);
std::string RootFilePath(const TSetupManager& setup, std::string_view fileName);

// "<number>.uid".
std::string UidFileName(int number);

}  // namespace kestrel
