// Quoted-printable text of any shape decodes, as a line list and as a stream range; an
// encoded paragraph decodes back to its bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "message/quoted_printable.h"

using namespace kestrel;

namespace {

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    TMemoryStream in(input);
    TMemoryStream out;
    TQuotedPrintable(in, 0, in.Size(), out).Decode();
  }
  std::vector<std::string> lines;
  {
    TMemoryStream in(input);
    TQuotedPrintable(in, lines).Encode();
  }
  TMemoryStream decoded;
  TQuotedPrintable(lines, decoded).Decode();
  // One paragraph without breaks comes back with the hard break of its last line.
  if (!input.empty() && !HasLineBreak(input) && decoded.Bytes() != input + "\r\n") std::abort();
  return 0;
}
