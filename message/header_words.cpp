#include "message/header_words.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "message/base64.h"
#include "text/charset.h"
#include "message/header_fields.h"
#include "message/hz_text.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

// An encoded word as found in a value: "=?" charset "?" marker "?" text "?=".
struct TEncodedWord {
  size_t end = 0;  // just after the closing "?="
  std::string_view charset;
  char marker = 0;  // 'B' or 'Q'
  std::string_view text;
};

// Longest encoded word written: shorter than the 75 that is allowed, so that a word after
// the longest field name written before one ("Reply-To: ") still fits a line of 78.
constexpr size_t kWordLimit = 68;
constexpr std::string_view kWordEnd = "?=";

bool IsCharsetByte(char c) { return c > 32 && c < 127 && c != '?'; }

// The encoded word that begins at `at` (where "=?" stands), if one does.
std::optional<TEncodedWord> WordAt(std::string_view value, size_t at) {
  size_t q = at + 2;
  while (q < value.size() && IsCharsetByte(value[q])) ++q;
  if (q == at + 2 || q + 2 >= value.size() || value[q] != '?' || value[q + 2] != '?') {
    return std::nullopt;
  }
  const char marker = AsciiUpper(value[q + 1]);
  if (marker != 'B' && marker != 'Q') return std::nullopt;
  const size_t textStart = q + 3;
  const size_t close = value.find(kWordEnd, textStart);
  if (close == std::string_view::npos) return std::nullopt;
  TEncodedWord word;
  word.end = close + kWordEnd.size();
  word.charset = value.substr(at + 2, q - at - 2);
  word.marker = marker;
  word.text = value.substr(textStart, close - textStart);
  return word;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char u = AsciiUpper(c);
  return u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
}

// Replaces `escape` followed by two hexadecimal digits by that byte; any other escape
// byte stays. With `underscoreSpace`, "_" stands for a space (Q words).
std::string Unescape(std::string_view text, char escape, bool underscoreSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == escape && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
      i += 2;
    } else {
      out += underscoreSpace && c == '_' ? ' ' : c;
    }
  }
  return out;
}

// The bytes of a word; nothing when its Base64 is broken.
std::optional<std::string> WordBytes(const TEncodedWord& word) {
  std::string bytes;
  if (word.marker == 'Q') {
    bytes = Unescape(word.text, '=', true);
  } else if (!DecodeBase64Line(word.text, bytes)) {
    return std::nullopt;
  }
  return bytes;
}

// A charset name without an RFC 2231 language suffix ("utf-8*en").
std::string_view CharsetName(std::string_view charset) {
  return charset.substr(0, charset.find('*'));
}

