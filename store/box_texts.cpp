#include "store/box_texts.h"

#include <algorithm>

#include "store/file_handle.h"
#include "store/idx_record.h"

namespace kestrel {

std::string_view TBoxTexts::Text(const TIdxRecord& record) {
  const int64_t at = record.Offset();
  const int64_t length = record.Length();
  const int64_t held = static_cast<int64_t>(buffer_.size());
  const bool inOrder = nextAt_ < 0 || at == nextAt_;
  nextAt_ = at + length + static_cast<int64_t>(kSeparatorSize);
  if (at < bufferAt_ || at + length > bufferAt_ + held) {
    // Texts out of order get a read of their own, so that a shuffled box is not read many
    // times over.
    buffer_.resize(static_cast<size_t>(inOrder ? std::max(length, kReadAhead) : length));
    buffer_.resize(box_.ReadAt(at, buffer_.data(), buffer_.size()));
    bufferAt_ = at;
  }
  const std::string_view bytes(buffer_);
  return bytes.substr(static_cast<size_t>(at - bufferAt_), static_cast<size_t>(length));
}

}  // namespace kestrel
