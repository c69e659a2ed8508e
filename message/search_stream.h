#pragma once
// Finding a text in a stream without reading the stream into memory.

#include <cstdint>
#include <string_view>

#include "settings/exception.h"
#include "store/stream.h"

namespace kestrel {

// A message that cannot be decoded as a whole.
class EMsgDecodeError : public Exception {
 public:
  using Exception::Exception;
};

// Looks for `pattern` in the next `limit` bytes from the stream's position, through a
// window of a few kilobytes. Found: true, and the stream is at the match's first byte.
// Not found: false, and the stream is `limit` bytes further. A match may lie anywhere,
// also across window edges, in lines of any length and after zero bytes. Raises
// EMsgDecodeError text::kErrorMessageFormat when the stream ends before `limit` bytes.
bool SearchStream(TStream& stream, std::string_view pattern, int64_t limit);

}  // namespace kestrel
