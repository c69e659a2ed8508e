#include "store/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kestrel {

void PreferLargePages(const void* begin, size_t bytes) {
  constexpr uintptr_t kMask = kLargePageBytes - 1;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + kMask) & ~kMask;
  const uintptr_t to = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~kMask;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace kestrel
