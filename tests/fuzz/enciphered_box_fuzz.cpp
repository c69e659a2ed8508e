// Any bytes as an enciphered box file: checking a password and deciphering either work or
// fail with a named error, and never write a deciphered file that is not whole. The
// password hash limits that a header names are held at the cheapest the reader accepts
// (others stay as they are, so the range check is fuzzed too): each run then costs the
// parsing, not the hash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sodium.h>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/mailbox_cipher.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

constexpr size_t kOpsAt = 8, kMemAt = 16;

uint64_t Little(const std::string& bytes, size_t at) {
  uint64_t value = 0;
  for (size_t i = 8; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

void PutLittle(std::string& bytes, size_t at, uint64_t value) {
  for (size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Limits the reader accepts become the cheapest it accepts.
void Cheapen(std::string& bytes) {
  if (bytes.size() < kMemAt + 8) return;
  const uint64_t ops = Little(bytes, kOpsAt), mem = Little(bytes, kMemAt);
  if (ops > crypto_pwhash_OPSLIMIT_MIN && ops <= kestrel::kMaxOpsLimit)
    PutLittle(bytes, kOpsAt, crypto_pwhash_OPSLIMIT_MIN);
  if (mem > crypto_pwhash_MEMLIMIT_MIN && mem <= kestrel::kMaxMemLimit)
    PutLittle(bytes, kMemAt, crypto_pwhash_MEMLIMIT_MIN);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Cheapen(bytes);
  const std::string source = fuzz::ScratchDir() + "/box.BO~";
  const std::string destination = fuzz::ScratchDir() + "/box.BOX";
  fuzz::WriteFile(source, bytes);
  DeleteFileIfPresent(destination);
  try {
    TMailboxCipher check(TMailboxCipher::kDecipher, "password", source, {});
    if (!check.CheckPassword()) return 0;
    TMailboxCipher cipher(TMailboxCipher::kDecipher, "password", source, destination);
    cipher.Process();
  } catch (const Exception&) {
    // A failed decipher leaves no partial file behind.
    if (FileExists(destination)) std::abort();
  }
  return 0;
}
