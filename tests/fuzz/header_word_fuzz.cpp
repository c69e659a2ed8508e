// Encoded words, parameters and HZ text of any shape decode; 7-bit text survives an
// encode and decode round trip of header words.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "message/header_words.h"
#include "message/hz_text.h"

using namespace kestrel;

namespace {

bool IsSevenBitWithoutZero(const std::string& s) {
  for (char c : s) {
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  DecodeHeaderWord(input);
  DecodeParameterValue(input, "filename");
  DecodeParameterValue(input, "name");
  DecodeHzText(input);
  const std::string encoded = EncodeHeaderWord(input);
  if (IsSevenBitWithoutZero(input) && DecodeHeaderWord(encoded) != input) std::abort();
  return 0;
}
