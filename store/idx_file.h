#pragma once
// A mailbox or an address book on disk: the pair <base>.IND (a 64-byte header and one
// 176-byte record per message, idx_record.h) and <base>.BOX (the message texts, each after
// a 16-byte separator). An object holds no open file between operations: every operation
// opens what it needs, works and closes it again, also when it fails, so that any number
// of objects may stand on the same pair of files. Every write holds the pair's lock
// between processes (pair_lock.h), so several programs may write one pair at once.
//
// Crash safety of appending. The box bytes (separator and text) are written at the end of
// the box file and flushed to disk first; then the header with the raised counter and the
// record are written and the index file is flushed; only then does the append return. A
// kill before the record is down leaves unreferenced bytes in the box file (waste that
// compressing removes), never a record pointing at missing text. The next identity is one
// more than the larger of the header's counter and the last record's identity, so a
// counter that did not reach the disk never issues an identity twice. A record cut short
// at the end of the index is ignored by readers and overwritten by the next append.
//
// Damaged files: an index shorter than its header raises a read error (EFileException::kRead); a
// record whose offset or length lies outside the box file makes reading or moving that message
// raise EFileException kRead naming the box file; an append onto a box file cut inside its last
// message's text is refused (CheckTail); nothing else is changed by a failed operation.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "store/idx_record.h"
#include "store/mail_head.h"
#include "store/stream.h"

namespace kestrel {

class TFileHandle;
class TIdxFile;
class TPairLock;
class TWriteBehind;

class EIdxFileError : public Exception {
 public:
  EIdxFileError() : Exception(std::string(LoadText(text::kErrorMessageDeleted))) {}
};

class EOperateOnEncrypted : public Exception {
 public:
  EOperateOnEncrypted()
      : Exception(std::string(LoadText(text::kErrorMailboxEncryptedNoOperation))) {}
};

inline constexpr const char* kIndexExtension = ".IND";
inline constexpr const char* kBoxExtension = ".BOX";

struct TMsgLocation {
  int32_t offset = 0;
  int32_t length = 0;
};

// Where a new record points (its identity, offset and length are set), told before the
// record itself is written.
using TAppendNotice = std::function<void(const TIdxRecord& record)>;

// The files of one pair kept open between the appends of a writer that files many
// messages in a row (a receive's batch), so that an append opens and closes nothing. Each
// append still takes the pair's lock for itself and lets it go before it returns (nothing
// is held while the writer waits for its next message), and checks under the lock that
// the names still show the files kept (another program's compress or cipher step may have
// put others in their place meanwhile), opening them again when they do not. Closing them
// (this object going) is the writer's to do before it lets the pair alone for long.
//
// A writer that has no waits between its appends (an import) may instead hold the lock
// across many of them (Hold / Release): the appends in between neither lock nor look where
// the files end, since nobody else can have moved them. Other programs' writes wait
// meanwhile, so such a writer lets go now and then.
class TAppendFiles {
 public:
  explicit TAppendFiles(const TIdxFile& file);
  ~TAppendFiles();
  TAppendFiles(const TAppendFiles&) = delete;
  TAppendFiles& operator=(const TAppendFiles&) = delete;

  // Takes the pair's lock and keeps it until Release (or this object goes).
  void Hold();
  void Release();

 private:
  friend class TIdxFile;
  // Takes the lock for an append and makes sure the files kept are the ones it covers.
  void Lock();
  void Unlock();
  bool Held() const;
  // Raises what a nested append would meet while the lock is held (pair_lock.h).
  void CheckAppendAllowed() const;
  TFileHandle& Index() { return *index_; }
  TFileHandle& Box();
  // The box's bytes up to `end` are written: the disk starts on them while the writer
  // goes on (its flush then finds little left), a step at a time.
  void TextsWritten(int64_t end);

