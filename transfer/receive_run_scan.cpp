#include "transfer/receive_run_scan.h"

#include <vector>

#include "message/msg_section.h"
#include "message/msg_sections.h"

namespace kestrel {

namespace {

// Whether the message [start, start + size) or one embedded in it has an attachment.
// `textCharset`, when given, gets the set the message declares for its text.
bool HasAttachments(TStream& text, int64_t start, int64_t size, int depth, THeaderLines& headers,
                    std::string* textCharset = nullptr) {
  text.SetPosition(start);
  ReadHeaderBlock(text, start + size, &headers);
  std::vector<TMsgSection> sections;
  TSectionScanner scanner(text, sections, depth);
  if (IsMimeMessage(headers)) {
    scanner.ReadMime(headers, start, size);
  } else {
    scanner.ReadPlain(start, size);
  }
  if (textCharset != nullptr) *textCharset = TextCharsetOf(sections, headers);
  for (const TMsgSection& section : sections) {
    if (IsEmbeddedMessage(section)) {
      THeaderLines embedded;
      if (HasAttachments(text, section.Start, section.Length, section.Depth + 1, embedded)) {
        return true;
      }
    } else if (IsAttachmentSection(section)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void ScanReceivedMessage(TStream& text, TFilingScan& scan) {
  scan.hasAttachments = HasAttachments(text, 0, text.Size(), 0, scan.headers, &scan.textCharset);
}

}  // namespace kestrel
