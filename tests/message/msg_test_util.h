#pragma once
// Small helpers of the decoder and encoder tests: messages written with "\n" for CR LF,
// and stored into a mailbox of a temporary directory.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "message/msg_decode.h"
#include "store/idx_file.h"
#include "settings/msg_identify.h"
#include "store/stream.h"

namespace kestrel::test {

// Every "\n" of `text` that is not already after a "\r" becomes CR LF.
inline std::string Crlf(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// Appends `text` as a new message to the mailbox `base`; returns its number.
inline int32_t StoreMessage(const std::string& base, std::string_view text) {
  TMailBox box(base);
  TMailHead head;
  head.number = kNoMessage;
  TMemoryStream stream{std::string(text)};
  box.AppendMessage(head, stream);
  return head.number;
}

// A decoder over the stored message, not yet decoded.
inline std::unique_ptr<TMsgDecode> StoredDecoder(const std::string& base, int32_t number) {
  TMailBox box(base);
  std::unique_ptr<TWindowStream> stream = box.OpenMessage(number);
  int64_t size = stream->Size();
  return std::make_unique<TMsgDecode>(std::move(stream), 0, size);
}

}  // namespace kestrel::test
