#pragma once
// Bringing a mailbox back to one complete pair of files after the process died in the
// middle of compressing, enciphering or deciphering it.
//
// Compressing writes the compressed pair beside the originals and replaces them by renames,
// in this order (B = the base path):
//   1. write B.compress.IND and B.compress.BOX, verify them, flush both and the directory;
//   2. rename B.compress.IND -> B.compressed.IND     (the commit point)
//   3. rename B.compress.BOX -> B.BOX
//   4. rename B.compressed.IND -> B.IND
// Before step 2 the originals are untouched and recovery deletes the B.compress.* files.
// From step 2 on the compressed pair is complete on disk and recovery finishes steps 3
// and 4. Each rename is atomic, so every moment leaves one of these states.
//
// Enciphering writes B.BO~ completely and flushes it, then sets the index flag, then
// deletes B.BOX; deciphering writes B.BOX, then clears the flag, then deletes B.BO~. So
// the flag always names a complete file: when both files exist, recovery deletes the one
// the flag does not name (never the only copy of the texts).
//
// Compressing, enciphering and deciphering hold the pair's lock (pair_lock.h) while they
// work, and recovery runs only under it: a window opening the mailbox during such an
// operation (through the pump), or another program opening it meanwhile, never "recovers"
// files in the middle of being written. The lock is released by the system when the
// process dies.
//
// Appends that write their records before their texts are flushed (a receive files a
// batch and flushes it once) first make B.unflushed durable, holding the index size at
// that moment; Sync() removes it once both files are flushed. A power loss in between
// may leave records whose texts never reached the disk: recovery (of a marker no living
// writer holds) flushes both files,
// marks deleted every present record after that size whose text is not whole behind its
// separator (its message was never reported saved, and is fetched again), and removes
// the marker.
//
// Recovery only finishes a compress whose committed index carries the header of the
// mailbox's own index (compressing copies the header unchanged): any other file under that
// name is not this mailbox's, and an empty or foreign index never replaces a real one.

#include <string>

namespace kestrel {

// The files of a compression in progress for a base path.
struct TCompressNames {
  std::string buildBase;       // B.compress: the pair being written (.IND / .BOX)
  std::string committedIndex;  // B.compressed.IND: the complete index after the commit

  static TCompressNames Of(const std::string& basePath);
  std::string BuildIndex() const;
  std::string BuildBox() const;
};

// Brings the pair of `basePath` back to a complete state after an interrupted compress,
// encipher or decipher (see above). Does nothing for a mailbox in a clean state or one
// whose maintenance lock is held. Called whenever a mailbox is opened. Raises
// EFileException when a leftover file cannot be renamed or deleted.
void RecoverMailboxFiles(const std::string& basePath);

// Whether files of an interrupted compress, or an enciphered box file, lie beside the pair
// (a few stats: the clean case stays cheap).
bool HasRecoveryWork(const std::string& basePath);
// RecoverMailboxFiles for a caller that holds the pair's lock.
void RecoverLocked(const std::string& basePath);

// Whether a file name is one of the work files of a compress (never a mailbox or book of
// its own).
bool IsCompressWorkFile(const std::string& fileName);

// B.unflushed (above).
std::string UnflushedMarkerOf(const std::string& basePath);
// Makes the marker durable unless this process holds it already, and holds it (shared)
// until ClearUnflushed; `indexSize` is where unflushed records begin. Called under the
// pair's lock.
void MarkUnflushed(const std::string& basePath, int64_t indexSize);
// After both files are flushed: lets go of the marker, deleting it unless another program
// holds it too. Called under the pair's lock.
void ClearUnflushed(const std::string& basePath);

}  // namespace kestrel
