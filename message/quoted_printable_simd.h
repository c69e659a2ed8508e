#pragma once
// Quoted-printable text decoded sixteen bytes at a time, on processors that have the
// instructions for it (x86-64 with SSSE3 and POPCNT, checked when the program runs).

namespace kestrel {

// Decodes the text from `s` to the first LF or `end`, whichever comes first, into `out`
// and leaves `s` there: "=" and two hexadecimal digits (either case) become that byte,
// anything else is copied (a CR and a soft break too). Returns the end of the output.
using TQuotedPrintableLine = char* (*)(const unsigned char*& s, const unsigned char* end,
                                       char* out);

// The sixteen-byte decoder, or nullptr when this processor cannot run it. It reads up to
// 31 bytes past `end`, which must be readable (they do not change the result), and may
// write up to 16 bytes past the output's end.
TQuotedPrintableLine QuotedPrintableSimdDecoder();

}  // namespace kestrel
