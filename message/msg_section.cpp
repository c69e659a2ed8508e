#include "message/msg_section.h"

#include <array>
#include <string_view>

#include "text/text_bytes.h"

namespace kestrel {
namespace {

// Media types that are never shown as text, with or without a name: their bytes belong in
// a file.
constexpr std::array<std::string_view, 6> kBinaryTypePrefixes{"APPLICATION", "IMAGE", "AUDIO",
                                                              "VIDEO",       "MODEL", "FONT"};

bool IsBinaryType(std::string_view contentType) {
  for (std::string_view prefix : kBinaryTypePrefixes) {
    // Matching the bare major type covers its subtypes: "Image/png" starts with IMAGE.
    if (StartsWithNoCase(contentType, prefix)) return true;
  }
  return false;
}

}  // namespace

bool IsAttachmentSection(const TMsgSection& section) {
  return section.Encoding == sectionencoding::kUUEncode || !section.Name.empty() ||
         IsBinaryType(section.ContentType);
}

bool IsInlineTextSection(const TMsgSection& section) {
  return section.Inline && section.Encoding != sectionencoding::kUUEncode &&
         StartsWithNoCase(section.ContentType, "text/") &&
         !EqualsNoCase(section.ContentType, "text/html");
}

bool IsEmbeddedMessage(const TMsgSection& section) {
  return section.Encoding == sectionencoding::kNone &&
         EqualsNoCase(section.ContentType, "message/rfc822");
}

std::string TextCharsetOf(const std::vector<TMsgSection>& sections, const THeaderLines& headers) {
  // An absent parameter arrives as kNoParameter, and mail without MIME leaves the field empty;
  // neither names a set.
  auto declared = [](std::string_view name) { return !name.empty() && name != kNoParameter; };
  for (const TMsgSection& section : sections) {
    if (!IsAttachmentSection(section) && !IsEmbeddedMessage(section) && declared(section.Charset)) {
      return section.Charset;
    }
  }
  std::string top = GetParameter("charset", GetHeaderField(headers, "Content-Type"));
  return declared(top) ? top : std::string();
}

bool IsMimeMessage(const THeaderLines& headers) {
  // Content-Type suffices alone; a bare Mime-Version counts only without X-Spry-Attachment.
  return !GetHeaderField(headers, "Content-Type").empty() ||
         (GetHeaderField(headers, "Mime-Version") == "1.0" &&
          GetHeaderField(headers, "X-Spry-Attachment").empty());
}

}  // namespace kestrel
