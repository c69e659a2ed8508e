#pragma once
// What filing a received message needs from it: its top-level header lines (for the
// assistant's rules) and whether it carries an attachment (for the summary's flag). The
// sections are located, never decoded, so memory stays the same whatever the message's
// size; the decoder builds the display text later, when the message is opened.

#include <cstdint>
#include <string>

#include "message/header_fields.h"
#include "store/stream.h"

namespace kestrel {

struct TFilingScan {
  THeaderLines headers;
  bool hasAttachments = false;
  // The set the message declares for its text (TextCharsetOf), for its summary.
  std::string textCharset;
};

// Scans the message [0, size) of `text`. Raises the decoder's errors (EMsgDecodeError and
// the like) for a message whose structure cannot be read; `scan.headers` then holds the
// header lines read before the failure.
void ScanReceivedMessage(TStream& text, TFilingScan& scan);

}  // namespace kestrel
