#include "text/charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/text_bytes.h"

namespace kestrel::charset {
namespace {

constexpr const char* kSystemIconvName = "GB18030";
constexpr std::string_view kSystemReplacement = "\x84\x31\xA4\x37";  // U+FFFD

// Converters are opened once per direction and set name and kept for the process; mail
// names the same few sets over and over.
class TConverterCache {
 public:
  ~TConverterCache() { Clear(); }
  void Clear() {
    for (auto& [name, cd] : converters_) {
      if (cd != kInvalid) iconv_close(cd);
    }
    converters_.clear();
  }
  // kInvalid when iconv does not know the pair.
  iconv_t Get(const std::string& to, const std::string& from) {
    const std::string key = AsciiUpperCopy(to + '\n' + from);
    auto it = converters_.find(key);
    if (it == converters_.end()) {
      // Mail names its sets freely; a stream of made-up names must not grow the cache.
      if (converters_.size() >= kMaxConverters) Clear();
      it = converters_.emplace(key, iconv_open(to.c_str(), from.c_str())).first;
    }
    if (it->second != kInvalid)
      iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // reset state
    return it->second;
  }
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

 private:
  static constexpr size_t kMaxConverters = 64;
  std::map<std::string, iconv_t> converters_;
};

iconv_t Converter(const std::string& to, const std::string& from) {
  thread_local TConverterCache cache;
  return cache.Get(to, from);
}

// Names that mail uses and iconv does not know, with the set they mean.
struct TAlias {
  std::string_view declared, iconvName;
};
constexpr TAlias kAliases[] = {
    {"ks_c_5601-1987", "CP949"},
    {"ks_c_5601", "CP949"},
    {"unicode-1-1-utf-7", "UTF-7"},
};

// iconv's name for a declared set ("x-gbk" is "GBK").
std::string IconvName(std::string_view declared) {
  const std::string_view trimmed = TrimBlanks(declared);
  for (const TAlias& alias : kAliases) {
    if (EqualsNoCase(trimmed, alias.declared)) return std::string(alias.iconvName);
  }
  std::string name(trimmed);
  if (StartsWithNoCase(name, "x-")) name.erase(0, 2);
  return name;
}

enum class TOnBadByte { kCopy, kReplace, kReplaceSystemChar, kFail };

// The bytes of the system-set (GB18030) character at the start of `text`: 2 or 4 for a
// well-formed multibyte character, else 1.
size_t SystemCharLength(std::string_view text) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() < 2 || byte(0) < 0x81 || byte(0) > 0xFE) return 1;
  const unsigned char second = byte(1);
  if ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE)) return 2;
  const bool fourByte = text.size() >= 4 && second >= 0x30 && second <= 0x39 && byte(2) >= 0x81 &&
                        byte(2) <= 0xFE && byte(3) >= 0x30 && byte(3) <= 0x39;
  return fourByte ? 4 : 1;
}

// Converts with `cd`; a byte that cannot be converted is copied as it is (kCopy), stands
// as `replacement` (kReplace) or ends the conversion with false (kFail). With
// kReplaceSystemChar (system-set input only) the whole character at fault, however many
// bytes it has, stands as `replacement`, so that no trail byte shows as a letter.
bool Convert(iconv_t cd, std::string_view text, std::string& out, TOnBadByte onBad,
             std::string_view replacement = {}) {
  out.clear();
  out.reserve(text.size() + text.size() / 2 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[4096];
  while (true) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    const size_t rc = iconv(cd, inLeft ? &in : nullptr, &inLeft, &o, &oLeft);
    out.append(buffer, o);
    if (rc != static_cast<size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) continue;
    if (onBad == TOnBadByte::kFail || inLeft == 0) return onBad != TOnBadByte::kFail;
    if (errno == EINVAL && onBad == TOnBadByte::kCopy) {
      // A character cut at the end of the text: its leftover bytes would read as some
      // other character of the system set.
      out += kSystemReplacement;
      break;
    }
    // EILSEQ, or a truncated sequence at the end: this character only, the rest goes on.
    const size_t bad = onBad == TOnBadByte::kReplaceSystemChar ? SystemCharLength({in, inLeft}) : 1;
    if (onBad == TOnBadByte::kCopy) {
      out += *in;
    } else {
      out += replacement;
    }
    in += bad;
    inLeft -= bad;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush a stateful encoding's shift sequence.
  char* o = buffer;
  size_t oLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buffer, o);
  return true;
}

