#include "transfer/header_digest.h"

#include <sodium.h>

#include <array>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "store/line_io.h"
#include "store/stream.h"

namespace kestrel {
namespace {

constexpr std::string_view kPrefix = "header-digest:";
// A header block larger than this is digested up to here; it still tells messages apart.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;
constexpr size_t kDigestBytes = 16;

}  // namespace

std::string HeaderDigest(TStream& text) {
  if (sodium_init() < 0)
    throw Exception(std::string(LoadText(text::kErrorCipherLibraryUnavailable)));
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kDigestBytes);
  text.SetPosition(0);
  size_t total = 0;
  while (total < kMaxHeaderBytes && text.Position() < text.Size()) {
    const std::string line = ReadLine(text) + "\r\n";
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(line.data()),
                              line.size());
    total += line.size();
    if (line.size() == 2) break;  // the empty line that ends the header
  }
  text.SetPosition(0);
  std::array<unsigned char, kDigestBytes> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(kPrefix);
  for (unsigned char byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

bool IsHeaderDigest(std::string_view identifier) { return identifier.starts_with(kPrefix); }

}  // namespace kestrel
