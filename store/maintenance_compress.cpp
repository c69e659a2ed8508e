// Compress: build the compressed pair beside the originals, verify it against them, flush
// it, then put it in place by renames (the order and its recovery: mailbox_recovery.h).
// The texts are copied in large pieces (TBoxWriter); the check reads the original pair and
// the compressed pair once, side by side, and compares them byte for byte, while the disk
// is still writing the compressed pair.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/pump.h"
#include "store/file_handle.h"
#include "store/held_files.h"
#include "store/idx_file.h"
#include "store/mailbox_recovery.h"
#include "store/maintenance.h"
#include "store/maintenance_write_behind.h"
#include "store/pair_lock.h"

namespace kestrel {
namespace {

// The copy and its check read through windows of this size: large enough for few
// reads, fixed so that memory does not grow with the mailbox.
constexpr size_t kWindowBytes = 1024 * 1024;

// What tells whether a file was changed behind the compressor's back.
struct TFileState {
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};

  static TFileState Of(const std::string& name) {
    struct stat st {};
    TFileState state;
    if (::stat(name.c_str(), &st) == 0) state = {st.st_ino, st.st_size, st.st_mtim};
    return state;
  }
  bool operator==(const TFileState& other) const {
    return inode == other.inode && size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

// The bytes of a record's text that the box file holds: its length, less what lies past
// the end of the file; nothing for an offset or length that makes no sense.
int64_t ReadableLength(const TIdxRecord& record, int64_t boxSize) {
  const int64_t offset = record.Offset(), length = record.Length();
  if (offset < 0 || length <= 0 || offset >= boxSize) return 0;
  return std::min(length, boxSize - offset);
}

// Deletes the pair being built unless it was committed.
class TBuildFiles {
 public:
  explicit TBuildFiles(const TCompressNames& names) : names_(names) {}
  ~TBuildFiles() {
    if (committed_) return;
    try {
      DeleteFileIfPresent(names_.BuildIndex());
      DeleteFileIfPresent(names_.BuildBox());
    } catch (const Exception&) {
      // The failure being reported matters more; the next open removes the leftovers.
    }
  }
  TBuildFiles(const TBuildFiles&) = delete;
  TBuildFiles& operator=(const TBuildFiles&) = delete;
  void Committed() { committed_ = true; }

 private:
  const TCompressNames& names_;
  bool committed_ = false;
};

// Reads byte ranges of a file through one window, so that ranges that follow one another
// (texts in file order) cost one read per window.
class TWindowReader {
 public:
  explicit TWindowReader(const TFileHandle& file) : file_(file), window_(kWindowBytes) {}

  // Hands the bytes [offset, offset + length) to `take` in order, in one piece or more;
  // returns how many there were (fewer at the end of the file).
  template <typename Take>
  int64_t Read(int64_t offset, int64_t length, Take&& take) {
    int64_t done = 0;
    while (done < length) {
      const int64_t at = offset + done;
      if (at < start_ || at >= start_ + static_cast<int64_t>(filled_)) {
        start_ = at;
        filled_ = file_.ReadAt(at, window_.data(), window_.size());
        if (filled_ == 0) break;
      }
      const size_t from = static_cast<size_t>(at - start_);
      const size_t piece = static_cast<size_t>(
          std::min<int64_t>(length - done, static_cast<int64_t>(filled_ - from)));
      take(std::string_view(window_.data() + from, piece));
      done += static_cast<int64_t>(piece);
    }
    return done;
  }

  // Whether the 16 bytes before `offset` are a separator.
  bool SeparatorBefore(int64_t offset) {
    if (offset < static_cast<int64_t>(kSeparatorSize)) return false;
    std::string bytes;
    Read(offset - static_cast<int64_t>(kSeparatorSize), kSeparatorSize,
         [&](std::string_view piece) { bytes += piece; });
    return bytes == kBoxSeparator;
  }

  // Whether the bytes [offset, offset + length) equal those of `other` from `otherOffset`;
  // false when either file ends first.
  bool Equal(int64_t offset, int64_t length, TWindowReader& other, int64_t otherOffset) {
    bool equal = true;
    const int64_t got = Read(offset, length, [&](std::string_view piece) {
      size_t compared = 0;
      const int64_t matched =
          other.Read(otherOffset, static_cast<int64_t>(piece.size()), [&](std::string_view same) {
            equal = equal && std::memcmp(piece.data() + compared, same.data(), same.size()) == 0;
            compared += same.size();
          });
      equal = equal && matched == static_cast<int64_t>(piece.size());
      otherOffset += matched;
    });
    return equal && got == length;
  }

 private:
  const TFileHandle& file_;
  std::vector<char> window_;
  int64_t start_ = 0;
  size_t filled_ = 0;
};

// Writes the texts of the compressed box file in order, each after a new separator. A
// text of kKernelCopyBytes or more is copied inside the kernel; shorter ones are read
// through a window of the old file (one read for many adjacent texts) and written
// kGatherBytes at a time, because the disk takes many small writes (copies inside the
// kernel as much as plain writes) far more slowly than a few large ones: on the disk of the
// benchmarks, 300 MB copied 13 KB at a time took 1.1 s with its flush, the same bytes
// written 1 MB at a time 0.5 s. A text has been read from the old file when Add returns.
class TBoxWriter {
 public:
  TBoxWriter(const TFileHandle& from, TFileHandle& to)
      : from_(from), to_(to), reader_(from), writeBehind_(to.Descriptor()) {}

  // The size of the new file once everything added so far is written.
  int64_t End() const { return written_ + static_cast<int64_t>(gathered_.size()); }

  // Adds a separator and the text [offset, offset + length) of the old file (all inside
  // it); returns the text's new offset.
  int64_t Add(int64_t offset, int64_t length) {
    gathered_ += kBoxSeparator;
    const int64_t at = End();
    if (length >= kKernelCopyBytes) {
      WriteGathered();
      to_.CopyFrom(from_, offset, written_, length);
      Written(length);
      return at;
    }
    if (reader_.Read(offset, length, [&](std::string_view piece) { gathered_ += piece; }) < length)
      RaiseFileError(EFileException::kRead, from_.FileName());
    if (gathered_.size() >= kGatherBytes) WriteGathered();
    return at;
  }

  // Writes what is gathered and starts the disk writes of the whole file.
  void Finish() {
    WriteGathered();
    writeBehind_.Finished(written_);
  }

 private:
  static constexpr size_t kGatherBytes = 1024 * 1024;
  static constexpr int64_t kKernelCopyBytes = 256 * 1024;

  void WriteGathered() {
    if (gathered_.empty()) return;
    to_.WriteAt(written_, gathered_);
    Written(static_cast<int64_t>(gathered_.size()));
    gathered_.clear();
  }

  void Written(int64_t bytes) {
    written_ += bytes;
    writeBehind_.Written(written_);
  }

  const TFileHandle& from_;
  TFileHandle& to_;
  TWindowReader reader_;
  TWriteBehind writeBehind_;
  int64_t written_ = 0;
  std::string gathered_;  // the bytes after written_
};

// The compressed pair being written. Its files stay open until they are flushed, so that
// the flush reports every write the disk failed, also one started before it.
class TBuiltPair {
 public:
  explicit TBuiltPair(const TCompressNames& names)
      : index_(names.BuildIndex(), TFileStream::TMode::kCreate),
        box_(CreatedBox(names.BuildBox())) {}

  // Writes the header and every present record of `box` with its text, pumping between
  // messages; then hands every byte to the system and starts the disk writes of both files.
  void Write(TIdxFile& box, TPump& pump) {
    const TIdxHeader header = box.ReadHeader();
    TFileHandle oldBox(box.BoxFileName(), TFileHandle::TAccess::kRead);
    const int64_t oldSize = oldBox.Size();
    TBoxWriter texts(oldBox, box_);
    index_.Write(header.bytes.data(), header.bytes.size());
    box.ScanRecords([&](const TIdxRecord& record, int64_t) {
      if (record.Deleted()) return true;
      const int64_t length = ReadableLength(record, oldSize);
      // Two damaged records may share one text, so the copy could outgrow the original.
      if (texts.End() + static_cast<int64_t>(kSeparatorSize) + length > kMaxBoxFileBytes)
        throw Exception(std::string(LoadText(text::kErrorMailboxFileFull)));
      TIdxRecord moved = record;
      moved.SetOffset(static_cast<int32_t>(texts.Add(record.Offset(), length)));
      moved.SetLength(static_cast<int32_t>(length));
      index_.Write(moved.bytes.data(), moved.bytes.size());
      pump.Pump();
      return true;
    });
    texts.Finish();
    TWriteBehind(index_.FlushedHandle().Descriptor()).Finished(index_.Position());
  }

  // Makes both files durable.
  void Sync() {
    box_.Sync();
    index_.Sync();
  }

 private:
  static TFileHandle CreatedBox(const std::string& name) {
    TFileStream(name, TFileStream::TMode::kCreate).Flush();
    return TFileHandle(name, TFileHandle::TAccess::kReadWrite);
  }

  TFileStream index_;
  TFileHandle box_;
};

[[noreturn]] void RaiseMismatch(const TIdxFile& box) {
  throw Exception(LoadFormat(text::kErrorCompressMismatch, {box.IndexFileName()}));
}

// The check, in one pass over both pairs, reading the original once the windows can no
// longer change anything: every present record is in the compressed index, in order, with
// its identity, flags and summary, and points just behind a separator at the same bytes.
// Identities are compared with the original's only: one listed twice (damage) stays so
// and must not keep the mailbox from being compressed.
void Verify(TIdxFile& box, const TCompressNames& names) {
  TFileHandle oldBox(box.BoxFileName(), TFileHandle::TAccess::kRead);
  TFileHandle newBox(names.BuildBox(), TFileHandle::TAccess::kRead);
  TFileStream newIndex(names.BuildIndex(), TFileStream::TMode::kRead);
  const int64_t oldSize = oldBox.Size();
  TIdxHeader header;
  if (newIndex.Read(header.bytes.data(), header.bytes.size()) != header.bytes.size() ||
      header.bytes != box.Header().bytes)
    RaiseMismatch(box);
  TWindowReader original(oldBox), copy(newBox);
  box.ScanRecords([&](const TIdxRecord& record, int64_t) {
    if (record.Deleted()) return true;
    TIdxRecord moved;
    if (newIndex.Read(moved.bytes.data(), moved.bytes.size()) != moved.bytes.size() ||
        moved.Identity() != record.Identity() || moved.Deleted() ||
        std::memcmp(moved.Summary(), record.Summary(), kIdxSummarySize) != 0 ||
        moved.Length() != ReadableLength(record, oldSize) ||
        !copy.SeparatorBefore(moved.Offset()) ||
        !original.Equal(record.Offset(), moved.Length(), copy, moved.Offset()))
      RaiseMismatch(box);
    return true;
  });
  char extra = 0;
  if (newIndex.Read(&extra, 1) != 0) RaiseMismatch(box);
}

void Commit(const std::string& basePath, const TCompressNames& names, TBuildFiles& files) {
  SyncParentDirectory(names.BuildIndex());
  RenameFile(names.BuildIndex(), names.committedIndex);
  SyncParentDirectory(names.committedIndex);
  files.Committed();
  // From here on the compressed pair is the mailbox: a failure below is finished by the
  // recovery at the next open.
  const std::string box = basePath + kBoxExtension, index = basePath + kIndexExtension;
  // The renames drop the original pair's last names; its blocks are freed behind the caller.
  THeldFiles original({box, index});
  RenameFile(names.BuildBox(), box);
  RenameFile(names.committedIndex, index);
  SyncParentDirectory(index);
  original.ReleaseBehind();
}

}  // namespace

void Compress(TIdxFile& box, TPump& pump) {
  const std::string base = box.BasePath();
  RecoverMailboxFiles(base);
  if (box.IsEncrypted()) throw EOperateOnEncrypted();
  TPairLock lock(box.IndexFileName());
  if (!lock.TryAcquire())
    throw Exception(LoadFormat(text::kErrorMailboxInUse, {box.IndexFileName()}));
  const TFileState index = TFileState::Of(box.IndexFileName()),
                   texts = TFileState::Of(box.BoxFileName());
  const TCompressNames names = TCompressNames::Of(base);
  TBuildFiles files(names);
  TBuiltPair built(names);
  built.Write(box, pump);
  // The pump lets windows run; should one of them have changed the mailbox meanwhile, the
  // compressed pair would lose that change. Nothing pumps from here to the commit.
  if (!(TFileState::Of(box.IndexFileName()) == index) ||
      !(TFileState::Of(box.BoxFileName()) == texts))
    throw Exception(LoadFormat(text::kErrorMailboxChangedWhileCompressing, {box.IndexFileName()}));
  Verify(box, names);
  built.Sync();
  Commit(base, names, files);
  box.ReadHeader();
}

}  // namespace kestrel
