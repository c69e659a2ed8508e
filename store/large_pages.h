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

}  // namespace kestrel
