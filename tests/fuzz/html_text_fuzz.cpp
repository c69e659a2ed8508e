// Any bytes as an HTML body: the text rendering ends, has CR LF line ends only, and starts
// and ends with no empty line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "message/html_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = kestrel::HtmlToText({reinterpret_cast<const char*>(data), size});
  for (size_t i = 0; i < text.size(); ++i) {
    const bool lf = text[i] == '\n', cr = text[i] == '\r';
    if (lf && (i == 0 || text[i - 1] != '\r')) std::abort();
    if (cr && (i + 1 == text.size() || text[i + 1] != '\n')) std::abort();
  }
  if (text.starts_with("\r\n") || text.ends_with("\r\n\r\n")) std::abort();
  return 0;
}
