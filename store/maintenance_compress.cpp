// Compress: build the compressed pair beside the originals, verify it against them, then
// put it in place by renames (the order and its recovery: mailbox_recovery.h).

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/pump.h"
#include "store/file_handle.h"
#include "store/idx_file.h"
#include "store/mailbox_recovery.h"
#include "store/maintenance.h"
#include "store/maintenance_write_behind.h"
#include "store/pair_lock.h"

namespace kestrel {
namespace {

// Texts are copied and compared through buffers of this size: large enough for the copy
// to run at disk speed, fixed so that memory does not grow with the mailbox.
constexpr size_t kCopyBufferSize = 64 * 1024;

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

// Copies up to `length` bytes from `offset`; returns how many there were.
int64_t CopyText(const TFileHandle& from, int64_t offset, int64_t length, TFileStream& to, std::vector<char>& buffer) {
  int64_t copied = 0;
  while (copied < length) {
    const size_t piece = static_cast<size_t>(std::min<int64_t>(length - copied, kCopyBufferSize));
    const size_t got = from.ReadAt(offset + copied, buffer.data(), piece);
    if (got == 0) break;
    to.Write(buffer.data(), got);
    copied += static_cast<int64_t>(got);
  }
  return copied;
}

void Build(TIdxFile& box, const TCompressNames& names, TPump& pump) {
  const TIdxHeader header = box.ReadHeader();
  TFileHandle oldBox(box.BoxFileName(), TFileHandle::TAccess::kRead);
  const int64_t oldSize = oldBox.Size();
  TFileStream newIndex(names.BuildIndex(), TFileStream::TMode::kCreate);
  TFileStream newBox(names.BuildBox(), TFileStream::TMode::kCreate);
  const TFileHandle newBoxFile(names.BuildBox(), TFileHandle::TAccess::kRead);
  TWriteBehind writeBehind(newBoxFile.Descriptor());
  newIndex.Write(header.bytes.data(), header.bytes.size());
  std::vector<char> buffer(kCopyBufferSize);
  box.ScanRecords([&](const TIdxRecord& record, int64_t) {
    if (record.Deleted()) return true;
    const int64_t length = ReadableLength(record, oldSize);
    // Two damaged records may share one text, so the copy could outgrow the original.
    if (newBox.Position() + static_cast<int64_t>(kSeparatorSize) + length > kMaxBoxFileBytes)
      throw Exception(kBoxFullText);
    TIdxRecord moved = record;
    newBox.Write(kBoxSeparator);
    moved.SetOffset(static_cast<int32_t>(newBox.Position()));
    moved.SetLength(static_cast<int32_t>(CopyText(oldBox, record.Offset(), length, newBox, buffer)));
    newIndex.Write(moved.bytes.data(), moved.bytes.size());
    if (writeBehind.Due(newBox.Position())) {
      newBox.Flush();
      writeBehind.Written(newBox.Position());
    }
    pump.Pump();
    return true;
  });
  newBox.Sync();
  newIndex.Sync();
}

[[noreturn]] void RaiseMismatch(const TIdxFile& box) {
  throw Exception("The compressed mailbox does not match the original: " + box.IndexFileName());
}

bool SameText(const TFileHandle& oldBox, const TIdxRecord& original, const TFileHandle& newBox,
              const TIdxRecord& moved, std::vector<char>& a, std::vector<char>& b) {
  int64_t done = 0;
  while (done < moved.Length()) {
    const size_t piece = static_cast<size_t>(std::min<int64_t>(moved.Length() - done, kCopyBufferSize));
    if (oldBox.ReadAt(original.Offset() + done, a.data(), piece) != piece ||
        newBox.ReadAt(moved.Offset() + done, b.data(), piece) != piece ||
        std::memcmp(a.data(), b.data(), piece) != 0)
      return false;
    done += static_cast<int64_t>(piece);
  }
  return true;
}

// Every present record of the original is in the compressed index, in order, with its
// identity, flags and summary, and its text byte for byte; nothing else is.
void Verify(TIdxFile& box, const TCompressNames& names) {
  TFileHandle oldBox(box.BoxFileName(), TFileHandle::TAccess::kRead);
  TFileHandle newBox(names.BuildBox(), TFileHandle::TAccess::kRead);
  TFileStream newIndex(names.BuildIndex(), TFileStream::TMode::kRead);
  const int64_t oldSize = oldBox.Size();
  TIdxHeader header;
  if (newIndex.Read(header.bytes.data(), header.bytes.size()) != header.bytes.size() ||
      header.bytes != box.Header().bytes)
    RaiseMismatch(box);
  std::vector<char> a(kCopyBufferSize), b(kCopyBufferSize);
  box.ScanRecords([&](const TIdxRecord& original, int64_t) {
    if (original.Deleted()) return true;
    TIdxRecord moved;
    if (newIndex.Read(moved.bytes.data(), moved.bytes.size()) != moved.bytes.size() ||
        moved.Identity() != original.Identity() || moved.Deleted() ||
        std::memcmp(moved.Summary(), original.Summary(), kIdxSummarySize) != 0 ||
        moved.Length() != ReadableLength(original, oldSize) ||
        !SameText(oldBox, original, newBox, moved, a, b))
      RaiseMismatch(box);
    return true;
  });
  char extra = 0;
  if (newIndex.Read(&extra, 1) != 0) RaiseMismatch(box);
  TIdxFile built(names.buildBase);
  // Identities are copied as they are: one listed twice (damage) stays so, and must not
  // keep the mailbox from being compressed.
  if (CountMisplacedRecords(built) != 0) RaiseMismatch(box);
}

void Commit(const std::string& basePath, const TCompressNames& names, TBuildFiles& files) {
  SyncParentDirectory(names.BuildIndex());
  if (::rename(names.BuildIndex().c_str(), names.committedIndex.c_str()) != 0)
    RaiseFileError(EFileException::kWrite, names.committedIndex, errno);
  SyncParentDirectory(names.committedIndex);
  files.Committed();
  // From here on the compressed pair is the mailbox: a failure below is finished by the
  // recovery at the next open.
  const std::string box = basePath + kBoxExtension, index = basePath + kIndexExtension;
  if (::rename(names.BuildBox().c_str(), box.c_str()) != 0) RaiseFileError(EFileException::kWrite, box, errno);
  if (::rename(names.committedIndex.c_str(), index.c_str()) != 0) RaiseFileError(EFileException::kWrite, index, errno);
  SyncParentDirectory(index);
}

}  // namespace

void Compress(TIdxFile& box, TPump& pump) {
  const std::string base = box.BasePath();
  RecoverMailboxFiles(base);
  if (box.IsEncrypted()) throw EOperateOnEncrypted();
  TPairLock lock(box.IndexFileName());
  if (!lock.TryAcquire()) throw Exception(kMailboxInUseText + box.IndexFileName());
  const TFileState index = TFileState::Of(box.IndexFileName()), texts = TFileState::Of(box.BoxFileName());
  const TCompressNames names = TCompressNames::Of(base);
  TBuildFiles files(names);
  Build(box, names, pump);
  // The pump lets windows run; should one of them have changed the mailbox meanwhile, the
  // compressed pair would lose that change. Nothing pumps from here to the commit.
  if (!(TFileState::Of(box.IndexFileName()) == index) || !(TFileState::Of(box.BoxFileName()) == texts))
    throw Exception("The mailbox changed while it was compressed: " + box.IndexFileName());
  Verify(box, names);
  Commit(base, names, files);
  box.ReadHeader();
}

}  // namespace kestrel
