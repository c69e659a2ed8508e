#include "message/msg_encode.h"

#include <chrono>
#include <random>

#include "settings/file_io.h"
#include "settings/setup_manager.h"
#include "kestrel_version.h"
#include "message/base64.h"
#include "text/charset.h"
#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/media_type.h"
#include "message/outgoing_fields.h"
#include "message/quoted_printable.h"
#include "text/text_bytes.h"
#include "message/uucode.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "store/line_io.h"

namespace kestrel {
namespace {

// SMTP refuses lines longer than this (without CR LF); a body holding one is sent
// quoted-printable, which breaks it with soft line breaks.
constexpr size_t kMaxSmtpLineBytes = 998;

constexpr uint32_t kTextFileMissing = 641;
constexpr uint32_t kTextNoRecipient = 642;

bool AnyLineTooLong(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.size() > kMaxSmtpLineBytes) return true;
  }
  return false;
}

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

// One field of address items: the first after the field name, every further one on a
// line of its own that begins with a space; all but the last end with ",".
void WriteAddressField(TStream& out, std::string_view field,
                       const std::vector<std::string>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    std::string line = (i == 0 ? std::string(field) + " " : std::string(" ")) + items[i];
    if (i + 1 < items.size()) line += ",";
    WriteLine(out, line);
  }
}

}  // namespace

std::string NewBoundary() {
  std::mt19937 random(static_cast<uint32_t>(
      std::random_device{}() ^
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
  std::uniform_int_distribution<int> digit(0, 8);
  std::string digits;
  for (int i = 0; i < 10; ++i) digits += static_cast<char>('0' + digit(random));
  return "=====_Condor" + digits + "_=====";
}

TMsgEncode::TMsgEncode(std::string boxName, const TMailHead& head, const TSetupManager& setup,
                       TPrompt& prompt, TAddressLookup lookup, TPump& pump)
    : BoxName(std::move(boxName)),
      Head(head),
      Priority(head.priority),
      CharSet(setup.Read(setting::kCharSet)),
      UseMime(setup.Read(setting::kUseMIME)),
      TextEncodeOff(!setup.Read(setting::kAutoTextEncode)),
      Subject8bit(setup.Read(setting::kSubject8bit)),
      Boundary(NewBoundary()),
      prompt_(prompt),
      lookup_(std::move(lookup)),
      pump_(pump) {}

void TMsgEncode::Encode(bool complete) {
  TMailBox box(BoxName);
  if (box.IsEncrypted()) throw Exception(kEncryptedTargetText);
  // Everything that can refuse the message is settled before a byte is written.
  DropMissingAttachments();
  TRecipients recipients;
  recipients.to = ExpandRecipients(ToLines);
  if (recipients.to.empty()) throw Exception(std::string(LoadText(kTextNoRecipient)));
  recipients.cc = complete ? ExpandRecipients(CcLines) : CcLines;
  recipients.bcc = complete ? ExpandRecipients(BccLines) : BccLines;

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
      prompt_.Ask(LoadFormat(kTextFileMissing, {std::string_view(path)}), TMsgKind::kWarning,
                  msgbtn::kOK);
    }
  }
  AttachmentFiles = std::move(present);
}

// An 8-bit header text as an encoded word when 8-bit headers are not sent.
std::string TMsgEncode::HeaderText(const std::string& text) const {
  return !Subject8bit && HasEightBit(text) ? EncodeHeaderWord(text) : text;
}

std::vector<std::string> TMsgEncode::ExpandRecipients(const std::vector<std::string>& typed) const {
  std::vector<std::string> items;
  for (const std::string& line : typed) SplitAtCommas(line, items);
  std::vector<std::string> expanded;
  for (const std::string& item : items) {
    // An empty item (two commas in a row, a trailing comma) names nobody.
    if (item.empty()) continue;
    std::string address = lookup_ ? lookup_(item) : (HasAtSign(item) ? item : std::string());
    expanded.push_back(address.empty() ? "<" + item + ">"
                                       : HeaderText(item) + " <" + address + ">");
  }
  return expanded;
}