// Sets whose 7-bit bytes are not ASCII text: escapes (ISO-2022-*), UTF-7, and the
// multi-byte units of UTF-16, UTF-32 and UCS-2/4, where every ASCII letter has a zero byte.
bool EncodesInSevenBits(std::string_view name) {
  for (std::string_view marker :
       {"2022", "utf-7", "utf-16", "utf-32", "ucs-2", "ucs-4", "ucs2", "ucs4"}) {
    if (FindText(name, marker, 0, true) != kNotFound) return true;
  }
  return false;
}

bool IsUsAsciiName(std::string_view name) {
  return EqualsNoCase(name, "us-ascii") || EqualsNoCase(name, "ascii");
}

// Bytes of the UTF-8 sequence that `lead` begins, 0 when it begins none.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Where the incomplete UTF-8 sequence at the end of `text` begins (a lead byte and fewer
// continuation bytes than it needs), or npos when the text does not end in one.
size_t Utf8CutAt(std::string_view text) {
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    return Utf8Length(c) > back ? text.size() - back : std::string_view::npos;
  }
  return std::string_view::npos;
}

}  // namespace

bool IsSystemSetName(std::string_view charsetName) {
  static constexpr std::string_view kNames[] = {
      "gb2312",     "gbk",      "gb18030", "euc-cn",      "cp936", "x-gbk",   "x-euc-cn",
      "gb_2312-80", "csgb2312", "chinese", "windows-936", "ms936", "x-cp936", "iso-ir-58"};
  const std::string_view name = TrimBlanks(charsetName);
  for (std::string_view n : kNames) {
    if (EqualsNoCase(name, n)) return true;
  }
  return false;
}

bool KeepsAscii(std::string_view charsetName) {
  const std::string_view name = TrimBlanks(charsetName);
  if (name.empty() || IsSystemSetName(name) || IsUsAsciiName(name)) return true;
  static constexpr std::string_view kNames[] = {"utf-8", "utf8", "big5", "big5-hkscs", "shift_jis",
                                                "sjis",  "cp932", "euc-jp", "euc-kr",   "euc-tw"};
  for (std::string_view n : kNames) {
    if (EqualsNoCase(name, n)) return true;
  }
  static constexpr std::string_view kFamilies[] = {"iso-8859-", "windows-125", "cp125", "koi8-"};
  for (std::string_view family : kFamilies) {
    if (name.size() > family.size() && StartsWithNoCase(name, family)) return true;
  }
  return false;
}

