#include "transfer/receive_run_scan.h"

#include <array>
#include <string_view>
#include <vector>

#include "message/msg_section.h"
#include "message/msg_sections.h"
#include "message/text_bytes.h"

namespace kestrel {

namespace {

// The decoder's rules for what is shown as text and what is saved as a file; they are
// private to it, and it builds the text as it decodes, which filing must not wait for.
constexpr std::array<std::string_view, 6> kBinaryTypePrefixes{"APPLICATION", "IMAGE", "AUDIO",
                                                               "VIDEO",       "MODEL", "FONT"};

bool IsBinaryType(std::string_view contentType) {
  const std::string folded = AsciiUpperCopy(contentType);
  for (std::string_view prefix : kBinaryTypePrefixes) {
    if (folded.starts_with(prefix)) return true;
  }
  return false;
}

bool IsAttachment(const TMsgSection& section) {
  return section.Encoding == sectionencoding::kUUEncode || !section.Name.empty() ||
         IsBinaryType(section.ContentType);
}

bool IsEmbeddedMessage(const TMsgSection& section) {
  return section.Encoding == sectionencoding::kNone &&
         EqualsNoCase(section.ContentType, "message/rfc822");
}

bool IsMime(const THeaderLines& headers) {
  return !GetHeaderField(headers, "Content-Type").empty() ||
         (GetHeaderField(headers, "Mime-Version") == "1.0" &&
          GetHeaderField(headers, "X-Spry-Attachment").empty());
}

// Whether the message [start, start + size) or one embedded in it has an attachment.
bool HasAttachments(TStream& text, int64_t start, int64_t size, int depth, THeaderLines& headers) {
  text.SetPosition(start);
  ReadHeaderBlock(text, start + size, &headers);
  std::vector<TMsgSection> sections;
  TSectionScanner scanner(text, sections, depth);
  if (IsMime(headers)) {
    scanner.ReadMime(headers, start, size);
  } else {
    scanner.ReadPlain(start, size);
  }
  for (const TMsgSection& section : sections) {
    if (IsEmbeddedMessage(section)) {
      THeaderLines embedded;
      if (HasAttachments(text, section.Start, section.Length, section.Depth + 1, embedded)) {
        return true;
      }
    } else if (IsAttachment(section)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void ScanReceivedMessage(TStream& text, TFilingScan& scan) {
  scan.hasAttachments = HasAttachments(text, 0, text.Size(), 0, scan.headers);
}

}  // namespace kestrel
