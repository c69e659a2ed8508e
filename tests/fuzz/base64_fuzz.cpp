// Base64 lines of any shape decode or fail with the codec's error; any bytes survive an
// encode and decode round trip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "message/base64.h"
#include "message/codec_errors.h"

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    TMemoryStream in(input);
    TMemoryStream out;
    // A range inside the input, chosen by its first byte, checks the range bounds.
    const int64_t start = size > 0 ? data[0] % (size + 1) : 0;
    TBase64 codec(in, start, static_cast<int64_t>(size) - start, out, TBase64::kDecode);
    try {
      codec.Decode();
    } catch (const EUUInvalidCharacter&) {
    }
    if (out.Size() > static_cast<int64_t>(size)) std::abort();
  }
  {
    TMemoryStream in(input);
    TMemoryStream encoded;
    TBase64 encoder(in, 0, in.Size(), encoded, TBase64::kEncode);
    encoder.Encode();
    TMemoryStream decoded;
    TBase64 decoder(encoded, 0, encoded.Size(), decoded, TBase64::kDecode);
    decoder.Decode();
    if (decoded.Bytes() != input) std::abort();
  }
  std::string line;
  DecodeBase64Line(input, line);
  return 0;
}
