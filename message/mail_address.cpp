#include "message/mail_address.h"

#include "message/header_fields.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

// The characters that a display name may not hold unquoted.
constexpr std::string_view kSpecials = "()<>[]:;@\\,.\"";

// Walks an address text character by character, knowing whether the position lies inside
// a quoted string, a comment or angle brackets. Two-byte characters of the system set are
// stepped over whole, so a trail byte is never taken for a delimiter.
class TAddressScanner {
 public:
  explicit TAddressScanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  size_t Position() const { return pos_; }
  // True when the character at the position is `c` outside quotes, comments and brackets.
  bool AtTopLevel(char c) const {
    return !AtEnd() && text_[pos_] == c && !quoted_ && depth_ == 0 && !angle_;
  }
  // Moves past the character at the position and updates the state for it.
  void Step() {
    const char c = text_[pos_];
    size_t len = CharLength(text_, pos_);
    if (quoted_) {
      if (c == '\\' && pos_ + 1 < text_.size()) len = 1 + CharLength(text_, pos_ + 1);
      if (c == '"') quoted_ = false;
    } else if (depth_ > 0) {
      if (c == '\\' && pos_ + 1 < text_.size()) len = 1 + CharLength(text_, pos_ + 1);
      if (c == '(') ++depth_;
      if (c == ')') --depth_;
    } else if (c == '"') {
      quoted_ = true;
    } else if (c == '(') {
      depth_ = 1;
    } else if (c == '<') {
      angle_ = true;
    } else if (c == '>') {
      angle_ = false;
    }
    pos_ += len;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  bool quoted_ = false;
  int depth_ = 0;
  bool angle_ = false;
};

// The text of a quoted string or comment that starts at `pos` (at its opening
// character), without the delimiters and with its backslash escapes undone; `pos` moves
// past the closing character. Comments may nest.
std::string Delimited(std::string_view text, size_t& pos) {
  const char open = text[pos];
  const char close = open == '"' ? '"' : ')';
  int depth = 1;
  std::string out;
  for (++pos; pos < text.size();) {
    const char c = text[pos];
    if (c == '\\' && pos + 1 < text.size()) {
      const size_t len = CharLength(text, pos + 1);
      out.append(text.substr(pos + 1, len));
      pos += 1 + len;
      continue;
    }
    if (open == '(' && c == '(') ++depth;
    if (c == close && --depth == 0) {
      ++pos;
      return out;
    }
    const size_t len = CharLength(text, pos);
    out.append(text.substr(pos, len));
    pos += len;
  }
  return out;
}

// Collapses the runs of blanks of a name to one space and trims it.
std::string CollapseBlanks(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : TrimBlanks(text)) {
    const bool isBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (isBlank && blank) continue;
    out += isBlank ? ' ' : c;
    blank = isBlank;
  }
  return out;
}

// The address without blanks (a removed comment leaves one behind).
std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  }
  return out;
}

// The item without a group's name before its colon and its closing ";".
std::string_view WithoutGroupSyntax(std::string_view item) {
  for (TAddressScanner scan(item); !scan.AtEnd(); scan.Step()) {
    if (scan.AtTopLevel(':')) {
      item.remove_prefix(scan.Position() + 1);
      break;
    }
  }
  for (TAddressScanner scan(item); !scan.AtEnd(); scan.Step()) {
    if (scan.AtTopLevel(';')) return TrimBlanks(item.substr(0, scan.Position()));
  }
  return TrimBlanks(item);
}

bool NeedsQuotes(std::string_view name) {
  for (size_t i = 0; i < name.size(); i += CharLength(name, i)) {
    if (kSpecials.find(name[i]) != std::string_view::npos) return true;
  }
  // An unquoted "=?" would be read as the start of an encoded word.
  return name.find("=?") != std::string_view::npos;
}

std::string Quoted(std::string_view name) {
  std::string out = "\"";
  for (size_t i = 0; i < name.size();) {
    const size_t len = CharLength(name, i);
    if (len == 1 && (name[i] == '"' || name[i] == '\\')) out += '\\';
    out.append(name.substr(i, len));
    i += len;
  }
  return out + "\"";
}

