#pragma once
// HZ, the 7-bit form of GB2312 text: between "~{" and the next "~}" every byte is written
// with its high bit cleared. Only these spans are restored; "~~" and a "~" before a line
// end stay as they are, and an unmatched "~{" stays in the text.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/stream.h"

namespace kestrel {

// `text` with every HZ span restored to 8-bit (markers dropped).
std::string DecodeHzText(std::string_view text);

// Appends the HZ-decoded bytes [start, start + length) of `input` to `output`; the input
// position is left where it was. Spans are looked for only before the first zero byte.
void DecodeHzRange(TStream& input, int64_t start, int64_t length, TStream& output);

}  // namespace kestrel
