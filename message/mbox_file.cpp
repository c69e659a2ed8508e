#include "message/mbox_file.h"

#include <array>

#include "message/mail_date.h"
#include "message/msg_sections.h"
#include "store/day_count.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

constexpr std::string_view kFromPrefix = "From ";
constexpr size_t kReadPiece = 64 * 1024;

// A line that starts a message, or (after any number of ">") would look like one.
bool IsFromLine(std::string_view line) { return line.substr(0, kFromPrefix.size()) == kFromPrefix; }
bool IsQuotedFromLine(std::string_view line) {
  const size_t arrows = line.find_first_not_of('>');
  return arrows != std::string_view::npos && IsFromLine(line.substr(arrows));
}

// The first address of a field's value, or empty.
std::string FirstAddress(const THeaderLines& headers, std::string_view field) {
  std::string addresses = ParseAddressList(GetHeaderField(headers, field)).Addresses;
  addresses = addresses.substr(0, addresses.find(','));
  const size_t start = addresses.find_first_not_of(" <");
  const size_t end = addresses.find_last_not_of(" >");
  return start == std::string::npos ? std::string() : addresses.substr(start, end - start + 1);
}

void AppendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// Reads LF-ended lines from a stream through one buffer.
class TLineSource {
 public:
  TLineSource(TStream& in, std::string& buffer, size_t& used)
      : in_(in), buffer_(buffer), used_(used) {}
  bool Next(std::string& line) {
    line.clear();
    for (;;) {
      const size_t lf = buffer_.find('\n', used_);
      if (lf != std::string::npos) {
        line.append(buffer_, used_, lf + 1 - used_);
        used_ = lf + 1;
        return true;
      }
      line.append(buffer_, used_, std::string::npos);
      buffer_.resize(kReadPiece);
      const size_t got = in_.Read(buffer_.data(), buffer_.size());
      buffer_.resize(got);
      used_ = 0;
      if (got == 0) return !line.empty();
    }
  }

 private:
  TStream& in_;
  std::string& buffer_;
  size_t& used_;
};

// The lines of the header block that MboxFromLine looks at (the Return-Path and From
// fields with their continuation lines), as GetHeaderField finds them in the whole block:
// the rest of the block would only be read and dropped. False for a header whose lines do
// not read plainly (a zero byte, a line that ReadLine gives in pieces).
bool SenderLines(std::string_view text, THeaderLines& lines) {
  constexpr size_t kLongestLine = 64 * 1024;
  lines.clear();
  bool inField = false;
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    if (line.empty()) break;  // the end of the block
    if (line.size() >= kLongestLine || line.find('\0') != std::string_view::npos) return false;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    const bool starts = StartsWithNoCase(line, "Return-Path:") || StartsWithNoCase(line, "From:");
    inField = starts || (inField && (line.front() == ' ' || line.front() == '\t' ||
                                     FindChar(line, ':') == kNotFound));
    if (inField) lines.emplace_back(line);
  }
  return true;
}

}  // namespace

std::string MboxFromLine(const THeaderLines& headers, double date) {
  std::string sender = FirstAddress(headers, "Return-Path:");
  if (sender.empty()) sender = FirstAddress(headers, "From:");
  if (sender.empty() || sender.find_first_of(" \t\r\n") != std::string::npos)
    sender = "MAILER-DAEMON";
  if (date == 0) date = EncodeDateTime(NowParts());
  const TDateParts parts = DecodeDateTime(date);
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed",
                                                    "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The index keeps the years 1901..1999 in their two-digit form.
  const int year = parts.year > 0 && parts.year < 100 ? parts.year + 1900 : parts.year;
  // Day 0, 30 December 1899, was a Saturday.
  const int64_t dayNumber =
      DayNumberOf(year, static_cast<unsigned>(parts.month), static_cast<unsigned>(parts.day));
  const int64_t weekday = ((dayNumber + 6) % 7 + 7) % 7;
  std::string line = "From " + sender + " " + kDays[static_cast<size_t>(weekday)] + " " +
                     kMonths[static_cast<size_t>(parts.month - 1)] + " ";
  if (parts.day < 10) line += ' ';
  line += std::to_string(parts.day);
  line += ' ';
  AppendTwoDigits(line, parts.hour);
  line += ':';
  AppendTwoDigits(line, parts.minute);
  line += ':';
  AppendTwoDigits(line, parts.second);
  line += ' ';
  line += std::to_string(year);
  line += '\n';
  return line;
}

