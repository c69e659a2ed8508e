/*
 * Turns a file into a password-sealed chunk stream and back, with libsodium hashing the key and
 * authenticating each chunk. Both directions read the source front to back and write through a
 * destination that deletes itself unless committed. The stream state carries over from chunk to
 * chunk, so chunks are opened in the order they were sealed, beginning with the empty key-check
 * chunk bound to the header. A password check stops after that chunk and creates no destination.
 */
#include "store/mailbox_cipher.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/file_handle.h"
#include "store/maintenance_write_behind.h"

namespace kestrel {
namespace {

using TStreamState = crypto_secretstream_xchacha20poly1305_state;

constexpr uint8_t kVersion = 6;
constexpr size_t kHeaderSize = 72;
constexpr size_t kSaltSize = crypto_pwhash_SALTBYTES;
constexpr size_t kStreamHeaderSize = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr size_t kTagBytes = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr size_t kKeySize = crypto_secretstream_xchacha20poly1305_KEYBYTES;
constexpr uint32_t kChunkSize = 64 * 1024;
// A header may name a larger chunk (a later version); beyond this it is damage.
constexpr uint32_t kMaxChunkSize = 16 * 1024 * 1024;
constexpr size_t kOpsOffset = 8, kMemOffset = 16, kSaltOffset = 24, kStreamOffset = 40,
                 kChunkOffset = 64;
// The fields must abut: 24 + 16 = 40 and 40 + 24 = 64. A library constant of another size then
// stops the build instead of shifting the file format.
static_assert(kSaltOffset + kSaltSize == kStreamOffset &&
              kStreamOffset + kStreamHeaderSize == kChunkOffset);

using THeaderBytes = std::array<unsigned char, kHeaderSize>;

struct TEncipheredHeader {
  TPwHashLimits limits{};
  std::array<unsigned char, kSaltSize> salt{};
  std::array<unsigned char, kStreamHeaderSize> stream{};
  uint32_t chunkSize = kChunkSize;
};

// Key material that is wiped however its scope is left.
template <typename T>
struct TWiped {
  T value{};
  // A plain memset just before the end of a lifetime may be optimised away; sodium_memzero is not.
  ~TWiped() { sodium_memzero(&value, sizeof value); }
};

void EnsureSodium() {
  // The static makes sodium_init run once, even when several threads arrive together, and keeps
  // its result, so a failure is raised again on each later call. It returns 1 when the library was
  // already initialised, hence only negative values count as failure.
  static const int ready = sodium_init();
  if (ready < 0) throw Exception(std::string(LoadText(text::kErrorCipherLibraryUnavailable)));
}

// Shifting byte by byte makes the format independent of the host's byte order: 65536 with width 4
// is stored as 0, 0, 1, 0.
void PutLittle(unsigned char* at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t GetLittle(const unsigned char* at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// Bytes not set here stay zero from the initialisation. They are authenticated with the rest, so
// they must be written exactly as they were passed to the key-check chunk.
THeaderBytes PackHeader(const TEncipheredHeader& header) {
  THeaderBytes bytes{};
  std::memcpy(bytes.data(), "ENC", 3);
  bytes[4] = kVersion;
  PutLittle(&bytes[kOpsOffset], header.limits.opsLimit, 8);
  PutLittle(&bytes[kMemOffset], header.limits.memLimit, 8);
  std::memcpy(&bytes[kSaltOffset], header.salt.data(), kSaltSize);
  std::memcpy(&bytes[kStreamOffset], header.stream.data(), kStreamHeaderSize);
  PutLittle(&bytes[kChunkOffset], header.chunkSize, 4);
  return bytes;
}

[[noreturn]] void RaiseDamaged(const std::string& name) {
  throw Exception(LoadFormat(text::kErrorEncryptedMailboxDamaged, {name}));
}

// Serves both directions: Encipher refuses to write limits that UnpackHeader would later reject,
// so a file it makes can be read back under the same bounds.
bool LimitsAcceptable(const TPwHashLimits& limits) {
  return limits.opsLimit >= crypto_pwhash_OPSLIMIT_MIN && limits.opsLimit <= kMaxOpsLimit &&
         limits.memLimit >= crypto_pwhash_MEMLIMIT_MIN && limits.memLimit <= kMaxMemLimit;
}

// `notEnciphered` is the caller's text for a file that does not start with "ENC".
TEncipheredHeader UnpackHeader(const THeaderBytes& bytes, const std::string& name,
                               std::string_view notEnciphered) {
  if (std::memcmp(bytes.data(), "ENC", 3) != 0) throw Exception(std::string(notEnciphered) + name);
  if (bytes[4] != kVersion)
    throw Exception(LoadFormat(text::kErrorEncryptedVersionUnsupported, {name}));
  TEncipheredHeader header;
  header.limits = {GetLittle(&bytes[kOpsOffset], 8), GetLittle(&bytes[kMemOffset], 8)};
  std::memcpy(header.salt.data(), &bytes[kSaltOffset], kSaltSize);
  std::memcpy(header.stream.data(), &bytes[kStreamOffset], kStreamHeaderSize);
  header.chunkSize = static_cast<uint32_t>(GetLittle(&bytes[kChunkOffset], 4));
  // These values come from the file before anything has been authenticated. They are bounded here
  // because the hash claims memLimit bytes and Decipher sizes its buffers from chunkSize.
  if (!LimitsAcceptable(header.limits) || header.chunkSize == 0 || header.chunkSize > kMaxChunkSize)
    RaiseDamaged(name);
  return header;
}

// The limits must have passed LimitsAcceptable; with memLimit at most 1 GiB the cast to size_t
// loses nothing. The algorithm is fixed here rather than stored in the header, so changing it
// would make existing files of this version unreadable.
void DeriveKey(std::string_view password, const TEncipheredHeader& header,
               std::array<unsigned char, kKeySize>& key) {
  if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), header.salt.data(),
                    header.limits.opsLimit, static_cast<size_t>(header.limits.memLimit),
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw Exception(std::string(LoadText(text::kErrorCannotDeriveKey)));
}

// A positional reader over the source file.
class TSource {
 public:
  explicit TSource(const std::string& name) : file_(Open(name)) {}
  int64_t Size() const { return file_.Size(); }
  size_t Read(void* buffer, size_t count) {
    // The position moves by what was really read. Encipher takes a count below a full chunk as the
    // end of the source.
    size_t n = file_.ReadAt(position_, buffer, count);
    position_ += static_cast<int64_t>(n);
    return n;
  }

 private:
  static TFileHandle Open(const std::string& name) try {
    return TFileHandle(name, TFileHandle::TAccess::kRead);
  } catch (const EFileException&) {
    throw Exception(LoadFormat(text::kErrorCannotOpenFile, {name}));
  }

  TFileHandle file_;
  int64_t position_ = 0;
};

// Reads the header and opens the stream with the password; true when the key-check chunk
// authenticates, i.e. the password is right and the header unchanged.
bool OpenStream(TSource& source, const std::string& name, std::string_view notEnciphered,
                std::string_view password, TStreamState& state, TEncipheredHeader& header) {
  THeaderBytes bytes{};
  const size_t got = source.Read(bytes.data(), bytes.size());
  // A short plain file is "not enciphered" rather than "cannot be read".
  if (got >= 3 && std::memcmp(bytes.data(), "ENC", 3) != 0)
    throw Exception(std::string(notEnciphered) + name);
  // Reached by a file that begins with "ENC" but ends inside the header, and by one of fewer than
  // three bytes, even an empty one.
  if (got != bytes.size()) RaiseFileError(EFileException::kRead, name);
  header = UnpackHeader(bytes, name, notEnciphered);
  TWiped<std::array<unsigned char, kKeySize>> key;
  DeriveKey(password, header, key.value);
  if (crypto_secretstream_xchacha20poly1305_init_pull(&state, header.stream.data(),
                                                      key.value.data()) != 0)
    RaiseDamaged(name);
  // The key-check chunk has no plain bytes, so it is exactly kTagBytes long and needs no output
  // buffer.
  std::array<unsigned char, kTagBytes> check{};
  if (source.Read(check.data(), check.size()) != check.size()) RaiseDamaged(name);
  unsigned char tag = 0;
  // The bytes as read, not the unpacked fields, are the additional data, so a change in an unused
  // header byte fails too. A false result therefore cannot tell a wrong password from an altered
  // header.
  return crypto_secretstream_xchacha20poly1305_pull(&state, nullptr, nullptr, &tag, check.data(),
                                                    check.size(), bytes.data(),
                                                    bytes.size()) == 0 &&
         tag == crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
}

// The destination while it is written: deleted unless Commit() flushed it to disk.
class TDestination {
 public:
  explicit TDestination(const std::string& name)
      : name_(name), file_(Create(name)), writeBehind_(file_->Descriptor()) {}
  ~TDestination() {
    if (committed_) return;
    file_.reset();
    try {
      // Destructors are noexcept by default, so an Exception escaping from here would end the
      // program.
      DeleteFileIfPresent(name_);
    } catch (const Exception&) {
      // The failure being reported matters more; a stray partial file is inert because
      // the index flag does not point at it.
    }
  }
  TDestination(const TDestination&) = delete;
  TDestination& operator=(const TDestination&) = delete;

  void Write(const unsigned char* bytes, size_t count) {
    file_->WriteAt(position_, bytes, count);
    position_ += static_cast<int64_t>(count);
    writeBehind_.Written(position_);
  }
  // The order matters: the contents are flushed before the directory entry that names them, and
  // the flag is set last, so a throw at an earlier step still lets the destructor delete the file.
  // No Write may follow, as the handle is gone.
  void Commit() {
    file_->Sync();
    file_.reset();
    SyncParentDirectory(name_);
    committed_ = true;
  }

 private:
  static std::unique_ptr<TFileHandle> Create(const std::string& name) try {
    TFileHandle::CreateIfMissing(name);
    auto file = std::make_unique<TFileHandle>(name, TFileHandle::TAccess::kReadWrite);
    // The file may already exist. Writing starts at offset 0, so without this the tail of a longer
    // old file would remain behind the new bytes, and Decipher rejects bytes after FINAL.
    file->Truncate(0);
    return file;
  } catch (const EFileException&) {
    throw Exception(LoadFormat(text::kErrorCannotCreateFile, {name}));
  }

  std::string name_;
  // Must stay declared before writeBehind_, whose constructor takes the descriptor from it.
  std::unique_ptr<TFileHandle> file_;
  TWriteBehind writeBehind_;
  int64_t position_ = 0;
  bool committed_ = false;
};

}  // namespace

TPwHashLimits TPwHashLimits::Interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

TMailboxCipher::TMailboxCipher(TDirection direction, std::string_view key, std::string source,
                               std::string destination)
    : direction_(direction),
      key_(key),
      source_(std::move(source)),
      destination_(std::move(destination)),
      limits_(TPwHashLimits::Interactive()) {}

// Wipes the object's own copy of the password; the caller's text is untouched.
TMailboxCipher::~TMailboxCipher() { sodium_memzero(key_.data(), key_.size()); }

void TMailboxCipher::Process() {
  // Must come before the salt is drawn or the key is hashed, as both use the library.
  EnsureSodium();
  percent_ = 0;
  if (direction_ == kEncipher)
    Encipher();
  else
    Decipher();
}

// Returns false only when the key-check chunk does not open; a file that is not enciphered, is cut
// short or has unacceptable header values raises instead.
bool TMailboxCipher::CheckPassword() {
  EnsureSodium();
  TSource source(source_);
  TWiped<TStreamState> state;
  TEncipheredHeader header;
  return OpenStream(source, source_, LoadText(text::kErrorNotEncryptedFile), key_, state.value,
                    header);
}

void TMailboxCipher::Report(uint64_t done, uint64_t total) {
  // Rounds down: 65536 of 200000 bytes gives 32. A total of zero counts as finished, which also
  // avoids dividing by zero.
  percent_ = total == 0 ? 100 : static_cast<int>(done * 100 / total);
  // An exception thrown by the callback abandons the run, and the uncommitted destination is
  // deleted on the way out.
  if (progress_) progress_(*this);
}

void TMailboxCipher::Encipher() {
  if (!LimitsAcceptable(limits_))
    throw Exception(std::string(LoadText(text::kErrorPasswordHashLimitsUnsupported)));
  TSource source(source_);
  const int64_t total = source.Size();
  TEncipheredHeader header;
  header.limits = limits_;
  // A fresh salt gives each file its own key, even under the same password.
  randombytes_buf(header.salt.data(), header.salt.size());
  TWiped<TStreamState> state;
  {
    // The inner scope wipes the key before the long chunk loop; from there on only the stream
    // state is needed.
    TWiped<std::array<unsigned char, kKeySize>> key;
    DeriveKey(key_, header, key.value);
    crypto_secretstream_xchacha20poly1305_init_push(&state.value, header.stream.data(),
                                                    key.value.data());
  }
  // Packed only now, because init_push has just filled header.stream; packing earlier would store
  // zeros there and the file could not be opened.
  const THeaderBytes bytes = PackHeader(header);
  TDestination destination(destination_);
  destination.Write(bytes.data(), bytes.size());

  std::vector<unsigned char> plain(kChunkSize), next(kChunkSize), sealed(kChunkSize + kTagBytes);
  auto push = [&](const unsigned char* data, size_t count, unsigned char tag,
                  const THeaderBytes* ad) {
    crypto_secretstream_xchacha20poly1305_push(&state.value, sealed.data(), nullptr, data, count,
                                               ad ? ad->data() : nullptr, ad ? ad->size() : 0, tag);
    destination.Write(sealed.data(), count + kTagBytes);
  };
  auto read = [&](std::vector<unsigned char>& into) {
    return source.Read(into.data(), into.size());
  };
  push(nullptr, 0, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE, &bytes);
  // One chunk of look-ahead: the last chunk must carry FINAL, also when the file's size
  // is a multiple of the chunk size.
  size_t count = read(plain);
  uint64_t done = 0;
  for (;;) {
    // A short chunk ends the loop without another read. An empty source gives one empty FINAL
    // chunk; 131072 bytes give two full chunks, the second marked FINAL because the read after it
    // returns 0.
    size_t following = count == kChunkSize ? read(next) : 0;
    bool last = following == 0;
    push(plain.data(), count,
         last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
              : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE,
         nullptr);
    done += count;
    Report(done, static_cast<uint64_t>(total < 0 ? 0 : total));
    if (last) break;
    // Swapping exchanges the buffers without copying; the old chunk's buffer receives the next
    // look-ahead.
    plain.swap(next);
    count = following;
  }
  destination.Commit();
}

void TMailboxCipher::Decipher() {
  TSource source(source_);
  const int64_t size = source.Size();
  TWiped<TStreamState> state;
  TEncipheredHeader header;
  if (!OpenStream(source, source_, LoadText(text::kErrorNotEncryptedFile), key_, state.value,
                  header))
    throw Exception(std::string(LoadText(text::kErrorIncorrectDecryptionPassword)));
  // Counts sealed bytes, as `done` does below. For 100000 plain bytes in 65536-byte chunks the
  // file has 100123 bytes and the total is 100034, so progress reads 65 and then 100.
  const uint64_t total = size > static_cast<int64_t>(kHeaderSize + kTagBytes)
                             ? static_cast<uint64_t>(size) - kHeaderSize - kTagBytes
                             : 0;
  TDestination destination(destination_);
  // Chunk borders are not marked in the file, so each read must take exactly the chunk size the
  // header states plus the tag bytes.
  std::vector<unsigned char> sealed(header.chunkSize + kTagBytes), plain(header.chunkSize);
  uint64_t done = 0;
  for (;;) {
    size_t n = source.Read(sealed.data(), sealed.size());
    if (n < kTagBytes) RaiseDamaged(source_);  // cut before FINAL
    unsigned long long count = 0;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(
            &state.value, plain.data(), &count, &tag, sealed.data(),
            static_cast<unsigned long long>(n), nullptr, 0) != 0)
      RaiseDamaged(source_);
    // Each chunk is authenticated before it is written, but only FINAL proves that the stream is
    // complete, so the destination stays uncommitted until after the loop.
    destination.Write(plain.data(), static_cast<size_t>(count));
    done += n;
    Report(done, total);
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) break;
    // Encipher writes no other tags, so a push or rekey tag counts as damage.
    if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) RaiseDamaged(source_);
  }
  unsigned char extra = 0;
  if (source.Read(&extra, 1) != 0) RaiseDamaged(source_);  // bytes after FINAL
  destination.Commit();
}

}  // namespace kestrel
