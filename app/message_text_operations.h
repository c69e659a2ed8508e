#pragma once
// The operations on one stored message's text: decoding it for display, reading its
// header lines, searching it for a text, and its plain-text form for saving or printing.
// Each opens the mailbox files it needs and closes them before it returns (a decoder
// keeps its message's box file open while it lives, as it reads its sections from it).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/prompt.h"
#include "settings/pump.h"
#include "message/msg_decode.h"
#include "store/idx_file.h"

namespace kestrel {

// A decoder on the stored message, decoded. A decoding failure is shown through `prompt`
// as a warning and the decoder is returned with what it has decoded so far. Raises
// text::kErrorMessageDeleted for a deleted or absent message; file errors pass on.
std::unique_ptr<TMsgDecode> DecodeMessage(const std::string& basePath, int32_t number,
                                          TPrompt& prompt, TPump& pump = TNullPump::Instance());

// The message's header lines as stored (whole, not unfolded), up to its first empty line.
// Leaves `lines` empty when the message is absent.
void ReadHeaderLines(TMailBox& box, int32_t number, std::vector<std::string>& lines);

// Searches messages of one mailbox, reading its index once for all of them. A search asks
// nothing: a message the decoder refuses is searched in its stored text and counted.
class TMessageSearch {
 public:
  explicit TMessageSearch(std::string basePath, TPump& pump = TNullPump::Instance());
  ~TMessageSearch();

  // True when `text` occurs in the From, To, Cc or Subject field (encoded words decoded)
  // or, unless headersOnly, in the decoded body. Without matchCase ASCII letters match in
  // either case. An absent or deleted message matches nothing. The box file is opened
  // once, each message read whole with one read, and a message whose body is shown as it
  // is stored is decoded only when its raw body holds the text. When the decoder refuses
  // the message (or a message inside it), its stored bytes, header and body, are searched
  // as they are.
  bool Matches(int32_t number, std::string_view text, bool matchCase, bool headersOnly);
  // How many of the messages searched so far the decoder refused.
  size_t Undecodable() const { return undecodable_; }

 private:
  // Messages larger than this are read through a stream of their own, not into memory.
  static constexpr int64_t kMaxReadWhole = 1 << 20;

  const TIdxRecord* FindRecord(int32_t number);
  std::unique_ptr<TStream> OpenMessage(const TIdxRecord& record);

  TMailBox box_;
  TPump& pump_;
  std::vector<TIdxRecord> records_;
  bool loaded_ = false;
  std::unique_ptr<TFileStream> boxFile_;
  int64_t boxSize_ = 0;
  size_t undecodable_ = 0;
};

// The test of TMessageSearch::Matches on one message's text, positions 0..size of
// `stream`. `undecodable` says whether the decoder refused the message, once it was tried.
struct TMessageMatch {
  bool found = false;
  bool undecodable = false;
};
TMessageMatch MessageMatches(std::unique_ptr<TStream> stream, std::string_view text, bool matchCase,
                             bool headersOnly, TPump& pump);

// One message searched as TMessageSearch::Matches does.
bool SearchMessage(const std::string& basePath, int32_t number, std::string_view text,
                   bool matchCase, bool headersOnly, TPump& pump = TNullPump::Instance());

struct TFindQuery {
  std::string text;
  bool matchCase = false;
  bool headersOnly = false;
};
struct TFindOutcome {
  std::optional<size_t> hit;  // the index in the searched list of the first match
  size_t undecodable = 0;     // messages before it (or in all, without one) searched raw
};
// Find Next: the messages `numbers` of one mailbox searched in the order given (the rows
// after the focused one) up to the first that matches.
TFindOutcome FindFirst(const std::string& basePath, const std::vector<int32_t>& numbers,
                       const TFindQuery& query, TPump& pump = TNullPump::Instance());
// What the status line says after a search that met `undecodable` refused messages
// (text::kStatusSearchedUndecodable); empty for none.
std::string UndecodableNote(size_t undecodable);

// A plain-text version of the message (its ViewMessage) appended to `lines`: sender,
// recipient, subject and date lines (text::kLabelSender, text::kLabelRecipient,
// text::kLabelSubject, text::kLabelDate; then text::kLabelServerRefusal with the reply of
// a server that refused it, if one did), an empty line, then the decoded body line by
// line. A decoding failure is shown through `prompt`; the lines built so far remain.
void MessageAsText(const std::string& basePath, int32_t number, std::vector<std::string>& lines,
                   TPrompt& prompt, TPump& pump = TNullPump::Instance());

// The save-as-text command once the file is chosen: MessageAsText of the first of
// `numbers` written to `fileName` (replaced), every line followed by CR LF. Nothing
// happens for an empty list.
void SaveMessageAsText(const std::string& basePath, const std::vector<int32_t>& numbers,
                       const std::string& fileName, TPrompt& prompt,
                       TPump& pump = TNullPump::Instance());

}  // namespace kestrel
