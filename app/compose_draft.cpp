#include "app/compose_draft.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "addressbook/address_books.h"
#include "app/message_text_operations.h"
#include "app/system_manager.h"
#include "message/date_text.h"
#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/mail_address.h"
#include "message/msg_decode.h"
#include "message/msg_encode.h"
#include "message/runtime_address.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "settings/root_files.h"
#include "store/day_count.h"
#include "store/idx_file.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

bool IsReply(int mode) { return mode == composemode::kReply || mode == composemode::kReplyAll; }

// A recipient as the window shows it: its display name, quoted when a comma in it would
// split the line into two entries.
std::string ShownName(const std::string& name) {
  if (FindChar(name, ',') == kNotFound) return name;
  return "\"" + name + "\"";
}

// The items of an address field, decoded, each remembered in the name list so that its
// shown name resolves to its address. Items without an address are left out.
std::vector<TMailAddress> RememberField(const THeaderLines& headers, std::string_view field,
                                        std::string_view charset, TRuntimeAddress& names) {
  std::vector<std::string> items;
  GetHeaderList(headers, field, items);
  std::vector<TMailAddress> found;
  for (const std::string& item : items) {
    // Decoded after the split, so that a comma inside a decoded name does not split it.
    TMailAddress mailbox = ParseAddressItem(item);
    if (mailbox.address.empty()) continue;
    mailbox.name = DecodeHeaderWord(mailbox.name, charset);
    if (mailbox.name.empty()) mailbox.name = mailbox.address;
    const std::string shown = ShownName(mailbox.name);
    names.RemoveName(shown);
    names.Add(shown, mailbox.address);
    found.push_back(std::move(mailbox));
  }
  return found;
}

std::string ShownNames(const std::vector<TMailAddress>& list) {
  std::string line;
  for (const TMailAddress& mailbox : list) {
    if (!line.empty()) line += ", ";
    line += ShownName(mailbox.name);
  }
  return line;
}

void AddLine(std::vector<std::string>& lines, const std::string& line) {
  if (!line.empty()) lines.push_back(line);
}

// Reply to all: the source's other recipients, without the user and without anyone
// already named.
void AddOthers(const std::vector<TMailAddress>& list, const std::string& own,
               std::vector<std::string>& seen, std::vector<std::string>& lines) {
  for (const TMailAddress& mailbox : list) {
    bool known = EqualsNoCase(mailbox.address, own);
    for (const std::string& address : seen) known = known || EqualsNoCase(address, mailbox.address);
    if (known) continue;
    seen.push_back(mailbox.address);
    lines.push_back(ShownName(mailbox.name));
  }
}

void FillRecipients(int mode, const THeaderLines& headers, std::string_view charset,
                    const TDraftPlace& place, TComposeDraft& draft) {
  std::vector<TMailAddress> sender;
  if (IsReply(mode)) {
    sender = RememberField(headers, "Reply-To:", charset, place.names);
    if (sender.empty()) sender = RememberField(headers, "From:", charset, place.names);
    AddLine(draft.to, ShownNames(sender));
  }
  const std::vector<TMailAddress> to = RememberField(headers, "To:", charset, place.names);
  const std::vector<TMailAddress> cc = RememberField(headers, "CC:", charset, place.names);
  const std::vector<TMailAddress> bcc = RememberField(headers, "BCC:", charset, place.names);
  if (mode == composemode::kReplyAll) {
    std::vector<std::string> seen;
    for (const TMailAddress& mailbox : sender) seen.push_back(mailbox.address);
    AddOthers(to, place.ownAddress, seen, draft.to);
    AddOthers(cc, place.ownAddress, seen, draft.cc);
  }
  if (mode != composemode::kSendAgain && mode != composemode::kEdit) return;
  for (const TMailAddress& mailbox : to) draft.to.push_back(ShownName(mailbox.name));
  for (const TMailAddress& mailbox : cc) draft.cc.push_back(ShownName(mailbox.name));
  for (const TMailAddress& mailbox : bcc) draft.bcc.push_back(ShownName(mailbox.name));
}

