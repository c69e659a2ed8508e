#pragma once
// The mailbox cipher: a whole box file enciphered under a password into "<base>.BO~".
//
// The enciphered file keeps its old header shape ("ENC", 0, a version byte) and then holds
// what an authenticated cipher needs (little-endian):
//
//   0   3  "ENC"           3  1  0          4  1  version 6     5  3  zero
//   8   8  Argon2id operations limit        16 8  Argon2id memory limit (bytes)
//   24 16  salt of the password hash        40 24 secret-stream header
//   64  4  plain bytes per chunk            68 4  zero
//   72 ..  chunks of the XChaCha20-Poly1305 secret stream, each its plain bytes + 17:
//          first an empty key-check chunk (the 72 header bytes as its additional data, so a
//          changed header is detected), then the box file's bytes in chunks of the stated
//          size, the last one (possibly empty) tagged FINAL.
//
// The key is hashed from the password with Argon2id using the limits in the header, so that
// later versions can raise them and still read older files. A wrong password, a changed or
// truncated file and anything after the FINAL chunk are all detected.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrel {

class TIdxFile;

// The work factor of the password hash. Reading accepts limits up to kMaxOpsLimit and
// kMaxMemLimit only, so a damaged or hostile header cannot make the hash run for hours or
// claim all memory.
struct TPwHashLimits {
  uint64_t opsLimit;
  uint64_t memLimit;

  // Interactive strength (2 passes over 64 MiB): a fraction of a second per open.
  static TPwHashLimits Interactive();
};
inline constexpr uint64_t kMaxOpsLimit = 32;
inline constexpr uint64_t kMaxMemLimit = uint64_t{1} << 30;

inline constexpr char kEncipheredExtension[] = ".BO~";

// Enciphers or deciphers one file into another. Lives for one command.
class TMailboxCipher {
 public:
  enum TDirection : uint8_t { kDecipher = 0, kEncipher = 1 };
  // Called while processing, with Percent() set; the windows let their events through in it.
  using TProgressEvent = std::function<void(const TMailboxCipher&)>;

  TMailboxCipher(TDirection direction, std::string_view key, std::string source,
                 std::string destination);
  ~TMailboxCipher();  // wipes the password
  TMailboxCipher(const TMailboxCipher&) = delete;
  TMailboxCipher& operator=(const TMailboxCipher&) = delete;

  void SetProgressEvent(TProgressEvent event) { progress_ = std::move(event); }
  // The hash limits written when enciphering (Interactive() unless set).
  void SetLimits(TPwHashLimits limits) { limits_ = limits; }

  TDirection Direction() const { return direction_; }
  const std::string& Source() const { return source_; }
  const std::string& Destination() const { return destination_; }
  int Percent() const { return percent_; }

  // Enciphers or deciphers the source into the destination, which is flushed to disk
  // before this returns. Deciphering checks the password before the destination is
  // created; after any failure a partly written destination is deleted.
  void Process();
  // Whether the key opens the enciphered source, by deciphering its key-check chunk only.
  bool CheckPassword();

 private:
  void Encipher();
  void Decipher();
  void Report(uint64_t done, uint64_t total);

  TDirection direction_;
  std::string key_;
  std::string source_;
  std::string destination_;
  TPwHashLimits limits_;
  TProgressEvent progress_;
  int percent_ = 0;
};

// The mailbox-level steps of the encrypt / decrypt command. Enciphering writes and flushes
// "<base>.BO~", then sets the index flag, then deletes "<base>.BOX"; deciphering writes
// "<base>.BOX", clears the flag, deletes "<base>.BO~". A crash at any moment leaves the
// mailbox readable with the password (mailbox_recovery.h settles the leftover file).
// Raise text::kErrorMailboxFileAlreadyEncrypted / kErrorMailboxFileNotEncrypted; a wrong
// password raises text::kErrorIncorrectDecryptionPassword with nothing changed.
void EncryptMailbox(TIdxFile& box, std::string_view password,
                    TMailboxCipher::TProgressEvent progress = {},
                    TPwHashLimits limits = TPwHashLimits::Interactive());
void DecryptMailbox(TIdxFile& box, std::string_view password,
                    TMailboxCipher::TProgressEvent progress = {});
// Whether the password opens the encrypted mailbox (its key-check chunk only).
bool CheckMailboxPassword(TIdxFile& box, std::string_view password);

}  // namespace kestrel
