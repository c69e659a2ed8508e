#include <optional>

#include "addressbook/address_import.h"
#include "text/text_bytes.h"

// An exported HTML address book lists each entry as a line
//   <DT><A HREF="mailto:address" NICKNAME="..." ...>link text</A>
// optionally followed by a line "<DD>description". A mailing list's members carry
// "ALIASOF=", and the list ends where they begin.

namespace kestrel {
namespace {

constexpr std::string_view kEntryMark = "<DT><A HREF=";
constexpr std::string_view kMailto = "\"mailto:";
constexpr std::string_view kAliasOf = "ALIASOF=";
constexpr std::string_view kLinkEnd = "</A>";
constexpr std::string_view kDescriptionMark = "<DD>";

bool Contains(std::string_view text, std::string_view part) {
  return FindText(text, part) != kNotFound;
}

// The entry of an entry line, or nullopt where the list ends.
std::optional<TAddressNote> ParseEntryLine(std::string_view line) {
  const size_t mailto = FindText(line, kMailto);
  if (mailto == kNotFound) throw EAddressFormat();
  const std::string_view link = line.substr(mailto + kMailto.size());
  if (Contains(link, kAliasOf)) return std::nullopt;
  const size_t quote = FindChar(link, '"');
  const std::string_view address = link.substr(0, quote);
  const size_t open = FindChar(link, '>', address.size());
  if (open == kNotFound) throw EAddressFormat();
  const size_t close = FindText(link, kLinkEnd, open + 1);
  if (close == kNotFound) return std::nullopt;
  TAddressNote note;
  note.head.Address = CutText(address, addresswidth::kAddress);
  note.head.Nickname = CutText(link.substr(open + 1, close - open - 1), addresswidth::kNickname);
  return note;
}

// Every piece of the description that ends at a carriage return is a note line, and so is
// a last piece without one.
std::vector<std::string> DescriptionLines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t end = text.find('\r'); end != std::string_view::npos; end = text.find('\r')) {
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (!text.empty()) lines.emplace_back(text);
  return lines;
}

}  // namespace

std::vector<TAddressNote> ParseNetscape(std::string_view bytes) {
  std::vector<TAddressNote> entries;
  // Only the first description after an entry with a nickname attaches to it.
  bool takesDescription = false;
  detail::TImportLines lines(bytes);
  for (std::string_view line; lines.Next(line);) {
    if (Contains(line, kEntryMark)) {
      std::optional<TAddressNote> entry = ParseEntryLine(line);
      if (!entry) break;
      detail::AddEntry(entries, *entry);
      takesDescription = !entry->head.Nickname.empty();
    } else if (const size_t mark = FindText(line, kDescriptionMark); mark != kNotFound) {
      if (!takesDescription) continue;
      entries.back().Notes = DescriptionLines(line.substr(mark + kDescriptionMark.size()));
      takesDescription = false;
    }
  }
  detail::CheckEntryTexts(entries);
  return entries;
}

}  // namespace kestrel