// Attachment `index` of `decoder` written to a file of its own name in a new directory
// inside `directory`.
std::string WriteAttachment(TMsgDecode& decoder, size_t index, const std::string& directory) {
  if (directory.empty()) throw EFileException(EFileException::kCreate, directory);
  std::string pattern = JoinPath(directory, "fwXXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) throw EFileException(EFileException::kCreate, pattern);
  return decoder.SaveAttachToDirectory(index, pattern);
}

std::vector<std::string> WriteAttachments(TMsgDecode& decoder, const std::string& directory) {
  std::vector<std::string> files;
  for (size_t i = 0; i < decoder.Attachments().size(); ++i)
    files.push_back(WriteAttachment(decoder, i, directory));
  return files;
}

// A complete message carries the listed files in their order: one that is gone since (a
// forwarded attachment written for an earlier run) is taken from the message itself.
void RecoverMissingFiles(TMsgDecode& decoder, const std::string& directory,
                         std::vector<std::string>& files) {
  if (files.size() != decoder.Attachments().size()) return;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!FileExists(files[i])) files[i] = WriteAttachment(decoder, i, directory);
  }
}

// `writtenHere`: the message was written by this program (it is not a received one), so
// that its stored list names files of this machine. A received message's list is the
// sender's word and is not followed: it could name any file here.
std::vector<std::string> FillAttachments(int mode, TMsgDecode& decoder, const TDraftPlace& place,
                                         bool writtenHere) {
  std::vector<std::string> files;
  if ((mode == composemode::kSendAgain || mode == composemode::kEdit) && writtenHere) {
    GetHeaderList(decoder.Headers(), "X-OwlAttach:", files);
    RecoverMissingFiles(decoder, place.attachmentDirectory, files);
  }
  // A message sent again that was never written here (a received one) has no stored list
  // of its own: its attachments go with it.
  const bool ownFiles =
      mode == composemode::kForward || (mode == composemode::kSendAgain && files.empty());
  if (ownFiles && !decoder.Attachments().empty())
    files = WriteAttachments(decoder, place.attachmentDirectory);
  return files;
}

std::string SubjectOf(int mode, const std::string& subject) {
  if (IsReply(mode)) return "Re: " + subject;
  if (mode == composemode::kForward) return "Fw: " + subject;
  return subject;
}

std::string DecodedField(const TMsgDecode& decoder, std::string_view field) {
  return DecodeHeaderWord(GetHeaderField(decoder.Headers(), field), decoder.TextCharset());
}

std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    from = end + 1;
  }
  return lines;
}

// The first line of the address part of a stored head: the first entry of the first line.
std::string FirstEntry(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::vector<std::string> items = SplitAddressItems(line);
    if (!items.empty()) return items.front();
  }
  return {};
}

// The signature to put under `body`: none when the body already ends with it, as the text
// of a stored message does when it is edited or sent again.
std::vector<std::string> SignatureToAdd(const std::vector<std::string>& body,
                                        std::vector<std::string> signature) {
  const bool signed_ =
      !signature.empty() && body.size() >= signature.size() &&
      std::equal(signature.begin(), signature.end(), body.end() - signature.size());
  if (signed_) signature.clear();
  return signature;
}

}  // namespace

int PriorityIndexOf(uint8_t value) {
  if (value == priority::kHigh) return 2;
  if (value == priority::kLow) return 0;
  return 1;
}

uint8_t PriorityOfIndex(int index) {
  if (index == 2) return priority::kHigh;
  if (index == 0) return priority::kLow;
  return priority::kNormal;
}

TComposeDraft NewDraft(const std::string& outboxPath) {
  TComposeDraft draft;
  draft.boxPath = outboxPath;
  return draft;
}

std::vector<std::string> QuotedBody(int mode, const TQuoteSource& source) {
  std::vector<std::string> lines;
  const bool quote = IsReply(mode) || mode == composemode::kForward;
  if (IsReply(mode)) {
    const bool midnight = source.date == std::floor(source.date);
    lines.push_back("At " + DateText(source.date, midnight ? TDateForm::kDay : TDateForm::kSecond) +
                    ", you wrote:");
  } else if (mode == composemode::kForward) {
    lines.push_back(">From: " + source.from);
    lines.push_back(">To: " + source.to);
    lines.push_back(">Subject: " + source.subject);
    lines.emplace_back();
  }
  for (std::string& line : TextLines(source.text)) lines.push_back(quote ? ">" + line : line);
  return lines;
}

