#pragma once
// Byte streams with a position and a size: what the mail store reads messages from and
// writes them to. A memory stream holds small texts; a file stream works on an open file
// through a buffer; a window stream shows one message of a box file as a stream of its
// own (positions 0..length), so that a message is never read into memory as a whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestrel {

class TFileHandle;

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to `count` bytes from the position and moves past them; returns how many
  // were read (0 at the end). A file that cannot be read raises EFileException kRead.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes all `count` bytes at the position and moves past them, or raises
  // EFileException kWrite.
  virtual void Write(const void* data, size_t count) = 0;
  virtual int64_t Position() const = 0;
  // Positions beyond the end are allowed; reading there gives nothing.
  virtual void SetPosition(int64_t position) = 0;
  virtual int64_t Size() const = 0;

  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Copies `count` bytes from the position of `source` to this stream's position; returns
  // how many could be read from `source` (fewer only at its end).
  int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* data, size_t count) override;
  using TStream::Write;
  int64_t Position() const override { return position_; }
  void SetPosition(int64_t position) override { position_ = position < 0 ? 0 : position; }
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }

  const std::string& Bytes() const { return bytes_; }
  void Clear();
  void Reserve(size_t bytes) { bytes_.reserve(bytes); }

 private:
  std::string bytes_;
  int64_t position_ = 0;
};

// A stream on a file of its own. Reads and writes go through one buffer; Flush() (also
// done by Sync(), SetPosition() and the destructor) hands pending writes to the system.
// The destructor cannot report a failed write: call Flush() or Sync() before it when the
// bytes matter.
class TFileStream final : public TStream {
 public:
  enum class TMode {
    kRead,       // an existing file, read only
    kReadWrite,  // an existing file
    kCreate,     // created or truncated, mode 0600
    kAppend,     // an existing file, positioned at its end
  };
  // Raises EFileException kOpen (kCreate for TMode::kCreate) naming the file.
  TFileStream(const std::string& fileName, TMode mode);
  ~TFileStream() override;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* data, size_t count) override;
  using TStream::Write;
  int64_t Position() const override { return position_; }
  void SetPosition(int64_t position) override;
  int64_t Size() const override;

  void Flush();
  // Flush, then make the file's bytes durable (fdatasync).
  void Sync();
  const std::string& FileName() const;
  // The file itself, every write handed to the system (Flush), for copies made inside
  // the kernel.
  const TFileHandle& FlushedHandle();

 private:
  void FillReadBuffer();

  std::unique_ptr<TFileHandle> file_;
  int64_t position_ = 0;
  std::string buffer_;  // read-ahead bytes from bufferStart_, or pending writes
  int64_t bufferStart_ = 0;
  bool writing_ = false;
  bool readOnly_ = false;
};

// The bytes [offset, offset + length) of a file, read only, as positions 0..length. The
// creator has checked that the file holds them all; a file that shrinks meanwhile reads
// short.
class TWindowStream final : public TStream {
 public:
  TWindowStream(std::unique_ptr<TFileStream> file, int64_t offset, int64_t length);

  size_t Read(void* buffer, size_t count) override;
  // Raises EFileException kWrite: a window is read only.
  void Write(const void* data, size_t count) override;
  using TStream::Write;
  int64_t Position() const override { return position_; }
  void SetPosition(int64_t position) override { position_ = position < 0 ? 0 : position; }
  int64_t Size() const override { return length_; }

  int64_t FileOffset() const { return offset_; }
  const std::string& FileName() const { return file_->FileName(); }

 private:
  std::unique_ptr<TFileStream> file_;
  int64_t offset_;
  int64_t length_;
  int64_t position_ = 0;
};

}  // namespace kestrel
