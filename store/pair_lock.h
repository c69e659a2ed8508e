#pragma once
// The lock between processes on a mailbox or address-book pair: an exclusive advisory lock
// (flock) on its index file. Every write of either file holds it from the moment it looks
// where the files end to its last byte, so two programs filing into one mailbox append one
// after the other at the files' true ends. Compressing, enciphering and deciphering hold
// it for their whole run, taken without waiting (a mailbox in use is reported, not waited
// for), and the recovery of an interrupted one runs only under it (mailbox_recovery.h): a
// writer that finds leftovers of one finishes or undoes it first.
//
// The lock belongs to an open file, so a second open in the same thread would wait for
// itself. A thread that holds the lock of a pair therefore shares it with the writes it
// nests (a window's change made while a long operation lets events through), except that
// no text may be appended to the box while the pair is being rewritten (compressing, the
// cipher) or while a two-step append has its text half written: that is refused with
// text::kErrorMailboxInUse.
//
// A pair replaced by renames (compressing) leaves a writer that waited holding the lock of
// the old index file; the lock is taken again until it is on the file the name shows.
// Readers take no lock: an appended record becomes visible only whole (readers ignore a
// trailing fragment) and only after the text it points at is written; a record changed in
// place is rewritten by one write of the whole record.

#include <string>

namespace kestrel {

class TPairLock {
 public:
  enum class TUse {
    kEdit,    // records or the header change in place
    kAppend,  // bytes go to the end of the box file
  };

  // Not yet held.
  explicit TPairLock(std::string indexFileName);
  // Held: Acquire(use).
  TPairLock(std::string indexFileName, TUse use);
  ~TPairLock();
  TPairLock(const TPairLock&) = delete;
  TPairLock& operator=(const TPairLock&) = delete;

  // Waits for the lock (or shares this thread's hold). Raises EFileException kOpen when
  // the index file cannot be opened, Exception(text::kErrorMailboxInUse) for a refused nested
  // append, and what recovering leftovers raises.
  void Acquire(TUse use);
  // Takes the lock without waiting and without sharing a hold of this thread; false when
  // anyone holds it or the index file cannot be opened. While it is held, nested appends
  // are refused.
  bool TryAcquire();
  // From now on, appends nested in this hold are refused (a two-step append's text is
  // being written by the caller).
  void RefuseNestedAppends();
  // For a hold kept across many appends (TIdxFile::TAppendBatch): raises
  // Exception(text::kErrorMailboxInUse) when appends nested in it are refused now, as Acquire
  // would for a nested append.
  void CheckAppendAllowed() const;
  bool Held() const { return held_; }
  const std::string& IndexFileName() const { return indexFileName_; }
  void Release();
  // Release, keeping the index file open for the next Acquire, which then needs no open
  // (a writer that appends many times in a row). The lock itself is let go.
  void Unlock();
  // The locked index file (device and inode); valid while held.
  unsigned long long Device() const { return dev_; }
  unsigned long long Inode() const { return ino_; }

 private:
  // Ends this thread's hold; returns the locked file, or -1 for a shared hold.
  int GiveUpHold();

  std::string indexFileName_;
  int fd_ = -1;      // the locked open file; -1 for a shared hold
  int idleFd_ = -1;  // the index file kept open by Unlock, not locked
  bool held_ = false;
  unsigned long long dev_ = 0, ino_ = 0;  // of the locked index file
};

// Whether a's index file sorts before b's in the order in which two pairs are locked
// together (by device and inode, the same in every process); EFileException kOpen when
// either is missing.
bool LockBefore(const std::string& indexA, const std::string& indexB);

}  // namespace kestrel
