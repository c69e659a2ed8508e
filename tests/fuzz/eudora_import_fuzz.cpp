// Any bytes as a nickname file: see imported_entries_check.h.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/imported_entries_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrel::fuzz::CheckImportedEntries(
      [](std::string_view bytes) { return kestrel::ParseEudora(bytes); },
      {reinterpret_cast<const char*>(data), size});
  return 0;
}