  // Where the files stood after the last append, kept while the lock stays held (a
  // batch's): as long as this process has written no store file since (writesAfter), they
  // still stand so, since the lock keeps every other program out and every write of this
  // one is counted (file_handle.h). Forgotten when the lock is let go.
  struct TEnds {
    uint64_t writesAfter;
    TIdxHeader header;
    int64_t boxSize;
    int64_t indexSize;
    int32_t lastId;
  };
  // The ends when nothing can have changed them; nullptr otherwise.
  const TEnds* Unchanged() const;

  std::string boxFileName_;
  std::unique_ptr<TPairLock> lock_;
  std::unique_ptr<TFileHandle> index_;
  std::unique_ptr<TFileHandle> box_;
  std::optional<TEnds> ends_;
  std::unique_ptr<TWriteBehind> writeBehind_;  // of box_
  bool holding_ = false;                       // by Hold
};

class TIdxFile {
 public:
  // Names the pair basePath + ".IND" / ".BOX". An existing index file is opened and its
  // header read (EFileException kOpen / kRead). Otherwise the box file is created when
  // missing (an existing one is kept: it may hold mail) and then the index file is made
  // with a fresh header in one atomic step (EFileException kCreate).
  explicit TIdxFile(const std::string& basePath);
  virtual ~TIdxFile();
  TIdxFile(const TIdxFile&) = delete;
  TIdxFile& operator=(const TIdxFile&) = delete;

  const std::string& IndexFileName() const { return indexFileName_; }
  const std::string& BoxFileName() const { return boxFileName_; }
  // The base path without extension.
  std::string BasePath() const;

  // --- Header ---
  // The header as on disk now (also kept as Header()).
  TIdxHeader ReadHeader();
  // Writes the whole header back and flushes it.
  void WriteHeader(const TIdxHeader& header);
  const TIdxHeader& Header() const { return header_; }
  bool IsEncrypted();
  void SetEncrypted(bool flag);
  // Stores the text cut to 16 bytes; an empty text leaves the header unchanged.
  void WriteTitle(std::string_view text);
  std::string ReadTitle();

