#pragma once
// The numbered interface texts. Every text the user sees is looked up here by number; the
// texts are held as the system's bytes (GB2312).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace kestrel {

// The text with `number`, or an empty text when the number is unassigned.
std::string_view LoadText(uint32_t number);

// One argument of a formatted text: "%d" takes an integer, "%s" a text.
using TTextArg = std::variant<int64_t, std::string_view>;

// Fills the "%d" and "%s" placeholders of `pattern` with `args`, in order. An argument's
// own "%" characters are copied as they are, never read as placeholders; a placeholder
// whose argument is missing or of the other kind, and every other "%" sequence, stays as
// written.
std::string FormatText(std::string_view pattern, std::initializer_list<TTextArg> args);

// LoadText(number) formatted with `args`.
std::string LoadFormat(uint32_t number, std::initializer_list<TTextArg> args);

}  // namespace kestrel
