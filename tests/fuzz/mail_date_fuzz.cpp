// Date values of any shape give a date-time that names a real day; stored date-times of
// any value decode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "message/mail_date.h"

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const TDateParts fallback{2026, 12, 22, 9, 15, 0};
  const TDateParts parts = DecodeDateTime(ParseMailDate(input, fallback));
  if (!IsValidDateParts(parts)) std::abort();
  // Any eight bytes as a stored date-time decode without fault.
  if (size >= sizeof(double)) {
    double stored;
    std::memcpy(&stored, data, sizeof stored);
    DecodeDateTime(stored);
  }
  return 0;
}
