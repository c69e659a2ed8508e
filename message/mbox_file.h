#pragma once
// Standard mbox files in the mboxrd form that other mail programs read and write. Each
// message begins with a "From " line (the envelope sender and the date in asctime form)
// and ends with an empty line; a line of the message that begins with any number of ">"
// and then "From " gets one ">" more when written and loses one when read, so that every
// message reads back exactly as it was written. Messages are streamed line by line: none
// is held whole in memory.

#include <functional>
#include <string>
#include <string_view>

#include "message/header_fields.h"
#include "store/stream.h"

namespace kestrel {

// The "From " line of a message: "From " + the address of its Return-Path field, else of
// its From field, else "MAILER-DAEMON", then the date (an index date; 0: now) as
// "Tue Dec 22 11:32:51 2026". Ends with LF.
std::string MboxFromLine(const THeaderLines& headers, double date);

class TMboxWriter {
 public:
  explicit TMboxWriter(TStream& out) : out_(out) {}
  // Appends the message [0, size) of `text`, byte for byte, with its "From " line, the
  // quoting above, a line end when its last line has none, and the empty line.
  void Write(TStream& text, double date);

 private:
  TStream& out_;
};

class TMboxReader {
 public:
  explicit TMboxReader(TStream& in) : in_(in) {}
  // The next message's bytes, handed to `write` in pieces, without its "From " line and
  // the empty line that ends it, unquoted. Lines ended by a bare LF (as other programs
  // write them) get CR LF, the line end of stored mail; CR LF lines stay as they are.
  // Text before the first "From " line is skipped. False when no message is left.
  bool Next(const std::function<void(std::string_view bytes)>& write);

 private:
  // The next line with its LF (none on a last line without one); false at the end.
  bool ReadLine(std::string& line);

  TStream& in_;
  std::string buffer_;
  size_t used_ = 0;
  bool atMessage_ = false;  // a "From " line was read, its message not yet
};

}  // namespace kestrel
