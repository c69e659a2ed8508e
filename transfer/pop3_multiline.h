#pragma once
// The body of a multi-line POP3 answer (RETR, TOP, the lists of UIDL and LIST) as it
// arrives in chunks of any size: the end line "." is found even when it is split between
// chunks, byte-stuffing is undone ("..x" is ".x"), and every LF without its CR becomes
// CR LF. Bytes after the end line are left to the caller, for the next answer of a
// pipelined series.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

class TMultilineDecoder {
 public:
  // Decodes from `input`, appending body bytes to `out`. Returns true once the end line
  // has been read; `consumed` tells how many bytes of `input` were used (all of them
  // unless the end line came).
  bool Feed(std::string_view input, std::string& out, size_t& consumed);
  bool Finished() const { return state_ == TState::kFinished; }

 private:
  enum class TState { kLineStart, kDot, kDotCR, kInLine, kFinished };
  void Emit(std::string& out, std::string_view bytes);

  TState state_ = TState::kLineStart;
  bool lastWasCR_ = false;
};

}  // namespace kestrel