// The text ends at a zero byte, but only once converted: in UTF-16 a zero byte is half
// of a character.
std::string ToSystemSet(std::string_view bytes, std::string_view charset) {
  // HZ is not a set iconv knows; its decoded form is GB2312 already.
  std::string text = FindText(charset, "HZ", 0, true) != kNotFound
                         ? DecodeHzText(bytes)
                         : charset::ToSystem(bytes, CharsetName(charset));
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

std::string PlainToSystem(std::string_view text, std::string_view textCharset) {
  return HasEightBit(text) ? charset::SniffToSystem(text, textCharset) : std::string(text);
}

bool IsFoldingSpace(std::string_view gap) {
  return gap.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Bytes of the system-set character at `i`: 4 for a GB18030 four-byte form, 2 for a
// two-byte one, else 1.
size_t CharBytes(std::string_view s, size_t i) {
  if (i + 3 < s.size() && IsLeadByte(static_cast<unsigned char>(s[i])) && s[i + 1] >= '0' &&
      s[i + 1] <= '9') {
    return 4;
  }
  return CharLength(s, i);
}

// Bytes of the UTF-8 character at `i` (1 for a stray byte), never past the text's end.
size_t Utf8CharBytes(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return std::min(len, s.size() - i);
}

// Q-encoded form of one character, safe in a display name as well as in a subject.
void AppendQChar(std::string_view ch, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : ch) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '!' || c == '*' || c == '+' || c == '-' || c == '/';
    if (plain) {
      out += c;
    } else if (c == ' ') {
      out += '_';
    } else {
      const auto u = static_cast<unsigned char>(c);
      out += '=';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
}

}  // namespace

std::string DecodeHeaderWord(std::string_view value, std::string_view textCharset) {
  std::string result;
  std::string runCharset;  // adjacent words of one set are joined before conversion,
  std::string runBytes;    // since a character may be split between them
  bool inRun = false;
  auto flushRun = [&] {
    if (inRun) result += ToSystemSet(runBytes, runCharset);
    inRun = false;
  };
  size_t plainStart = 0;
  for (size_t at = value.find("=?"); at != std::string_view::npos; at = value.find("=?", at)) {
    const std::optional<TEncodedWord> word = WordAt(value, at);
    const std::optional<std::string> bytes = word ? WordBytes(*word) : std::nullopt;
    if (!bytes) {
      ++at;  // not a word, or one that cannot be decoded: it stays as written
      continue;
    }
    const std::string_view gap = value.substr(plainStart, at - plainStart);
    const bool adjacent = inRun && IsFoldingSpace(gap);
    if (!adjacent) {
      flushRun();
      result += PlainToSystem(gap, textCharset);
    }
    if (inRun && !EqualsNoCase(runCharset, word->charset)) flushRun();
    if (!inRun) {
      runCharset = std::string(word->charset);
      runBytes.clear();
      inRun = true;
    }
    runBytes += *bytes;
    plainStart = at = word->end;
  }
  flushRun();
  result += PlainToSystem(value.substr(plainStart), textCharset);
  return result;
}

bool HeaderWordBytes(std::string_view value, std::string& bytes) {
  bytes.clear();
  bool inRun = false;
  size_t plainStart = 0;
  for (size_t at = value.find("=?"); at != std::string_view::npos; at = value.find("=?", at)) {
    const std::optional<TEncodedWord> word = WordAt(value, at);
    const std::optional<std::string> wordBytes = word ? WordBytes(*word) : std::nullopt;
    if (!wordBytes) {
      ++at;
      continue;
    }
    if (!charset::KeepsAscii(CharsetName(word->charset))) return false;
    const std::string_view gap = value.substr(plainStart, at - plainStart);
    if (!inRun || !IsFoldingSpace(gap)) bytes += gap;
    bytes += *wordBytes;
    inRun = true;
    plainStart = at = word->end;
  }
  bytes += value.substr(plainStart);
  return true;
}

TOutgoingText ToOutgoingSet(std::string_view text, TOutgoingSet set,
                            std::string_view sevenBitName) {
  if (charset::IsSevenBit(text)) return {std::string(text), std::string(sevenBitName)};
  if (set == TOutgoingSet::kUtf8) {
    std::string utf8 = charset::FromSystem(text, "UTF-8");
    if (charset::IsValidUtf8(utf8)) return {std::move(utf8), "UTF-8"};
  }
  return {std::string(text), std::string(charset::OutgoingName(text, sevenBitName))};
}

std::string EncodeHeaderWord(std::string_view text, TOutgoingSet set) {
  if (text.empty()) return {};
  const TOutgoingText outgoing = ToOutgoingSet(text, set, "US-ASCII");
  const std::string& converted = outgoing.bytes;
  const bool utf8 = outgoing.charsetName == "UTF-8";
  const std::string prefix = "=?" + outgoing.charsetName + "?Q?";
  const size_t room = kWordLimit - prefix.size() - kWordEnd.size();
  std::string result;
  std::string encoded;
  std::string ch;
  auto closeWord = [&] {
    if (!result.empty()) result += ' ';
    result += prefix + encoded + std::string(kWordEnd);
    encoded.clear();
  };
  for (size_t i = 0; i < converted.size();) {
    const size_t len = utf8 ? Utf8CharBytes(converted, i) : CharBytes(converted, i);
    ch.clear();
    AppendQChar(std::string_view(converted).substr(i, len), ch);
    // Each word holds whole characters, so that every word converts on its own.
    if (!encoded.empty() && encoded.size() + ch.size() > room) closeWord();
    encoded += ch;
    i += len;
  }
  closeWord();
  return result;
}

namespace {

struct TParameterParts {
  std::optional<std::string> plain;                    // name=value
  std::optional<std::string> extended;                 // name*=charset'lang'value
  std::map<int, std::pair<bool, std::string>> pieces;  // name*N[*]=, encoded flag
};

// The value of a parameter: a quoted string without its quotes and escapes, or the
// token trimmed.
std::string ParameterText(std::string_view raw) {
  raw = TrimBlanks(raw);
  if (raw.empty() || raw[0] != '"') return std::string(raw);
  std::string out;
  for (size_t i = 1; i < raw.size() && raw[i] != '"'; ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    out += raw[i];
  }
  return out;
}

// The parameters of `headerValue` that belong to `name`, split at ";" outside quotes.
TParameterParts CollectParameters(std::string_view headerValue, std::string_view name) {
  constexpr int kPieceLimit = 1000;  // continuations beyond this are not mail
  TParameterParts parts;
  size_t pos = 0;
  while (pos < headerValue.size()) {
    size_t end = pos;
    bool quoted = false;
    for (; end < headerValue.size() && (quoted || headerValue[end] != ';'); ++end) {
      if (headerValue[end] == '"') quoted = !quoted;
      if (quoted && headerValue[end] == '\\') ++end;
    }
    const std::string_view param = headerValue.substr(pos, end - pos);
    pos = end + 1;
    const size_t eq = FindChar(param, '=');
    if (eq == kNotFound) continue;
    const std::string_view key = TrimBlanks(param.substr(0, eq));
    if (!StartsWithNoCase(key, name)) continue;
    std::string_view suffix = key.substr(name.size());
    const std::string text = ParameterText(param.substr(eq + 1));
    if (suffix.empty()) {
      if (!parts.plain) parts.plain = text;
    } else if (suffix == "*") {
      if (!parts.extended) parts.extended = text;
    } else if (suffix[0] == '*') {
      suffix.remove_prefix(1);
      const bool encoded = !suffix.empty() && suffix.back() == '*';
      if (encoded) suffix.remove_suffix(1);
      int n = 0;
      const auto [last, ec] = std::from_chars(suffix.data(), suffix.data() + suffix.size(), n);
      if (ec == std::errc() && last == suffix.data() + suffix.size() && !suffix.empty() &&
          suffix[0] != '-' && n < kPieceLimit) {
        parts.pieces.emplace(n, std::make_pair(encoded, text));
      }
    }
  }
  return parts;
}

// An RFC 2231 encoded value "charset'language'%XX...": its bytes and its set.
std::string DecodeExtended(std::string_view text, std::string& charsetOut) {
  const size_t first = text.find('\'');
  const size_t second = first == std::string_view::npos ? first : text.find('\'', first + 1);
  if (second == std::string_view::npos) return Unescape(text, '%', false);
  charsetOut = std::string(text.substr(0, first));
  return Unescape(text.substr(second + 1), '%', false);
}

std::string ExtendedToSystem(std::string_view bytes, std::string_view charset) {
  return charset.empty() ? DecodeHeaderWord(bytes) : ToSystemSet(bytes, charset);
}

}  // namespace

std::string DecodeParameterValue(std::string_view headerValue, std::string_view name) {
  const TParameterParts parts = CollectParameters(headerValue, name);
  if (parts.extended) {
    std::string charset;
    const std::string bytes = DecodeExtended(*parts.extended, charset);
    return ExtendedToSystem(bytes, charset);
  }
  if (!parts.pieces.empty()) {
    std::string charset;
    std::string bytes;
    for (const auto& [n, piece] : parts.pieces) {
      if (!piece.first) {
        bytes += piece.second;
      } else if (n == 0) {
        bytes += DecodeExtended(piece.second, charset);
      } else {
        bytes += Unescape(piece.second, '%', false);
      }
    }
    return ExtendedToSystem(bytes, charset);
  }
  if (parts.plain) return DecodeHeaderWord(*parts.plain);
  // The plain substring search of GetParameter finds "name" inside "filename" too; an
  // RFC 2231 parameter of a longer name ("filename*=") is not taken for this one.
  const size_t at = FindText(headerValue, name, 0, true);
  if (at == kNotFound ||
      (at + name.size() < headerValue.size() && headerValue[at + name.size()] == '*')) {
    return std::string(kNoParameter);
  }
  return DecodeHeaderWord(GetParameter(name, headerValue));
}

}  // namespace kestrel