  // --- Records ---
  // Appends a message: the record's bytes 13..175 come from the caller; identity, deleted
  // flag, offset and length are filled in. Copies `count` bytes of `stream` from `from`.
  // Raises EOperateOnEncrypted (nothing written) when the box is enciphered. With
  // `durable` false the files are written in the same order but not flushed: a caller
  // that files many messages flushes them together with Sync() before it lets anything
  // depend on them (a recorded identifier, a deletion on the server). Should the power
  // fail first, the next open hides the records whose texts did not reach the disk
  // (mailbox_recovery.h).
  // `notice`, when set, hears of each new record once its text is written and before the
  // record is: a caller that must find the message again after a crash (a receive's
  // pending list) writes down where it went there. `kept`, when set, is this pair's files
  // kept open between appends.
  void Append(TIdxRecord& record, TStream& stream, int64_t from, int64_t count, bool durable = true,
              const TAppendNotice& notice = {}, TAppendFiles* kept = nullptr);
  // Flushes the box file, then the index file, to disk, and lets go of this process's
  // marker of unflushed appends (mailbox_recovery.h). With `keepMarker` the marker stays
  // held, so that the next unflushed append needs no new one (a receive between two
  // batches); a later Sync() lets it go.
  void Sync(bool keepMarker = false);
  // Two-step append for texts written by the caller: BeginAppend writes the separator at
  // the end of the box file and returns the box file's name; the caller appends the text
  // to that file (TFileStream kAppend) and calls EndAppend, which flushes the text to disk
  // and then writes the record: a new one when its identity is kNoMessage, otherwise over
  // the present record of that identity (EIdxFileError when there is none), which then
  // points at the new text. Both raise EOperateOnEncrypted on an enciphered box. The
  // pair's lock is held from BeginAppend until EndAppend returns (or this object goes), so
  // that no other writer's bytes come between the separator and the caller's text.
  std::string BeginAppend();
  void EndAppend(TIdxRecord& record);
  // Replaces the text of the present record with the record's identity (nothing happens
  // when there is none): the new text is appended and the record turned to it once the
  // text is on disk; the old text stays behind as waste until the box is compressed.
  void ReplaceText(TIdxRecord& record, TStream& stream);
  // Overwrites the present record with the same identity; EIdxFileError when none.
  void EditHead(const TIdxRecord& record);
  // The first record with that identity; nullopt when absent or deleted.
  std::optional<TIdxRecord> GetRecord(int32_t id);
  // Copies the message into `stream` and sets its position to 0; false when absent or
  // deleted.
  bool ReadMessage(int32_t id, TStream& stream);
  // nullopt when absent; raises text::kErrorMessageDeleted when deleted.
  std::optional<TMsgLocation> GetLocation(int32_t id);
  // The message as a read-only stream straight on the box file (positions 0..length); the
  // file stays open while the stream lives. nullptr when absent; deleted: as GetLocation;
  // a record pointing outside the box file: EFileException kRead.
  std::unique_ptr<TWindowStream> OpenMessage(int32_t id);
  // Whole records in the index file, deleted ones too.
  int64_t RecordCount();
  // Copies of the present records, in file order.
  void ReadAllRecords(std::vector<TIdxRecord>& list);
  // Every whole record, deleted ones too, in file order (record k is slot k).
  std::vector<TIdxRecord> ReadIndex();
  // Calls `visit` for every whole record in file order, reading in blocks, so that memory
  // does not grow with the index; `visit` returns false to stop.
  void ScanRecords(const std::function<bool(const TIdxRecord&, int64_t slot)>& visit);
  // Calls `visit` for every present record in file order with the box file open, reading
  // the index once, in blocks: a reader of every message (an export) opens nothing per
  // message and its memory does not grow with the mailbox. A record whose text lies
  // outside the box file raises EFileException kRead naming the box file.
  void ForEachMessage(const std::function<void(const TIdxRecord&, const TFileHandle& box)>& visit);
  // Marks the first record with that identity deleted (present or not); false when none.
  bool DeleteMessage(int32_t id);
  // Marks every present record deleted; returns their identities in file order.
  std::vector<int32_t> DeleteAll();
  // The present record before (forward = false) or after the first record with `id`.
  int32_t Neighbour(int32_t id, bool forward);
  // Moves one message to `target` (summary unchanged) and marks it deleted here; returns
  // its identity in the target, kNoMessage when it is not here.
  int32_t MoveMessage(int32_t id, TIdxFile& target);
  // MoveMessage for a list, reading both indexes once: result i is the new identity of
  // ids[i] (kNoMessage when absent, deleted or already moved by an earlier entry). The
  // target is made durable before the originals are marked deleted, so a crash can leave
  // a message in both boxes but never in neither. On an error the messages moved so far
  // stay moved and the error is raised.
  std::vector<int32_t> MoveMessages(const std::vector<int32_t>& ids, TIdxFile& target);
  // Calls `change` on the present record of each identity, in list order, reading the
  // index once; every record for which it returns true is written back. Returns the
  // identities of the changed records. Absent and deleted ones are skipped. `durable`
  // flushes the index before returning: wanted where a lost change would repeat an action
  // (a sent mark), not for a read mark or a label.
  std::vector<int32_t> EditRecords(const std::vector<int32_t>& ids,
                                   const std::function<bool(TIdxRecord&)>& change,
                                   bool durable = true);

  // Many appends in a row through one object (an import): from the first append of the
  // batch until it ends, the pair stays locked and both files stay open, instead of being
  // opened and locked for each append. Every append is written and flushed as without the
  // batch; another program's writes wait until the batch ends. An append reads the
  // files' ends and the header again whenever this process has written any store file
  // since the last one, so writes nested in this thread's hold (through other objects
  // too) keep their order; it is refused while a nested two-step append has its text half
  // written (pair_lock.h). Batches nest. A batch ends on the thread that began it, before
  // its object goes, and takes no other pair's lock meanwhile (two pairs are locked
  // together only in the order of LockBefore).
  class TAppendBatch {
   public:
    explicit TAppendBatch(TIdxFile& file);
    ~TAppendBatch();
    TAppendBatch(const TAppendBatch&) = delete;
    TAppendBatch& operator=(const TAppendBatch&) = delete;

