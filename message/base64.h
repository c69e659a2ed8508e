#pragma once
// Base64 of RFC 2045 with its standard alphabet, line by line: 57 bytes to a line of 76
// characters when encoding; when decoding the lines are one stream (a line whose length
// is not a multiple of four continues on the next), "=" ends a group, white space (space,
// tab, CR, LF) inside and at the end of a line is skipped, and any other character
// outside the alphabet raises EUUInvalidCharacter (text::kErrorInvalidBase64Character).

#include <cstdint>
#include <string>
#include <string_view>

#include "message/transfer_codec.h"

namespace kestrel {

class TBase64 final : public TTransferCodec {
 public:
  static constexpr int kProgressStep = 5;

  // Encode: reads `input` from `start` to its end (`size` is not used). Decode: reads
  // Base64 lines from [start, start + size) of `input`, never beyond it. Bytes go to
  // `output` at its position.
  TBase64(TStream& input, int64_t start, int64_t size, TStream& output, TDirection direction,
          TPump& pump = TNullPump::Instance());

  // Lines of 76 characters with CR LF; the last line is shorter, and empty when the input
  // length is a multiple of 57 (so an empty input gives one empty line). Raises
  // An internal error on a codec created for decoding.
  void Encode() override;
  // Ends at an empty line (or a line of white space only), at the end of the range, or
  // when Cancel is set. Raises an internal error on a codec
  // created for encoding.
  void Decode() override;
};

// One text decoded as the codec decodes its lines: white space skipped, "=" ends a group,
// bits left over at the end dropped. Appends to `out`; false (and `out` unchanged) on a
// character outside the alphabet.
bool DecodeBase64Line(std::string_view line, std::string& out);

// `bytes` as one unbroken Base64 text with padding (for header words and protocols).
std::string EncodeBase64Text(std::string_view bytes);

}  // namespace kestrel
