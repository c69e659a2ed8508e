#pragma once
// The media type under which an attached file is sent, from its file name's extension.

#include <string_view>

namespace kestrel {

// The extension (with its dot) folded to upper case and cut to 4 characters decides:
// ".HTML" counts as ".HTM", ".JPEG" as ".JPE" (which is no known type). Unknown
// extensions, and names without one, give "application/octet-stream".
std::string_view MimeTypeOf(std::string_view fileName);

}  // namespace kestrel
