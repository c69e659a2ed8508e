#pragma once
// A stored message as the windows and the command line show it: the envelope as display
// texts, the body as text and the list of attachments. The mailbox window's preview, the
// message viewer and the command line's `show` are all built from it, so that they cannot
// show one message two ways.

#include <cstdint>
#include <string>
#include <vector>

#include "settings/pump.h"

namespace kestrel {

class TMsgDecode;
class TPrompt;

// Display names and bare addresses of one address field, encoded words decoded, each
// list joined by ", ".
struct TAddressView {
  std::string names;
  std::string addresses;
};

struct TEnvelopeView {
  TAddressView from;
  TAddressView to;
  TAddressView cc;
  std::string subject;
  // The Date field as an index date-time (0 without one) and as text (DateText,
  // TDateForm::kMinuteSet; empty without one).
  double date = 0;
  std::string dateText;
  uint8_t priority = 3;  // 1 high, 3 normal, 5 low
  // Why a server refused the message when it was last sent (TSendRefusals); empty when
  // none did.
  std::string refusal;
};

struct TAttachmentView {
  std::string name;      // decoded, system set; may be empty
  std::string mimeType;  // lower case, "application/octet-stream" when nothing tells
  int64_t encodedSize;   // the bytes of its data as stored
  // The decoded size, estimated without decoding: three quarters of the data for Base64
  // and UU, the data's length otherwise.
  int64_t size;
};

struct TMessageView {
  TEnvelopeView envelope;
  std::string body;  // the decoded text, system set, CR LF line ends
  std::vector<TAttachmentView> attachments;
};

// The envelope of a decoded message. Header fields are matched with their colon, so an
// mbox "From " line above the header is never taken for the sender.
TEnvelopeView EnvelopeOf(const TMsgDecode& decoder);
std::vector<TAttachmentView> AttachmentsOf(const TMsgDecode& decoder);

// The message `number` of the mailbox at `basePath`, decoded (DecodeMessage: a decoding
// failure is shown through `prompt` and what was decoded is returned). Raises
// text::kErrorMessageDeleted for a deleted or absent message.
TMessageView ViewMessage(const std::string& basePath, int32_t number, TPrompt& prompt,
                         TPump& pump = TNullPump::Instance());

}  // namespace kestrel
