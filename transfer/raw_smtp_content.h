#pragma once
// Turns a stored message into the text of an SMTP DATA command, streaming: the stored bytes
// arrive in chunks of any size and leave as wire bytes, so neither a message nor one of its
// lines is ever held whole.
//
// On the way the blind-copy list ("BCC") and the local attachment list ("X-OwlAttach") are
// removed from the header, with their folded continuation lines; every line that begins
// with "." gains one more "." (transparency); a bare LF ends a line like CR LF; and the end
// of the text is closed with ".". Everything else goes out as stored.

#include <string>
#include <string_view>

namespace kestrel {

class TSmtpContentFilter {
 public:
  // Wire bytes are appended to `out`; the caller sends and empties it as it likes.
  explicit TSmtpContentFilter(std::string& out) : out_(out) {}

  void Feed(std::string_view stored);
  // Ends the last line when the stored text did not, then appends "." CR LF.
  void Finish();

 private:
  enum class TLineMode { kStart, kKeep, kDrop };

  size_t FeedHeaderStart(std::string_view stored);
  size_t FeedLineRest(std::string_view stored);
  void DecideHeaderLine(bool lineEnded);
  void EndLine();

  std::string& out_;
  std::string prefix_;  // the start of a header line, held until its fate is known
  TLineMode mode_ = TLineMode::kStart;
  bool inHeader_ = true;
  bool skipping_ = false;   // inside a removed field: its continuation lines go too
  bool pendingCR_ = false;  // a CR at a chunk's end whose LF may follow in the next chunk
};

}  // namespace kestrel
