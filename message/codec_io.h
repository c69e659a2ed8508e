#pragma once
// Buffered reading and writing for the codecs: lines of a byte range of a stream, read
// through one large buffer, and output gathered into large writes. Codecs work line by
// line, but a system call per line would cost more than the coding itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/stream.h"

namespace kestrel {

class TRangeLines {
 public:
  // A line longer than this is returned in pieces of this size; mail lines are far
  // shorter, so only a hostile input meets it. Smaller ranges get a buffer of their size.
  static constexpr size_t kBufferSize = 1 << 20;
  // A text returned is followed by at least this many readable bytes of the buffer
  // (whatever they hold), for decoders that read ahead in blocks.
  static constexpr size_t kReadAhead = 32;

  // Seeks `stream` to `start`; nothing at or after start + size is read.
  TRangeLines(TStream& stream, int64_t start, int64_t size);

  // The next line without its line end (LF, and a CR right before it); false at the end
  // of the range. The text stays valid until the next call.
  bool Next(std::string_view& line);
  // The next lines as one text, their line ends kept: whole lines each ending in LF, at
  // most `most` bytes of them unless the first alone is longer; or the text Next() would
  // return when no line end follows within the buffer (a piece of a long line, or the
  // range's last line). False at the end of the range. The text stays valid until the
  // next call.
  bool NextLines(size_t most, std::string_view& lines);
  // The stream position just after the line returned last.
  int64_t Position() const { return bufferStart_ + static_cast<int64_t>(head_); }

 private:
  bool Fill();
  // The offset of the next line end, read into the buffer as needed; npos when none
  // follows within the buffer.
  size_t FindLineEnd();
  // The bytes of the buffer not yet returned, as the last line or a piece of a long line.
  bool Rest(std::string_view& text);

  TStream& stream_;
  int64_t end_;
  size_t capacity_;  // kBufferSize, or less for a smaller range; kReadAhead more are allocated
  std::string buffer_;
  int64_t bufferStart_;  // stream position of buffer_[0]
  size_t head_ = 0;      // first byte not yet returned
  size_t tail_ = 0;      // end of the bytes read
};

class TBufferedOutput {
 public:
  static constexpr size_t kFlushSize = 1 << 18;

  explicit TBufferedOutput(TStream& stream) : stream_(stream) {}
  TBufferedOutput(const TBufferedOutput&) = delete;
  TBufferedOutput& operator=(const TBufferedOutput&) = delete;
  // Pending bytes are written; a failure to write them here cannot be reported, so
  // callers Flush() before the end of a run.
  ~TBufferedOutput();

  // Room for `count` more bytes at the end, to be committed with Commit(count).
  char* Reserve(size_t count);
  void Commit(size_t count) { used_ += count; }
  void Append(std::string_view bytes);
  void Flush();

 private:
  TStream& stream_;
  std::string buffer_;
  size_t used_ = 0;
};

// Reads up to `count` bytes, fewer only at the end of the stream.
size_t ReadFull(TStream& stream, char* buffer, size_t count);

// Reads a stream from its position byte by byte through a large buffer.
class TBufferedInput {
 public:
  explicit TBufferedInput(TStream& stream) : stream_(stream) {}
  // The next byte, or -1 at the end.
  int Get() { return head_ < tail_ || Fill() ? static_cast<unsigned char>(buffer_[head_++]) : -1; }
  int Peek() { return head_ < tail_ || Fill() ? static_cast<unsigned char>(buffer_[head_]) : -1; }
  bool AtEnd() { return head_ >= tail_ && !Fill(); }

 private:
  bool Fill();

  TStream& stream_;
  std::string buffer_;
  size_t head_ = 0;
  size_t tail_ = 0;
};

}  // namespace kestrel
