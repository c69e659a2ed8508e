/*
 * Moves bytes between callers and memory, a file, or a slice of a file through one stream
 * interface. The file stream has a single buffer that holds either read-ahead or pending writes,
 * and writing_ tells which: reading and repositioning first hand pending writes over through
 * Flush, and Write drops read-ahead before it collects bytes. While writes are pending, position_
 * is the end of the buffer, which is how Flush works out where they belong. The window stream
 * reads through a file stream it owns, shifting its positions by a fixed offset.
 */
#include "store/stream.h"

#include <algorithm>
#include <cstring>

#include "settings/exception.h"
#include "store/file_handle.h"

namespace kestrel {

namespace {
constexpr size_t kFileBufferBytes = 64 * 1024;
constexpr size_t kCopyBufferBytes = 64 * 1024;
}  // namespace

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of zero or less gives an empty buffer and no loop, so the result is 0. A count of
  // 150000 goes in pieces of 65536, 65536 and 18928 bytes when the source fills each read.
  std::string buffer(
      static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 0), kCopyBufferBytes)), '\0');
  int64_t copied = 0;
  while (copied < count) {
    size_t want =
        static_cast<size_t>(std::min<int64_t>(count - copied, static_cast<int64_t>(buffer.size())));
    size_t got = source.Read(buffer.data(), want);
    if (got == 0) break;
    Write(buffer.data(), got);
    copied += static_cast<int64_t>(got);
  }
  return copied;
}

// --- TMemoryStream ---

size_t TMemoryStream::Read(void* buffer, size_t count) {
  if (position_ >= Size()) return 0;
  size_t n = std::min(count, static_cast<size_t>(Size() - position_));
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

void TMemoryStream::Write(const void* data, size_t count) {
  auto at = static_cast<size_t>(position_);
  // A position past the end leaves a gap that resize fills with zero bytes: 2 bytes written at
  // position 5 of a 3-byte stream make it 7 long, with zeros at 3 and 4.
  if (at + count > bytes_.size()) bytes_.resize(at + count);
  std::memcpy(bytes_.data() + at, data, count);
  position_ += static_cast<int64_t>(count);
}

void TMemoryStream::Clear() {
  bytes_.clear();
  position_ = 0;
}

// --- TFileStream ---

TFileStream::TFileStream(const std::string& fileName, TMode mode) {
  if (mode == TMode::kCreate) TFileHandle::CreateIfMissing(fileName);
  auto access =
      mode == TMode::kRead ? TFileHandle::TAccess::kRead : TFileHandle::TAccess::kReadWrite;
  file_ = std::make_unique<TFileHandle>(fileName, access);
  readOnly_ = mode == TMode::kRead;
  if (mode == TMode::kCreate) file_->Truncate(0);
  if (mode == TMode::kAppend) position_ = file_->Size();
}

TFileStream::~TFileStream() {
  try {
    Flush();
  } catch (const Exception&) {
    // Nobody is left to tell; callers that care flush before letting the stream go.
  }
}

const std::string& TFileStream::FileName() const { return file_->FileName(); }

void TFileStream::FillReadBuffer() {
  buffer_.resize(kFileBufferBytes);
  size_t n = file_->ReadAt(position_, buffer_.data(), buffer_.size());
  buffer_.resize(n);
  bufferStart_ = position_;
}

size_t TFileStream::Read(void* buffer, size_t count) {
  Flush();
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    int64_t bufferEnd = bufferStart_ + static_cast<int64_t>(buffer_.size());
    if (position_ >= bufferStart_ && position_ < bufferEnd) {
      size_t n = std::min(count - done, static_cast<size_t>(bufferEnd - position_));
      std::memcpy(out + done, buffer_.data() + (position_ - bufferStart_), n);
      done += n;
      position_ += static_cast<int64_t>(n);
    } else if (count - done >= kFileBufferBytes) {
      // A remainder of at least a buffer's length goes straight into the caller's memory, and this
      // one ReadAt is taken as the whole answer, short or not.
      size_t n = file_->ReadAt(position_, out + done, count - done);
      done += n;
      position_ += static_cast<int64_t>(n);
      break;
    } else {
      FillReadBuffer();
      if (buffer_.empty()) break;
    }
  }
  return done;
}

void TFileStream::Write(const void* data, size_t count) {
  if (readOnly_) RaiseFileError(EFileException::kWrite, FileName());
  if (!writing_) {
    buffer_.clear();
    bufferStart_ = position_;
    writing_ = true;
  }
  if (buffer_.size() + count > kFileBufferBytes) {
    Flush();
    if (count >= kFileBufferBytes) {
      file_->WriteAt(position_, data, count);
      position_ += static_cast<int64_t>(count);
      return;
    }
    buffer_.clear();
    bufferStart_ = position_;
    writing_ = true;
  }
  buffer_.append(static_cast<const char*>(data), count);
  position_ += static_cast<int64_t>(count);
}

void TFileStream::SetPosition(int64_t position) {
  Flush();
  position_ = position < 0 ? 0 : position;
}

const TFileHandle& TFileStream::FlushedHandle() {
  Flush();
  return *file_;
}

int64_t TFileStream::Size() const {
  int64_t size = file_->Size();
  // Pending bytes count before they reach the file: 10 of them from position 95 of a 100-byte file
  // give 105.
  if (writing_) size = std::max(size, bufferStart_ + static_cast<int64_t>(buffer_.size()));
  return size;
}

void TFileStream::Flush() {
  if (!writing_) return;
  std::string pending;
  // The buffer is emptied before the write, so after a WriteAt that raises, the destructor's Flush
  // does not try the same bytes again.
  pending.swap(buffer_);
  writing_ = false;
  bufferStart_ = position_;
  if (!pending.empty()) file_->WriteAt(position_ - static_cast<int64_t>(pending.size()), pending);
}

void TFileStream::Sync() {
  Flush();
  file_->Sync();
}

// --- TWindowStream ---

TWindowStream::TWindowStream(std::unique_ptr<TFileStream> file, int64_t offset, int64_t length)
    : file_(std::move(file)), offset_(offset), length_(length) {}

size_t TWindowStream::Read(void* buffer, size_t count) {
  if (position_ >= length_) return 0;
  size_t n = std::min(count, static_cast<size_t>(length_ - position_));
  // With offset 1000, length 50 and position 40, a request for 20 bytes reads 10 from file
  // position 1040.
  file_->SetPosition(offset_ + position_);
  size_t got = file_->Read(buffer, n);
  position_ += static_cast<int64_t>(got);
  return got;
}

void TWindowStream::Write(const void*, size_t) {
  RaiseFileError(EFileException::kWrite, FileName());
}

}  // namespace kestrel