// A converter of its own for one text, closed with it. Stateful sets need one: glibc
// keeps the byte order that a UTF-16 or UTF-32 byte-order mark chose (and that the mark
// was seen) across a reset, so a shared converter would read the next text with it.
class TFreshConverter {
 public:
  TFreshConverter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~TFreshConverter() {
    if (cd_ != TConverterCache::kInvalid) iconv_close(cd_);
  }
  TFreshConverter(const TFreshConverter&) = delete;
  TFreshConverter& operator=(const TFreshConverter&) = delete;
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Zero bytes at the first and at the last position of the `unit`-byte code units.
bool ZerosShowLittleEndian(std::string_view text, size_t unit) {
  size_t firstZero = 0, lastZero = 0;
  for (size_t at = 0; at + unit <= text.size(); at += unit) {
    firstZero += text[at] == '\0';
    lastZero += text[at + unit - 1] == '\0';
  }
  return lastZero > firstZero;
}

// UTF-16 and UTF-32 without a byte-order mark are big-endian (RFC 2781); iconv would read
// them in the machine's order. Only text whose zero bytes (the high half of its ASCII
// characters) stand plainly at the end of its code units is read little-endian, as
// senders without a mark do write it.
std::string WithByteOrder(std::string name, std::string_view text) {
  const bool marked = text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE") ||
                      text.starts_with(std::string_view("\0\0\xFE\xFF", 4));
  for (size_t unit : {2, 4}) {
    if (marked || !EqualsNoCase(name, unit == 2 ? "UTF-16" : "UTF-32")) continue;
    return name + (ZerosShowLittleEndian(text, unit) ? "LE" : "BE");
  }
  return name;
}

std::string ToSystem(std::string_view text, std::string_view charsetName) {
  if (IsSystemSetName(charsetName)) return std::string(text);
  const bool stateful = EncodesInSevenBits(charsetName);
  if (IsSevenBit(text) && !stateful) return std::string(text);
  // An 8-bit text labelled ASCII (or not labelled at all) was not really labelled.
  if (TrimBlanks(charsetName).empty() || IsUsAsciiName(TrimBlanks(charsetName))) {
    return SniffToSystem(text);
  }
  std::optional<TFreshConverter> fresh;
  if (stateful) fresh.emplace(kSystemIconvName, WithByteOrder(IconvName(charsetName), text));
  const iconv_t cd = stateful ? fresh->Get() : Converter(kSystemIconvName, IconvName(charsetName));
  if (cd == TConverterCache::kInvalid) return std::string(text);
  std::string out;
  Convert(cd, text, out, TOnBadByte::kCopy);
  return out;
}

std::string FromSystem(std::string_view text, std::string_view charsetName) {
  if (IsSevenBit(text) || IsSystemSetName(charsetName)) return std::string(text);
  const iconv_t cd = Converter(IconvName(charsetName), kSystemIconvName);
  std::string out;
  if (cd == TConverterCache::kInvalid || !Convert(cd, text, out, TOnBadByte::kFail)) {
    return std::string(text);
  }
  return out;
}

namespace {

// The UTF-8 form of every two-byte system character, made by iconv itself so that it
// gives exactly iconv's results: long listings convert without one iconv call per
// character. Each lead byte's row is made when a text first uses it (a row costs some
// 200 iconv calls, the whole table some 24,000), under a lock; a row once made is only read.
class TTwoByteUtf8Table {
 public:
  static TTwoByteUtf8Table& Get() {
    // Zero bytes of static storage: a page is only touched when a row in it is made.
    static constinit TTwoByteUtf8Table table;
    return table;
  }
  // The character's UTF-8 bytes (the first `length` of 4); length 0 when the pair is no
  // character.
  struct TEntry {
    char bytes[4] = {};
    uint8_t length = 0;
  };
  const TEntry& Find(unsigned char lead, unsigned char trail) {
    const size_t row = lead - kFirstLead;
    if (!made_[row].load(std::memory_order_acquire)) MakeRow(row);
    return entries_[row * kTrails + (trail - kFirstTrail)];
  }

 private:
  static constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE;
  static constexpr unsigned kFirstTrail = 0x40, kLastTrail = 0xFE;
  static constexpr size_t kLeads = kLastLead - kFirstLead + 1;
  static constexpr size_t kTrails = kLastTrail - kFirstTrail + 1;

  constexpr TTwoByteUtf8Table() = default;

  void MakeRow(size_t row) {
    const std::lock_guard<std::mutex> hold(making_);
    if (made_[row].load(std::memory_order_relaxed)) return;
    const iconv_t cd = Converter("UTF-8", kSystemIconvName);
    for (unsigned trail = kFirstTrail; cd != TConverterCache::kInvalid && trail <= kLastTrail;
         ++trail) {
      if (trail == 0x7F) continue;
      char in[2] = {static_cast<char>(kFirstLead + row), static_cast<char>(trail)};
      TEntry& entry = entries_[row * kTrails + (trail - kFirstTrail)];
      char* inPtr = in;
      size_t inLeft = 2;
      char* out = entry.bytes;
      size_t outLeft = sizeof entry.bytes;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inPtr, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
        entry.length = static_cast<uint8_t>(out - entry.bytes);
      }
    }
    made_[row].store(true, std::memory_order_release);
  }

