/*
 * Obtains, tunes and releases 2 MiB blocks straight from the kernel, using address arithmetic on
 * power-of-two boundaries. A block is mapped, trimmed once its filled length is known, and
 * returned by an munmap of exactly one large page, so no size has to be remembered. Large-page
 * advice may fail unnoticed, as only speed depends on it.
 */
#include "store/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace kestrel {

namespace {

constexpr uintptr_t kMask = kLargePageBytes - 1;

void Unmap(uintptr_t from, uintptr_t to) {
  if (to > from) ::munmap(reinterpret_cast<void*>(from), to - from);
}

}  // namespace

void PreferLargePages(const void* begin, size_t bytes) {
  // The start rounds up and the end down, so a range without a whole large page makes no call.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + kMask) & ~kMask;
  const uintptr_t to = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~kMask;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void* MapLargePage() {
  // Twice the size is mapped, and what lies outside the aligned page is given back.
  const size_t span = 2 * kLargePageBytes;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  // Rounding up moves at most kMask bytes, so a whole large page still fits in the span.
  const uintptr_t page = (start + kMask) & ~kMask;
  Unmap(start, page);
  Unmap(page + kLargePageBytes, start + span);
  PreferLargePages(reinterpret_cast<void*>(page), kLargePageBytes);
  return reinterpret_cast<void*>(page);
}

void UnmapLargePage(void* page) { ::munmap(page, kLargePageBytes); }

void TrimLargePage(void* page, size_t used) {
  const uintptr_t small = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(page);
  // With 4096-byte small pages, used = 5000 keeps 8192 bytes.
  const uintptr_t from = (begin + used + small - 1) & ~(small - 1);
  const uintptr_t to = begin + kLargePageBytes;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace kestrel
