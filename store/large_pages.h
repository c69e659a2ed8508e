#pragma once
// Large pages for memory that is filled at once (a mailbox's heads and their texts): the
// system's faults one small page at a time would cost more than reading the index.

#include <cstddef>

namespace kestrel {

// The large page size of the hint below.
inline constexpr size_t kLargePageBytes = size_t{2} << 20;

// Asks for large pages for the whole large pages of [begin, begin + bytes). Only a hint.
void PreferLargePages(const void* begin, size_t bytes);

}  // namespace kestrel
