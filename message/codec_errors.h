#pragma once
// Failures of the transfer codecs. Bytes written before a failure stay in the output
// stream; the caller decides what to do with them.

#include <string>

#include "settings/exception.h"

namespace kestrel {

// A character outside the alphabet of the Base64 or the UU codec. The message names
// the family: text::kErrorInvalidBase64Character or text::kErrorInvalidUUEncodeCharacter.
class EUUInvalidCharacter : public Exception {
 public:
  using Exception::Exception;
};

// A MIME structure the codecs cannot handle.
class EMIMEError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace kestrel
