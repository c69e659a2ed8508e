#pragma once
// An outbox message made 7-bit on its way to a server that does not take 8-bit text
// (no 8BITMIME): every MIME part declared "Content-Transfer-Encoding: 8bit" (the message
// itself, or a part of a multipart) is declared quoted-printable instead and its lines are
// encoded so. Everything else passes unchanged. The message is turned line by line, so a
// message of any size goes through without being held.

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class TSevenBitDowngrade {
 public:
  // Appends `line` (a stored line without its line end) in its 7-bit form, each resulting
  // line followed by CR LF, to `out`.
  void Line(std::string_view line, std::string& out);

 private:
  bool IsBoundary(std::string_view line, bool& closing) const;

  bool inHeader_ = true;     // in the header of the message or of a part
  bool encodeBody_ = false;  // the body of the current part is 8-bit and is encoded
  bool inType_ = false;      // the header line belongs to a Content-Type field
  std::vector<std::string> boundaries_;
  std::vector<std::string> encoded_;  // scratch
};

}  // namespace kestrel
