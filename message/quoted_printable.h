#pragma once
// The quoted-printable encoding of mail: every byte below 32 (tab included), "=" and every
// byte of 128 or more is written "=XX", and so is a space at the end of a paragraph (a
// text between line breaks), which the way to the reader would strip. Paragraphs are cut
// into lines of at most 76 characters, each but the last ending with a soft break "=".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/pump.h"
#include "store/stream.h"

namespace kestrel {

class TBufferedOutput;

// Appends the encoded lines of one paragraph (a text without line breaks) to `lines`.
void EncodeQuotedPrintableParagraph(std::string_view paragraph, std::vector<std::string>& lines);

class TQuotedPrintable {
 public:
  // Encode: `stream` from its position to its end into `lines` (appended).
  TQuotedPrintable(TStream& stream, std::vector<std::string>& lines,
                   TPump& pump = TNullPump::Instance());
  // Decode: `lines` into `stream` at its position.
  TQuotedPrintable(const std::vector<std::string>& lines, TStream& stream,
                   TPump& pump = TNullPump::Instance());
  // Empty lines at the start and end of a range: left out for display (kTrim), kept for
  // a file, whose bytes must be exact (kKeep).
  enum class TEdgeLines { kTrim, kKeep };
  // Decode: the lines of [start, start + size) of `input` into `output`, exactly as
  // decoding the range's lines as a list (after removing the empty lines at both ends
  // with kTrim). Lines end at CR LF (or LF) and are read whole; nothing of the range is
  // held in memory beyond one buffer.
  TQuotedPrintable(TStream& input, int64_t start, int64_t size, TStream& output,
                   TPump& pump = TNullPump::Instance(), TEdgeLines edgeLines = TEdgeLines::kTrim);

  TQuotedPrintable(const TQuotedPrintable&) = delete;
  TQuotedPrintable& operator=(const TQuotedPrintable&) = delete;

  // CR LF, LF CR, CR CR and LF LF each count as one break; the stream's last byte is
  // kept even when it is a line break. Paragraphs of any length are encoded.
  void Encode();
  // A line ending in "=" is soft (the "=" and any blanks after it are dropped), any other
  // line gets CR LF.
  // "=" and two hexadecimal digits (either case) become that byte; any other "=" stays.
  // Paragraphs of any length are decoded.
  void Decode();

  bool Cancel = false;

 private:
  void DecodeRange(TBufferedOutput& out);

  TStream* stream_ = nullptr;
  std::vector<std::string>* encoded_ = nullptr;
  const std::vector<std::string>* lines_ = nullptr;
  TStream* input_ = nullptr;
  int64_t start_ = 0;
  int64_t size_ = 0;
  bool keepEdgeLines_ = false;
  TPump& pump_;
};

}  // namespace kestrel
