#pragma once
// The file name under which an attachment is saved. Attachment names come from the
// message, that is from whoever sent it, so they must never choose where a file lands:
// the name is reduced to one plain component of the target directory.

#include <string>
#include <string_view>

namespace kestrel {

// `decodedName` (system set) reduced to a safe file name: only the part after its last
// "/" or "\", without control bytes, without leading dots and trailing blanks and dots,
// at most 255 bytes (the extension kept when cut). `fallback` when nothing is left.
std::string SafeAttachFileName(std::string_view decodedName,
                               std::string_view fallback = "attachment");

// The name an attachment's file gets on disk: SafeAttachFileName in UTF-8, the file
// system's encoding, so that the file manager shows a Chinese name as itself; cut to 255
// bytes at a character, the extension kept.
std::string DiskFileName(std::string_view decodedName);

}  // namespace kestrel
