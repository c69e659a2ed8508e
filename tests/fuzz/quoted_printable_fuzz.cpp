// Quoted-printable text of any shape decodes, as a line list and as a stream range, both
// alike (the range in blocks of sixteen bytes where the processor can, the list byte by
// byte); an encoded paragraph decodes back to its bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "message/codec_io.h"
#include "message/quoted_printable.h"

using namespace kestrel;

namespace {

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The lines of `text` as a range reads them: each without its LF and a CR right before it;
// the last one ends with the text.
std::vector<std::string> RangeLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t lf = text.find('\n', at);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    const size_t length = lf > at && text[lf - 1] == '\r' ? lf - 1 - at : lf - at;
    lines.push_back(text.substr(at, length));
    at = lf + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    TMemoryStream in(input);
    TMemoryStream out;
    TQuotedPrintable(in, 0, in.Size(), out).Decode();
  }
  {
    TMemoryStream in(input);
    TMemoryStream kept;
    TQuotedPrintable(in, 0, in.Size(), kept, TNullPump::Instance(),
                     TQuotedPrintable::TEdgeLines::kKeep)
        .Decode();
    TMemoryStream listed;
    TQuotedPrintable(RangeLines(input), listed).Decode();
    // Lines longer than the range's buffer are read in pieces; fuzzed inputs are shorter.
    if (input.size() < TRangeLines::kBufferSize && kept.Bytes() != listed.Bytes()) std::abort();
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
