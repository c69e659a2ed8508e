#pragma once
// An outbox message made 7-bit on its way to a server that does not take 8-bit text
// (no 8BITMIME): every MIME part declared "Content-Transfer-Encoding: 8bit" (the message
// itself, or a part of a multipart) is declared quoted-printable instead and its lines are
// encoded so. A message written without MIME becomes a MIME message on the way: it gains
// "Mime-Version: 1.0" and, where its header lacks them, a text content type in the system
// set and the quoted-printable encoding of its body. Everything else passes unchanged.
// The message is turned line by line, so a message of any size goes through without
// being held.

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class TSevenBitDowngrade {
 public:
  // `mime`: the message declares MIME (a "Mime-Version" field).
  explicit TSevenBitDowngrade(bool mime) : mime_(mime) {}

  // Appends `line` (a stored line without its line end) in its 7-bit form, each resulting
  // line followed by CR LF, to `out`.
  void Line(std::string_view line, std::string& out);

 private:
  bool IsBoundary(std::string_view line, bool& closing) const;
  void CompleteMessageHeader(std::string& out);

  bool inHeader_ = true;     // in the header of the message or of a part
  bool encodeBody_ = false;  // the body of the current part is 8-bit and is encoded
  bool inType_ = false;      // the header line belongs to a Content-Type field
  bool mime_;
  bool inMessageHeader_ = true;  // in the header of the message itself
  bool sawType_ = false;         // ... which has a Content-Type field
  bool sawEncoding_ = false;     // ... and a Content-Transfer-Encoding field
  std::vector<std::string> boundaries_;
  std::vector<std::string> encoded_;  // scratch
};

}  // namespace kestrel
