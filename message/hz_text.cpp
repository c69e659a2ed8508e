#include "message/hz_text.h"

#include "message/codec_io.h"

namespace kestrel {
namespace {

// Restores the spans of `text[0, limit)` into `out`, then copies the rest of `text`
// unchanged.
void DecodeSpans(std::string_view text, size_t limit, std::string& out) {
  const std::string_view searched = text.substr(0, limit);
  size_t pos = 0;
  for (;;) {
    const size_t open = searched.find("~{", pos);
    if (open == std::string_view::npos) break;
    const size_t close = searched.find("~}", open + 2);
    if (close == std::string_view::npos) break;
    out.append(text, pos, open - pos);
    for (size_t i = open + 2; i < close; ++i) out += static_cast<char>(text[i] | 0x80);
    pos = close + 2;
  }
  out.append(text, pos);
}

}  // namespace

std::string DecodeHzText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  DecodeSpans(text, text.size(), out);
  return out;
}

void DecodeHzRange(TStream& input, int64_t start, int64_t length, TStream& output) {
  const int64_t kept = input.Position();
  std::string data(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  input.SetPosition(start);
  data.resize(ReadFull(input, data.data(), data.size()));
  input.SetPosition(kept);
  std::string out;
  out.reserve(data.size());
  // Text parts end at a zero byte as far as HZ goes; what follows is copied as it is.
  const size_t zero = data.find('\0');
  DecodeSpans(data, zero == std::string::npos ? data.size() : zero, out);
  output.Write(out);
}

}  // namespace kestrel
