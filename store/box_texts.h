#pragma once
// The texts of many messages of one box file, read through one buffer: a reader of message
// after message (an export, a search) makes one read for a run of small texts that lie one
// after another, as they do in a box that is only appended to, and one read per text
// otherwise.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

class TFileHandle;
struct TIdxRecord;

class TBoxTexts {
 public:
  // Read ahead this far when texts come in their order.
  static constexpr int64_t kReadAhead = 128 * 1024;

  explicit TBoxTexts(const TFileHandle& box) : box_(box) {}

  // The record's text (which the caller has checked lies inside the box file), valid until
  // the next call; shorter only when the file was cut meanwhile. Meant for texts that fit
  // in memory.
  std::string_view Text(const TIdxRecord& record);
  // The next text is the first of a new run: read ahead from it.
  void Restart() { nextAt_ = -1; }

 private:
  const TFileHandle& box_;
  std::string buffer_;
  int64_t bufferAt_ = 0;
  int64_t nextAt_ = -1;  // where the text after the last one would begin; -1: a new run
};

}  // namespace kestrel