void TMsgEncode::WriteHeaders(TStream& out, const TRecipients& recipients) {
  WriteLine(out, "From: " + From);
  if (!ReplyTo.empty()) WriteLine(out, "Reply-To: " + ReplyTo);
  WriteAddressField(out, "To:", recipients.to);
  WriteAddressField(out, "CC:", recipients.cc);
  WriteAddressField(out, "BCC:", recipients.bcc);
  WriteLine(out, "Subject: " + HeaderText(Subject));
  if (Priority == priority::kHigh) WriteLine(out, "X-Priority: 1 (Highest)");
  if (Priority == priority::kLow) WriteLine(out, "X-Priority: 5 (Lowest)");
  WriteLine(out, "Date: " + MailDateText(DateTime != 0 ? DateTime : std::time(nullptr)));
  WriteLine(out, "Message-ID: " + NewMessageId(From));
  WriteLine(out, std::string("X-mailer: Kestrel ") + KESTREL_FILE_VERSION);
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
  const std::string bodyText = JoinLines(BodyLines);
  const std::string bodyCharset(charset::OutgoingName(bodyText, CharSet));
  const bool quoted = UseMime && ((!TextEncodeOff && eight) || AnyLineTooLong(BodyLines));
  if (quoted) {
    TMemoryStream scratch(bodyText);
    std::vector<std::string> encoded;
    TQuotedPrintable(scratch, encoded, pump_).Encode();
    BodyLines = std::move(encoded);
  }
  const std::string encodingLine =
      std::string("Content-Transfer-Encoding: ") +
      (quoted ? "quoted-printable" : eight ? "8bit" : "7bit");
  const std::string textType = "Content-Type: text/plain; charset=\"" + bodyCharset + "\"";
  const bool multipart = UseMime && !AttachmentFiles.empty();

  std::vector<std::string> lines;
  if (multipart) {
    lines = {"Content-Type: multipart/mixed; boundary=\"" + Boundary + "\"", "",
             "This is a multi-part message in MIME format.", "", "--" + Boundary, textType,
             encodingLine, ""};
  } else {
    lines = {textType, encodingLine, ""};
  }
  lines.insert(lines.end(), BodyLines.begin(), BodyLines.end());
  if (multipart) lines.emplace_back();
  for (const std::string& line : lines) WriteLine(out, line);
}

void TMsgEncode::WriteMimeAttachments(TStream& out) {
  for (const std::string& path : AttachmentFiles) {
    std::string name(BaseName(path));
    WriteLine(out, "--" + Boundary);
    WriteLine(out, "Content-Type: " + std::string(MimeTypeOf(path)) + "; name=\"" + name + "\"");
    WriteLine(out, "Content-Transfer-Encoding: base64");
    WriteLine(out, "Content-Disposition: attachment; filename=\"" + name + "\"");
    WriteLine(out, "");
    TFileStream file(path, TFileStream::TMode::kRead);
    TBase64(file, 0, file.Size(), out, TTransferCodec::kEncode, pump_).Encode();
    WriteLine(out, "");
  }
  if (!AttachmentFiles.empty()) WriteLine(out, "--" + Boundary + "--");
}

void TMsgEncode::WriteUuAttachments(TStream& out) {
  for (const std::string& path : AttachmentFiles) {
    WriteLine(out, "begin 600 " + std::string(BaseName(path)));
    TFileStream file(path, TFileStream::TMode::kRead);
    TUUCode codec(file, 0, file.Size(), out, TTransferCodec::kEncode, pump_);
    if (OnProgress) {
      codec.OnProgress = [this](TTransferCodec&, int percent) { OnProgress(percent); };
    }
    codec.Encode();
    WriteLine(out, "end");
  }
}

}  // namespace kestrel
