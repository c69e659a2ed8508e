#include "message/msg_decode.h"

#include <algorithm>
#include <array>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "message/attach_file_name.h"
#include "message/base64.h"
#include "message/codec_io.h"
#include "text/charset.h"
#include "message/header_words.h"
#include "message/html_text.h"
#include "message/hz_text.h"
#include "message/msg_sections.h"
#include "message/quoted_printable.h"
#include "text/text_bytes.h"
#include "message/uucode.h"

namespace kestrel {
namespace {

// An HTML part larger than this is listed as an attachment but not rendered into the
// text, which lives in memory.
constexpr size_t kMaxRenderedHtmlBytes = 8 * 1024 * 1024;
// The part of a message shown as it is when its structure cannot be read.
constexpr int64_t kMaxRawBodyBytes = 8 * 1024 * 1024;

constexpr std::array<std::string_view, 4> kSummaryFields{"From:", "To:", "Subject:", "Date:"};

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

// The first data position of [start, end) after leading line breaks and blanks: the Base64
// and UU codecs end at an empty line, and some senders leave empty lines before the data.
int64_t SkipLeadingBreaks(TStream& source, int64_t start, int64_t end) {
  constexpr size_t kProbe = 256;
  source.SetPosition(start);
  while (start < end) {
    std::string probe(static_cast<size_t>(std::min<int64_t>(kProbe, end - start)), '\0');
    probe.resize(source.Read(probe.data(), probe.size()));
    size_t data = probe.find_first_not_of("\r\n \t");
    if (data != std::string::npos) return start + static_cast<int64_t>(data);
    if (probe.empty()) break;
    start += static_cast<int64_t>(probe.size());
  }
  return std::min(start, end);
}

bool EndsWithLineBreak(TStream& source, int64_t start, int64_t end) {
  if (end <= start) return false;
  char last = 0;
  source.SetPosition(end - 1);
  return source.Read(&last, 1) == 1 && last == '\n';
}

// Passes writes on, holding back the last two bytes; Finish drops them when they are
// the CR LF that quoted-printable decoding puts after a last line that had none.
class TTrailingBreakFilter final : public TStream {
 public:
  explicit TTrailingBreakFilter(TStream& target) : target_(target) {}
  size_t Read(void*, size_t) override { return 0; }
  void Write(const void* data, size_t count) override {
    held_.append(static_cast<const char*>(data), count);
    if (held_.size() > 2) {
      target_.Write(held_.data(), held_.size() - 2);
      held_.erase(0, held_.size() - 2);
    }
  }
  using TStream::Write;
  int64_t Position() const override {
    return target_.Position() + static_cast<int64_t>(held_.size());
  }
  void SetPosition(int64_t) override {}
  int64_t Size() const override { return Position(); }
  void Finish(bool dropBreak) {
    if (!(dropBreak && held_ == "\r\n")) target_.Write(held_);
    held_.clear();
  }

