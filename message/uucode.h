#pragma once
// UUencode with the grave accent for zero: 45 bytes to a line of a length character and 60
// data characters. The "begin" and "end" lines around a block are the caller's when
// encoding; when decoding a first line beginning with "begin" is skipped and "end" ends.

#include <cstdint>

#include "message/transfer_codec.h"

namespace kestrel {

class TUUCode final : public TTransferCodec {
 public:
  static constexpr int kProgressStep = 10;

  // Encode: reads `input` from `start` to its end. Decode: reads UU lines from
  // [start, start + size) of `input`, never beyond it.
  TUUCode(TStream& input, int64_t start, int64_t size, TStream& output, TDirection direction,
          TPump& pump = TNullPump::Instance());

  // One line per 45 bytes; a last short line is followed by a line of a single grave
  // accent; an input length that is a multiple of 45 ends with the line "``" instead.
  // An internal error (text::kErrorInternal) on a codec created for decoding.
  void Encode() override;
  // Ends at an empty line, at "end", after a line of a single grave accent, at the end of
  // the range, or when Cancel is set. A character outside the alphabet (a space counts
  // as zero) raises EUUInvalidCharacter (text::kErrorInvalidUUEncodeCharacter). A line
  // whose data characters run out before its count (trailing spaces removed in transit)
  // is filled with zero bits; a count above 45 writes that many bytes all the same.
  void Decode() override;
};

}  // namespace kestrel