void TMboxWriter::WriteFromLine(TStream& text, double date) {
  THeaderLines headers;
  text.SetPosition(0);
  ReadHeaderBlock(text, text.Size(), &headers);
  gathered_ += MboxFromLine(headers, date);
}

void TMboxWriter::AddLine(std::string_view line) {
  if ((line.front() == '>' || line.front() == 'F') && IsQuotedFromLine(line)) gathered_ += '>';
  if (line.ends_with("\r\n")) {
    gathered_.append(line.data(), line.size() - 2);
    gathered_ += '\n';
  } else {
    gathered_ += line;
  }
}

void TMboxWriter::AddText(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      partLine_ += bytes;
      return;
    }
    if (partLine_.empty()) {
      AddLine(bytes.substr(0, lf + 1));
    } else {
      partLine_ += bytes.substr(0, lf + 1);
      AddLine(partLine_);
      partLine_.clear();
    }
    bytes.remove_prefix(lf + 1);
  }
}

void TMboxWriter::EndMessage() {
  const bool ended = partLine_.empty();
  if (!ended) {
    AddLine(partLine_);
    partLine_.clear();
  }
  gathered_ += ended ? "\n" : "\n\n";
  if (gathered_.size() >= kReadPiece * 4) Flush();
}

void TMboxWriter::Flush() {
  out_.Write(gathered_);
  gathered_.clear();
}

void TMboxWriter::Write(TStream& text, double date) {
  WriteFromLine(text, date);
  text.SetPosition(0);
  std::string piece(kReadPiece, '\0');
  while (const size_t got = text.Read(piece.data(), piece.size())) {
    AddText(std::string_view(piece.data(), got));
    if (gathered_.size() >= kReadPiece * 4) Flush();
  }
  EndMessage();
}

void TMboxWriter::Write(std::string_view text, double date) {
  if (SenderLines(text, senderLines_)) {
    gathered_ += MboxFromLine(senderLines_, date);
  } else {
    header_.Clear();
    header_.Write(text);
    WriteFromLine(header_, date);
  }
  AddText(text);
  EndMessage();
}

bool TMboxReader::ReadLine(std::string& line) {
  return TLineSource(in_, buffer_, used_).Next(line);
}

bool TMboxReader::Next(const std::function<void(std::string_view bytes)>& write) {
  std::string line;
  // Text before the first separator is skipped. When the previous call stopped at a separator,
  // atMessage_ is already set and nothing is read here.
  while (!atMessage_) {
    if (!ReadLine(line)) return false;
    atMessage_ = IsFromLine(line);
  }
  atMessage_ = false;
  // An empty line is held back: it is the one that ends the message when a "From " line
  // or the end of the file follows.
  bool heldEmpty = false;
  while (ReadLine(line)) {
    if (IsFromLine(line)) {
      atMessage_ = true;
      return true;
    }
    // Another line follows, so the held one belonged to the message.
    if (heldEmpty) write("\r\n");
    heldEmpty = line == "\n" || line == "\r\n";
    if (heldEmpty) continue;
    std::string_view text(line);
    // Takes away the one ">" that Write added: ">>From " becomes ">From ".
    if (text.front() == '>' && IsQuotedFromLine(text)) text.remove_prefix(1);
    const bool bareLf = text.back() == '\n' && (text.size() < 2 || text[text.size() - 2] != '\r');
    if (bareLf) {
      write(text.substr(0, text.size() - 1));
      write("\r\n");
    } else {
      write(text);
    }
  }
  // The end of the file ends the message too; an empty line still held is dropped.
  return true;
}

}  // namespace kestrel
