#pragma once
// One message (or header) fetched by TPOP3, as handed to its OnMessage handler. The text
// is kept in memory up to 8192 bytes (or the limit its owner sets) and in an owner-only
// temporary file above that, so that a large message never sits whole in memory; the file
// goes with the message.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/stream.h"

namespace kestrel {

// Above this size a message is received into a temporary file, unless its owner sets
// another limit.
inline constexpr int64_t kMemoryMessageLimit = 8192;

// Where a message's text is written while it arrives: a memory stream, or a temporary
// file named "pop..." in the system's temporary directory, deleted with this object. A
// text in memory moves to the file as soon as it grows past the limit, whatever size the
// server announced, so that memory stays the same however large a message is.
class TMessageBody {
 public:
  // A body fit for a message of `expectedSize` bytes, in memory up to `memoryLimit` bytes.
  // Raises EFileException when the temporary file cannot be made.
  explicit TMessageBody(int64_t expectedSize, int64_t memoryLimit = kMemoryMessageLimit);
  ~TMessageBody();
  TMessageBody(const TMessageBody&) = delete;
  TMessageBody& operator=(const TMessageBody&) = delete;

  // Appends received bytes. Raises EFileException when the text must move to a temporary
  // file that cannot be made or written.
  void Write(std::string_view bytes);
  TStream& Stream() { return *stream_; }
  // Empty for a body in memory.
  const std::string& TempFileName() const { return tempFileName_; }

 private:
  void OpenTempFile();

  int64_t memoryLimit_;
  std::unique_ptr<TStream> stream_;
  std::string tempFileName_;
};

class TMailMessage {
 public:
  explicit TMailMessage(std::unique_ptr<TMessageBody> body);

  std::string From;     // raw value of the From field
  std::string Subject;  // raw value of the Subject field
  int32_t Size = 0;
  double Date = 0;  // parsed Date field; 0 when absent
  uint8_t Priority = 3;
  std::string Uidl;  // empty when unknown

  // The text as received, CR LF line ends; the position is the caller's to set.
  TStream& Stream() { return body_->Stream(); }
  const std::string& TempFileName() const { return body_->TempFileName(); }

  // From, Subject, Priority and Date from the header lines at the start of the text;
  // Size := the text's size. Raises Exception on a header that cannot be read.
  void ParseHeaders();

 private:
  std::unique_ptr<TMessageBody> body_;
};

// The trace line for a message from the start of its text: the display name of its From
// field, and ": " and the decoded Subject when there is one; empty without a From name.
std::string PeekText(std::string_view textStart);

}  // namespace kestrel