  std::array<TEntry, kLeads * kTrails> entries_{};
  std::array<std::atomic<bool>, kLeads> made_{};
  std::mutex making_;
};

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";  // U+FFFD

// True for the UTF-8 form of a C1 control, U+0080..U+009F.
bool IsC1Control(std::string_view utf8) {
  if (utf8.size() != 2 || utf8[0] != '\xC2') return false;
  const auto second = static_cast<unsigned char>(utf8[1]);
  return second >= 0x80 && second <= 0x9F;
}

// Replaces each C1 control of UTF-8 text with U+FFFD.
void ReplaceC1Controls(std::string& text) {
  for (size_t at = 0; (at = text.find('\xC2', at)) != std::string::npos;) {
    if (IsC1Control(std::string_view(text).substr(at, 2))) {
      text.replace(at, 2, kUtf8Replacement);
      at += kUtf8Replacement.size();
    } else {
      ++at;
    }
  }
}

// FromSystemReplacing to UTF-8 written at `to`, through the table; four-byte characters
// go through iconv. Returns the end.
char* PutSystemAsUtf8(char* to, std::string_view text, std::string_view replacement,
                      bool replaceC1Controls) {
  TTwoByteUtf8Table& table = TTwoByteUtf8Table::Get();
  const auto put = [&to](std::string_view bytes) {
    std::memcpy(to, bytes.data(), bytes.size());
    to += bytes.size();
  };
  const auto putCharacter = [&](std::string_view utf8) {
    put(replaceC1Controls && IsC1Control(utf8) ? kUtf8Replacement : utf8);
  };
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      const size_t ascii = SevenBitPrefixLength(text.substr(at));
      put(text.substr(at, ascii));
      at += ascii;
      continue;
    }
    const size_t length = SystemCharLength(text.substr(at));
    if (length == 2) {
      const auto& entry = table.Find(static_cast<unsigned char>(text[at]),
                                     static_cast<unsigned char>(text[at + 1]));
      if (entry.length != 0 && !(replaceC1Controls && IsC1Control({entry.bytes, entry.length}))) {
        std::memcpy(to, entry.bytes, sizeof entry.bytes);  // within the character's room
        to += entry.length;
      } else {
        putCharacter(entry.length != 0 ? std::string_view(entry.bytes, entry.length) : replacement);
      }
    } else {
      const iconv_t cd =
          length == 4 ? Converter("UTF-8", kSystemIconvName) : TConverterCache::kInvalid;
      std::string converted;
      if (cd != TConverterCache::kInvalid) {
        Convert(cd, text.substr(at, 4), converted, TOnBadByte::kReplaceSystemChar, replacement);
      }
      putCharacter(converted.empty() ? replacement : converted);
    }
    at += length;
  }
  return to;
}

// Any character that is not ASCII becomes one replacement.
char* PutSystemAsAscii(char* to, std::string_view text, std::string_view replacement) {
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      *to++ = text[at++];
    } else {
      std::memcpy(to, replacement.data(), replacement.size());
      to += replacement.size();
      at += SystemCharLength(text.substr(at));
    }
  }
  return to;
}

}  // namespace

TDisplayConversion::TDisplayConversion(std::string_view charsetName, std::string_view replacement,
                                       bool replaceC1Controls)
    : name_(IconvName(charsetName)),
      replacement_(replacement),
      replaceC1Controls_(replaceC1Controls) {
  if (EqualsNoCase(name_, "UTF-8")) {
    target_ = TTarget::kUtf8;
  } else if (IsUsAsciiName(name_) || EqualsNoCase(name_, "ANSI_X3.4-1968")) {
    target_ = TTarget::kAscii;
  }
}

size_t TDisplayConversion::Room(size_t bytes) const {
  // UTF-8: a two-byte character gives three bytes, a four-byte one four, and a byte at
  // fault the replacement; ASCII: one byte or the replacement for each.
  if (target_ == TTarget::kUtf8) return bytes * std::max<size_t>(2, replacement_.size());
  if (target_ == TTarget::kAscii) return bytes * std::max<size_t>(1, replacement_.size());
  return 0;
}

char* TDisplayConversion::Put(char* to, std::string_view text) const {
  if (IsSevenBit(text)) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
  }
  if (target_ == TTarget::kUtf8) return PutSystemAsUtf8(to, text, replacement_, replaceC1Controls_);
  return PutSystemAsAscii(to, text, replacement_);
}

