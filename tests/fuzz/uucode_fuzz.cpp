// UU lines of any shape decode or fail with the codec's error; any bytes survive an
// encode and decode round trip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "message/codec_errors.h"
#include "message/uucode.h"

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    TMemoryStream in(input);
    TMemoryStream out;
    TUUCode codec(in, 0, in.Size(), out, TUUCode::kDecode);
    try {
      codec.Decode();
    } catch (const EUUInvalidCharacter&) {
    }
  }
  {
    TMemoryStream in(input);
    TMemoryStream encoded;
    TUUCode encoder(in, 0, in.Size(), encoded, TUUCode::kEncode);
    encoder.Encode();
    TMemoryStream decoded;
    TUUCode decoder(encoded, 0, encoded.Size(), decoded, TUUCode::kDecode);
    decoder.Decode();
    if (decoded.Bytes() != input) std::abort();
  }
  return 0;
}
