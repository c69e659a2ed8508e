#pragma once
// Standard mbox files in the mboxrd form that other mail programs read and write. Each
// message begins with a "From " line (the envelope sender and the date in asctime form)
// and ends with an empty line; a line of the message that begins with any number of ">"
// and then "From " gets one ">" more when written and loses one when read, so that every
// message reads back exactly as it was written. The file keeps the local line end (LF),
// as the other programs that read it expect: the CR LF of stored mail is written as LF and
// comes back as CR LF, so that an export of an import of an export is the same file.
// Messages are streamed line by line: none is held whole in memory.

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
  // Appends the message [0, size) of `text` with its "From " line, the quoting above, its
  // lines ended by LF, a line end when its last line has none, and the empty line.
  void Write(TStream& text, double date);
  // The same for a message at hand.
  void Write(std::string_view text, double date);
  // Hands what is gathered to the output stream (done by Write whenever much is).
  void Flush();

 private:
  void WriteFromLine(TStream& text, double date);
  // Adds the lines of `bytes`; a last piece without LF waits for the rest of its line.
  void AddText(std::string_view bytes);
  void AddLine(std::string_view line);
  void EndMessage();

  TStream& out_;
  std::string gathered_;  // for out_: many small lines go down in a few large writes
  std::string partLine_;  // the start of a line whose end is still to come
  TMemoryStream header_;       // a message's header block, for its "From " line
  THeaderLines senderLines_;   // the lines of it that name the sender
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
