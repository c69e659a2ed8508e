#pragma once
// A quick look at a stored message's raw bytes, so that a search decodes only the messages
// whose text may hold what it looks for: a message that shows its body as it is stored
// (no transfer encoding, no conversion of its set, no rendering) holds the text only
// where its raw body does.

#include <cstddef>
#include <string_view>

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

}  // namespace kestrel
