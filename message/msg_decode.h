#pragma once
// The message decoder: turns one stored message into the text the viewer shows (the
// readable parts, decoded and converted to the system set, one after the other, with
// embedded messages summarised inline) and the list of attachments that can be saved.
//
// It reads straight from the box file's stream: Decode locates the sections with a small
// search window, and a section is decoded only when the text is built or an attachment is
// saved, so the message is never held whole and memory does not grow with attachments.
// The source stream must stay open and unchanged while the decoder lives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/prompt.h"
#include "settings/pump.h"
#include "message/header_fields.h"
#include "message/msg_section.h"
#include "message/search_stream.h"
#include "store/stream.h"

namespace kestrel {

// Between an embedded message's summary and the text around it: 60 hyphens and CR LF.
inline constexpr std::string_view kSeparatorLine =
    "------------------------------------------------------------\r\n";

struct TMsgAttachment {
  std::string Name;  // decoded, system set; may be empty
  TMsgSection Section;
};

class TMsgDecode {
 public:
  using TProgressEvent = std::function<void(int percent)>;

  // The message [start, start + size) of `source`, which the decoder does not own.
  TMsgDecode(TStream& source, int64_t start, int64_t size, TPump& pump = TNullPump::Instance());
  // The same on a stream the decoder owns (a message opened from its mailbox).
  TMsgDecode(std::unique_ptr<TStream> source, int64_t start, int64_t size,
             TPump& pump = TNullPump::Instance());
  TMsgDecode(const TMsgDecode&) = delete;
  TMsgDecode& operator=(const TMsgDecode&) = delete;

  // Reads the headers, finds the sections, builds the text and the attachment list.
  // Raises EMsgDecodeError (or a codec's failure) on a message that cannot be decoded;
  // what was found before the failure stays. When the structure itself is refused, the
  // text is the body as it is (converted from the message's charset).
  void Decode();

  // Decodes attachment `index` into the file `fileName` (created or replaced). Raises
  // An internal error (text::kErrorInternal) for an index out of range; on a codec failure the
  // partly written file remains and the failure is raised.
  void SaveAttachFile(size_t index, const std::string& fileName);
  // Saves attachment `index` in `directory` under its name made safe (DiskFileName, in
  // UTF-8), so that the sender's name never chooses a path outside it; returns the path.
  std::string SaveAttachToDirectory(size_t index, const std::string& directory);

  bool IsMime() const { return isMime_; }
  const std::vector<TMsgSection>& Sections() const { return sections_; }
  // The display text (system set, CR LF line ends).
  const std::string& Text() const { return text_; }
  // The top-level header lines as stored (one per physical line, not unfolded).
  const THeaderLines& Headers() const { return headers_; }
  const std::vector<TMsgAttachment>& Attachments() const { return attachments_; }
  // The set the message declares for its text (TextCharsetOf).
  std::string TextCharset() const;
  // Failures inside embedded messages: each is shown through Prompt (when set) and the
  // rest of the message is decoded all the same.
  const std::vector<std::string>& EmbeddedErrors() const { return embeddedErrors_; }

  // Progress of Base64 parts decoded for display.
  TProgressEvent OnProgress;
  TPrompt* Prompt = nullptr;

 private:
  TMsgDecode(TStream& source, int64_t start, int64_t size, TPump& pump, int depth);

  void BuildText();
  void AppendRawBody(int64_t bodyStart);
  bool AppendSectionText(const TMsgSection& section);
  void AppendEmbedded(const TMsgSection& section);
  void AppendEmbeddedSummary(const THeaderLines& headers, std::string_view textCharset);
  void AppendHtmlRendering(const TMsgSection& section);
  std::string DecodeToMemory(const TMsgSection& section);
  void WriteSectionData(const TMsgSection& section, TStream& output, bool wholeFile);
  void WriteQuotedPrintableFile(const TMsgSection& section, TStream& output);
  void ReportEmbedded(const std::string& message);

  std::unique_ptr<TStream> ownedSource_;
  TStream& source_;
  int64_t start_;
  int64_t size_;
  TPump& pump_;
  int depth_;
  bool isMime_ = false;
  std::vector<TMsgSection> sections_;
  std::string text_;
  THeaderLines headers_;
  std::vector<TMsgAttachment> attachments_;
  std::vector<std::string> embeddedErrors_;
};

}  // namespace kestrel