   private:
    TIdxFile& file_;
  };

 private:
  struct TAppendTarget;
  // Header and record steps on an open index file.
  TIdxHeader ReadHeaderFrom(const TFileHandle& index);
  // Raises EOperateOnEncrypted when the box is enciphered.
  TIdxHeader ReadPlainHeader(const TFileHandle& index);
  void WriteHeaderTo(TFileHandle& index, const TIdxHeader& header);
  void EditHeader(const std::function<void(TIdxHeader&)>& change);
  // The last of `records` whole records, if any.
  static std::optional<TIdxRecord> LastRecord(const TFileHandle& index, int64_t records);
  // The larger of the counter and the last record's identity: the next one is one more.
  static int32_t LastIdentity(const TIdxHeader& header, const std::optional<TIdxRecord>& last);
  // Refuses an append onto a box file that ends before the text of its last present
  // record: written at the true end, the new message would sit inside that record's text,
  // and the cut record would read as whole. (Deleting that message lets appends go on.)
  void CheckTail(const std::optional<TIdxRecord>& last, int64_t boxSize) const;
  static std::optional<int64_t> FindSlot(const TFileHandle& index, int32_t id, TIdxRecord& record);
  // Overwrites the present record of the record's identity; EIdxFileError when none.
  static void WriteRecordOver(TFileHandle& index, const TIdxRecord& record);
  // Raises EFileException kRead for the box file unless the record's text lies inside it.
  void CheckInsideBox(int64_t boxSize, const TIdxRecord& record) const;

  std::string indexFileName_;
  std::string boxFileName_;
  TIdxHeader header_;
  int64_t pendingStart_ = -1;                // of BeginAppend / EndAppend
  std::unique_ptr<TPairLock> appendLock_;    // held from BeginAppend to EndAppend
  int appendBatches_ = 0;                    // TAppendBatch objects alive
  std::unique_ptr<TAppendFiles> batchPair_;  // the pair they keep locked and open
};

// A mailbox: the index records carry message summaries (TMailHead).
class TMailBox : public TIdxFile {
 public:
  using TIdxFile::TIdxFile;

  // The head of a present message; false when absent or deleted.
  bool ReadHead(int32_t id, TMailHead& head);
  // Replaces the summary of the head's present message; EIdxFileError when none.
  void WriteHead(const TMailHead& head);
  // Appends the whole stream as a new message; the head's number becomes its identity.
  // `durable`, `notice` and `kept` as for Append.
  void AppendMessage(TMailHead& head, TStream& stream, bool durable = true,
                     const TAppendNotice& notice = {}, TAppendFiles* kept = nullptr);
  // One head per present record, in file order, appended to the list.
  void LoadHeads(THeadList& list);
  // The same heads handed to `visit` a block of at most `blockHeads` at a time (the list
  // is emptied between blocks), so that memory does not grow with the mailbox.
  void LoadHeadsInBlocks(size_t blockHeads, const std::function<void(const THeadList&)>& visit);
  // CountUnread of LoadHeads, read from the records without building their summaries.
  size_t CountUnread();
  void LoadIdentities(std::vector<int32_t>& list);
  // EndAppend with a record built from the head (number kNoMessage: a new message; any
  // other number names the message whose text is replaced, and a fresh head's 0 names
  // none, so set kNoMessage); the head's number becomes the record's identity.
  void CompleteAppend(TMailHead& head);
  // Reads the index once and applies `change` to the head of each present message of the
  // list, writing back those for which it returns true; returns their numbers.
  std::vector<int32_t> EditHeads(const std::vector<int32_t>& numbers,
                                 const std::function<bool(TMailHead&)>& change,
                                 bool durable = true);
};

// An address book: the records carry address entries (their form belongs to the address
// book). The same files and operations as a mailbox.
class TAddressBox : public TIdxFile {
 public:
  using TIdxFile::TIdxFile;
};

}  // namespace kestrel
