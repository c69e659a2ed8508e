// The envelope of one outbox message: sender, recipients and subject from its own header.

#include <string>
#include <unordered_set>

#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/mail_address.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "text/text_bytes.h"
#include "store/idx_file.h"
#include "store/line_io.h"
#include "transfer/raw_smtp.h"

namespace kestrel {

namespace {
// The header of an outbox message is the encoder's few lines; one beyond this size is no
// message of ours, and reading on would hold an unbounded text in memory.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;

THeaderLines ReadHeaderLines(TStream& message) {
  THeaderLines lines;
  size_t bytes = 0;
  message.SetPosition(0);
  while (message.Position() < message.Size()) {
    std::string line = ReadLine(message);
    if (line.empty()) break;
    bytes += line.size();
    if (bytes > kMaxHeaderBytes)
      throw ERawSmtpError(std::string(LoadText(text::kErrorHeaderTooLong)));
    lines.push_back(std::move(line));
  }
  return lines;
}

// The bare address of one item ("Wang <w@x>", "\"Wang, Wu\" <w@x>", "w@x (Wang)"); empty
// when it has none.
std::string AddressOfItem(std::string_view item) {
  const std::vector<TMailAddress> addresses = ParseAddressField(item);
  return addresses.empty() ? std::string() : addresses.front().address;
}

// The items of an address field, split by the rules of mail: a comma inside a quoted
// name does not end an item.
void ReadAddressItems(const THeaderLines& header, std::string_view field,
                      std::vector<std::string>& target) {
  for (std::string& item : SplitAddressItems(GetHeaderField(header, field))) {
    target.push_back(std::move(item));
  }
}

// True when the text holds a byte of 128 or more.
bool HasEightBitText(TStream& message) {
  constexpr size_t kChunk = 64 * 1024;
  std::string chunk(kChunk, '\0');
  message.SetPosition(0);
  for (size_t got; (got = message.Read(chunk.data(), chunk.size())) > 0;) {
    if (HasEightBit(std::string_view(chunk.data(), got))) return true;
  }
  return false;
}
}  // namespace

// The index records of the run's messages, read once for the whole run (the first record
// of an identity counts, as in every lookup of the store).
void TRawSMTP::ReadLocations() {
  std::unordered_set<int32_t> wanted(messages_.begin(), messages_.end());
  mailbox_->ScanRecords([&](const TIdxRecord& record, int64_t) {
    if (wanted.count(record.Identity())) locations_.try_emplace(record.Identity(), record);
    return true;
  });
  locationsRead_ = true;
}

std::unique_ptr<TWindowStream> TRawSMTP::OpenMessage(int32_t identity) {
  if (!locationsRead_) ReadLocations();
  auto found = locations_.find(identity);
  if (found == locations_.end()) {
    throw ERawSmtpError(LoadFormat(text::kErrorMessageNotFound, {int64_t{identity}}));
  }
  const TIdxRecord& record = found->second;
  if (record.Deleted()) throw Exception(std::string(LoadText(text::kErrorMessageDeleted)));
  auto box = std::make_unique<TFileStream>(mailbox_->BoxFileName(), TFileStream::TMode::kRead);
  if (record.Offset() < 0 || record.Length() < 0 ||
      int64_t{record.Offset()} + record.Length() > box->Size()) {
    RaiseFileError(EFileException::kRead, mailbox_->BoxFileName());
  }
  return std::make_unique<TWindowStream>(std::move(box), record.Offset(), record.Length());
}

void TRawSMTP::LoadEnvelope(int32_t identity) {
  toList_.clear();
  ccList_.clear();
  bccList_.clear();
  message_ = OpenMessage(identity);
  THeaderLines header = ReadHeaderLines(*message_);
  rawFrom_ = GetHeaderField(header, "From:");
  mailFrom_ = DecodeHeaderWord(rawFrom_);
  mailSubject_ = DecodeHeaderWord(GetHeaderField(header, "Subject:"));
  ReadAddressItems(header, "To:", toList_);
  ReadAddressItems(header, "CC:", ccList_);
  ReadAddressItems(header, "BCC:", bccList_);
  eightBit_ = HasEightBitText(*message_);
  mime_ = !GetHeaderField(header, "Mime-Version:").empty();
}

std::vector<std::string> TRawSMTP::Recipients() const {
  std::vector<std::string> addresses;
  for (const auto* list : {&toList_, &ccList_, &bccList_}) {
    for (const std::string& item : *list) {
      std::string address = AddressOfItem(item);
      if (!address.empty()) addresses.push_back(std::move(address));
    }
  }
  return addresses;
}

// The first address of the From field: a reverse path names one mailbox. It is taken
// from the field as stored, since a decoded name may hold a comma.
std::string TRawSMTP::SenderAddress() const {
  const std::vector<TMailAddress> addresses = ParseAddressField(rawFrom_);
  return addresses.empty() ? std::string() : addresses.front().address;
}

std::string TRawSMTP::ContentTrace() const {
  std::string to = toList_.empty() ? "<No To>" : DisplayNameOf(DecodeHeaderWord(toList_.front()));
  return to + ": " + mailSubject_;
}

std::string TRawSMTP::UnsendableRecipient(const std::vector<std::string>& recipients) const {
  for (const std::string& address : recipients) {
    if (IsMailboxAddress(address)) continue;
    return LoadFormat(
        HasEightBit(address) ? text::kRecipientNotAscii : text::kRecipientNotAnAddress,
        {std::string_view(address)});
  }
  return {};
}

bool TRawSMTP::SendEnvelope(int32_t identity) {
  SetStatus(mailstatus::kSendingEnvelope);
  // Checked before MAIL, so that no half-begun transaction is left on the server.
  std::vector<std::string> recipients = Recipients();
  if (recipients.empty()) throw ERawSmtpError(std::string(LoadText(text::kErrorNoRecipientGiven)));
  // A message queued before recipients were checked may name one that would reach the
  // envelope mangled; it goes to nobody.
  const std::string unsendable = UnsendableRecipient(recipients);
  if (!unsendable.empty()) {
    Refuse(identity, unsendable, false);
    return false;
  }
  // 8-bit text goes as it is to a server that takes it; to any other it is made 7-bit on
  // the way (SendContent).
  const std::string body = eightBit_ && Offers("8BITMIME") ? " BODY=8BITMIME" : "";
  TSmtpReply reply = Command("MAIL FROM:<" + SenderAddress() + ">" + body, kMailReplySeconds);
  if (IsPermanentRefusal(reply)) {
    Refuse(identity, reply.Text(), true);
    return false;
  }
  CheckReply(reply);
  // A recipient refused for good holds the whole message back: sent to the others only,
  // it would be marked sent while one of them never gets it.
  std::string refusals;
  for (const std::string& address : recipients) {
    reply = Command("RCPT TO:<" + address + ">", kRcptReplySeconds);
    if (IsPermanentRefusal(reply)) {
      refusals += (refusals.empty() ? "" : "\r\n") + reply.Text();
    } else {
      CheckReply(reply);
    }
  }
  if (!refusals.empty()) {
    Refuse(identity, refusals, true);
    return false;
  }
  return true;
}

}  // namespace kestrel
