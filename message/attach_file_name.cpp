#include "message/attach_file_name.h"

#include "text/charset.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

// The longest file name the usual Linux file systems take.
constexpr size_t kMaxFileNameBytes = 255;
// An extension longer than this is not worth keeping whole when a name is cut.
constexpr size_t kMaxKeptExtension = 32;

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The text after the last path separator; separators inside two-byte characters (a GBK
// trail byte may be "\") do not count.
std::string_view LastComponent(std::string_view name) {
  size_t start = 0;
  for (size_t pos = FindAnyChar(name, "/\\"); pos != kNotFound;
       pos = FindAnyChar(name, "/\\", pos + 1)) {
    start = pos + 1;
  }
  return name.substr(start);
}

std::string WithoutControlBytes(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (!IsControlByte(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The first `limit` bytes or fewer, ending at a character boundary (system set, or UTF-8).
std::string_view CutAtCharacter(std::string_view s, size_t limit, bool utf8) {
  size_t pos = 0;
  while (pos < s.size()) {
    size_t next = pos + 1;
    if (utf8) {
      while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
    } else {
      next = pos + CharLength(s, pos);
    }
    if (next > limit) break;
    pos = next;
  }
  return s.substr(0, pos);
}

std::string CutToLimit(const std::string& name, bool utf8) {
  if (name.size() <= kMaxFileNameBytes) return name;
  size_t dot = name.rfind('.');
  std::string_view extension;
  if (dot != std::string::npos && name.size() - dot <= kMaxKeptExtension) {
    extension = std::string_view(name).substr(dot);
  }
  std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
  return std::string(CutAtCharacter(stem, kMaxFileNameBytes - extension.size(), utf8)) +
         std::string(extension);
}

}  // namespace

std::string SafeAttachFileName(std::string_view decodedName, std::string_view fallback) {
  std::string name = WithoutControlBytes(LastComponent(decodedName));
  size_t first = name.find_first_not_of(". \t");
  name.erase(0, first == std::string::npos ? name.size() : first);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  name = CutToLimit(name, false);
  return name.empty() ? std::string(fallback) : name;
}

std::string DiskFileName(std::string_view decodedName) {
  return CutToLimit(charset::SystemToUtf8(SafeAttachFileName(decodedName)), true);
}

}  // namespace kestrel
