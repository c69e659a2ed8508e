/*
 * Loads and stores files of the mail directory as lists of text lines. Paths come from
 * RootFilePath, which throws when no mail directory is set; only an external signature is read
 * from a path of its own. LoadLines takes a whole file and splits it, while ForEachRootLine and
 * SaveRootLines work piece by piece. The readers drop the line end and the writers add CR LF, so a
 * saved list loads back unchanged as long as no line contains an LF.
 */
#include "settings/root_files.h"

#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/prompt.h"
#include "settings/setup_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel {
namespace {

// A piece of a list file being written: this many bytes of lines at least.
constexpr size_t kLinePieceBytes = 64 << 10;

// The views handed to `take` point into `bytes` and live no longer than it does. An LF at the very
// end adds no empty last line: "a\r\nb\n" gives "a" and "b", while "\n\n" gives two empty lines.
void ForEachLine(std::string_view bytes, const std::function<void(std::string_view)>& take) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    const size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
    if (lf == std::string_view::npos) lf = bytes.size();
    // Without lf > pos, an empty first line would index before the start of the text. A CR that
    // ends the text with no LF after it is dropped as well.
    const size_t end = lf > pos && bytes[lf - 1] == '\r' ? lf - 1 : lf;
    take(bytes.substr(pos, end - pos));
    pos = next;
  }
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  ForEachLine(bytes, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> LoadLines(const std::string& path) {
  const auto bytes = ReadFileBytes(path, kMaxRootFileBytes);
  return bytes ? SplitLines(*bytes) : std::vector<std::string>();
}

}  // namespace

std::string RootFilePath(const TSetupManager& setup, std::string_view fileName) {
  const std::string root = setup.MailRoot();
  if (root.empty()) throw Exception(std::string(LoadText(text::kErrorMailDirectoryNotFound)));
  return JoinPath(root, fileName);
}

// RootFilePath runs inside the try, so for type 1 an unset mail directory also ends in a message
// and an empty signature, not in an exception for the caller.
std::vector<std::string> LoadSignature(const TSetupManager& setup, TPrompt& prompt) {
  try {
    switch (setup.Read(setting::kSigType)) {
      case 1: return LoadLines(RootFilePath(setup, kSignatureFileName));
      case 2: return LoadLines(setup.Read(setting::kExternalFile));
      default: return {};
    }
  } catch (const Exception& e) {
    prompt.Ask(e.Message(), TMsgKind::kError, msgbtn::kOK);
    return {};
  }
}

void SaveSignature(const TSetupManager& setup, const std::vector<std::string>& lines) {
  WriteFileAtomically(RootFilePath(setup, kSignatureFileName), JoinLines(lines));
}

std::vector<std::string> LoadRootList(const TSetupManager& setup, std::string_view fileName) {
  return LoadLines(RootFilePath(setup, fileName));
}

void ForEachRootLine(const TSetupManager& setup, std::string_view fileName,
                     const std::function<void(std::string_view line)>& take) {
  // A line cut between two pieces is joined in `carry`; the file is never held whole.
  std::string carry;
  // The CR is taken off here, on the complete line, because a piece may end between CR and LF; the
  // CR then waits in `carry`.
  const auto takeLine = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    take(line);
  };
  ReadFilePieces(RootFilePath(setup, fileName), kMaxRootFileBytes, [&](std::string_view piece) {
    size_t pos = 0;
    for (size_t lf = piece.find('\n'); lf != std::string_view::npos;
         pos = lf + 1, lf = piece.find('\n', pos)) {
      // Pieces "ab\ncd" and "ef\n" give "ab" straight from the first piece; "cd" is carried, "ef"
      // joins it, and "cdef" is handed out.
      if (carry.empty()) {
        takeLine(piece.substr(pos, lf - pos));
      } else {
        carry.append(piece, pos, lf - pos);
        takeLine(carry);
        carry.clear();
      }
    }
    // With no LF in the piece, pos is still 0 and the whole piece is carried on.
    carry.append(piece, pos);
  });
  // Hands out a last line that has no line end; after a final LF `carry` is empty and nothing is
  // added.
  if (!carry.empty()) takeLine(carry);
}

void SaveRootList(const TSetupManager& setup, const std::vector<std::string>& lines,
                  std::string_view fileName) {
  SaveRootLines(setup, lines.size(), [&](size_t index) { return std::string_view(lines[index]); },
                fileName);
}

void SaveRootLines(const TSetupManager& setup, size_t count,
                   const std::function<std::string_view(size_t index)>& line,
                   std::string_view fileName) {
  const std::string path = RootFilePath(setup, fileName);
  if (count == 0) {
    DeleteFileIfPresent(path);
    return;
  }
  // Both variables outlive a single call of the writer's callback: `next` resumes where the last
  // piece stopped, and the returned view points into `piece` until the next call clears it. Even
  // an empty line adds CR LF, so an empty view comes back only when no lines are left.
  size_t next = 0;
  std::string piece;
  WriteFileAtomically(path, [&]() -> std::string_view {
    piece.clear();
    // The size is tested before a line is added, so a piece may pass the limit by part of a line:
    // with 12 bytes a line, it stops after 5462 lines at 65544 bytes.
    for (; next < count && piece.size() < kLinePieceBytes; ++next) {
      piece += line(next);
      piece += "\r\n";
    }
    return piece;
  });
}

void AppendRootList(const TSetupManager& setup, const std::vector<std::string>& lines,
                    std::string_view fileName) {
  if (lines.empty()) return;
  const std::string path = RootFilePath(setup, fileName);
  // A file edited by hand may end without a line end; the first new line must not join it.
  const auto last = LastByteOf(path);
  // The missing line end and the new lines go out in one append: after a file ending in "a1",
  // adding "b2" writes "\r\nb2\r\n".
  AppendFileDurably(path, (last && *last != '\n' ? "\r\n" : "") + JoinLines(lines));
}

void DeleteRootFile(const TSetupManager& setup, std::string_view fileName) {
  DeleteFileIfPresent(RootFilePath(setup, fileName));
}

std::string UidFileName(int number) { return std::to_string(number) + ".uid"; }

}  // namespace kestrel
