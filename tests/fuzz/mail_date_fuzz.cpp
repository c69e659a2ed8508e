// Date values of any shape give a date-time that names a real day.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "message/mail_date.h"

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const TDateParts fallback{2026, 12, 22, 9, 15, 0};
  const TDateParts parts = DecodeDateTime(ParseMailDate(input, fallback));
  if (!IsValidDateParts(parts)) std::abort();
  return 0;
}
