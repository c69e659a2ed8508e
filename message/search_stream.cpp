#include "message/search_stream.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

#include <algorithm>
#include <string>

namespace kestrel {
namespace {

// Bytes read per step; the window also keeps the tail of the previous step, so that a
// match across two steps is found.
constexpr size_t kSearchWindow = 4096;

// Reads exactly `count` bytes unless the stream ends first; returns how many came.
size_t ReadFully(TStream& stream, char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    size_t got = stream.Read(buffer + done, count - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

bool SearchStream(TStream& stream, std::string_view pattern, int64_t limit) {
  if (limit <= 0) return false;
  if (pattern.empty()) return true;
  const size_t step = std::max(kSearchWindow, pattern.size());
  std::string window;
  int64_t windowStart = stream.Position();
  int64_t left = limit;
  for (;;) {
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(step), left));
    size_t kept = window.size();
    window.resize(kept + want);
    if (ReadFully(stream, window.data() + kept, want) < want) {
      throw EMsgDecodeError(std::string(LoadText(text::kErrorMessageFormat)));
    }
    left -= static_cast<int64_t>(want);
    size_t hit = window.find(pattern);
    if (hit != std::string::npos) {
      stream.SetPosition(windowStart + static_cast<int64_t>(hit));
      return true;
    }
    if (left == 0) return false;
    // A match not yet found starts within the last pattern.size() - 1 bytes at the
    // earliest.
    size_t carry = std::min(window.size(), pattern.size() - 1);
    windowStart += static_cast<int64_t>(window.size() - carry);
    window.erase(0, window.size() - carry);
  }
}

}  // namespace kestrel
