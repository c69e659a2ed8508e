/*
 * Finds interface texts by number and fills in their placeholders. The table is built from the
 * rows of the .inc file, and the compile-time check of its order is what lets LoadText use a
 * binary search. LoadFormat hands the text found to FormatText, so an unassigned number formats to
 * an empty string.
 */
#include "resources/text_table.h"

#include <algorithm>
#include <iterator>

namespace kestrel {
namespace {

struct TTextEntry {
  uint32_t number;
  const char* text;
};

// Sorted by number.
constexpr TTextEntry kTexts[] = {
#define KESTREL_TEXT(number, name, bytes) {number, bytes},
#include "resources/text_table_data.inc"
#undef KESTREL_TEXT
};

constexpr bool IsSorted() {
  for (size_t i = 1; i < std::size(kTexts); ++i) {
    // Not strictly greater means failure, so a repeated number is refused as well as a misplaced
    // one.
    if (kTexts[i - 1].number >= kTexts[i].number) return false;
  }
  return true;
}
static_assert(IsSorted(), "the text table must be sorted by number without duplicates");

void AppendInteger(std::string& out, int64_t value) { out += std::to_string(value); }

}  // namespace

std::string_view LoadText(uint32_t number) {
  auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), number,
                             [](const TTextEntry& e, uint32_t n) { return e.number < n; });
  // lower_bound stops at the first number not below the one asked for: with rows 10 and 20, a
  // search for 15 lands on 20, so equality must still be checked.
  if (it == std::end(kTexts) || it->number != number) return {};
  return it->text;
}

std::string FormatText(std::string_view pattern, std::initializer_list<TTextArg> args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const char spec = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c != '%' || (spec != 'd' && spec != 's') || next == args.end()) {
      out += c;
      continue;
    }
    if (spec == 'd' && std::holds_alternative<int64_t>(*next)) {
      AppendInteger(out, std::get<int64_t>(*next));
    } else if (spec == 's' && std::holds_alternative<std::string_view>(*next)) {
      out += std::get<std::string_view>(*next);
    } else {
      // The argument stays next in line for a later placeholder of its kind: "%s %d" with only the
      // integer 5 gives "%s 5".
      out += c;
      continue;
    }
    ++next;
    ++i;
  }
  return out;
}

std::string LoadFormat(uint32_t number, std::initializer_list<TTextArg> args) {
  return FormatText(LoadText(number), args);
}

}  // namespace kestrel
