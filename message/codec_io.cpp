/*
 * Keeps a window of bytes in memory between a stream and the codecs. The line reader slides its
 * window through a byte range, refilling it while it searches for an LF, and returns views
 * straight into the buffer, which the next call may overwrite. It seeks only at construction, so
 * nothing else may move the stream between calls. On output, room is reserved, filled and
 * committed, and reaches the stream with a flush.
 */
#include "message/codec_io.h"

#include <cstring>

namespace kestrel {

TRangeLines::TRangeLines(TStream& stream, int64_t start, int64_t size)
    : stream_(stream),
      end_(start + (size > 0 ? size : 0)),
      capacity_(size < 1                                   ? 1
                : size < static_cast<int64_t>(kBufferSize) ? static_cast<size_t>(size)
                                                           : kBufferSize),
      bufferStart_(start) {
  stream_.SetPosition(start);
}

bool TRangeLines::Fill() {
  // bufferStart_ advances by as much as the kept bytes move down, so Position() stays right.
  if (head_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + head_, tail_ - head_);
    bufferStart_ += static_cast<int64_t>(head_);
    tail_ -= head_;
    head_ = 0;
  }
  if (buffer_.size() < capacity_ + kReadAhead) buffer_.resize(capacity_ + kReadAhead);
  const int64_t left = end_ - (bufferStart_ + static_cast<int64_t>(tail_));
  size_t want = capacity_ - tail_;
  if (left < static_cast<int64_t>(want)) want = left > 0 ? static_cast<size_t>(left) : 0;
  if (want == 0) return false;
  const size_t got = stream_.Read(buffer_.data() + tail_, want);
  tail_ += got;
  return got > 0;
}

size_t TRangeLines::FindLineEnd() {
  size_t scanned = head_;
  for (;;) {
    const void* lf = std::memchr(buffer_.data() + scanned, '\n', tail_ - scanned);
    if (lf != nullptr) return static_cast<size_t>(static_cast<const char*>(lf) - buffer_.data());
    const size_t kept = tail_ - head_;
    // With capacity_ bytes kept and no LF among them there is no room to read more, and the caller
    // returns them as a piece.
    if (kept == capacity_ || !Fill()) return std::string::npos;
    scanned = kept;  // Fill() moved the kept bytes to the front
  }
}

bool TRangeLines::Rest(std::string_view& text) {
  if (head_ == tail_) return false;
  text = std::string_view(buffer_.data() + head_, tail_ - head_);
  head_ = tail_;
  return true;
}

bool TRangeLines::Next(std::string_view& line) {
  const size_t at = FindLineEnd();
  if (at == std::string::npos) return Rest(line);
  size_t len = at - head_;
  // Without the length check, an empty line at the front of the buffer would look at the byte
  // before it.
  if (len > 0 && buffer_[at - 1] == '\r') --len;
  line = std::string_view(buffer_.data() + head_, len);
  head_ = at + 1;
  return true;
}

bool TRangeLines::NextLines(size_t most, std::string_view& lines) {
  const size_t first = FindLineEnd();
  if (first == std::string::npos) return Rest(lines);
  size_t end = first + 1;
  // With head_ 0, most 100 and lines of 40 bytes, the last LF below 100 is at 79, so two lines go
  // out together.
  const size_t window = head_ + (tail_ - head_ < most ? tail_ - head_ : most);
  if (end < window) {
    const void* last = memrchr(buffer_.data() + end, '\n', window - end);
    if (last != nullptr) {
      end = static_cast<size_t>(static_cast<const char*>(last) - buffer_.data()) + 1;
    }
  }
  lines = std::string_view(buffer_.data() + head_, end - head_);
  head_ = end;
  return true;
}

TBufferedOutput::~TBufferedOutput() {
  try {
    Flush();
  } catch (...) {
    // Reported by the explicit Flush() of a run that completes; see the header.
  }
}

char* TBufferedOutput::Reserve(size_t count) {
  if (used_ + count > kFlushSize) Flush();
  if (buffer_.size() < used_ + count) {
    // Doubling stops at kFlushSize, yet a single larger request still gets its full count.
    const size_t grown = buffer_.size() * 2 < kFlushSize ? buffer_.size() * 2 : kFlushSize;
    buffer_.resize(used_ + count > grown ? used_ + count : grown);
  }
  return buffer_.data() + used_;
}

void TBufferedOutput::Append(std::string_view bytes) {
  std::memcpy(Reserve(bytes.size()), bytes.data(), bytes.size());
  Commit(bytes.size());
}

void TBufferedOutput::Flush() {
  if (used_ == 0) return;
  const size_t count = used_;
  // Cleared before the write, so that after a throw the destructor does not write the same bytes
  // again.
  used_ = 0;
  stream_.Write(buffer_.data(), count);
}

size_t ReadFull(TStream& stream, char* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const size_t got = stream.Read(buffer + done, count - done);
    // A short read is no end of the stream; only a read of 0 bytes is.
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Overwrites the buffer, so it may run only when head_ has reached tail_.
bool TBufferedInput::Fill() {
  constexpr size_t kChunk = 1 << 16;
  if (buffer_.size() < kChunk) buffer_.resize(kChunk);
  head_ = 0;
  tail_ = stream_.Read(buffer_.data(), kChunk);
  return tail_ > 0;
}

}  // namespace kestrel
