/*
 * Picks a media type by taking the part after the last slash of either kind, cutting the extension
 * at its last dot and looking that up in a small fixed table.
 */
#include "message/media_type.h"

#include <array>

#include "text/text_bytes.h"

namespace kestrel {
namespace {

struct TExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array<TExtensionType, 9> kTypes{{
    {".AIF", "audio/aiff"},
    {".AU", "audio/basic"},
    {".SND", "audio/basic"},
    {".GIF", "image/gif"},
    {".JPG", "image/jpeg"},
    {".AVI", "video/avi"},
    {".RTF", "text/rtf"},
    {".HTM", "text/html"},
    {".TXT", "text/plain"},
}};

// Kept characters of an extension, the dot included.
constexpr size_t kExtensionChars = 4;

}  // namespace

std::string_view MimeTypeOf(std::string_view fileName) {
  // Without this step a dot in a directory name would count: "dir.txt/readme" leaves "readme",
  // which has no dot and gets the fallback type.
  size_t slash = fileName.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    // Table entries must be upper case with at most 4 characters, dot included, or they can never
    // match.
    std::string extension = AsciiUpperCopy(base.substr(dot, kExtensionChars));
    for (const TExtensionType& t : kTypes) {
      if (t.extension == extension) return t.type;
    }
  }
  return "application/octet-stream";
}

}  // namespace kestrel
