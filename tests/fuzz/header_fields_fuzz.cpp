// Header lines of any shape go through every header helper.
#include <cstdint>
#include <string>
#include <vector>

#include "message/header_fields.h"

using namespace kestrel;

// Splits the input into header lines and passes them to the helpers. No result is compared, so a
// finding is a crash, a hang or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  THeaderLines lines;
  // The limit is inclusive so that empty input still gives one empty line, and "a\n" gives "a" and
  // an empty line.
  for (size_t pos = 0; pos <= input.size();) {
    const size_t end = input.find('\n', pos);
    lines.push_back(input.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  std::vector<std::string> items;
  for (const char* field : {"To:", "Subject:", "Content-Type"}) {
    GetHeaderField(lines, field);
    GetHeaderList(lines, field, items);
  }
  GetPriority(lines, "Priority");
  AnyLineEightBit(lines);
  for (const std::string& line : lines) {
    GetParameter("name", line);
    GetParameter("Boundary", line);
    const TAddressPair pair = ParseAddressList(line);
    DisplayNameOf(line);
    AddressOf(line);
    HasAtSign(pair.Addresses);
    AppendBackslash(line);
  }
  // Includes the caret behind the last character; the cap of 64 bounds the work on long inputs.
  for (size_t caret = 0; caret <= input.size() && caret < 64; ++caret) ItemAtPosition(input, caret);
  return 0;
}
