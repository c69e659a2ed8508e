#pragma once
// What a compose window holds, filled from the message it answers, forwards, sends again
// or edits, and stored through the encoder. Everything a compose window decides without
// its widgets is here, so that it can be checked without a window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/prompt.h"
#include "settings/pump.h"
#include "store/mail_head.h"

namespace kestrel {

class TRuntimeAddress;
class TSystemManager;
struct TOpenBook;

namespace composemode {
inline constexpr int kNew = 0;
inline constexpr int kReply = 1;
inline constexpr int kForward = 2;
inline constexpr int kSendAgain = 3;
inline constexpr int kEdit = 4;  // a message stored in a mailbox, edited in place
inline constexpr int kReplyAll = 5;
}  // namespace composemode

// Priority index of the window: 0 low, 1 normal, 2 high.
int PriorityIndexOf(uint8_t priority);
uint8_t PriorityOfIndex(int index);

struct TComposeDraft {
  // The mailbox the message belongs to (base path) and its number there, or kNoMessage
  // for a message not stored yet.
  std::string boxPath;
  int32_t number = kNoMessage;
  // Recipient fields one entry per line, as the window shows them.
  std::vector<std::string> to, cc, bcc;
  std::string replyTo;
  std::string subject;
  std::vector<std::string> body;  // lines without their ends
  std::vector<std::string> attachments;  // full paths
  int priorityIndex = 1;
  uint16_t label = 0;
  uint8_t state = sendstate::kSaved;  // the state a message keeps when stored on closing
};

struct TDraftSource {
  int mode = composemode::kNew;
  std::string boxPath;  // the source message's mailbox
  int32_t number = kNoMessage;
};

struct TDraftPlace {
  std::string outboxPath;
  TRuntimeAddress& names;  // remembers the recipients taken from the source
  bool originalReply = true;
  // The user's own address, left out of a reply to all (ASCII case ignored).
  std::string ownAddress;
  // Where the attachments of a forwarded message are written, one directory each.
  std::string attachmentDirectory;
  TPrompt& prompt;
  TPump& pump = TNullPump::Instance();
};

// A new message's draft, bound to the outbox.
TComposeDraft NewDraft(const std::string& outboxPath);

// The draft of `source` in its mode (composemode::kNew gives NewDraft): recipients (a
// reply goes to Reply-To, else From, shown by name while the name list keeps the
// address), subject with "Re: " or "Fw: ", the quoted or copied text, the attachments
// (the stored list of a message sent again or edited; the message's own, written to
// files, for a forward), its priority and label. Every mode but kEdit is bound to the
// outbox as a new message. A decoding failure is shown through the prompt and what was
// decoded is used; text::kErrorMessageDeleted for a message that is gone.
TComposeDraft BuildDraft(const TDraftSource& source, const TDraftPlace& place);

// The lines of the quoted text of a reply (`mode` kReply or kReplyAll) or a forward, or
// the text copied unchanged for the other modes.
struct TQuoteSource {
  double date = 0;        // the source's index date, for a reply's first line
  std::string from, to, subject;  // decoded, for a forward's first lines
  std::string text;       // the decoded body, CR LF line ends
};
std::vector<std::string> QuotedBody(int mode, const TQuoteSource& source);

// The entries of recipient lines that mail cannot go to, each with the reason in the
// user's words (text::kErrorNotValidMailAddress for one that names no address, the
// encoder's reason for one that names an address it will not write).
struct TRecipientFault {
  std::string entry;
  std::string reason;
};
std::vector<TRecipientFault> CheckRecipients(const std::vector<std::string>& lines,
                                             TSystemManager& manager, std::vector<TOpenBook>& books);

// Stores the draft through the encoder: complete and waiting to be sent when `queue`,
// else as typed and being written. A queued draft of another mailbox moves to the outbox
// as a new message. The head is dated today (the date alone); the draft takes the number
// it was stored under, and the windows hear of it (added or changed, and refreshed when
// `modified`). Encoder failures pass to the caller with the draft unchanged.
void StoreDraft(TComposeDraft& draft, bool queue, bool modified, TSystemManager& manager,
                std::vector<TOpenBook>& books);

}  // namespace kestrel
