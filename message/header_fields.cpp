#include "message/header_fields.h"

#include "text/text_bytes.h"

namespace kestrel {
namespace {

// The first line that begins with `fieldName` (folded), or lines.size().
size_t FindFieldLine(const THeaderLines& lines, std::string_view fieldName) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (StartsWithNoCase(lines[i], fieldName)) return i;
  }
  return lines.size();
}

bool IsFolded(std::string_view line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The line after its first ":" (the whole line when it has none), trimmed.
std::string_view ValueOfLine(std::string_view line) {
  const size_t colon = FindChar(line, ':');
  return TrimBlanks(colon == kNotFound ? line : line.substr(colon + 1));
}

// The text between the positions `open` and `close`; empty when `close` comes first.
std::string_view Between(std::string_view text, size_t open, size_t close) {
  return close > open ? text.substr(open + 1, close - open - 1) : std::string_view();
}

// `text` without the bytes [from, through]; unchanged when `through` comes first.
std::string CutOut(std::string_view text, size_t from, size_t through) {
  std::string out(text);
  if (through >= from) out.erase(from, through - from + 1);
  return out;
}

void AppendItem(std::string& list, std::string_view item) {
  if (!list.empty()) list += ", ";
  list += item;
}

// The first "," of an address list that lies outside a quoted display name ("Li, Rong"),
// or kNotFound. A quote without a closing one is an ordinary byte. Neither a quote nor a
// comma is ever a trail byte of the system set or part of a UTF-8 character, so bytes are
// looked at one by one; inside quotes a backslash escapes a quote or a backslash.
size_t FindListComma(std::string_view text) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = text.find('"', i + 1) != std::string_view::npos;
    } else if (c == ',') {
      return i;
    }
  }
  return kNotFound;
}

uint8_t PriorityOfText(std::string_view folded) {
  auto has = [folded](std::string_view s) { return folded.find(s) != std::string_view::npos; };
  if (has("LOW")) return kPriorityLow;
  if (has("NORMAL")) return kPriorityNormal;
  if (has("HIGH") || has("1") || has("2")) return kPriorityHigh;
  if (has("4") || has("5")) return kPriorityLow;
  return kPriorityNormal;
}

}  // namespace

std::string GetHeaderField(const THeaderLines& lines, std::string_view fieldName) {
  size_t i = FindFieldLine(lines, fieldName);
  if (i == lines.size()) return {};
  std::string value(ValueOfLine(lines[i]));
  // A line without a colon continues the value; so does a folded line (one that begins
  // with a blank) that holds a colon, as a folded subject "Fwd:" / " Re: x" does.
  for (++i; i < lines.size() && (IsFolded(lines[i]) || FindChar(lines[i], ':') == kNotFound); ++i) {
    value += ' ';
    value += TrimBlanks(lines[i]);
  }
  return value;
}

void GetHeaderList(const THeaderLines& lines, std::string_view fieldName,
                   std::vector<std::string>& target) {
  size_t i = FindFieldLine(lines, fieldName);
  if (i == lines.size()) return;
  SplitAtCommas(ValueOfLine(lines[i]), target);
  // The encoder writes one item per line, each further line beginning with one space.
  for (++i; i < lines.size() && !lines[i].empty() && lines[i][0] == ' '; ++i) {
    SplitAtCommas(TrimBlanks(lines[i]), target);
  }
}

void SplitAtCommas(std::string_view text, std::vector<std::string>& target) {
  for (size_t comma = FindListComma(text); comma != kNotFound; comma = FindListComma(text)) {
    target.emplace_back(TrimBlanks(text.substr(0, comma)));
    text.remove_prefix(comma + 1);
  }
  if (!text.empty()) target.emplace_back(TrimBlanks(text));
}

std::string GetParameter(std::string_view name, std::string_view headerValue) {
  const size_t at = FindText(headerValue, name, 0, true);
  if (at == kNotFound) return std::string(kNoParameter);
  // The byte after the name is normally "=" and is skipped unseen.
  const size_t from = at + name.size() + 1;
  std::string_view rest = TrimBlanks(from < headerValue.size() ? headerValue.substr(from) : "");
  std::string_view result;
  if (!rest.empty() && rest[0] == '"') {
    rest.remove_prefix(1);
    result = rest.substr(0, FindChar(rest, '"'));
  } else {
    result = rest.substr(0, FindChar(rest, ' '));
  }
  if (!result.empty() && result.back() == ';') result.remove_suffix(1);
  return std::string(TrimBlanks(result));
}

