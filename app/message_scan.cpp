#include "app/message_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "message/header_fields.h"
#include "message/header_words.h"
#include "text/charset.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool EqualsFolded(const char* a, std::string_view b) {
  for (size_t i = 0; i < b.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The first match at or after each position that `next` finds as a candidate.
template <typename TNext>
size_t FirstMatch(std::string_view haystack, std::string_view needle, TNext next) {
  const size_t last = haystack.size() - needle.size();  // the last possible start
  for (size_t at = next(0); at != std::string_view::npos && at <= last; at = next(at + 1)) {
    if (EqualsFolded(haystack.data() + at, needle)) return at;
  }
  return std::string_view::npos;
}

// Position of `c` in haystack at or after `from`, npos when there is none.
size_t FindByte(std::string_view haystack, char c, size_t from) {
  if (from >= haystack.size()) return std::string_view::npos;
  const void* hit = std::memchr(haystack.data() + from, c, haystack.size() - from);
  return hit == nullptr ? std::string_view::npos
                        : static_cast<size_t>(static_cast<const char*>(hit) - haystack.data());
}

// The header line that begins at `at` with its continuation lines (those that begin with
// a blank), at most a few kilobytes, its letters folded to lower case and its line breaks
// as blanks.
std::string FieldAt(std::string_view raw, size_t at) {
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
  std::string field = AsciiLowerCopy(raw.substr(at, std::min(end - at, kMaxField)));
  std::replace_if(
      field.begin(), field.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return field;
}

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Sets whose 7-bit bytes are converted too (escapes, UTF-7, wide units), folded names.
bool IsStatefulSetName(std::string_view name) {
  constexpr std::array<std::string_view, 8> kMarkers{"2022",  "utf-7", "utf-16", "utf-32",
                                                     "ucs-2", "ucs-4", "ucs2",   "ucs4"};
  return std::any_of(kMarkers.begin(), kMarkers.end(),
                     [&](std::string_view m) { return Holds(name, m); });
}

size_t FindFoldedFrom(std::string_view haystack, std::string_view needle, size_t from);

}  // namespace

size_t FindBytes(std::string_view haystack, std::string_view needle, bool ignoreCase) {
  if (needle.empty()) return 0;
  if (needle.size() > haystack.size()) return std::string_view::npos;
  if (!ignoreCase) return haystack.find(needle);
  // A byte that is not a letter has one case: one memchr finds its candidates.
  const auto anchor =
      std::find_if(needle.begin(), needle.end(), [](char c) { return !IsAsciiLetter(c); });
  if (anchor != needle.end()) {
    const size_t k = static_cast<size_t>(anchor - needle.begin());
    return FirstMatch(haystack, needle, [&](size_t from) {
      const size_t hit = FindByte(haystack, *anchor, from + k);
      return hit == std::string_view::npos ? hit : hit - k;
    });
  }
  // Letters only: the first letter in either case, each case found by memchr.
  const char lower = AsciiLower(needle[0]);
  const char upper = AsciiUpper(needle[0]);
  size_t nextLower = FindByte(haystack, lower, 0);
  size_t nextUpper = FindByte(haystack, upper, 0);
  return FirstMatch(haystack, needle, [&](size_t from) {
    if (nextLower < from) nextLower = FindByte(haystack, lower, from);
    if (nextUpper < from) nextUpper = FindByte(haystack, upper, from);
    return std::min(nextLower, nextUpper);
  });
}

namespace {

size_t FindFoldedFrom(std::string_view haystack, std::string_view needle, size_t from) {
  if (from > haystack.size()) return std::string_view::npos;
  const size_t hit = FindBytes(haystack.substr(from), needle, true);
  return hit == std::string_view::npos ? hit : from + hit;
}

}  // namespace

bool BodyNeedsDecoding(std::string_view raw, size_t bodyStart) {
  const std::string_view body = raw.substr(std::min(bodyStart, raw.size()));
  const bool eightBit = !charset::IsSevenBit(body);
  // HZ spans are restored to 8-bit.
  if (Holds(body, "~{")) return true;
  bool multipart = false;
  bool systemSet = false;  // the message declares its text in the system set
  constexpr std::string_view kContent = "content-";
  for (size_t at = FindFoldedFrom(raw, kContent, 0); at != std::string_view::npos;
       at = FindFoldedFrom(raw, kContent, at + 1)) {
    if (at > 0 && raw[at - 1] != '\n') continue;
    const std::string field = FieldAt(raw, at);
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

namespace {

// Lines longer than this come from ReadLine in pieces: the header is no longer what a
// scan of its lines sees.
constexpr size_t kLongestHeaderLine = 64 * 1024;
constexpr std::array<std::string_view, 4> kSearchedFieldNames{"From:", "To:", "Cc:", "Subject:"};

// Where the body begins: just past the header's empty line, as ReadHeaderBlock leaves it.
size_t BodyStart(std::string_view raw) {
  if (raw.starts_with("\r\n")) return 2;
  const size_t blank = raw.find("\r\n\r\n");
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
    const bool starts = std::any_of(kSearchedFieldNames.begin(), kSearchedFieldNames.end(),
                                    [&](std::string_view n) { return StartsWithNoCase(line, n); });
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
bool IsQuotedPrintableText(std::string_view raw, size_t bodyStart) {
  if (Holds(raw.substr(bodyStart), "~{")) return false;
  bool quotedPrintable = false;
  constexpr std::string_view kContent = "content-";
  for (size_t at = FindFoldedFrom(raw, kContent, 0); at != std::string_view::npos;
       at = FindFoldedFrom(raw, kContent, at + 1)) {
    if (at > 0 && raw[at - 1] != '\n') continue;
    if (at >= bodyStart) return false;  // a part's header, or text that reads as one
    const std::string field = FieldAt(raw, at);
    if (field.starts_with("content-transfer-encoding")) {
      quotedPrintable = Holds(field, "quoted-printable");
      if (!quotedPrintable) return false;
    } else if (field.starts_with("content-type")) {
      if (!Holds(field, "text/plain")) return false;
      const std::string set = GetParameter("charset", field);
      if (set != kNoParameter && !charset::KeepsAscii(set)) return false;
    }
  }
  return quotedPrintable;
}

// The body's quoted-printable decoded as the decoder decodes it (a line ending in "=" and
// blanks is soft, "=" and two hexadecimal digits of either case are that byte, any other
// "=" stays), its hard line breaks kept as they stand.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = AsciiLower(c);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

void DecodeQuotedPrintableBody(std::string_view body, std::string& out) {
  out.clear();
  while (!body.empty()) {
    const size_t lf = body.find('\n');
    const size_t end = lf == std::string_view::npos ? body.size() : lf + 1;
    const std::string_view line = body.substr(0, end);
    body.remove_prefix(end);
    std::string_view text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const size_t last = text.find_last_not_of(" \t");
    const bool soft = last != std::string_view::npos && text[last] == '=';
    const std::string_view lineEnd = line.substr(text.size());
    if (soft) text = text.substr(0, last);
    for (size_t i = 0; i < text.size(); ++i) {
      const int high = text[i] == '=' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
      const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
      if (low >= 0) {
        out += static_cast<char>(high << 4 | low);
        i += 2;
      } else {
        out += text[i];
      }
    }
    if (!soft) out += lineEnd;
  }
}

}  // namespace

bool PrefilterApplies(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

bool MayHoldText(std::string_view raw, std::string_view text, TScanScratch& scratch) {
  const size_t bodyStart = BodyStart(raw);
  if (!SearchedFieldLines(raw.substr(0, bodyStart), scratch.fields)) return true;
  if (FindBytes(scratch.fields, text, true) != std::string_view::npos) return true;
  if (Holds(scratch.fields, "=?") && (!HeaderWordBytes(scratch.fields, scratch.words) ||
                                      FindBytes(scratch.words, text, true) != std::string_view::npos)) {
    return true;
  }
  const std::string_view body = raw.substr(bodyStart);
  if (!BodyNeedsDecoding(raw, bodyStart)) return FindBytes(body, text, true) != std::string_view::npos;
  if (!IsQuotedPrintableText(raw, bodyStart)) return true;
  DecodeQuotedPrintableBody(body, scratch.body);
  return FindBytes(scratch.body, text, true) != std::string_view::npos;
}

}  // namespace kestrel
