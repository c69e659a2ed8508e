#pragma once
// Encoded words of header values (RFC 2047 "=?charset?B|Q?text?=") and encoded parameter
// values (RFC 2231), decoded into the system character set; and the encoded word that
// carries an 8-bit header text when 8-bit headers are not sent.

#include <string>
#include <string_view>

namespace kestrel {

// `value` with every encoded word decoded and converted from its declared set to the
// system set (an HZ set is HZ-decoded). Markers B and Q in either case; "_" is a space
// in a Q word; white space between two adjacent encoded words is dropped. A word that
// cannot be decoded stays as written. 8-bit text outside encoded words is read as UTF-8
// when it is UTF-8, else in `textCharset` (the set the message declares for its text,
// MessageTextCharset) when given, else as the system set.
std::string DecodeHeaderWord(std::string_view value, std::string_view textCharset = {});

// `value` with every encoded word that DecodeHeaderWord decodes replaced by its bytes as
// they stand in the word's set, unconverted, and the white space between two adjacent
// words dropped, into `bytes`: what a search looks through before it decodes for real.
// False when a word's set does not keep 7-bit bytes as they are (charset::KeepsAscii):
// then only DecodeHeaderWord tells what the value holds.
bool HeaderWordBytes(std::string_view value, std::string& bytes);

// The character set of outgoing 8-bit text: the system set ("GB2312", or "GB18030" when a
// character lies outside GB2312) or UTF-8.
enum class TOutgoingSet { kSystem, kUtf8 };

// `text` (system set) in `set`, and the name it is declared under there: 7-bit text keeps
// `sevenBitName`. Text that does not convert (a broken byte sequence) stays in the system
// set, so that no label ever names bytes that are not in it.
struct TOutgoingText {
  std::string bytes;
  std::string charsetName;
};
TOutgoingText ToOutgoingSet(std::string_view text, TOutgoingSet set, std::string_view sevenBitName);

// `text` (system set) as encoded words of `set`, naming the set they are in:
// "=?GB2312?Q?...?=" or "=?UTF-8?Q?...?=", several words of at most 68 characters joined
// by one space when it is long, each holding whole characters. Empty for an empty text.
std::string EncodeHeaderWord(std::string_view text, TOutgoingSet set = TOutgoingSet::kSystem);

// The value of parameter `name` (for example "filename" or "name") of a structured header
// value, decoded into the system set: the RFC 2231 forms "name*=charset'lang'%XX..." and
// the continuations "name*0=", "name*0*=", "name*1*=", ... joined in order; otherwise the
// plain parameter as GetParameter finds it, with its encoded words decoded. kNoParameter
// (header_fields.h) when neither is present.
std::string DecodeParameterValue(std::string_view headerValue, std::string_view name);

}  // namespace kestrel
