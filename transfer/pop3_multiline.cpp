#include "transfer/pop3_multiline.h"

#include <cstring>

namespace kestrel {

// Copies a run of line bytes (no LF inside) and remembers whether it ended in CR, so that
// a following LF in the next chunk is known to be part of a CR LF.
void TMultilineDecoder::Emit(std::string& out, std::string_view bytes) {
  if (bytes.empty()) return;
  out.append(bytes);
  lastWasCR_ = bytes.back() == '\r';
}

bool TMultilineDecoder::Feed(std::string_view input, std::string& out, size_t& consumed) {
  size_t pos = 0;
  while (pos < input.size() && state_ != TState::kFinished) {
    char c = input[pos];
    switch (state_) {
      case TState::kLineStart:
        if (c == '.') {
          state_ = TState::kDot;
          ++pos;
        } else {
          state_ = TState::kInLine;
        }
        break;
      case TState::kDot:
        if (c == '\r') {
          state_ = TState::kDotCR;
          ++pos;
        } else if (c == '\n') {
          state_ = TState::kFinished;  // a server that ends lines with LF alone
          ++pos;
        } else {
          state_ = TState::kInLine;  // the stuffed dot is dropped; the byte is line text
        }
        break;
      case TState::kDotCR:
        if (c == '\n') {
          state_ = TState::kFinished;
          ++pos;
        } else {
          Emit(out, "\r");  // "." CR and more: a line of its own bytes, the dot dropped
          state_ = TState::kInLine;
        }
        break;
      case TState::kInLine: {
        const char* start = input.data() + pos;
        const void* found = std::memchr(start, '\n', input.size() - pos);
        if (found == nullptr) {
          Emit(out, input.substr(pos));
          pos = input.size();
          break;
        }
        size_t lineFeed = static_cast<size_t>(static_cast<const char*>(found) - input.data());
        Emit(out, input.substr(pos, lineFeed - pos));
        out.append(lastWasCR_ ? "\n" : "\r\n");
        lastWasCR_ = false;
        pos = lineFeed + 1;
        state_ = TState::kLineStart;
        break;
      }
      case TState::kFinished: break;
    }
  }
  consumed = pos;
  return state_ == TState::kFinished;
}

}  // namespace kestrel
