#include "message/attachment_name_fields.h"

#include "message/header_fields.h"
#include "message/header_fold.h"

namespace kestrel {
namespace {

// The bytes an RFC 2231 value may hold as they are (attribute-char); all others are
// written "%XX".
bool IsAttributeChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The escaped value as pieces that each stay whole ("%E4" is never cut).
std::vector<std::string> EscapedPieces(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> pieces;
  for (unsigned char c : bytes) {
    if (IsAttributeChar(c)) {
      pieces.emplace_back(1, static_cast<char>(c));
    } else {
      pieces.push_back({'%', kHex[c >> 4], kHex[c & 15]});
    }
  }
  return pieces;
}

// The characters of a quoted parameter value, quotes and backslashes escaped, as pieces
// that each stay whole.
std::vector<std::string> QuotedPieces(std::string_view value) {
  std::vector<std::string> pieces;
  for (char c : value) {
    pieces.push_back(c == '"' || c == '\\' ? std::string{'\\', c} : std::string(1, c));
  }
  return pieces;
}

// `start` (the field up to its ";") followed by `attribute`="`value`" (plain ASCII): on
// one line when that fits the width, else with the parameter on a line of its own, else
// as numbered RFC 2231 continuations, each line within the width.
// The lines are appended to piece by piece: GCC 12 takes a chain of + starting from a
// literal for an overlapping copy (-Wrestrict).
std::vector<std::string> AsciiParameterLines(const std::string& start, std::string_view attribute,
                                             std::string_view value) {
  const std::vector<std::string> pieces = QuotedPieces(value);
  std::string quoted = "\"";
  for (const std::string& piece : pieces) quoted += piece;
  quoted += '"';
  std::string parameter = " ";
  parameter += attribute;
  parameter += '=';
  parameter += quoted;
  if (start.size() + parameter.size() <= kFoldWidth) return {start + parameter};
  if (parameter.size() <= kFoldWidth) return {start, parameter};

  std::vector<std::string> lines = {start};
  std::string part;
  int number = 0;
  auto close = [&](bool last) {
    std::string line = " ";
    line += attribute;
    line += '*';
    line += std::to_string(number++);
    line += "=\"";
    line += part;
    line += last ? "\"" : "\";";
    lines.push_back(std::move(line));
    part.clear();
  };
  for (const std::string& piece : pieces) {
    // " attribute*NN=\"" + part + "\";" within the width.
    const size_t frame = attribute.size() + std::to_string(number).size() + 6;
    if (!part.empty() && frame + part.size() + piece.size() > kFoldWidth) close(false);
    part += piece;
  }
  close(true);
  return lines;
}

}  // namespace

std::vector<std::string> AttachmentTypeLines(std::string_view mediaType, std::string_view name,
                                             TOutgoingSet set) {
  const std::string start = "Content-Type: " + std::string(mediaType) + ";";
  if (!HasEightBit(name)) return AsciiParameterLines(start, "name", name);
  // Encoded words inside the quotes are not standard, yet the older readers look for
  // exactly this; the standard name follows in the disposition.
  return FoldHeaderLine(start + " name=\"" + EncodeHeaderWord(name, set) + "\"");
}

std::vector<std::string> AttachmentDispositionLines(std::string_view name) {
  const std::string start = "Content-Disposition: attachment;";
  if (!HasEightBit(name)) return AsciiParameterLines(start, "filename", name);
  const TOutgoingText utf8 = ToOutgoingSet(name, TOutgoingSet::kUtf8, "US-ASCII");
  const std::string prefix = utf8.charsetName + "''";
  const std::vector<std::string> pieces = EscapedPieces(utf8.bytes);
  std::string whole = prefix;
  for (const std::string& piece : pieces) whole += piece;
  if (start.size() + 11 + whole.size() <= kFoldWidth) return {start + " filename*=" + whole};

  std::vector<std::string> lines = {start};
  std::string value = prefix;
  int number = 0;
  auto close = [&](bool last) {
    lines.push_back(" filename*" + std::to_string(number++) + "*=" + value + (last ? "" : ";"));
    value.clear();
  };
  for (const std::string& piece : pieces) {
    // " filename*NN*=" + value + ";" within the width.
    const size_t head = 12 + std::to_string(number).size();
    if (!value.empty() && head + value.size() + piece.size() + 1 > kFoldWidth) close(false);
    value += piece;
  }
  close(true);
  return lines;
}

}  // namespace kestrel