TComposeDraft BuildDraft(const TDraftSource& source, const TDraftPlace& place) {
  if (source.mode == composemode::kNew || source.number == kNoMessage)
    return NewDraft(source.mode == composemode::kEdit ? source.boxPath : place.outboxPath);
  TMailHead head;
  {
    TMailBox box(source.boxPath);
    if (!box.ReadHead(source.number, head))
      throw Exception(std::string(LoadText(text::kErrorMessageDeleted)));
  }
  std::unique_ptr<TMsgDecode> decoder =
      DecodeMessage(source.boxPath, source.number, place.prompt, place.pump);
  const int mode = source.mode;
  TComposeDraft draft;
  FillRecipients(mode, decoder->Headers(), decoder->TextCharset(), place, draft);
  draft.attachments = FillAttachments(mode, *decoder, place, head.state != sendstate::kReceived);
  draft.subject = SubjectOf(mode, DecodedField(*decoder, "Subject:"));
  if (!IsReply(mode) || place.originalReply) {
    draft.body =
        QuotedBody(mode, {head.date, DecodedField(*decoder, "From:"), DecodedField(*decoder, "To:"),
                          DecodedField(*decoder, "Subject:"), decoder->Text()});
  }
  draft.priorityIndex = PriorityIndexOf(head.priority);
  draft.label = head.label;
  draft.state = head.state;
  if (mode == composemode::kEdit) {
    draft.boxPath = source.boxPath;
    draft.number = source.number;
  } else {
    draft.boxPath = place.outboxPath;
  }
  return draft;
}

std::vector<TRecipientFault> CheckRecipients(const std::vector<std::string>& lines,
                                             TSystemManager& manager,
                                             std::vector<TOpenBook>& books) {
  const TAddressLookup lookup = [&](std::string_view item) {
    return LookupAddress(item, manager.Names(), books);
  };
  std::vector<TRecipientFault> faults;
  for (const std::string& line : lines) {
    for (const std::string& entry : SplitAddressItems(line)) {
      std::string reason =
          ResolveRecipient(entry, lookup)
              ? RecipientFault(entry, lookup)
              : LoadFormat(text::kErrorNotValidMailAddress, {std::string_view(entry)});
      if (!reason.empty()) faults.push_back({entry, std::move(reason)});
    }
  }
  return faults;
}

void StoreDraft(TComposeDraft& draft, bool queue, bool modified, TSystemManager& manager,
                std::vector<TOpenBook>& books) {
  const TBoxRegistry& registry = manager.Registry();
  const std::string outbox = registry.GetBoxPath(boxkind::kOutbox);
  TComposeDraft stored = draft;
  if (queue && !EqualsNoCase(stored.boxPath, outbox)) {
    stored.boxPath = outbox;
    stored.number = kNoMessage;
  }
  TMailHead head;
  head.number = stored.number;
  head.state = queue ? sendstate::kQueued : sendstate::kSaved;
  head.label = stored.label;
  head.attachments = stored.attachments.empty() ? 0 : 1;
  head.date = std::floor(DayCountNow());
  head.priority = PriorityOfIndex(stored.priorityIndex);
  head.address = CutText(FirstEntry(stored.to), kHeadTextMaxBytes);
  head.subject = CutText(stored.subject, kHeadTextMaxBytes);
  const TSetupManager& setup = manager.Setup();
  TMsgEncode encoder(stored.boxPath, head, setup, manager.Prompt(), [&](std::string_view item) {
    return LookupAddress(item, manager.Names(), books);
  });
  encoder.From = manager.SenderAddress();
  if (!TrimBlanks(stored.replyTo).empty()) {
    const std::string entry(TrimBlanks(stored.replyTo));
    const std::string address = LookupAddress(entry, manager.Names(), books);
    encoder.ReplyTo = address.empty() || address == entry ? entry : entry + " <" + address + ">";
  }
  encoder.ToLines = stored.to;
  encoder.CcLines = stored.cc;
  encoder.BccLines = stored.bcc;
  encoder.Subject = stored.subject;
  encoder.BodyLines = stored.body;
  encoder.AttachmentFiles = stored.attachments;
  encoder.SignatureLines = SignatureToAdd(stored.body, LoadSignature(setup, manager.Prompt()));
  const bool isNew = stored.number == kNoMessage;
  encoder.Encode(queue);
  stored.number = encoder.Head.number;
  stored.state = head.state;
  draft = std::move(stored);
  const std::string name = registry.NameOfPath(draft.boxPath);
  manager.NotifyMessages(name, {draft.number}, isNew ? TMsgsChange::kAdded : TMsgsChange::kChanged);
  if (modified) manager.NotifyRefresh(name, draft.number);
}

}  // namespace kestrel
