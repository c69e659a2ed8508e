// Any bytes as an mbox file to import: reading ends, every message it gives has CR LF line
// ends only (bare LF lines are converted), and the messages together are not much larger
// than the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "message/mbox_file.h"
#include "store/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  TMboxReader reader(in);
  size_t total = 0, messages = 0;
  std::string message;
  while (reader.Next([&](std::string_view bytes) { message += bytes; })) {
    if (++messages > size + 1) std::abort();  // every message takes a "From " line
    for (size_t i = 0; i < message.size(); ++i)
      if (message[i] == '\n' && (i == 0 || message[i - 1] != '\r')) std::abort();
    total += message.size();
    message.clear();
  }
  // A bare LF becomes CR LF: at most twice the file.
  if (total > 2 * size + 2) std::abort();
  return 0;
}
