/*
 * Writes and reads CR LF lines on a stream. ReadLine reads blocks beyond the line's end, then sets
 * the position to just after the bytes it consumed, so the stream must be able to seek.
 */
#include "store/line_io.h"

#include <algorithm>

namespace kestrel {

namespace {

// Most lines are short: the first read is small and later ones double.
constexpr size_t kFirstReadBytes = 256;

std::string Finish(std::string_view bytes, size_t maxLength) {
  // These cuts shorten only the returned text; the stream position still passes the whole line or
  // piece.
  bytes = bytes.substr(0, bytes.find('\0'));
  return std::string(bytes.substr(0, maxLength));
}

}  // namespace

void WriteLine(TStream& stream, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  stream.Write(line);
}

std::string ReadLine(TStream& stream, size_t maxLength) {
  const int64_t start = stream.Position();
  // Enough to see the CR LF of a line of exactly kMaxLineBytes.
  const size_t limit = kMaxLineBytes + 2;
  std::string buffer;
  size_t searched = 0;
  size_t want = kFirstReadBytes;
  bool atEnd = false;
  while (buffer.size() < limit) {
    size_t old = buffer.size();
    size_t n = std::min(want, limit - old);
    buffer.resize(old + n);
    size_t got = stream.Read(buffer.data() + old, n);
    buffer.resize(old + got);
    size_t crlf = buffer.find("\r\n", searched);
    if (crlf != std::string::npos && crlf <= kMaxLineBytes) {
      stream.SetPosition(start + static_cast<int64_t>(crlf) + 2);
      return Finish(std::string_view(buffer).substr(0, crlf), maxLength);
    }
    // The last byte is searched again, as a CR there may pair with an LF opening the next block.
    searched = buffer.empty() ? 0 : buffer.size() - 1;
    // A short read counts as the end, so Read must fill the request while bytes remain.
    if (got < n) {
      atEnd = true;
      break;
    }
    want *= 2;
  }
  if (buffer.empty()) {
    stream.SetPosition(stream.Size());
    return {};
  }
  size_t taken = atEnd ? std::min(buffer.size(), kMaxLineBytes) : kMaxLineBytes;
  stream.SetPosition(start + static_cast<int64_t>(taken));
  return Finish(std::string_view(buffer).substr(0, taken), maxLength);
}

}  // namespace kestrel
