#pragma once
// Reading and writing CR LF lines on byte streams.

#include <cstddef>
#include <string>
#include <string_view>

#include "store/stream.h"

namespace kestrel {

// A line is read whole up to this many bytes; a longer one (hostile or broken input) comes
// in pieces of this size, so that one line never holds more memory than this.
inline constexpr size_t kMaxLineBytes = 64 * 1024;

// Writes the text followed by CR LF.
void WriteLine(TStream& stream, std::string_view text);

// The next line from the stream's position. At the end of the stream: empty, position at
// the end. A line ended by CR LF: the bytes before it (up to a NUL, if one comes first),
// cut to maxLength, and the position moves past the CR LF. A last line without CR LF, or
// a piece of kMaxLineBytes of a longer line: those bytes up to a NUL, cut to maxLength,
// and the position moves past them.
std::string ReadLine(TStream& stream, size_t maxLength = kMaxLineBytes);

}  // namespace kestrel
