#include "message/msg_encode.h"

#include <chrono>
#include <optional>
#include <random>

#include "settings/file_io.h"
#include "settings/setup_manager.h"
#include "kestrel_version.h"
#include "message/base64.h"
#include "text/charset.h"
#include "message/header_fields.h"
#include "message/attachment_name_fields.h"
#include "message/header_fold.h"
#include "message/header_words.h"
#include "message/mail_address.h"
#include "message/media_type.h"
#include "message/outgoing_fields.h"
#include "message/quoted_printable.h"
#include "text/text_bytes.h"
#include "message/uucode.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "store/line_io.h"

namespace kestrel {
namespace {

// SMTP refuses lines longer than this (without CR LF); a body holding one is sent
// quoted-printable, which breaks it with soft line breaks.
constexpr size_t kMaxSmtpLineBytes = 998;

// A line of exactly 998 bytes still passes; 999 is too long.
bool AnyLineTooLong(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.size() > kMaxSmtpLineBytes) return true;
  }
  return false;
}

// The lines of a text joined by CR LF (the inverse of JoinLines).
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n")) {
    lines.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 2);
  }
  // The rest after the last break is a line too, even when empty: "a\r\n" gives "a" and "", and an
  // empty text gives one empty line.
  lines.emplace_back(text);
  return lines;
}

// No break follows the last line, so SplitLines gets back the same number of lines for any list
// that is not empty.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += lines[i];
  }
  return joined;
}

// The file name without its directory.
std::string_view BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void WriteFolded(TStream& out, std::string_view line) {
  for (const std::string& physical : FoldHeaderLine(line)) WriteLine(out, physical);
}

// One field of address items: the first after the field name, every further one on a
// line of its own that begins with a space; all but the last end with ",". An item too
// long for one line is folded.
void WriteAddressField(TStream& out, std::string_view field,
                       const std::vector<std::string>& items) {
  // With no items nothing is written, not even the field name, so an empty CC or BCC leaves no
  // trace in the headers.
  for (size_t i = 0; i < items.size(); ++i) {
    std::string line = (i == 0 ? std::string(field) + " " : std::string(" ")) + items[i];
    // The comma is added before folding so that it counts towards the length of the line.
    if (i + 1 < items.size()) line += ",";
    for (const std::string& physical : FoldHeaderLine(line, i == 0 ? 0 : 1)) {
      WriteLine(out, physical);
    }
  }
}

// Why mail cannot go to `item`, resolved as `mailbox`; empty when it can.
std::string FaultOf(std::string_view item, const std::optional<TMailAddress>& mailbox) {
  if (mailbox && IsMailboxAddress(mailbox->address)) return {};
  const bool eightBit = mailbox && HasEightBit(mailbox->address);
  return LoadFormat(eightBit ? text::kRecipientNotAscii : text::kRecipientNotAnAddress, {item});
}

}  // namespace

TOutgoingSet ReadOutgoingSet(const TSetupManager& setup) {
  const std::string value = setup.Read(setting::kOutgoingCharSet);
  return EqualsNoCase(value, "UTF-8") || EqualsNoCase(value, "UTF8") ? TOutgoingSet::kUtf8
                                                                     : TOutgoingSet::kSystem;
}