bool IsAtomChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool IsLabelChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Words of `isWordChar` characters joined by single dots; with `hyphenEdges` false no
// word begins or ends with "-" (a host name's labels).
template <typename TCharTest>
bool IsDotJoined(std::string_view text, TCharTest isWordChar, bool hyphenEdges) {
  if (text.empty()) return false;
  size_t wordStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '.') {
      if (!isWordChar(text[i])) return false;
      continue;
    }
    const std::string_view word = text.substr(wordStart, i - wordStart);
    if (word.empty()) return false;
    if (!hyphenEdges && (word.front() == '-' || word.back() == '-')) return false;
    wordStart = i + 1;
  }
  return true;
}

bool IsQuotedLocalPart(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c < 0x20 || c > 0x7E) return false;
    if (c == '"') return false;
    if (c == '\\' && ++i + 1 >= text.size()) return false;
  }
  return true;
}

bool IsDomainLiteral(std::string_view text) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
  for (char c : text.substr(1, text.size() - 2)) {
    if (c <= 0x20 || c > 0x7E || c == '[' || c == ']' || c == '\\') return false;
  }
  return true;
}

}  // namespace

bool IsMailboxAddress(std::string_view address) {
  const size_t at = address.rfind('@');
  if (at == std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  const bool localOk = IsQuotedLocalPart(local) || IsDotJoined(local, IsAtomChar, true);
  const bool domainOk = IsDomainLiteral(domain) || IsDotJoined(domain, IsLabelChar, false);
  return localOk && domainOk;
}

std::vector<std::string> SplitAddressItems(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  TAddressScanner scan(text);
  auto take = [&](size_t end) {
    std::string_view item = TrimBlanks(text.substr(start, end - start));
    if (!item.empty()) items.emplace_back(item);
  };
  for (; !scan.AtEnd(); scan.Step()) {
    if (scan.AtTopLevel(',')) {
      take(scan.Position());
      start = scan.Position() + 1;
    }
  }
  take(text.size());
  return items;
}

TMailAddress ParseAddressItem(std::string_view item) {
  std::string phrase;   // the words before an angle address, encoded words decoded
  std::string plain;    // a run of words not yet decoded
  std::string comment;  // the text of the comments
  std::string angle;
  bool hasAngle = false;
  auto flushPlain = [&] {
    phrase += DecodeHeaderWord(plain);
    plain.clear();
  };
  for (size_t pos = 0; pos < item.size();) {
    const char c = item[pos];
    if (c == '"') {
      flushPlain();
      phrase += Delimited(item, pos);
    } else if (c == '(') {
      const std::string text = Delimited(item, pos);
      if (!comment.empty()) comment += ' ';
      comment += text;
      plain += ' ';
    } else if (c == '<' && !hasAngle) {
      const size_t close = FindChar(item, '>', pos + 1);
      const size_t end = close == kNotFound ? item.size() : close;
      angle = std::string(item.substr(pos + 1, end - pos - 1));
      hasAngle = true;
      pos = close == kNotFound ? item.size() : close + 1;
    } else {
      const size_t len = CharLength(item, pos);
      plain.append(item.substr(pos, len));
      pos += len;
    }
  }
  flushPlain();
  TMailAddress result;
  if (hasAngle) {
    // A source route ("<@relay:a@b>") is obsolete; the mailbox is what follows it.
    const size_t colon = angle.rfind(':');
    if (!angle.empty() && angle[0] == '@' && colon != std::string::npos) angle.erase(0, colon + 1);
    result.address = WithoutBlanks(angle);
    result.name = CollapseBlanks(phrase);
    if (result.name.empty()) result.name = CollapseBlanks(DecodeHeaderWord(comment));
  } else {
    result.address = WithoutBlanks(phrase);
    result.name = CollapseBlanks(DecodeHeaderWord(comment));
  }
  return result;
}

std::vector<TMailAddress> ParseAddressField(std::string_view value) {
  std::vector<TMailAddress> addresses;
  for (const std::string& item : SplitAddressItems(value)) {
    TMailAddress parsed = ParseAddressItem(WithoutGroupSyntax(item));
    if (!parsed.address.empty()) addresses.push_back(std::move(parsed));
  }
  return addresses;
}

std::string FormatAddress(const TMailAddress& mailbox, TOutgoingSet set) {
  if (mailbox.name.empty() || mailbox.name == mailbox.address) return mailbox.address;
  std::string name;
  if (HasEightBit(mailbox.name)) {
    name = EncodeHeaderWord(mailbox.name, set);
  } else if (NeedsQuotes(mailbox.name)) {
    name = Quoted(mailbox.name);
  } else {
    name = mailbox.name;
  }
  return name + " <" + mailbox.address + ">";
}

}  // namespace kestrel
