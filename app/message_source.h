#pragma once
// A stored message as it is, for the raw-source view: its lines (the header alone or the
// whole message) and a byte-exact copy into a file. The message's stretch of the box file
// stays open while the object lives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/stream.h"

namespace kestrel {

class TMessageSource {
 public:
  // Raises Exception(text::kErrorMessageDeleted) for a deleted or absent message.
  TMessageSource(const std::string& basePath, int32_t number);
  ~TMessageSource();

  // Fills `lines` (emptied first) with the message's lines from its start, without their
  // CR LF; `headerOnly` stops before the first empty line. Stops before the line that
  // would take the text past `maxBytes` and then returns false: the lines read so far stay.
  bool ReadLines(bool headerOnly, size_t maxBytes, std::vector<std::string>& lines);
  // Writes the whole message, unchanged, to `fileName` (created or replaced).
  void SaveAs(const std::string& fileName);
  int64_t Size() const { return stream_->Size(); }

 private:
  std::unique_ptr<TWindowStream> stream_;
};

}  // namespace kestrel
