#pragma once
// Large pages for memory that is filled at once (a mailbox's heads and their texts): the
// system's faults one small page at a time would cost more than reading the index.

#include <cstddef>

namespace kestrel {

// The large page size of the hint below.
inline constexpr size_t kLargePageBytes = size_t{2} << 20;

// Asks for large pages for the whole large pages of [begin, begin + bytes). Only a hint.
void PreferLargePages(const void* begin, size_t bytes);

// kLargePageBytes of fresh memory on a large page's boundary, large pages asked for; mapped
// apart from the heap, so that it neither wastes the heap's room on the alignment nor
// changes how the heap serves others. Raises std::bad_alloc.
void* MapLargePage();
// Gives back memory of MapLargePage.
void UnmapLargePage(void* page);
// Gives the small pages of a page of MapLargePage that lie wholly past its first `used`
// bytes back to the system (they read as zeros if touched again): a large page that is only
// partly filled then costs only what it holds.
void TrimLargePage(void* page, size_t used);

}  // namespace kestrel
