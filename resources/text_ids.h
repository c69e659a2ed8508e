#pragma once
// The interface texts by name: each row of the text table gives its number a name here, so
// that code asks for LoadText(text::kInbox), never for a bare number.

#include <cstdint>

namespace kestrel::text {

#define KESTREL_TEXT(number, name, bytes) inline constexpr uint32_t name = number;
#include "resources/text_table_data.inc"
#include "resources/text_ids.h"
#undef KESTREL_TEXT

}  // namespace kestrel::text
