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

// The first line at or after `from` that begins with "content-" in either case.
size_t NextContentField(std::string_view raw, size_t from) {
  constexpr std::string_view kContent = "content-";
  for (size_t at = from; at < raw.size(); ++at) {
    if (at > 0 && raw[at - 1] != '\n') {
      at = FindByte(raw, '\n', at);
      if (at == std::string_view::npos) return at;
      continue;  // the loop steps past the line feed
    }
    if (StartsWithNoCase(raw.substr(at), kContent)) return at;
  }
  return std::string_view::npos;
}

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

bool BodyNeedsDecoding(std::string_view raw, size_t bodyStart) {
  const std::string_view body = raw.substr(std::min(bodyStart, raw.size()));
  const bool eightBit = !charset::IsSevenBit(body);
  // HZ spans are restored to 8-bit.
  if (Holds(body, "~{")) return true;
  bool multipart = false;
  bool systemSet = false;  // the message declares its text in the system set
  for (size_t at = NextContentField(raw, 0); at != std::string_view::npos;
       at = NextContentField(raw, at + 1)) {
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
    const char first = line.empty() ? '\0' : AsciiLower(line.front());
    const bool starts = (first == 'f' || first == 't' || first == 'c' || first == 's') &&
                        std::any_of(kSearchedFieldNames.begin(), kSearchedFieldNames.end(),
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
  const std::string_view header = raw.substr(0, bodyStart);
  bool quotedPrintable = false;
  for (size_t at = NextContentField(header, 0); at != std::string_view::npos;
       at = NextContentField(header, at + 1)) {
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
  // A part's header in the body, or text that reads as one, is left to the decoder.
  // Nor is a body that holds HZ, or what may be a uuencoded file, left to this look.
  const std::string_view body = raw.substr(bodyStart);
  return quotedPrintable && NextContentField(raw, bodyStart) == std::string_view::npos &&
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

bool PrefilterApplies(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

bool MayHoldText(std::string_view raw, std::string_view text, TScanScratch& scratch) {
  // Anywhere in the stored bytes: where the text stands as it is (a field, a body shown as
  // stored), and where the search of a message the decoder refuses looks. A text without
  // blanks cannot be made by the blanks that join folded lines.
  if (FindBytes(raw, text, true) != std::string_view::npos) return true;
  const size_t bodyStart = BodyStart(raw);
  if (!SearchedFieldLines(raw.substr(0, bodyStart), scratch.fields)) return true;
  if (Holds(scratch.fields, "=?") && (!HeaderWordBytes(scratch.fields, scratch.words) ||
                                      FindBytes(scratch.words, text, true) != std::string_view::npos)) {
    return true;
  }
  if (IsQuotedPrintableText(raw, bodyStart)) {
    DecodeQuotedPrintableBody(raw.substr(bodyStart), scratch.body);
    return FindBytes(scratch.body, text, true) != std::string_view::npos;
  }
  return BodyNeedsDecoding(raw, bodyStart);
}

}  // namespace kestrel
