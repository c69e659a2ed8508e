#include "app/message_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "message/header_fields.h"
#include "message/header_words.h"
#include "text/byte_finder.h"
#include "text/charset.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

// The header line that begins at `at` with its continuation lines (those that begin with
// a blank), at most a few kilobytes, its letters folded to lower case and its line breaks
// as blanks, in `field`.
std::string_view FieldAt(std::string_view raw, size_t at, std::string& field) {
  constexpr size_t kMaxField = 4096;
  size_t end = at;
  for (;;) {
    end = raw.find('\n', end);
    if (end == std::string_view::npos) {
      end = raw.size();
      break;
    }
    ++end;
    if (end >= raw.size() || (raw[end] != ' ' && raw[end] != '\t') || end - at > kMaxField) break;
  }
  field.assign(raw.substr(at, std::min(end - at, kMaxField)));
  const auto lineBreak = [](char c) { return c == '\r' || c == '\n'; };
  if (charset::IsSevenBit(field)) {
    // One byte at a time without a branch, which the compiler turns into vector code.
    for (char& c : field) c = lineBreak(c) ? ' ' : AsciiLower(c);
    return field;
  }
  // Folded as AsciiLowerCopy folds: a trail byte stays as it is.
  for (size_t i = 0; i < field.size(); i += CharLength(field, i)) field[i] = AsciiLower(field[i]);
  std::replace_if(field.begin(), field.end(), lineBreak, ' ');
  return field;
}

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Whether `s` begins with the ASCII `prefix`, letters in either case: StartsWithNoCase
// byte by byte, which for an ASCII prefix gives its answer (a lead byte matches no byte of
// the prefix).
bool StartsWithAscii(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(s[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

// Sets whose 7-bit bytes are converted too (escapes, UTF-7, wide units), folded names.
bool IsStatefulSetName(std::string_view name) {
  constexpr std::array<std::string_view, 8> kMarkers{"2022",  "utf-7", "utf-16", "utf-32",
                                                     "ucs-2", "ucs-4", "ucs2",   "ucs4"};
  // Each marker holds "2022", "utf-" or "ucs": most names hold none.
  if (!Holds(name, "2022") && !Holds(name, "utf-") && !Holds(name, "ucs")) return false;
  return std::any_of(kMarkers.begin(), kMarkers.end(),
                     [&](std::string_view m) { return Holds(name, m); });
}

// The first line at or after `from` that begins with "content-" in either case.
size_t NextContentField(std::string_view raw, size_t from) {
  if (from == 0 && StartsWithAscii(raw, "content-")) return 0;
  static const TByteFinder kContentLine("\ncontent-", true);
  const size_t lineFeed = kContentLine.Find(raw, from == 0 ? 0 : from - 1);
  return lineFeed == std::string_view::npos ? lineFeed : lineFeed + 1;
}

}  // namespace

size_t FindBytes(std::string_view haystack, std::string_view needle, bool ignoreCase) {
  return TByteFinder(needle, ignoreCase).Find(haystack);
}

namespace {

// Where the lines of `raw` that begin with "content-" in either case begin, in order.
void FindContentLines(std::string_view raw, std::vector<size_t>& lines) {
  lines.clear();
  for (size_t at = NextContentField(raw, 0); at != std::string_view::npos;
       at = NextContentField(raw, at + 1)) {
    lines.push_back(at);
  }
}

// BodyNeedsDecoding given the content lines of `raw` and the buffer that holds each field.
bool BodyNeedsDecoding(std::string_view raw, size_t bodyStart, const std::vector<size_t>& lines,
                       std::string& buffer) {
  const std::string_view body = raw.substr(std::min(bodyStart, raw.size()));
  const bool eightBit = !charset::IsSevenBit(body);
  // HZ spans are restored to 8-bit.
  if (Holds(body, "~{")) return true;
  bool multipart = false;
  bool systemSet = false;  // the message declares its text in the system set
  for (size_t at : lines) {
    const std::string_view field = FieldAt(raw, at, buffer);
    if (field.starts_with("content-transfer-encoding")) {
      if (Holds(field, "base64") || Holds(field, "quoted-printable")) return true;
    } else if (field.starts_with("content-type")) {
      if (Holds(field, "message/rfc822") || Holds(field, "html")) return true;
      multipart = multipart || Holds(field, "multipart");
      const std::string set = GetParameter("charset", field);
      if (set == kNoParameter) continue;
      if (IsStatefulSetName(set)) return true;
      if (charset::IsSystemSetName(set)) {
        systemSet = systemSet || at < bodyStart;
      } else if (eightBit) {
        return true;
      }
    }
  }
  // 8-bit text that declares no system set, or parts that may declare none, are read as
  // UTF-8 when they are UTF-8.
  return eightBit && (multipart || !systemSet);
}

// Lines longer than this come from ReadLine in pieces: the header is no longer what a
// scan of its lines sees.
constexpr size_t kLongestHeaderLine = 64 * 1024;

// The searched field whose name begins with the letter `first` (lower case): From, To, Cc
// or Subject; empty for any other.
std::string_view SearchedFieldName(char first) {
  switch (first) {
    case 'f': return "From:";
    case 't': return "To:";
    case 'c': return "Cc:";
    case 's': return "Subject:";
    default: return {};
  }
}

// Where the body begins: just past the header's empty line, as ReadHeaderBlock leaves it.
size_t BodyStart(std::string_view raw) {
  if (raw.starts_with("\r\n")) return 2;
  static const TByteFinder kBlankLine("\r\n\r\n", false);
  const size_t blank = kBlankLine.Find(raw);
  return blank == std::string_view::npos ? raw.size() : blank + 4;
}

// The lines of the searched fields (and their continuation lines, as GetHeaderField takes
// them) joined by blanks into `fields`; false when the header is not plain 7-bit lines that
// a line scan sees as the field lookup does.
bool SearchedFieldLines(std::string_view header, std::string& fields) {
  fields.clear();
  if (header.find('\0') != std::string_view::npos) return false;
  bool inField = false;
  while (!header.empty()) {
    const size_t end = header.find("\r\n");
    const std::string_view line = header.substr(0, end);
    header.remove_prefix(end == std::string_view::npos ? header.size() : end + 2);
    if (line.size() >= kLongestHeaderLine) return false;
    const char first = line.empty() ? '\0' : AsciiLower(line.front());
    const std::string_view name = SearchedFieldName(first);
    const bool starts = !name.empty() && StartsWithAscii(line, name);
    const bool continues = inField && (line.starts_with(' ') || line.starts_with('\t') ||
                                       line.find(':') == std::string_view::npos);
    inField = starts || continues;
    if (!inField) continue;
    if (!charset::IsSevenBit(line)) return false;
    fields += line;
    fields += ' ';
  }
  return true;
}

// Whether the message is one text part in quoted-printable whose set keeps ASCII as it is:
// its display text is then the decoded body, converted.
bool IsQuotedPrintableText(std::string_view raw, size_t bodyStart, const std::vector<size_t>& lines,
                           std::string& buffer) {
  // Without a transfer encoding in the header there is nothing to decode: no field need be
  // read.
  constexpr std::string_view kEncoding = "content-transfer-encoding";
  if (std::none_of(lines.begin(), lines.end(), [&](size_t at) {
        return at < bodyStart && StartsWithAscii(raw.substr(at), kEncoding);
      })) {
    return false;
  }
  bool quotedPrintable = false;
  for (size_t at : lines) {
    if (at >= bodyStart) break;
    const std::string_view field = FieldAt(raw, at, buffer);
    if (field.starts_with(kEncoding)) {
      quotedPrintable = Holds(field, "quoted-printable");
      if (!quotedPrintable) return false;
    } else if (field.starts_with("content-type")) {
      if (!Holds(field, "text/plain")) return false;
      const std::string set = GetParameter("charset", field);
      if (set != kNoParameter && !charset::KeepsAscii(set)) return false;
    }
  }
  // A part's header in the body, or text that reads as one, is left to the decoder.
  // Nor is a body that holds HZ, or what may be a uuencoded file, left to this look.
  const std::string_view body = raw.substr(bodyStart);
  return quotedPrintable && (lines.empty() || lines.back() < bodyStart) &&
         !Holds(body, "~{") && !Holds(body, "begin ");
}

// The value of a hexadecimal digit of either case, -1 for any other byte.
constexpr std::array<int8_t, 256> kHexDigits = [] {
  std::array<int8_t, 256> digits{};
  digits.fill(-1);
  for (int c = 0; c < 10; ++c) digits['0' + c] = static_cast<int8_t>(c);
  for (int c = 0; c < 6; ++c) digits['a' + c] = digits['A' + c] = static_cast<int8_t>(10 + c);
  return digits;
}();

int HexDigit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

void DecodeQuotedPrintableBody(std::string_view body, std::string& out) {
  out.resize(body.size());
  char* to = out.data();
  const char* at = body.data();
  const char* const end = at + body.size();
  while (at < end) {
    if (*at != '=') {
      // A run without escapes (a text in quoted-printable is mostly escapes or mostly not).
      const void* escape = std::memchr(at, '=', static_cast<size_t>(end - at));
      const char* runEnd = escape == nullptr ? end : static_cast<const char*>(escape);
      std::memcpy(to, at, static_cast<size_t>(runEnd - at));
      to += runEnd - at;
      at = runEnd;
      continue;
    }
    const int high = end - at > 2 ? HexDigit(at[1]) : -1;
    const int low = high >= 0 ? HexDigit(at[2]) : -1;
    if (low >= 0) {
      *to++ = static_cast<char>(high << 4 | low);
      at += 3;
      continue;
    }
    // "=" and blanks at the end of a line: a soft break, gone with the line end.
    const char* after = at + 1;
    while (after < end && (*after == ' ' || *after == '\t')) ++after;
    if (after < end && *after == '\r' && after + 1 < end && after[1] == '\n') ++after;
    if (after == end || *after == '\n') {
      at = after == end ? end : after + 1;
    } else {
      *to++ = *at++;
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
}

}  // namespace

bool BodyNeedsDecoding(std::string_view raw, size_t bodyStart) {
  std::vector<size_t> lines;
  FindContentLines(raw, lines);
  std::string buffer;
  return BodyNeedsDecoding(raw, bodyStart, lines, buffer);
}

bool PrefilterApplies(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

namespace {

// The text's rarest byte as a quoted-printable escape, its hexadecimal letters in either
// case as the decoder takes them, and a letter's escape in either case too (the two differ
// in one bit of the first digit: "=56" and "=76" are "V" and "v").
TByteFinder EscapeOf(char rarest) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(rarest);
  const std::string escape{'=', kHex[byte >> 4], kHex[byte & 15]};
  const auto caseBit = [](char c) { return static_cast<char>(c >= 'A' && c <= 'F' ? 0x20 : 0); };
  const char letterBit = AsciiUpper(rarest) != rarest ? 0x02 : 0;
  return TByteFinder(escape, std::string{'\0', static_cast<char>(caseBit(escape[1]) | letterBit),
                                         caseBit(escape[2])});
}

}  // namespace

TMessagePrefilter::TMessagePrefilter(std::string_view text)
    : text_(text, true),
      rarestByte_(std::string(1, text_.RarestByte()), true),
      rarestEscape_(EscapeOf(text_.RarestByte())) {}

bool TMessagePrefilter::MayHold(std::string_view raw) {
  // Anywhere in the stored bytes: where the text stands as it is (a field, a body shown as
  // stored), and where the search of a message the decoder refuses looks. A text without
  // blanks cannot be made by the blanks that join folded lines.
  // The header and the body on their own: no match spans the empty line between them. A
  // body without the text's rarest byte is not searched for the text.
  const size_t bodyStart = BodyStart(raw);
  const std::string_view body = raw.substr(bodyStart);
  if (text_.Find(raw.substr(0, bodyStart)) != std::string_view::npos) return true;
  const bool rarestInBody = rarestByte_.Find(body) != std::string_view::npos;
  if (rarestInBody && text_.Find(body) != std::string_view::npos) return true;
  if (!SearchedFieldLines(raw.substr(0, bodyStart), fields_)) return true;
  if (Holds(fields_, "=?") &&
      (!HeaderWordBytes(fields_, words_) || text_.Find(words_) != std::string_view::npos)) {
    return true;
  }
  FindContentLines(raw, contentLines_);
  if (IsQuotedPrintableText(raw, bodyStart, contentLines_, field_)) {
    // Every byte of the decoded body stands in the body as it is or as an escape.
    if (!rarestInBody && rarestEscape_.Find(body) == std::string_view::npos) return false;
    DecodeQuotedPrintableBody(body, body_);
    return text_.Find(body_) != std::string_view::npos;
  }
  return BodyNeedsDecoding(raw, bodyStart, contentLines_, field_);
}

}  // namespace kestrel
