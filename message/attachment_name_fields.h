#pragma once
// The header lines that name an outgoing attachment. A plain ASCII name is written as a
// quoted parameter (in numbered RFC 2231 continuations when it is too long for a line);
// any other name goes out as an RFC 2231 parameter "filename*=" (UTF-8,
// percent-escaped, in numbered continuations when it is long) and, for readers that know
// only the older form, as encoded words in the quoted "name=" of the content type. Lines
// are folded at 78 characters.

#include <string>
#include <string_view>
#include <vector>

#include "message/header_words.h"

namespace kestrel {

// "Content-Type: <type>; name=..." as one or more lines.
std::vector<std::string> AttachmentTypeLines(std::string_view mediaType, std::string_view name,
                                             TOutgoingSet set);
// "Content-Disposition: attachment; filename..." as one or more lines.
std::vector<std::string> AttachmentDispositionLines(std::string_view name);

}  // namespace kestrel