void TDisplayConversion::Append(std::string& out, std::string_view text) const {
  const size_t start = out.size();
  if (Bounded()) {
    out.resize(start + Room(text.size()));
    out.resize(static_cast<size_t>(Put(out.data() + start, text) - out.data()));
  } else if (IsSevenBit(text)) {
    out.append(text);
  } else {
    const iconv_t cd = Converter(name_, kSystemIconvName);
    std::string converted(text);
    if (cd != TConverterCache::kInvalid)
      Convert(cd, text, converted, TOnBadByte::kReplaceSystemChar, replacement_);
    if (replaceC1Controls_) ReplaceC1Controls(converted);
    out.append(converted);
  }
}

std::string FromSystemReplacing(std::string_view text, std::string_view charsetName,
                                std::string_view replacement) {
  if (IsSevenBit(text)) return std::string(text);
  std::string out;
  TDisplayConversion(charsetName, replacement).Append(out, text);
  return out;
}

std::string SniffToSystem(std::string_view text, std::string_view fallbackCharset) {
  std::string out;
  if (LooksLikeUtf8(text)) {
    Convert(Converter(kSystemIconvName, "UTF-8"), text, out, TOnBadByte::kCopy);
    return out;
  }
  // A text cut inside its last character (a name cut to a length limit): the rest is
  // UTF-8 all the same, and the cut character shows as the replacement character.
  const size_t cut = Utf8CutAt(text);
  if (cut != std::string_view::npos && LooksLikeUtf8(text.substr(0, cut))) {
    Convert(Converter(kSystemIconvName, "UTF-8"), std::string(text.substr(0, cut)) + "\xEF\xBF\xBD",
            out, TOnBadByte::kCopy);
    return out;
  }
  if (!TrimBlanks(fallbackCharset).empty() && !IsUsAsciiName(TrimBlanks(fallbackCharset))) {
    return ToSystem(text, fallbackCharset);
  }
  return std::string(text);
}

std::string ConvertReplacing(std::string_view text, const char* toSet, const char* fromSet,
                             std::string_view replacement) {
  const iconv_t cd = Converter(toSet, fromSet);
  if (cd == TConverterCache::kInvalid) return std::string(text);
  std::string out;
  Convert(cd, text, out, TOnBadByte::kReplace, replacement);
  return out;
}

std::string SystemToUtf8(std::string_view text) {
  if (IsSevenBit(text)) return std::string(text);
  return ConvertReplacing(text, "UTF-8", kSystemIconvName, "\xEF\xBF\xBD");
}

std::string Utf8ToSystem(std::string_view text) {
  if (IsSevenBit(text)) return std::string(text);
  return ConvertReplacing(text, kSystemIconvName, "UTF-8", "?");
}

size_t SevenBitPrefixLength(std::string_view text) {
  // Eight bytes at a time: a search looks at every stored body this way, and a listing
  // at every row.
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  const char* p = text.data();
  size_t left = text.size();
  for (; left >= 32; p += 32, left -= 32) {
    uint64_t w[4];
    std::memcpy(w, p, 32);
    if (((w[0] | w[1] | w[2] | w[3]) & kHighBits) != 0) break;
  }
  if constexpr (std::endian::native == std::endian::little) {
    for (; left >= 8; p += 8, left -= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if ((w & kHighBits) != 0)
        return static_cast<size_t>(p - text.data()) + std::countr_zero(w & kHighBits) / 8;
    }
  }
  for (; left > 0 && static_cast<unsigned char>(*p) < 0x80; ++p, --left) {
  }
  return static_cast<size_t>(p - text.data());
}

bool IsSevenBit(std::string_view text) { return SevenBitPrefixLength(text) == text.size(); }

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (static_cast<size_t>(end - p) < len) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += len;
  }
  return true;
}

bool LooksLikeUtf8(std::string_view text) { return !IsSevenBit(text) && IsValidUtf8(text); }

bool FitsGb2312(std::string_view text) {
  if (IsSevenBit(text)) return true;
  const iconv_t cd = Converter("GB2312", kSystemIconvName);
  std::string out;
  return cd != TConverterCache::kInvalid && Convert(cd, text, out, TOnBadByte::kFail);
}

std::string_view OutgoingName(std::string_view text, std::string_view sevenBitName) {
  if (IsSevenBit(text)) return sevenBitName;
  return FitsGb2312(text) ? "GB2312" : "GB18030";
}

}  // namespace kestrel::charset
