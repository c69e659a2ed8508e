#pragma once
// One part of a stored message as the decoder finds it: where its data lies in the
// source stream and how to read it.

#include <cstdint>
#include <string>
#include <vector>

#include "message/header_fields.h"

namespace kestrel {

namespace sectionencoding {
inline constexpr uint8_t kNone = 0;  // 7bit, 8bit, binary or absent
inline constexpr uint8_t kBase64 = 1;
inline constexpr uint8_t kQuotedPrintable = 2;
inline constexpr uint8_t kUUEncode = 3;
}  // namespace sectionencoding

struct TMsgSection {
  uint8_t Encoding = sectionencoding::kNone;
  // Attachment file name (decoded, system set); empty for a text part.
  std::string Name;
  // Media type without parameters, letter case as written.
  std::string ContentType;
  // The charset parameter, kNoParameter when absent, empty in a message without MIME.
  std::string Charset;
  // Offset in the source stream of the first data byte, and the number of data bytes.
  int64_t Start = 0;
  int64_t Length = 0;
  // Bytes at the end of the data that are the line break before the next multipart
  // delimiter: they belong to the delimiter, so a file saved as it is leaves them out.
  int64_t DelimiterBreak = 0;
  // How deeply the section lies inside multiparts and embedded messages.
  int Depth = 0;
  // Marked "Content-Disposition: inline": a named text part is shown as well as listed.
  bool Inline = false;

  bool operator==(const TMsgSection&) const = default;
};

// How the decoder treats a part; filing asks the same questions without decoding.
// A part saved as a file rather than shown: UU data, a named part, or a media type that is
// never text (application, image, audio, video, model, font), named or not.
bool IsAttachmentSection(const TMsgSection& section);
// A named text part (not HTML) marked inline: shown in the text and listed as a file.
bool IsInlineTextSection(const TMsgSection& section);
// An unencoded message/rfc822 part, decoded as a message of its own.
bool IsEmbeddedMessage(const TMsgSection& section);
// The set a message declares for its text: the charset of its first text section, else
// the one of its top-level Content-Type; empty when it declares none. Raw 8-bit header
// text that is not UTF-8 is read in it (DecodeHeaderWord).
std::string TextCharsetOf(const std::vector<TMsgSection>& sections, const THeaderLines& headers);
// Whether a message with these header lines is read as MIME.
bool IsMimeMessage(const THeaderLines& headers);

}  // namespace kestrel
