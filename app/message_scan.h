#pragma once
// A quick look at a stored message's raw bytes, so that a search decodes only the messages
// whose text may hold what it looks for: a message that shows its body as it is stored
// (no transfer encoding, no conversion of its set, no rendering) holds the text only
// where its raw body does.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_finder.h"

namespace kestrel {

// Position of the first occurrence of `needle` in `haystack`, byte by byte, ASCII letters
// in either case when `ignoreCase`; npos when there is none. Every match that FindText
// finds is found here too (it also matches where FindText would not, inside a two-byte
// character): a hit here is to be confirmed, a miss is final.
size_t FindBytes(std::string_view haystack, std::string_view needle, bool ignoreCase);

// False when the display text of the message `raw` (header block included) is its body
// [bodyStart, end) with only parts of it left out: no part is Base64 or quoted-printable,
// HTML or an embedded message, and nothing of it is converted from another set. Then a
// text without line breaks that is not in the raw body is not in the display text either.
bool BodyNeedsDecoding(std::string_view raw, size_t bodyStart);

// Whether TMessagePrefilter can rule messages out for `text`: a text of printable ASCII without
// blanks (a blank may stand where the decoder joins lines or words).
bool PrefilterApplies(std::string_view text);

// The look at the raw bytes of message after message for one text (for which
// PrefilterApplies), with the buffers it uses again from message to message. One per
// thread: it touches nothing but itself and its arguments.
class TMessagePrefilter {
 public:
  explicit TMessagePrefilter(std::string_view text);

  // False when the message `raw` (header block and body, as stored) cannot hold the text
  // where a search looks: in its From, To, Cc and Subject fields with their encoded words
  // decoded, or in its decoded body, in either letter case. Looks at the raw bytes only,
  // decoding encoded words and a quoted-printable text body into the buffers without
  // converting their set; true (decode and look) whenever that cannot tell.
  bool MayHold(std::string_view raw);

 private:
  TByteFinder text_;
  // The text's rarest byte, and the quoted-printable escape of it: a body holds the text
  // only where it holds the byte, and decodes to the text only where it holds one of them.
  TByteFinder rarestByte_;
  TByteFinder rarestEscape_;
  std::string fields_;
  std::string words_;
  std::string body_;
  std::string field_;
  std::vector<size_t> contentLines_;
};

}  // namespace kestrel
