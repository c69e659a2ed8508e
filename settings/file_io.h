#pragma once
// Small file helpers shared by the settings, the store and the importers. Every file the
// program creates is readable by its owner only; a replaced file is never seen half
// written: it is written to a sibling, flushed, renamed over the old one, and the
// directory is flushed too, so a power loss leaves either the old or the new file.

#include <cstddef>
#include <optional>
#include <string>
#include <functional>
#include <string_view>

namespace kestrel {

// The whole file, or nullopt when it does not exist. Raises EFileException kRead when it
// cannot be read or is larger than maxBytes (a guard against a runaway file).
std::optional<std::string> ReadFileBytes(const std::string& path, size_t maxBytes);
// The same bytes handed to `take` a piece at a time, none held after its call; false when
// the file does not exist. Pieces before a failure may have been handed on.
bool ReadFilePieces(const std::string& path, size_t maxBytes,
                    const std::function<void(std::string_view piece)>& take);

// Replaces (or creates) the file with `bytes` atomically, mode 0600. Raises
// EFileException kWrite naming `path` on any failure and leaves the old file untouched.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
// Hands out a file's bytes a piece at a time; an empty piece ends them.
using TBytePieces = std::function<std::string_view()>;
// The same for bytes that need not be in memory all at once.
void WriteFileAtomically(const std::string& path, const TBytePieces& pieces);
// Creates the file with `bytes` in the same way unless it exists; false (and the file
// untouched) when it does, also when another program created it a moment before.
bool CreateFileAtomically(const std::string& path, std::string_view bytes);

// Appends `bytes` and flushes them to disk before returning (the file is created, mode
// 0600, when missing). Raises EFileException kWrite on failure.
void AppendFileDurably(const std::string& path, std::string_view bytes);

// The last byte of the file; nullopt when it is empty, missing or unreadable.
std::optional<char> LastByteOf(const std::string& path);

// Deletes a file; a missing file is not an error. Raises EFileException kDelete.
void DeleteFileIfPresent(const std::string& path);

// Renames `from` over `to` (atomic; made durable only by SyncParentDirectory). Raises
// EFileException kWrite naming `to`.
void RenameFile(const std::string& from, const std::string& to);

// Flushes the directory that holds `path`, making a rename or creation in it durable.
void SyncParentDirectory(const std::string& path);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the directory (mode 0700) and its missing parents; false when it cannot, with
// errno the reason (ENOTDIR when a file stands where a directory should be).
bool MakeDirectories(const std::string& path);

// "dir" + "/" + "name", without doubling a trailing "/".
std::string JoinPath(std::string_view dir, std::string_view name);
// The directory part of a path ("." when it has none).
std::string DirectoryOf(std::string_view path);

}  // namespace kestrel
