#pragma once
// Quoted-printable text decoded sixteen bytes at a time, on processors that have the
// instructions for it (x86-64 with SSSE3 and POPCNT, checked when the program runs).

namespace kestrel {

// Decodes the text [s, end) of one line (no line end, no soft break) into `out`: "=" and
// two hexadecimal digits (either case) become that byte, anything else is copied. Returns
// the end of the output.
using TQuotedPrintableText = char* (*)(const unsigned char* s, const unsigned char* end,
                                       char* out);

// The sixteen-byte decoder, or nullptr when this processor cannot run it. It reads up to
// 31 bytes past `end`, which must be readable (they do not change the result), and may
// write up to 16 bytes past the output's end.
TQuotedPrintableText QuotedPrintableSimdDecoder();

}  // namespace kestrel
