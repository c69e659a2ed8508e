#include "transfer/smtp_downgrade.h"

#include "message/header_fields.h"
#include "message/quoted_printable.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

constexpr std::string_view kEncodingField = "Content-Transfer-Encoding:";
constexpr std::string_view kTypeField = "Content-Type:";

void Append(std::string_view line, std::string& out) {
  out.append(line);
  out += "\r\n";
}

}  // namespace

// With boundary b1, "--b1" opens a part and "--b1--" closes the multipart; the exact length test
// keeps "--b1x--" out. Every boundary collected so far is tried, so an outer one also ends an
// inner part that was never closed.
bool TSevenBitDowngrade::IsBoundary(std::string_view line, bool& closing) const {
  if (line.size() < 3 || line[0] != '-' || line[1] != '-') return false;
  line = TrimBlanks(line.substr(2));
  for (const std::string& boundary : boundaries_) {
    if (line == boundary) {
      closing = false;
      return true;
    }
    if (line.size() == boundary.size() + 2 && line.starts_with(boundary) && line.ends_with("--")) {
      closing = true;
      return true;
    }
  }
  return false;
}

// The fields that make the message itself a 7-bit MIME message, before its header ends.
void TSevenBitDowngrade::CompleteMessageHeader(std::string& out) {
  inMessageHeader_ = false;
  if (!mime_) Append("Mime-Version: 1.0", out);
  if (!sawType_) Append("Content-Type: text/plain; charset=\"GB18030\"", out);
  if (!sawEncoding_ && boundaries_.empty()) {
    encodeBody_ = true;
    Append("Content-Transfer-Encoding: quoted-printable", out);
  }
}

void TSevenBitDowngrade::Line(std::string_view line, std::string& out) {
  if (inHeader_) {
    const bool encodingField = StartsWithNoCase(line, kEncodingField);
    if (inMessageHeader_) {
      sawType_ = sawType_ || StartsWithNoCase(line, kTypeField);
      sawEncoding_ = sawEncoding_ || encodingField;
    }
    if (line.empty()) {
      if (inMessageHeader_) CompleteMessageHeader(out);
      inHeader_ = false;
    } else if (encodingField &&
               EqualsNoCase(TrimBlanks(line.substr(kEncodingField.size())), "8bit")) {
      encodeBody_ = true;
      Append("Content-Transfer-Encoding: quoted-printable", out);
      return;
    } else {
      // The boundary may stand on a folded line of the content type.
      const bool folded = line[0] == ' ' || line[0] == '\t';
      inType_ = StartsWithNoCase(line, kTypeField) || (inType_ && folded);
      const std::string boundary = inType_ ? GetParameter("boundary", line) : std::string();
      if (boundary != kNoParameter && !boundary.empty()) boundaries_.push_back(boundary);
    }
    Append(line, out);
    return;
  }
  bool closing = false;
  if (IsBoundary(line, closing)) {
    encodeBody_ = false;
    inHeader_ = !closing;
    Append(line, out);
    return;
  }
  if (!encodeBody_) {
    Append(line, out);
    return;
  }
  encoded_.clear();
  EncodeQuotedPrintableParagraph(line, encoded_);
  for (const std::string& piece : encoded_) Append(piece, out);
}

}  // namespace kestrel