 private:
  TStream& target_;
  std::string held_;
};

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
  isMime_ = IsMimeMessage(headers_);
  const int64_t bodyStart = std::min(source_.Position(), start_ + size_);
  TSectionScanner scanner(source_, sections_, depth_);
  try {
    if (isMime_) {
      scanner.ReadMime(headers_, start_, size_);
    } else {
      scanner.ReadPlain(start_, size_);
    }
  } catch (const EMsgDecodeError&) {
    // A structure that cannot be read still leaves the body to read; the caller reports
    // the failure beside it.
    AppendRawBody(bodyStart);
    throw;
  }
  BuildText();
}

void TMsgDecode::AppendRawBody(int64_t bodyStart) {
  TMsgSection body;
  body.Start = bodyStart;
  body.Length = std::min<int64_t>(start_ + size_ - bodyStart, kMaxRawBodyBytes);
  body.Charset = GetParameter("charset", GetHeaderField(headers_, "Content-Type"));
  source_.SetPosition(body.Start);
  std::string bytes(static_cast<size_t>(std::max<int64_t>(body.Length, 0)), '\0');
  bytes.resize(ReadFull(source_, bytes.data(), bytes.size()));
  text_ = ToDisplay(bytes, body.Charset);
}

std::string TMsgDecode::TextCharset() const { return TextCharsetOf(sections_, headers_); }

void TMsgDecode::BuildText() {
  bool readable = false;
  const TMsgSection* html = nullptr;
  for (const TMsgSection& section : sections_) {
    if (IsEmbeddedMessage(section)) {
      AppendEmbedded(section);
    } else if (IsAttachmentSection(section)) {
      attachments_.push_back({section.Name, section});
      if (html == nullptr && IsHtml(section)) html = &section;
      if (IsInlineTextSection(section)) readable = AppendSectionText(section) || readable;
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
      const int64_t end = section.Start + section.Length;
      const int64_t start = SkipLeadingBreaks(source_, section.Start, end);
      TBase64 codec(source_, start, end - start, output, TTransferCodec::kDecode, pump_);
      if (OnProgress) {
        codec.OnProgress = [this](TTransferCodec&, int percent) { OnProgress(percent); };
      }
      codec.Decode();
      break;
    }
    case sectionencoding::kQuotedPrintable:
      if (wholeFile) {
        WriteQuotedPrintableFile(section, output);
      } else {
        TQuotedPrintable(source_, section.Start, section.Length, output, pump_).Decode();
      }
      break;
    case sectionencoding::kUUEncode: {
      const int64_t end = section.Start + section.Length;
      const int64_t start = SkipLeadingBreaks(source_, section.Start, end);
      TUUCode(source_, start, end - start, output, TTransferCodec::kDecode, pump_).Decode();
      break;
    }
    default: {
      int64_t length = wholeFile ? section.Length - section.DelimiterBreak : section.Length;
      source_.SetPosition(section.Start);
      if (output.CopyFrom(source_, length) < length) {
        throw EMsgDecodeError(std::string(LoadText(text::kErrorMessageFormat)));
      }
      break;
    }
  }
}

// A quoted-printable file ends as its data does: a last line without a line break (the
// break before the delimiter is the delimiter's) gets none.
void TMsgDecode::WriteQuotedPrintableFile(const TMsgSection& section, TStream& output) {
  const int64_t end = section.Start + section.Length - section.DelimiterBreak;
  const bool endsWithBreak = EndsWithLineBreak(source_, section.Start, end);
  TTrailingBreakFilter filter(output);
  TQuotedPrintable(source_, section.Start, end - section.Start, filter, pump_,
                   TQuotedPrintable::TEdgeLines::kKeep)
      .Decode();
  filter.Finish(!endsWithBreak);
}

void TMsgDecode::AppendEmbedded(const TMsgSection& section) {
  try {
    TMsgDecode nested(source_, section.Start, section.Length, pump_, section.Depth + 1);
    nested.Prompt = Prompt;
    nested.Decode();
    text_ += kSeparatorLine;
    AppendEmbeddedSummary(nested.Headers(), nested.TextCharset());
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

void TMsgDecode::AppendEmbeddedSummary(const THeaderLines& headers, std::string_view textCharset) {
  for (std::string_view field : kSummaryFields) {
    std::vector<std::string> items;
    GetHeaderList(headers, field, items);
    // A date has one comma, after its weekday: show it as one item again.
    if (field == "Date:" && items.size() == 2) items = {items[0] + ", " + items[1]};
    if (items.empty()) items.emplace_back(" ");
    text_ += field;
    for (const std::string& item : items) {
      text_ += " ";
      text_ += DecodeHeaderWord(item, textCharset);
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
  if (index >= attachments_.size()) RaiseInternalError("attachment index out of range");
  TFileStream file(fileName, TFileStream::TMode::kCreate);
  WriteSectionData(attachments_[index].Section, file, true);
  file.Flush();
}

std::string TMsgDecode::SaveAttachToDirectory(size_t index, const std::string& directory) {
  if (index >= attachments_.size()) RaiseInternalError("attachment index out of range");
  std::string path = JoinPath(directory, DiskFileName(attachments_[index].Name));
  SaveAttachFile(index, path);
  return path;
}

}  // namespace kestrel
