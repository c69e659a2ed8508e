/*
 * Turns HTML into plain text in one forward pass, without building a tree. The loop in Run picks a
 * handler by the byte at pos_, and pos_ moves past what was handled before the next turn. Visible
 * bytes are added by Emit and line ends by LineBreak, which keep the column and the count of empty
 * lines that later spacing decisions read. Decoded entities and link targets go through TextByte,
 * so they are spaced like page text and never parsed as markup.
 */
#include "message/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/charset.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

// Entity names longer than this are not looked up: the text is kept as written.
constexpr size_t kMaxEntityLength = 32;

struct TNamedEntity {
  std::string_view name;
  char32_t code;
};

// Names match case-sensitively. Code 0 is NamedCode's answer for an unknown name, so no entry may
// use it. "shy" is listed although CodePoint drops it: without the entry, "&shy;" would show up in
// the text.
constexpr std::array<TNamedEntity, 30> kEntities{{
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", ' '},     {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
    {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"bull", 0x2022},  {"middot", 0xB7},  {"laquo", 0xAB},   {"raquo", 0xBB},
    {"euro", 0x20AC},  {"yen", 0xA5},     {"pound", 0xA3},   {"cent", 0xA2},    {"deg", 0xB0},
    {"times", 0xD7},   {"divide", 0xF7},  {"sect", 0xA7},    {"para", 0xB6},    {"shy", 0xAD},
}};

// Elements whose content is not text to read.
constexpr std::array<std::string_view, 5> kSkippedElements{"script", "style", "head", "title",
                                                           "noscript"};
// Elements that end a paragraph: a blank line before and after them.
constexpr std::array<std::string_view, 9> kParagraphElements{"p",  "h1", "h2",         "h3",   "h4",
                                                             "h5", "h6", "blockquote", "table"};
// Elements that start on a line of their own.
constexpr std::array<std::string_view, 18> kLineElements{
    "div", "tr",     "li",   "ul",      "ol",      "dl",      "dt",     "dd",     "hr",
    "pre", "center", "form", "address", "section", "article", "header", "footer", "caption"};

template <size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }

// The caller passes a code point up to 0x10FFFF. For example 0x20AC takes the three-byte branch
// and gives E2 82 AC.
std::string Utf8Of(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// The code point of a numeric reference's digits ("#65", "#x41"), U+FFFD when it names
// no character.
char32_t NumericCode(std::string_view digits) {
  bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
  if (hex) digits.remove_prefix(1);
  // Zero means "not a reference", and Entity then keeps the "&" as text. U+FFFD is for well-formed
  // digits that name no character.
  if (digits.empty()) return 0;
  uint32_t value = 0;
  for (char c : digits) {
    uint32_t d;
    if (IsAsciiDigit(c)) {
      d = static_cast<uint32_t>(c - '0');
    } else if (hex && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') {
      d = static_cast<uint32_t>(AsciiLower(c) - 'a' + 10);
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + d;
    // Checking after every digit also prevents overflow: the value before a step is at most
    // 0x10FFFF, and sixteen times that plus 15 still fits 32 bits.
    if (value > 0x10FFFF) return 0xFFFD;
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  return value;
}

class TRenderer {
 public:
  explicit TRenderer(std::string_view html) : html_(html) {}

  std::string Run() {
    // Scanning single bytes is enough for GB18030 text, since neither "<" (0x3C) nor "&" (0x26)
    // can be a later byte of a multi-byte character.
    while (pos_ < html_.size()) {
      char c = html_[pos_];
      if (c == '<') {
        Markup();
      } else if (c == '&') {
        Entity();
      } else {
        TextByte(c);
        ++pos_;
      }
    }
    while (out_.size() >= 2 && out_.ends_with("\r\n")) out_.resize(out_.size() - 2);
    // The trailing line ends are gone by now, so a non-empty result ends in exactly one, and a
    // page without output gives an empty string.
    if (!out_.empty()) out_ += "\r\n";
    return std::move(out_);
  }

 private:
  void TextByte(char c) {
    if (pre_ > 0) {
      if (c == '\n') {
        LineBreak();
      } else if (c != '\r') {
        Emit(c);
      }
      return;
    }
    // A space is only noted here and written before the next visible byte. Runs thus shrink to one
    // space, and spaces at the start or end of a line vanish.
    if (IsHtmlSpace(c)) {
      pendingSpace_ = column_ > 0;
      return;
    }
    if (pendingSpace_) Emit(' ');
    pendingSpace_ = false;
    Emit(c);
  }

  void Emit(char c) {
    out_ += c;
    ++column_;
    emptyLines_ = 0;
  }

  // Breaks before the first output are ignored, so the text cannot begin with an empty line. A
  // break at column 0 makes an empty line: "a<br><br>b" counts one.
  void LineBreak() {
    if (out_.empty()) return;
    if (column_ == 0) ++emptyLines_;
    out_ += "\r\n";
    column_ = 0;
    pendingSpace_ = false;
  }

  void EnsureLineStart() {
    if (column_ > 0) LineBreak();
  }

  // Emit resets emptyLines_, so "</p><p>" yields one blank line: the second call finds column 0
  // and a count of 1 and adds nothing.
  void ParagraphBreak() {
    EnsureLineStart();
    if (emptyLines_ == 0) LineBreak();
  }

  // At "<": a comment, a declaration, a tag, or a "<" that is just text.
  void Markup() {
    std::string_view rest = html_.substr(pos_);
    if (rest.starts_with("<!--")) {
      SkipPast("-->", pos_ + 4);
      return;
    }
    if (rest.starts_with("<!") || rest.starts_with("<?")) {
      SkipPast(">", pos_ + 2);
      return;
    }
    size_t p = pos_ + 1;
    bool closing = p < html_.size() && html_[p] == '/';
    if (closing) ++p;
    // Without a letter, as in "a < b", only the "<" is consumed and the bytes after it are read as
    // ordinary text.
    if (p >= html_.size() || !IsAsciiAlpha(html_[p])) {
      TextByte('<');
      ++pos_;
      return;
    }
    size_t nameStart = p;
    while (p < html_.size() && IsAsciiAlnum(html_[p])) ++p;
    std::string name = AsciiLowerCopy(html_.substr(nameStart, p - nameStart));
    // pos_ must be past the tag before Element runs, because SkipElementContent searches from
    // there.
    pos_ = EndOfTag(p);
    if (name == "a") {
      Link(closing, html_.substr(p, pos_ - p));
    } else {
      Element(name, closing);
    }
  }

  // A link keeps its target next to its text: "text <target>", unless the text already
  // is the target. Targets inside the page ("#...") and scripts are left out.
  void Link(bool closing, std::string_view tag) {
    if (!closing) {
      linkTarget_ = HrefOf(tag);
      linkStart_ = out_.size();
      return;
    }
    std::string target = std::move(linkTarget_);
    // A moved-from string has no guaranteed content; clearing it makes a stray "</a>" find no
    // target.
    linkTarget_.clear();
    if (target.empty() || target[0] == '#' || StartsWithNoCase(target, "javascript:")) return;
    // Trimmed because a space pending when the link opened is written after linkStart_ was taken.
    const std::string_view text =
        TrimBlanks(std::string_view(out_).substr(std::min(linkStart_, out_.size())));
    std::string_view bare = target;
    if (StartsWithNoCase(bare, "mailto:")) bare.remove_prefix(7);
    if (text == target || text == bare) return;
    for (char c : " <" + target + ">") TextByte(c);
  }

  // The value of the href attribute of a tag's text, with "&amp;" read as "&".
  static std::string HrefOf(std::string_view tag) {
    for (size_t at = FindText(tag, "href", 0, true); at != kNotFound;
         at = FindText(tag, "href", at + 4, true)) {
      // Rejects names that merely end in "href", such as "data-href".
      if (at > 0 && !IsHtmlSpace(tag[at - 1])) continue;
      size_t p = at + 4;
      while (p < tag.size() && IsHtmlSpace(tag[p])) ++p;
      if (p >= tag.size() || tag[p] != '=') continue;
      ++p;
      while (p < tag.size() && IsHtmlSpace(tag[p])) ++p;
      size_t end;
      if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
        const char quote = tag[p++];
        end = tag.find(quote, p);
      } else {
        end = p;
        while (end < tag.size() && !IsHtmlSpace(tag[end]) && tag[end] != '>') ++end;
      }
      // If the closing quote is missing, the value runs to the end of the tag text.
      std::string value(TrimBlanks(tag.substr(p, end == std::string_view::npos ? end : end - p)));
      for (size_t amp = value.find("&amp;"); amp != std::string::npos;
           amp = value.find("&amp;", amp + 1)) {
        // Keeps the "&" and resumes after it, so "&amp;amp;" becomes "&amp;" and is not decoded
        // twice.
        value.erase(amp + 1, 4);
      }
      return value;
    }
    return {};
  }

  // The position after the ">" that ends a tag, skipping quoted attribute values.
  size_t EndOfTag(size_t p) const {
    char quote = 0;
    for (; p < html_.size(); ++p) {
      char c = html_[p];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return p + 1;
      }
    }
    return html_.size();
  }

  void Element(const std::string& name, bool closing) {
    if (!closing && IsOneOf(name, kSkippedElements)) {
      SkipElementContent(name);
    } else if (name == "br") {
      LineBreak();
    } else if (IsOneOf(name, kParagraphElements)) {
      ParagraphBreak();
    } else if (IsOneOf(name, kLineElements)) {
      EnsureLineStart();
      // A depth rather than a flag, so that an inner "</pre>" does not end the outer block; an
      // unmatched one is ignored.
      if (name == "pre" && !closing) ++pre_;
      if (name == "pre" && closing && pre_ > 0) --pre_;
    } else if (name == "td" || name == "th") {
      // Cells of a row are separated by one space: "<td>a</td><td>b</td>" gives "a b".
      if (!closing && column_ > 0) pendingSpace_ = true;
    }
  }

  // Moves past the end tag of `name`, or to the end when it has none.
  void SkipElementContent(const std::string& name) {
    std::string endTag = "</" + name;
    size_t found = FindText(html_, endTag, pos_, true);
    pos_ = found == kNotFound ? html_.size() : EndOfTag(found + endTag.size());
  }

  // When the marker is missing, the rest of the input is dropped.
  void SkipPast(std::string_view marker, size_t from) {
    size_t found = html_.find(marker, from);
    pos_ = found == std::string_view::npos ? html_.size() : found + marker.size();
  }

  // At "&": a character reference, or a "&" that is just text.
  void Entity() {
    size_t p = pos_ + 1;
    if (p < html_.size() && html_[p] == '#') ++p;
    while (p < html_.size() && p - pos_ <= kMaxEntityLength && IsAsciiAlnum(html_[p])) ++p;
    std::string_view body = html_.substr(pos_ + 1, p - pos_ - 1);
    char32_t code = body.starts_with("#") ? NumericCode(body.substr(1)) : NamedCode(body);
    if (code == 0) {
      TextByte('&');
      ++pos_;
      return;
    }
    // The semicolon is optional: "&lt 5" gives "< 5".
    pos_ = p < html_.size() && html_[p] == ';' ? p + 1 : p;
    CodePoint(code);
  }

  static char32_t NamedCode(std::string_view name) {
    for (const TNamedEntity& e : kEntities) {
      if (e.name == name) return e.code;
    }
    return 0;
  }

  void CodePoint(char32_t code) {
    if (code < 0x80) {
      TextByte(static_cast<char>(code));
      return;
    }
    if (code == 0xAD) return;  // a soft hyphen only marks where a word may break
    // One code point may become several bytes, and column_ counts each of them.
    for (char c : charset::ToSystem(Utf8Of(code), "UTF-8")) TextByte(c);
  }

  // A view, so the caller's buffer must outlive the renderer.
  std::string_view html_;
  size_t pos_ = 0;
  std::string out_;
  size_t column_ = 0;
  // Empty lines written since the last visible byte or preserved space.
  int emptyLines_ = 0;
  int pre_ = 0;
  bool pendingSpace_ = false;
  std::string linkTarget_;  // of the link open now
  size_t linkStart_ = 0;    // where its text begins in out_
};

}  // namespace

// Each call needs a new renderer, since Run moves its output away and leaves pos_ at the end.
std::string HtmlToText(std::string_view html) { return TRenderer(html).Run(); }

}  // namespace kestrel