std::string NewBoundary() {
  // The clock is mixed in so that the seed still varies where random_device yields a fixed
  // sequence.
  std::mt19937 random(static_cast<uint32_t>(
      std::random_device{}() ^
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
  std::uniform_int_distribution<int> digit(0, 8);
  std::string digits;
  for (int i = 0; i < 10; ++i) digits += static_cast<char>('0' + digit(random));
  // Quoted-printable and Base64 output cannot contain "=_", so text encoded in either way never
  // looks like this delimiter.
  return "=====_Condor" + digits + "_=====";
}

// The settings are read once, here, and the boundary is made once, because the header, every
// delimiter and the closing line must carry the same one.
TMsgEncode::TMsgEncode(std::string boxName, const TMailHead& head, const TSetupManager& setup,
                       TPrompt& prompt, TAddressLookup lookup, TPump& pump)
    : BoxName(std::move(boxName)),
      Head(head),
      Priority(head.priority),
      CharSet(setup.Read(setting::kCharSet)),
      OutgoingSet(ReadOutgoingSet(setup)),
      UseMime(setup.Read(setting::kUseMIME)),
      TextEncodeOff(!setup.Read(setting::kAutoTextEncode)),
      Boundary(NewBoundary()),
      prompt_(prompt),
      lookup_(std::move(lookup)),
      pump_(pump) {}

void TMsgEncode::Encode(bool complete) {
  TMailBox box(BoxName);
  if (box.IsEncrypted())
    throw Exception(std::string(LoadText(text::kErrorCannotWriteIntoEncrypted)));
  // Everything that can refuse the message is settled before a byte is written.
  DropMissingAttachments();
  TRecipients recipients;
  // A message only saved keeps what was typed; one to be sent has only real addresses.
  recipients.to = ExpandRecipients(ToLines, complete);
  if (recipients.to.empty()) throw Exception(std::string(LoadText(text::kErrorNoRecipientGiven)));
  recipients.cc = complete ? ExpandRecipients(CcLines, true) : CcLines;
  recipients.bcc = complete ? ExpandRecipients(BccLines, true) : BccLines;

  std::string boxFile = box.BeginAppend();
  {
    TFileStream out(boxFile, TFileStream::TMode::kAppend);
    WriteHeaders(out, recipients);
    if (complete) {
      WriteBody(out);
      if (UseMime) {
        WriteMimeAttachments(out);
      } else {
        WriteUuAttachments(out);
      }
    } else {
      WriteLine(out, "");
      for (const std::string& line : BodyLines) WriteLine(out, line);
    }
    out.Flush();
  }
  box.CompleteAppend(Head);
}

void TMsgEncode::DropMissingAttachments() {
  std::vector<std::string> present;
  for (const std::string& path : AttachmentFiles) {
    if (FileExists(path)) {
      present.push_back(path);
    } else {
      prompt_.Ask(LoadFormat(text::kErrorFileDoesNotExist, {std::string_view(path)}),
                  TMsgKind::kWarning, msgbtn::kOK);
    }
  }
  AttachmentFiles = std::move(present);
}

// A header text with an 8-bit byte goes out as encoded words: raw bytes in a header are
// guesswork for every reader.
std::string TMsgEncode::HeaderText(const std::string& text) const {
  return HasEightBit(text) ? EncodeHeaderWord(text, OutgoingSet) : text;
}

// The addresses of a stored value written again by the outgoing rules.
std::vector<std::string> TMsgEncode::FormatField(std::string_view value) const {
  std::vector<std::string> items;
  for (const TMailAddress& address : ParseAddressField(value)) {
    items.push_back(FormatAddress(address, OutgoingSet));
  }
  return items;
}

// A typed item is an address with its name ("Wang <w@x>", "\"Wang, Wu\" <w@x>"), a bare
// address, or a nickname looked up in the name list and the address books. With `check`,
// an item that comes to no address SMTP can carry is refused, naming the item: sent as it
// stands it would reach the envelope mangled (blanks dropped, raw 8-bit bytes).
std::vector<std::string> TMsgEncode::ExpandRecipients(const std::vector<std::string>& typed,
                                                      bool check) const {
  std::vector<std::string> expanded;
  for (const std::string& line : typed) {
    for (const std::string& item : SplitAddressItems(line)) {
      const std::optional<TMailAddress> mailbox = RecipientOf(item);
      if (check) CheckRecipient(item, mailbox);
      expanded.push_back(mailbox ? FormatAddress(*mailbox, OutgoingSet) : "<" + item + ">");
    }
  }
  return expanded;
}

std::optional<TMailAddress> TMsgEncode::RecipientOf(const std::string& item) const {
  return ResolveRecipient(item, lookup_);
}

void TMsgEncode::CheckRecipient(const std::string& item,
                                const std::optional<TMailAddress>& mailbox) {
  const std::string fault = FaultOf(item, mailbox);
  if (!fault.empty()) throw Exception(fault);
}

std::optional<TMailAddress> ResolveRecipient(std::string_view text, const TAddressLookup& lookup) {
  const std::string item(text);
  const TMailAddress parsed = ParseAddressItem(item);
  if (FindChar(item, '<') != kNotFound && !parsed.address.empty()) return parsed;
  const std::string address = lookup ? lookup(item) : (HasAtSign(item) ? item : std::string());
  if (address.empty() && !HasAtSign(parsed.address)) return std::nullopt;
  if (address.empty() || address == item) return parsed;  // "a@b", or "a@b (Name)"
  return TMailAddress{item, address};
}

std::string RecipientFault(std::string_view item, const TAddressLookup& lookup) {
  return FaultOf(item, ResolveRecipient(item, lookup));
}

void TMsgEncode::WriteHeaders(TStream& out, const TRecipients& recipients) {
  WriteAddressField(out, "From:", FormatField(From));
  if (!ReplyTo.empty()) WriteAddressField(out, "Reply-To:", FormatField(ReplyTo));
  WriteAddressField(out, "To:", recipients.to);
  WriteAddressField(out, "CC:", recipients.cc);
  WriteAddressField(out, "BCC:", recipients.bcc);
  WriteFolded(out, "Subject: " + HeaderText(Subject));
  // Any priority other than high or low writes no field.
  if (Priority == priority::kHigh) WriteLine(out, "X-Priority: 1 (Highest)");
  if (Priority == priority::kLow) WriteLine(out, "X-Priority: 5 (Lowest)");
  // A DateTime of 0 stands for the current time.
  WriteLine(out, "Date: " + MailDateText(DateTime != 0 ? DateTime : std::time(nullptr)));
  WriteLine(out, "Message-ID: " + NewMessageId(From));
  WriteLine(out, std::string("X-mailer: Kestrel ") + KESTREL_FILE_VERSION);
  // One path per line: the first follows the field name, later ones start with a space, which
  // makes them continuation lines of the same field.
  for (size_t i = 0; i < AttachmentFiles.size(); ++i) {
    std::string line = (i == 0 ? "X-OwlAttach: " : " ") + AttachmentFiles[i];
    if (i + 1 < AttachmentFiles.size()) line += ",";
    WriteLine(out, line);
  }
  if (UseMime) WriteLine(out, "Mime-Version: 1.0");
}

void TMsgEncode::WriteBody(TStream& out) {
  BodyLines.insert(BodyLines.end(), SignatureLines.begin(), SignatureLines.end());
  const bool eight = AnyLineEightBit(BodyLines);
  const TOutgoingText body = ToOutgoingSet(JoinLines(BodyLines), OutgoingSet, CharSet);
  const std::string& bodyCharset = body.charsetName;
  if (body.charsetName == "UTF-8") BodyLines = SplitLines(body.bytes);
  const bool quoted = UseMime && ((!TextEncodeOff && eight) || AnyLineTooLong(BodyLines));
  if (quoted) {
    TMemoryStream scratch(body.bytes);
    std::vector<std::string> encoded;
    TQuotedPrintable(scratch, encoded, pump_).Encode();
    BodyLines = std::move(encoded);
  }
  const std::string encodingLine =
      std::string("Content-Transfer-Encoding: ") + (quoted  ? "quoted-printable"
                                                    : eight ? "8bit"
                                                            : "7bit");
  const std::string textType = "Content-Type: text/plain; charset=\"" + bodyCharset + "\"";
  const bool multipart = UseMime && !AttachmentFiles.empty();

  std::vector<std::string> lines;
  if (multipart) {
    lines = {"Content-Type: multipart/mixed; boundary=\"" + Boundary + "\"",
             "",
             "This is a multi-part message in MIME format.",
             "",
             "--" + Boundary,
             textType,
             encodingLine,
             ""};
  } else {
    lines = {textType, encodingLine, ""};
  }
  lines.insert(lines.end(), BodyLines.begin(), BodyLines.end());
  if (multipart) lines.emplace_back();
  for (const std::string& line : lines) WriteLine(out, line);
}

// Continues the multipart body begun by WriteBody, each file being one more part after the text.
void TMsgEncode::WriteMimeAttachments(TStream& out) {
  for (const std::string& path : AttachmentFiles) {
    // File names on disk are mostly UTF-8; the name in the message is system text.
    const std::string name = charset::SniffToSystem(BaseName(path));
    WriteLine(out, "--" + Boundary);
    for (const std::string& line : AttachmentTypeLines(MimeTypeOf(path), name, OutgoingSet)) {
      WriteLine(out, line);
    }
    WriteLine(out, "Content-Transfer-Encoding: base64");
    for (const std::string& line : AttachmentDispositionLines(name)) WriteLine(out, line);
    WriteLine(out, "");
    TFileStream file(path, TFileStream::TMode::kRead);
    // The file is encoded straight from its stream into the mailbox stream, without first being
    // gathered in a string here.
    TBase64(file, 0, file.Size(), out, TTransferCodec::kEncode, pump_).Encode();
    WriteLine(out, "");
  }
  // The closing delimiter has two more hyphens. The test matches the one for `multipart` in
  // WriteBody, so a message without attachments gets no stray delimiter.
  if (!AttachmentFiles.empty()) WriteLine(out, "--" + Boundary + "--");
}

// Without MIME there are no parts: each file follows the body text as a block from "begin" to
// "end".
void TMsgEncode::WriteUuAttachments(TStream& out) {
  for (const std::string& path : AttachmentFiles) {
    // The "begin" line carries a Unix file mode, here read and write for the owner, and then the
    // name without its directory.
    WriteLine(out, "begin 600 " + std::string(BaseName(path)));
    TFileStream file(path, TFileStream::TMode::kRead);
    TUUCode codec(file, 0, file.Size(), out, TTransferCodec::kEncode, pump_);
    // The codec gets a handler only when the caller set one, since calling an empty std::function
    // would throw.
    if (OnProgress) {
      codec.OnProgress = [this](TTransferCodec&, int percent) { OnProgress(percent); };
    }
    codec.Encode();
    WriteLine(out, "end");
  }
}

}  // namespace kestrel
