#include "addressbook/address_import.h"
#include "text/text_bytes.h"

// A nickname file holds "alias <nickname> <address>[, <address>...]" lines, each followed
// by optional "note <nickname> <text>" lines whose text separates its lines with byte 3.

namespace kestrel {
namespace {

constexpr std::string_view kAliasWord = "alias";
constexpr std::string_view kNoteWord = "note";
constexpr char kNoteLineBreak = '\x03';

// The word that starts at `from`: up to the next space, carriage return or the line end.
std::string_view WordAt(std::string_view line, size_t from) {
  const size_t end = FindAnyChar(line, " \r", from);
  return line.substr(from, end == kNotFound ? line.size() - from : end - from);
}

// The first address of a list, every space left out.
std::string FirstAddress(std::string_view list) {
  std::string address;
  for (size_t i = 0; i < list.size(); i += CharLength(list, i)) {
    if (list[i] == '\r' || list[i] == ',') break;
    if (list[i] != ' ') address.append(list.substr(i, CharLength(list, i)));
  }
  return address;
}

TAddressNote ParseAlias(std::string_view line) {
  const size_t space = FindChar(line, ' ');
  if (space == kNotFound) throw EAddressFormat();
  const std::string_view nickname = WordAt(line, space + 1);
  TAddressNote note;
  note.head.Nickname = CutText(nickname, addresswidth::kNickname);
  note.head.Address =
      CutText(FirstAddress(line.substr(space + 1 + nickname.size())), addresswidth::kAddress);
  return note;
}

// Each piece of `text` that ends at byte 3 is a note line with its own line break; what
// follows the last one is a last line.
void AddNoteLines(std::string_view text, std::vector<std::string>& notes) {
  for (size_t end = text.find(kNoteLineBreak); end != std::string_view::npos;
       end = text.find(kNoteLineBreak)) {
    notes.push_back(std::string(text.substr(0, end)) + "\r\n");
    text.remove_prefix(end + 1);
  }
  if (!text.empty()) notes.emplace_back(text);
}

// A note counts only for the entry of the alias line read last, named exactly.
void ParseNoteLine(std::string_view line, std::vector<TAddressNote>& entries) {
  const size_t space = FindChar(line, ' ');
  if (space == kNotFound || entries.empty()) return;
  const std::string_view name = WordAt(line, space + 1);
  const size_t after = space + 1 + name.size();
  TAddressNote& entry = entries.back();
  if (name != entry.head.Nickname || after >= line.size() || line[after] != ' ') return;
  const std::string_view rest = line.substr(after + 1);
  AddNoteLines(rest.substr(0, rest.find('\r')), entry.Notes);
}

}  // namespace

std::vector<TAddressNote> ParseEudora(std::string_view bytes) {
  std::vector<TAddressNote> entries;
  detail::TImportLines lines(bytes);
  for (std::string_view line; lines.Next(line);) {
    if (line.starts_with(kAliasWord)) {
      detail::AddEntry(entries, ParseAlias(line));
    } else if (line.starts_with(kNoteWord)) {
      ParseNoteLine(line, entries);
    } else {
      throw EAddressFormat();
    }
  }
  detail::CheckEntryTexts(entries);
  return entries;
}

}  // namespace kestrel
