#pragma once
// The message encoder: writes a composed message straight into a mailbox's box file
// (normally the outbox) as Internet mail and adds its index record. A message queued for
// sending is written complete (header block, MIME structure, quoted-printable body when
// needed, Base64 or UU attachments streamed from their files); a message only saved is
// written as header block and the body as typed.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "message/header_words.h"
#include "message/mail_address.h"
#include "settings/prompt.h"
#include "settings/pump.h"
#include "store/mail_head.h"
#include "store/stream.h"

namespace kestrel {

class TSetupManager;

// The address of a typed recipient item (a nickname or an address), looked up in the
// run's name list and the address books; empty when none is known.
using TAddressLookup = std::function<std::string(std::string_view item)>;

class TMsgEncode {
 public:
  // Reads "CharSet", "OutgoingCharSet", "UseMIME" and "AutoTextEncode" of section "Send".
  // Without `lookup`, an item that contains "@" is its own address.
  TMsgEncode(std::string boxName, const TMailHead& head, const TSetupManager& setup,
             TPrompt& prompt, TAddressLookup lookup = {}, TPump& pump = TNullPump::Instance());

  // Writes the message into the box and adds (or, for a head with a number, rewrites) its
  // index record; Head.number becomes the record's identity. Raises Exception
  // text::kErrorCannotWriteIntoEncrypted on an enciphered box,
  // Exception(text::kErrorNoRecipientGiven) when no recipient is left and, for a complete message,
  // an Exception naming a recipient that is no address SMTP can carry, in each case before anything
  // is written. A missing attachment file is reported through the prompt
  // (text::kErrorFileDoesNotExist) and left out.
  void Encode(bool complete);

  std::string BoxName;
  TMailHead Head;
  uint8_t Priority;
  // The sender as an address item ("Wang <w@x>", "\"Wang, Wu\" <w@x>", "w@x"); written
  // again by the rules of outgoing addresses.
  std::string From;
  std::string ReplyTo;
  std::vector<std::string> ToLines;
  std::vector<std::string> CcLines;
  std::vector<std::string> BccLines;
  std::string Subject;
  std::vector<std::string> BodyLines;
  std::vector<std::string> SignatureLines;
  std::vector<std::string> AttachmentFiles;  // full paths
  std::string CharSet;                       // the set named for 7-bit text
  TOutgoingSet OutgoingSet;
  bool UseMime;
  bool TextEncodeOff;
  std::string Boundary;
  // Progress of UU attachments.
  std::function<void(int percent)> OnProgress;
  // The time written in "Date:"; the clock when 0.
  std::time_t DateTime = 0;

 private:
  struct TRecipients {
    std::vector<std::string> to, cc, bcc;
  };

  void DropMissingAttachments();
  std::vector<std::string> ExpandRecipients(const std::vector<std::string>& typed,
                                            bool check) const;
  // The mailbox a typed item names; none when it names none.
  std::optional<TMailAddress> RecipientOf(const std::string& item) const;
  static void CheckRecipient(const std::string& item, const std::optional<TMailAddress>& mailbox);
  std::vector<std::string> FormatField(std::string_view value) const;
  std::string HeaderText(const std::string& text) const;
  void WriteHeaders(TStream& out, const TRecipients& recipients);
  void WriteBody(TStream& out);
  void WriteMimeAttachments(TStream& out);
  void WriteUuAttachments(TStream& out);

  TPrompt& prompt_;
  TAddressLookup lookup_;
  TPump& pump_;
};

// The "OutgoingCharSet" setting: UTF-8 when it says so (in any letter case, with or
// without the hyphen), the system set otherwise.
TOutgoingSet ReadOutgoingSet(const TSetupManager& setup);

// The mailbox a typed recipient item names, looked up as the encoder looks it up; none when
// it names none.
std::optional<TMailAddress> ResolveRecipient(std::string_view item, const TAddressLookup& lookup);
// Why the encoder refuses to send to `item` (text::kRecipientNotAnAddress,
// text::kRecipientNotAscii), in the user's words; empty when it takes it.
std::string RecipientFault(std::string_view item, const TAddressLookup& lookup);

// "=====_Condor" + ten random digits from 0..8 + "_=====".
std::string NewBoundary();

}  // namespace kestrel
