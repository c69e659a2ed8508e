#include "message/msg_sections.h"

#include <algorithm>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "text/charset.h"
#include "message/header_words.h"
#include "message/search_stream.h"
#include "text/text_bytes.h"
#include "store/line_io.h"

namespace kestrel {
namespace {

void CheckNestingDepth(int depth) {
  if (depth > kMaxNestingDepth)
    throw EMsgDecodeError(std::string(LoadText(text::kErrorPartsNestedTooDeeply)));
}

// Header lines kept per block; a larger block is read through but not kept, so that a
// hostile header cannot take unbounded memory.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;

bool ContainsMultipart(std::string_view contentType) {
  return AsciiUpperCopy(contentType).find("MULTIPART") != std::string::npos;
}

uint8_t EncodingOf(std::string_view transferEncoding) {
  std::string folded = AsciiUpperCopy(TrimBlanks(transferEncoding));
  if (folded == "BASE64") return sectionencoding::kBase64;
  if (folded == "QUOTED-PRINTABLE") return sectionencoding::kQuotedPrintable;
  // Not a MIME encoding, but common: a UU block ("begin" line included) as the part's data.
  if (folded == "X-UUENCODE" || folded == "X-UUE" || folded == "UUENCODE") {
    return sectionencoding::kUUEncode;
  }
  return sectionencoding::kNone;
}

// The decoded value of parameter `name`, or empty when absent.
std::string ParameterOrEmpty(std::string_view value, std::string_view name) {
  std::string found = DecodeParameterValue(value, name);
  return found == kNoParameter ? std::string() : found;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The lines with every folded line (one that begins with a blank) joined to the line
// before it by one space, as GetHeaderField joins continuations, so that a parameter on a
// continuation line is found even when that line holds a colon (boundary="Mon_23:07:49").
THeaderLines Unfolded(const THeaderLines& lines) {
  THeaderLines out;
  for (const std::string& line : lines) {
    bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    if (folded && !out.empty()) {
      out.back() += " ";
      out.back() += TrimBlanks(line);
    } else {
      out.push_back(line);
    }
  }
  return out;
}

}  // namespace

void ReadHeaderBlock(TStream& stream, int64_t end, THeaderLines* lines) {
  size_t kept = 0;
  while (stream.Position() < end) {
    int64_t before = stream.Position();
    std::string line = ReadLine(stream);
    if (line.empty() || stream.Position() == before) break;
    if (lines != nullptr && kept + line.size() <= kMaxHeaderBytes) {
      kept += line.size();
      lines->push_back(std::move(line));
    }
  }
}

// A UU data line: a count character for 1..45 bytes and as many data characters as
// encoders write for that count (with or without the padding of a last group).
bool IsUuDataLine(std::string_view line) {
  // The only line of an empty file.
  if (line == "`" || line == "``") return true;
  if (line.empty()) return false;
  int count = (static_cast<unsigned char>(line[0]) - 32) & 63;
  if (count < 1 || count > 45) return false;
  size_t least = 1 + static_cast<size_t>((count * 4 + 2) / 3);
  size_t most = 1 + static_cast<size_t>((count + 2) / 3 * 4) + 1;
  return line.size() >= least && line.size() <= most;
}

bool IsUuBegin(std::string_view line, std::string_view nextLine, std::string& fileName) {
  if (!IsUuDataLine(nextLine)) return false;
  if (line.size() <= 10 || !line.starts_with("begin ")) return false;
  if (!IsDigit(line[6]) || !IsDigit(line[7]) || !IsDigit(line[8]) || line[9] != ' ') return false;
  fileName = charset::SniffToSystem(line.substr(10));
  return true;
}

std::string HtmlFileName(std::string_view name, std::string_view contentType) {
  if (!EqualsNoCase(contentType, "text/html")) return std::string(name);
  std::string base(name.substr(0, std::min(name.rfind('.'), name.size())));
  if (base.empty()) base = "unknown";
  return base + ".htm";
}

TSectionScanner::TSectionScanner(TStream& stream, std::vector<TMsgSection>& sections, int depth)
    : stream_(stream), sections_(sections), depth_(depth) {}

void TSectionScanner::ReadMime(const THeaderLines& headers, int64_t start, int64_t size) {
  CheckNestingDepth(depth_);
  std::string type = GetHeaderField(Unfolded(headers), "Content-Type");
  if (ContainsMultipart(type)) {
    std::string boundary = GetParameter("Boundary", type);
    if (boundary == kNoParameter)
      throw EMsgDecodeError(std::string(LoadText(text::kErrorNoBoundary)));
    if (!boundary.empty()) {
      ReadMultipart(start, size, "--" + boundary, depth_ + 1);
      return;
    }
  }
  ReadPart(start, size, 0, depth_);
}

void TSectionScanner::ReadPart(int64_t start, int64_t size, int64_t delimiterBreak, int depth) {
  const int64_t end = start + size;
  stream_.SetPosition(start);
  THeaderLines physical;
  // A part whose empty line is missing has only headers: its data is empty.
  ReadHeaderBlock(stream_, end, &physical);
  const THeaderLines headers = Unfolded(physical);
  int64_t dataStart = std::min(stream_.Position(), end);
  std::string type = GetHeaderField(headers, "Content-Type");
  if (ContainsMultipart(type)) {
    std::string boundary = GetParameter("Boundary", type);
    if (boundary == kNoParameter || boundary.empty())
      throw EMsgDecodeError(std::string(LoadText(text::kErrorNoBoundary)));
    ReadMultipart(start, size, "--" + boundary, depth + 1);
    return;
  }
  AddSection(headers, dataStart, end, delimiterBreak, depth);
}

void TSectionScanner::ReadMultipart(int64_t start, int64_t size, const std::string& delimiter,
                                    int depth) {
  CheckNestingDepth(depth);
  const int64_t end = start + size;
  stream_.SetPosition(start);
  ReadHeaderBlock(stream_, end, nullptr);
  int64_t bodyStart = std::min(stream_.Position(), end);
  if (!SkipPreamble(end, delimiter)) {
    // No delimiter at all: the body is shown as text rather than lost.
    TMsgSection text;
    text.Charset = kNoParameter;
    text.Depth = depth;
    AddTextSection(text, bodyStart, end);
    return;
  }
  const std::string atLineStart = "\n" + delimiter;
  for (;;) {
    int64_t partStart = stream_.Position();
    if (partStart >= end) break;
    // A delimiter counts only at the start of a line: the part begins on one, and the
    // search for a later one includes the line feed before it.
    bool found = StartsWithAt(partStart, end, delimiter);
    if (!found) {
      stream_.SetPosition(partStart - 1);
      found = SearchStream(stream_, atLineStart, end - partStart + 1);
      if (found) stream_.SetPosition(stream_.Position() + 1);
    }
    int64_t partEnd = found ? stream_.Position() : end;
    bool closing = false;
    int64_t next = end;
    if (found) {
      closing = ReadLine(stream_) == delimiter + "--";
      next = stream_.Position();
    }
    ReadPart(partStart, partEnd - partStart, found ? BreakBefore(partStart, partEnd) : 0, depth);
    if (!found || closing) break;
    stream_.SetPosition(next);
  }
}

// Whether the bytes at `at` (before `end`) are `text`; the stream is left at `at`.
bool TSectionScanner::StartsWithAt(int64_t at, int64_t end, std::string_view text) {
  if (end - at < static_cast<int64_t>(text.size())) return false;
  std::string head(text.size(), '\0');
  stream_.SetPosition(at);
  head.resize(stream_.Read(head.data(), head.size()));
  stream_.SetPosition(at);
  return head == text;
}

bool TSectionScanner::SkipPreamble(int64_t end, const std::string& delimiter) {
  while (stream_.Position() < end) {
    int64_t before = stream_.Position();
    std::string line = ReadLine(stream_);
    if (stream_.Position() == before) return false;
    if (line.starts_with(delimiter)) return true;
  }
  return false;
}

// The line break just before a delimiter at `partEnd` (2 for CR LF, 1 for a bare LF).
int64_t TSectionScanner::BreakBefore(int64_t partStart, int64_t partEnd) {
  int64_t from = std::max(partStart, partEnd - 2);
  std::string tail(static_cast<size_t>(partEnd - from), '\0');
  stream_.SetPosition(from);
  tail.resize(stream_.Read(tail.data(), tail.size()));
  if (tail.ends_with("\r\n")) return 2;
  return tail.ends_with("\n") ? 1 : 0;
}

void TSectionScanner::AddSection(const THeaderLines& headers, int64_t dataStart, int64_t end,
                                 int64_t delimiterBreak, int depth) {
  TMsgSection section;
  std::string type = GetHeaderField(headers, "Content-Type");
  section.ContentType =
      std::string(TrimBlanks(std::string_view(type).substr(0, type.find_first_of(" ;"))));
  section.Charset = GetParameter("charset", type);
  if (AsciiUpperCopy(section.ContentType).find("PARTIAL") != std::string::npos) {
    throw EMsgDecodeError(std::string(LoadText(text::kErrorPartialMessage)));
  }
  section.Name = ParameterOrEmpty(type, "name");
  const std::string disposition = GetHeaderField(headers, "Content-Disposition");
  section.Inline = StartsWithNoCase(TrimBlanks(disposition), "inline");
  std::string fileName = DecodeParameterValue(disposition, "filename");
  if (fileName != kNoParameter) section.Name = fileName;
  section.Name = HtmlFileName(section.Name, section.ContentType);
  section.Encoding = EncodingOf(GetHeaderField(headers, "Content-Transfer-Encoding"));
  section.Start = dataStart;
  section.Length = end - dataStart;
  section.DelimiterBreak = std::min(delimiterBreak, section.Length);
  section.Depth = depth;
  // Plain text may carry UU blocks, as mail written without MIME does.
  bool plainText = section.ContentType.empty() || EqualsNoCase(section.ContentType, "text/plain");
  if (section.Encoding == sectionencoding::kNone && section.Name.empty() && plainText) {
    SplitUuBlocks(section, dataStart, end);
    return;
  }
  sections_.push_back(std::move(section));
}

void TSectionScanner::AddTextSection(const TMsgSection& text, int64_t start, int64_t end) {
  if (end <= start) return;
  TMsgSection section = text;
  section.Start = start;
  section.Length = end - start;
  sections_.push_back(std::move(section));
}

void TSectionScanner::ReadPlain(int64_t start, int64_t size) {
  CheckNestingDepth(depth_);
  const int64_t end = start + size;
  stream_.SetPosition(start);
  ReadHeaderBlock(stream_, end, nullptr);
  TMsgSection text;
  text.Depth = depth_;
  SplitUuBlocks(text, std::min(stream_.Position(), end), end);
}

// The text [start, end) as text sections around its UU blocks. A "begin" line that
// starts no block stays text and the search goes on after it; after a block without its
// "end" line the rest is text.
void TSectionScanner::SplitUuBlocks(const TMsgSection& text, int64_t start, int64_t end) {
  int64_t segment = start;
  while (segment < end) {
    int64_t next = NextUuBlock(text, segment, end);
    if (next <= segment) break;
    segment = next;
  }
}

// One UU block and the text before it; returns where the search goes on (no further
// than `start` when it ends).
int64_t TSectionScanner::NextUuBlock(const TMsgSection& text, int64_t start, int64_t end) {
  // The line break before a block's "begin" is looked for from the one that ends the
  // line before the segment (the header block's or the last block's), so that a block
  // may stand on the segment's first line.
  const int64_t from = start >= 2 ? start - 2 : start;
  stream_.SetPosition(from);
  if (!SearchStream(stream_, "\r\nbegin ", end - from)) {
    AddTextSection(text, start, end);
    return start;
  }
  const int64_t beginAt = std::max(stream_.Position() + 2, start);
  stream_.SetPosition(beginAt);
  std::string line = ReadLine(stream_);
  const int64_t afterBegin = stream_.Position();
  std::string nextLine = ReadLine(stream_);
  std::string fileName;
  if (!IsUuBegin(line, nextLine, fileName)) {
    AddTextSection(text, start, std::min(afterBegin, end));
    return std::min(afterBegin, end);
  }
  stream_.SetPosition(beginAt);
  if (!SearchStream(stream_, "\r\nend\r\n", end - beginAt)) {
    AddTextSection(text, start, end);
    return start;
  }
  const int64_t blockEnd = stream_.Position() + 7;
  TMsgSection block;
  block.Encoding = sectionencoding::kUUEncode;
  block.Name = std::move(fileName);
  block.Start = beginAt;
  block.Length = blockEnd - beginAt;
  block.Depth = text.Depth;
  sections_.push_back(std::move(block));
  AddTextSection(text, start, beginAt);
  return blockEnd;
}

}  // namespace kestrel
