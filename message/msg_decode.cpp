#include "message/msg_decode.h"

#include <array>

#include "app/file_io.h"
#include "message/attach_file_name.h"
#include "message/base64.h"
#include "message/charset.h"
#include "message/header_words.h"
#include "message/html_text.h"
#include "message/hz_text.h"
#include "message/msg_sections.h"
#include "message/quoted_printable.h"
#include "message/text_bytes.h"
#include "message/uucode.h"

namespace kestrel {
namespace {

// An HTML part larger than this is listed as an attachment but not rendered into the
// text, which lives in memory.
constexpr size_t kMaxRenderedHtmlBytes = 8 * 1024 * 1024;

constexpr std::array<std::string_view, 4> kSummaryFields{"From:", "To:", "Subject:", "Date:"};

// Media types that are never shown as text, with or without a name: their bytes belong in
// a file.
constexpr std::array<std::string_view, 6> kBinaryTypePrefixes{"APPLICATION", "IMAGE", "AUDIO",
                                                               "VIDEO",       "MODEL", "FONT"};

bool IsBinaryType(std::string_view contentType) {
  std::string folded = AsciiUpperCopy(contentType);
  for (std::string_view prefix : kBinaryTypePrefixes) {
    if (folded.starts_with(prefix)) return true;
  }
  return false;
}

bool IsEmbeddedMessage(const TMsgSection& section) {
  return section.Encoding == sectionencoding::kNone &&
         EqualsNoCase(section.ContentType, "message/rfc822");
}

bool IsAttachment(const TMsgSection& section) {
  return section.Encoding == sectionencoding::kUUEncode || !section.Name.empty() ||
         IsBinaryType(section.ContentType);
}

bool IsHtml(const TMsgSection& section) { return EqualsNoCase(section.ContentType, "text/html"); }

// Text of a part in the system set: converted from its declared set; text that declares
// none (or only US-ASCII, often wrongly) is taken as the system set unless it is UTF-8.
std::string ToDisplay(std::string_view bytes, std::string_view charsetName) {
  if (charsetName.empty() || charsetName == kNoParameter || EqualsNoCase(charsetName, "us-ascii") ||
      EqualsNoCase(charsetName, "ascii")) {
    return charset::SniffToSystem(bytes);
  }
  return charset::ToSystem(bytes, charsetName);
}

std::string ReadRange(TStream& source, int64_t start, int64_t length) {
  TMemoryStream buffer;
  source.SetPosition(start);
  buffer.CopyFrom(source, length);
  return buffer.Bytes();
}

}  // namespace

TMsgDecode::TMsgDecode(TStream& source, int64_t start, int64_t size, TPump& pump)
    : TMsgDecode(source, start, size, pump, 0) {}

TMsgDecode::TMsgDecode(std::unique_ptr<TStream> source, int64_t start, int64_t size, TPump& pump)
    : ownedSource_(std::move(source)),
      source_(*ownedSource_),
      start_(start),
      size_(size),
      pump_(pump),
      depth_(0) {
  source_.SetPosition(start_);
}

TMsgDecode::TMsgDecode(TStream& source, int64_t start, int64_t size, TPump& pump, int depth)
    : source_(source), start_(start), size_(size), pump_(pump), depth_(depth) {
  source_.SetPosition(start_);
}

void TMsgDecode::Decode() {
  source_.SetPosition(start_);
  ReadHeaderBlock(source_, start_ + size_, &headers_);
  isMime_ = !GetHeaderField(headers_, "Content-Type").empty() ||
            (GetHeaderField(headers_, "Mime-Version") == "1.0" &&
             GetHeaderField(headers_, "X-Spry-Attachment").empty());
  TSectionScanner scanner(source_, sections_, depth_);
  if (isMime_) {
    scanner.ReadMime(headers_, start_, size_);
  } else {
    scanner.ReadPlain(start_, size_);
  }
  BuildText();
}

void TMsgDecode::BuildText() {
  bool readable = false;
  const TMsgSection* html = nullptr;
  for (const TMsgSection& section : sections_) {
    if (IsEmbeddedMessage(section)) {
      AppendEmbedded(section);
    } else if (IsAttachment(section)) {
      attachments_.push_back({section.Name, section});
      if (html == nullptr && IsHtml(section)) html = &section;
    } else {
      readable = AppendSectionText(section) || readable;
    }
  }
  // A message whose only readable part is HTML still shows its words.
  if (!readable && html != nullptr) AppendHtmlRendering(*html);
}

// Appends a text part; true when it held any text.
bool TMsgDecode::AppendSectionText(const TMsgSection& section) {
  std::string text;
  if (section.Encoding == sectionencoding::kNone && section.Charset.starts_with("HZ")) {
    TMemoryStream decoded;
    DecodeHzRange(source_, section.Start, section.Length, decoded);
    text = decoded.Bytes();
  } else {
    text = ToDisplay(DecodeToMemory(section), section.Charset);
  }
  text_ += text;
  return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

std::string TMsgDecode::DecodeToMemory(const TMsgSection& section) {
  TMemoryStream decoded;
  WriteSectionData(section, decoded, false);
  return decoded.Bytes();
}

// The section's decoded bytes into `output`. For a file (`wholeFile`) unencoded data is
// copied exactly, without the line break that belongs to the next delimiter.
void TMsgDecode::WriteSectionData(const TMsgSection& section, TStream& output, bool wholeFile) {
  switch (section.Encoding) {
    case sectionencoding::kBase64: {
      TBase64 codec(source_, section.Start, section.Length, output, TTransferCodec::kDecode,
                    pump_);
      if (OnProgress) {
        codec.OnProgress = [this](TTransferCodec&, int percent) { OnProgress(percent); };
      }
      codec.Decode();
      break;
    }
    case sectionencoding::kQuotedPrintable:
      TQuotedPrintable(source_, section.Start, section.Length, output, pump_).Decode();
      break;
    case sectionencoding::kUUEncode:
      TUUCode(source_, section.Start, section.Length, output, TTransferCodec::kDecode, pump_)
          .Decode();
      break;
    default: {
      int64_t length = wholeFile ? section.Length - section.DelimiterBreak : section.Length;
      source_.SetPosition(section.Start);
      if (output.CopyFrom(source_, length) < length) {
        throw EMsgDecodeError(kCannotReadMessageText);
      }
      break;
    }
  }
}

void TMsgDecode::AppendEmbedded(const TMsgSection& section) {
  try {
    TMsgDecode nested(source_, section.Start, section.Length, pump_, section.Depth + 1);
    nested.Prompt = Prompt;
    nested.Decode();
    text_ += kSeparatorLine;
    AppendEmbeddedSummary(nested.Headers());
    text_ += "\r\n";
    text_ += nested.Text();
    text_ += kSeparatorLine;
    for (const TMsgAttachment& attachment : nested.Attachments()) {
      attachments_.push_back(attachment);
    }
    for (const std::string& error : nested.EmbeddedErrors()) embeddedErrors_.push_back(error);
  } catch (const Exception& failure) {
    ReportEmbedded(failure.Message());
  }
}

void TMsgDecode::AppendEmbeddedSummary(const THeaderLines& headers) {
  for (std::string_view field : kSummaryFields) {
    std::vector<std::string> items;
    GetHeaderList(headers, field, items);
    // A date has one comma, after its weekday: show it as one item again.
    if (field == "Date:" && items.size() == 2) items = {items[0] + ", " + items[1]};
    if (items.empty()) items.emplace_back(" ");
    text_ += field;
    for (const std::string& item : items) {
      text_ += " ";
      text_ += DecodeHeaderWord(item);
      text_ += "\r\n";
    }
  }
}

void TMsgDecode::AppendHtmlRendering(const TMsgSection& section) {
  if (section.Length > static_cast<int64_t>(kMaxRenderedHtmlBytes)) return;
  text_ += HtmlToText(ToDisplay(DecodeToMemory(section), section.Charset));
}

void TMsgDecode::ReportEmbedded(const std::string& message) {
  embeddedErrors_.push_back(message);
  if (Prompt != nullptr) Prompt->Ask(message, TMsgKind::kError, msgbtn::kOK);
}

void TMsgDecode::SaveAttachFile(size_t index, const std::string& fileName) {
  if (index >= attachments_.size()) throw Exception(kSaveAttachIndexText);
  TFileStream file(fileName, TFileStream::TMode::kCreate);
  WriteSectionData(attachments_[index].Section, file, true);
  file.Flush();
}

std::string TMsgDecode::SaveAttachToDirectory(size_t index, const std::string& directory) {
  if (index >= attachments_.size()) throw Exception(kSaveAttachIndexText);
  std::string path = JoinPath(directory, SafeAttachFileName(attachments_[index].Name));
  SaveAttachFile(index, path);
  return path;
}

}  // namespace kestrel
