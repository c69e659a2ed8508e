#pragma once
// Finding the sections of a stored message: the MIME structure (single parts, multiparts
// with their delimiters, nested to a depth limit) or, for mail without MIME, the text with
// its UU blocks. Sections are located, not read: only header lines pass through memory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message/header_fields.h"
#include "message/msg_section.h"
#include "store/stream.h"

namespace kestrel {

// Multiparts and embedded messages inside each other beyond this depth are refused: a
// crafted message could otherwise nest until the stack runs out.
inline constexpr int kMaxNestingDepth = 32;

// Reads header lines from the stream's position up to the first empty line or `end`
// (the block may run into `end` when its empty line is missing), and appends the
// non-empty ones to `lines` (nullptr: skipped). The stream is then at the body.
void ReadHeaderBlock(TStream& stream, int64_t end, THeaderLines* lines);

// True for a "begin NNN name" line followed by a UU data line (its length what its count
// character says); `fileName` gets the name.
bool IsUuBegin(std::string_view line, std::string_view nextLine, std::string& fileName);

// The name under which a text/html part is listed: its extension replaced by ".htm",
// "unknown.htm" when it has no name.
std::string HtmlFileName(std::string_view name, std::string_view contentType);

class TSectionScanner {
 public:
  // `depth`: how deeply the message lies inside multiparts and embedded messages.
  TSectionScanner(TStream& stream, std::vector<TMsgSection>& sections, int depth);

  // The whole message [start, start + size) as MIME, its top-level header lines given.
  void ReadMime(const THeaderLines& headers, int64_t start, int64_t size);
  // The whole message as text with embedded UU blocks.
  void ReadPlain(int64_t start, int64_t size);

 private:
  void ReadPart(int64_t start, int64_t size, int64_t delimiterBreak, int depth);
  void ReadMultipart(int64_t start, int64_t size, const std::string& delimiter, int depth);
  bool SkipPreamble(int64_t end, const std::string& delimiter);
  bool StartsWithAt(int64_t at, int64_t end, std::string_view text);
  void AddSection(const THeaderLines& headers, int64_t dataStart, int64_t end,
                  int64_t delimiterBreak, int depth);
  void AddTextSection(const TMsgSection& text, int64_t start, int64_t end);
  int64_t BreakBefore(int64_t partStart, int64_t partEnd);
  void SplitUuBlocks(const TMsgSection& text, int64_t start, int64_t end);
  int64_t NextUuBlock(const TMsgSection& text, int64_t start, int64_t end);

  TStream& stream_;
  std::vector<TMsgSection>& sections_;
  int depth_;
};

}  // namespace kestrel
