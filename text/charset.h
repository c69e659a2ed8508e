#pragma once
// Conversion between the system character set and the sets that mail declares. The
// system set is GB2312, widened to GB18030 so that every Unicode character has a form
// while GB2312 text stays byte-identical. glibc's iconv does the work; HZ is not an iconv
// set and is decoded by the message format code.

#include <string>
#include <string_view>

namespace kestrel::charset {

// Converts `text` declared in `charsetName` to the system set. Text declared as GB2312
// (or GBK, EUC-CN, ...) is read as GB18030, its superset, because much mail labelled
// GB2312 is GBK in fact. An unknown set name, or bytes that the set cannot hold, give the
// bytes as they are (the convertible prefix is kept converted, the rest copied): a
// display never fails on a wrong label.
std::string ToSystem(std::string_view text, std::string_view charsetName);

// Converts system text to `charsetName`. Characters the target cannot hold, and an
// unknown set name, leave the text as it is.
std::string FromSystem(std::string_view text, std::string_view charsetName);

// Converts system text to `charsetName` for display: each character that is not valid
// in the system set, or that the target cannot hold, becomes `replacement`; the rest is
// converted. An unknown set name leaves the text as it is.
std::string FromSystemReplacing(std::string_view text, std::string_view charsetName,
                                std::string_view replacement);

// FromSystemReplacing for many texts to one set, the set looked up once: each text's
// conversion is appended to `out`. Texts converted one after another give the conversion
// of the whole when no character is cut between them. replaceC1Controls is for a UTF-8
// target (also one iconv knows by another name): each C1 control, U+0080..U+009F, which
// some terminals obey, becomes U+FFFD.
class TDisplayConversion {
 public:
  TDisplayConversion(std::string_view charsetName, std::string_view replacement,
                     bool replaceC1Controls = false);
  void Append(std::string& out, std::string_view text) const;

  // True when the conversion of a text has a known largest size (UTF-8 and ASCII); then
  // Put writes it at `to`, which has room for Room(text.size()) bytes, and returns the end.
  bool Bounded() const { return target_ != TTarget::kOther; }
  size_t Room(size_t bytes) const;
  char* Put(char* to, std::string_view text) const;

 private:
  enum class TTarget { kUtf8, kAscii, kOther };
  std::string name_;
  std::string replacement_;
  bool replaceC1Controls_;
  TTarget target_ = TTarget::kOther;
};

// Text that declares no set of its own (raw 8-bit header text, for example): valid UTF-8
// with at least one multibyte sequence is converted from UTF-8 (also when it is cut inside
// its last character, which becomes U+FFFD); other text is read in `fallbackCharset` (the
// set the message declares for its text) when one is given, else taken as the system set.
std::string SniffToSystem(std::string_view text, std::string_view fallbackCharset = {});

// Converts `text` between two iconv sets, putting `replacement` (already in `toSet`) in
// place of each byte that starts no valid sequence and of each character the target cannot
// hold; everything else is converted, so one bad byte never costs the rest of a line. An
// unknown pair gives the text as it is.
std::string ConvertReplacing(std::string_view text, const char* toSet, const char* fromSet,
                             std::string_view replacement);

// System text to UTF-8, each invalid sequence as U+FFFD; the windows' one way in.
std::string SystemToUtf8(std::string_view text);
// UTF-8 to system text; every Unicode character has a system form, so only bytes that are
// not UTF-8 become "?".
std::string Utf8ToSystem(std::string_view text);

bool IsSevenBit(std::string_view text);
// Bytes before the first byte of the text with its high bit set (the text's size when none has).
size_t SevenBitPrefixLength(std::string_view text);
// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Valid UTF-8 holding at least one multibyte sequence.
bool LooksLikeUtf8(std::string_view text);

// True when every character of the system text lies in GB2312 (ASCII included).
bool FitsGb2312(std::string_view text);

// The set that outgoing `text` is in: 7-bit text keeps `sevenBitName` (the "CharSet"
// setting); otherwise "GB2312" when every character fits it, else "GB18030".
std::string_view OutgoingName(std::string_view text, std::string_view sevenBitName);

// True for the names under which the system set itself is declared (GB2312, GBK,
// GB18030, EUC-CN, CP936, ... in any letter case).
bool IsSystemSetName(std::string_view charsetName);

// True when every ASCII character of a text converted from the set stands for the same
// character in it, in the same order, and converting makes no others: no name at all, the
// system set, ASCII, UTF-8 and the usual 8-bit and Asian sets whose 7-bit half is ASCII. A
// search may then look for an ASCII text in the unconverted bytes (a miss is final).
bool KeepsAscii(std::string_view charsetName);

}  // namespace kestrel::charset