uint8_t GetPriority(const THeaderLines& lines, std::string_view key) {
  const std::string foldedKey = AsciiUpperCopy(key);
  for (const std::string& line : lines) {
    const std::string folded = AsciiUpperCopy(line);
    const size_t at = FindText(folded, foldedKey);
    if (at == kNotFound) continue;
    const std::string_view taken = std::string_view(folded).substr(at);
    if (FindChar(taken, ':') != kNotFound && (line.empty() || line[0] != ' ')) {
      return PriorityOfText(taken);
    }
  }
  return kPriorityNormal;
}

bool HasEightBit(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

bool AnyLineEightBit(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (HasEightBit(line)) return true;
  }
  return false;
}

TAddressPair ParseAddressList(std::string_view value) {
  TAddressPair pair;
  std::string_view rest = value;
  bool more = true;
  while (more) {
    std::string_view item = rest;
    const size_t comma = FindListComma(rest);
    more = comma != kNotFound;
    if (more) {
      item = TrimBlanks(rest.substr(0, comma));
      rest = TrimBlanks(rest.substr(comma + 1));
      more = !rest.empty();
    }
    const size_t lt = FindChar(item, '<');
    const size_t gt = FindChar(item, '>');
    if (lt == kNotFound) {
      AppendItem(pair.Addresses, AddressOf(item));
    } else if (gt != kNotFound) {
      AppendItem(pair.Addresses, std::string(TrimBlanks(Between(item, lt, gt))));
    }
    AppendItem(pair.Names, DisplayNameOf(item));
  }
  return pair;
}

std::string DisplayNameOf(std::string_view item) {
  const size_t lt = FindChar(item, '<');
  if (lt != kNotFound) {
    const size_t gt = FindChar(item, '>');
    if (gt == kNotFound) return std::string(item);
    std::string name(TrimBlanks(CutOut(item, lt, gt)));
    if (name.empty()) {
      std::string_view address = TrimBlanks(item);
      if (!address.empty() && address.front() == '<') address.remove_prefix(1);
      if (!address.empty() && address.back() == '>') address.remove_suffix(1);
      return std::string(address);
    }
    if (name[0] == '"') {
      name.erase(0, 1);
      const size_t quote = FindChar(name, '"');
      if (quote != kNotFound) name.erase(quote, 1);
    }
    if (!name.empty() && name[0] == '(') {
      name.erase(0, 1);
      const size_t close = FindChar(name, ')');
      if (close != kNotFound) name.erase(close, 1);
    }
    return name;
  }
  const size_t open = FindChar(item, '(');
  const size_t close = FindChar(item, ')');
  if (open != kNotFound && close != kNotFound) return std::string(Between(item, open, close));
  return std::string(item);
}

std::string AddressOf(std::string_view item) {
  std::string address(item);
  const size_t open = FindChar(address, '(');
  const size_t close = FindChar(address, ')');
  if (open != kNotFound && close != kNotFound) address = CutOut(address, open, close);
  const size_t quote = FindChar(address, '"');
  if (quote != kNotFound) {
    const size_t closing = FindChar(address, '"', quote + 1);
    if (closing != kNotFound) address = CutOut(address, quote, closing);
  }
  // The blanks that stood around a removed comment or name are no part of the address.
  return std::string(TrimBlanks(address));
}

std::string ItemAtPosition(std::string_view text, size_t caret) {
  if (caret >= text.size()) return {};
  // A field holds one line per item, so an item also ends with its line.
  size_t lineStart = caret;
  while (lineStart > 0 && text[lineStart - 1] != '\n') --lineStart;
  size_t lineEnd = caret;
  while (lineEnd < text.size() && text[lineEnd] != '\r' && text[lineEnd] != '\n') ++lineEnd;
  if (lineEnd == lineStart) return {};
  size_t start = caret < lineEnd ? caret : lineEnd - 1;
  size_t end = start;
  while (start > lineStart && text[start] != ',') --start;
  while (end + 1 < lineEnd && text[end] != ',') ++end;
  if (text[start] == ',') ++start;
  if (text[end] == ',' && end > lineStart) --end;
  if (start > end || text[end] == ',') return {};
  return std::string(TrimBlanks(text.substr(start, end - start + 1)));
}

bool HasAtSign(std::string_view text) { return FindChar(text, '@') != kNotFound; }

std::string AppendBackslash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

}  // namespace kestrel
