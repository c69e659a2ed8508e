// The mailbox cipher: round trips at the chunk boundaries, the header, wrong passwords,
// damaged files, and the mailbox-level steps with the states a crash can leave behind.

#include <gtest/gtest.h>

#include <sodium.h>

#include <string>
#include <vector>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/exception.h"
#include "settings/file_io.h"
#include "store/idx_file.h"
#include "store/mailbox_cipher.h"
#include "store/mailbox_recovery.h"
#include "store/pair_lock.h"
#include "tests/support/raised_message.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

// Initialised before main runs, so LoadText must already work during static initialisation.
const std::string kWrongPassword(LoadText(text::kErrorIncorrectDecryptionPassword));

// Cheap hash limits keep the tests fast; the format stores whatever was used.
const TPwHashLimits kTestLimits{1, 1 << 20};
// Sizes the tests compute offsets with: the header, the bytes that sealing adds to each chunk, and
// the plain bytes in a full chunk. They repeat the cipher's own layout, so a change of format has
// to be made here as well.
constexpr size_t kHeader = 72, kTag = 17, kChunk = 64 * 1024;

// Reproducible filler. i * 131 alone repeats every 256 bytes, which would make all full chunks
// alike; i >> 9 adds 128 from one 64 KiB chunk to the next, so neighbouring chunks differ. Chunks
// two apart are equal again, since 256 vanishes in the mask.
std::string Bytes(size_t count, unsigned seed) {
  std::string text(count, '\0');
  for (size_t i = 0; i < count; ++i)
    text[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xff);
  return text;
}

// Runs the cipher on files in a temporary directory: Encipher writes box.BOX and seals it as
// box.BO~ by default, and Decipher opens that into out.BOX. Each helper builds a new cipher
// object, so only the files carry anything from one step to the next.
class CipherTest : public ::testing::Test {
 protected:
  void Encipher(const std::string& plain, const std::string& password,
                const std::string& to = "box.BO~") {
    dir.Write("box.BOX", plain);
    TMailboxCipher cipher(TMailboxCipher::kEncipher, password, dir.File("box.BOX"), dir.File(to));
    cipher.SetLimits(kTestLimits);
    cipher.Process();
  }
  void Decipher(const std::string& password, const std::string& from = "box.BO~") {
    // No limits are set here, because deciphering takes them from the file's header.
    TMailboxCipher cipher(TMailboxCipher::kDecipher, password, dir.File(from), dir.File("out.BOX"));
    cipher.Process();
  }
  bool Check(const std::string& password, const std::string& from = "box.BO~") {
    // The output name stays empty, as checking a password writes no file.
    return TMailboxCipher(TMailboxCipher::kDecipher, password, dir.File(from), {}).CheckPassword();
  }
  void Patch(size_t at, char value) {
    std::string bytes = dir.Read("box.BO~");
    bytes[at] = value;
    dir.Write("box.BO~", bytes);
  }

  test::TempDir dir;
};

TEST_F(CipherTest, RoundTripsEverySizeAroundTheChunkBoundary) {
  for (size_t size : {size_t{0}, size_t{13}, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 5}) {
    SCOPED_TRACE(size);
    const std::string plain = Bytes(size, static_cast<unsigned>(size));
    Encipher(plain, "secret");
    const std::string sealed = dir.Read("box.BO~");
    // The header, the key-check chunk, then one chunk per started 64 KiB (an exact multiple
    // or an empty box still ends with a FINAL chunk of its own or the last full one).
    const size_t chunks = size == 0 ? 1 : (size + kChunk - 1) / kChunk;
    // For 65537 plain bytes there are two chunks, giving 72 + 17 + 65537 + 2 * 17 = 65660; an
    // empty box gives 72 + 17 + 0 + 17 = 106.
    EXPECT_EQ(sealed.size(), kHeader + kTag + size + chunks * kTag);
    // The explicit length 5 is needed because the literal contains a NUL, at which the string
    // would otherwise end. The fifth byte is the format version.
    EXPECT_EQ(sealed.substr(0, 5), std::string("ENC\0\x06", 5));
    Decipher("secret");
    EXPECT_EQ(dir.Read("out.BOX"), plain);
  }
}

TEST_F(CipherTest, HeaderCarriesTheHashLimitsAndEachFileIsFresh) {
  dir.Write("box.BOX", "Subject: x\r\n\r\nbody\r\n");
  TMailboxCipher first(TMailboxCipher::kEncipher, "pw", dir.File("box.BOX"), dir.File("a.BO~"));
  first.Process();  // default limits
  const std::string a = dir.Read("a.BO~");
  // Reads eight bytes of the file as a little-endian number, starting from the highest: 01 02
  // followed by zeros gives 0x0201, or 513.
  auto little = [&](size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
      v = (v << 8) | static_cast<unsigned char>(a[at + static_cast<size_t>(i)]);
    return v;
  };
  EXPECT_EQ(little(8), uint64_t{crypto_pwhash_OPSLIMIT_INTERACTIVE});
  EXPECT_EQ(little(16), uint64_t{crypto_pwhash_MEMLIMIT_INTERACTIVE});
  Encipher("Subject: x\r\n\r\nbody\r\n", "pw", "b.BO~");
  const std::string b = dir.Read("b.BO~");
  // Bytes 24 to 63 are compared and not the whole header, because the two files were made with
  // different limits and so differ in bytes 8 to 23 anyway.
  EXPECT_NE(a.substr(24, 40), b.substr(24, 40)) << "salt and stream header must be random";
  EXPECT_NE(a.substr(kHeader), b.substr(kHeader));
  // One helper opens both files although their hash limits differ, which shows that the stored
  // limits are the ones used.
  Decipher("pw", "a.BO~");
  EXPECT_EQ(dir.Read("out.BOX"), "Subject: x\r\n\r\nbody\r\n");
  Decipher("pw", "b.BO~");
  EXPECT_EQ(dir.Read("out.BOX"), "Subject: x\r\n\r\nbody\r\n");
}

TEST_F(CipherTest, WrongPasswordIsRefusedBeforeAnythingIsWritten) {
  Encipher(Bytes(5000, 1), "right");
  EXPECT_TRUE(Check("right"));
  EXPECT_FALSE(Check("wrong"));
  EXPECT_FALSE(Check(""));
  // A file already at the output path must survive the refusal, so the password has to be checked
  // before the output is created or truncated.
  dir.Write("out.BOX", "existing");
  EXPECT_EQ(test::RaisedMessage([&] { Decipher("wrong"); }), kWrongPassword);
  EXPECT_EQ(dir.Read("out.BOX"), "existing");
}

TEST_F(CipherTest, EmptyPasswordStillEnciphers) {
  // An empty password is a password like any other: the file is really sealed, and a different
  // password is refused.
  Encipher("text", "");
  EXPECT_TRUE(Check(""));
  EXPECT_FALSE(Check("x"));
  Decipher("");
  EXPECT_EQ(dir.Read("out.BOX"), "text");
}

TEST_F(CipherTest, DamageIsDetectedAndThePartialOutputRemoved) {
  // Two full chunks and a final one of 100 bytes, so there is a middle to damage, a pair to swap
  // and a short end to cut.
  const std::string plain = Bytes(2 * kChunk + 100, 3);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    std::string expected;
  };
  const std::string damaged =
      LoadFormat(text::kErrorEncryptedMailboxDamaged, {dir.File("box.BO~")});
  // Cutting off the final chunk leaves two intact chunks, so only the missing end mark gives the
  // loss away. In the memory limit, byte 5 of the little-endian field at offset 16 becomes 0x7f,
  // which asks for at least 127 TiB.
  const std::vector<Case> cases = {
      {"flipped byte in the second chunk",
       [](std::string& s) { s[kHeader + kTag + kChunk + kTag + 10] ^= 1; }, damaged},
      {"final chunk cut off",
       [](std::string& s) { s.resize(kHeader + kTag + 2 * (kChunk + kTag)); }, damaged},
      {"cut inside a chunk", [](std::string& s) { s.resize(s.size() - 40); }, damaged},
      {"bytes after the final chunk", [](std::string& s) { s += "x"; }, damaged},
      {"chunks swapped",
       [](std::string& s) {
         // Both chunks are full and so equally long, 65553 bytes starting at 89; each remains
         // intact and only their order is wrong.
         const size_t one = kHeader + kTag, len = kChunk + kTag;
         std::string first = s.substr(one, len);
         s.replace(one, len, s.substr(one + len, len));
         s.replace(one + len, len, first);
       },
       damaged},
      // The header is authenticated by the key-check chunk: a changed header reads as a
      // wrong password, and limits beyond the caps are refused before hashing.
      {"changed salt", [](std::string& s) { s[30] ^= 1; }, kWrongPassword},
      {"changed chunk size", [](std::string& s) { s[65] ^= 1; }, kWrongPassword},
      {"memory limit beyond the cap", [](std::string& s) { s[16 + 5] = 0x7f; }, damaged},
      {"zero operations", [](std::string& s) { s.replace(8, 8, std::string(8, '\0')); }, damaged},
      {"other version", [](std::string& s) { s[4] = 5; },
       LoadFormat(text::kErrorEncryptedVersionUnsupported, {dir.File("box.BO~")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sealed anew for each case, so that one case's damage does not carry over into the next.
    Encipher(plain, "pw");
    std::string bytes = dir.Read("box.BO~");
    c.damage(bytes);
    dir.Write("box.BO~", bytes);
    // Cleared first, so that the check after the run speaks only of what this run left behind.
    DeleteFileIfPresent(dir.File("out.BOX"));
    EXPECT_EQ(test::RaisedMessage([&] { Decipher("pw"); }), c.expected);
    EXPECT_FALSE(FileExists(dir.File("out.BOX")));
  }
}

TEST_F(CipherTest, FileErrorsKeepTheirTexts) {
  dir.Write("plain.BOX", "not enciphered at all, long enough for a header ....................");
  EXPECT_EQ(test::RaisedMessage([&] { Decipher("pw", "plain.BOX"); }),
            std::string(LoadText(text::kErrorNotEncryptedFile)) + dir.File("plain.BOX"));
  // A file that is not enciphered raises an error here too; false is kept for a wrong password.
  EXPECT_EQ(test::RaisedMessage([&] { Check("pw", "plain.BOX"); }),
            std::string(LoadText(text::kErrorNotEncryptedFile)) + dir.File("plain.BOX"));
  // The file begins with the right letters but ends inside the header, which counts as a read
  // error and not as a foreign file.
  dir.Write("short.BO~", "ENC");
  EXPECT_EQ(test::RaisedMessage([&] { Decipher("pw", "short.BO~"); }),
            EFileException(EFileException::kRead, dir.File("short.BO~")).Message());
  EXPECT_EQ(test::RaisedMessage([&] { Decipher("pw", "missing.BO~"); }),
            LoadFormat(text::kErrorCannotOpenFile, {dir.File("missing.BO~")}));
  dir.Write("box.BOX", "x");
  TMailboxCipher cipher(TMailboxCipher::kEncipher, "pw", dir.File("box.BOX"),
                        dir.File("no/such/dir.BO~"));
  // Only Process runs inside the capture, so the constructor must not fail yet; the output is
  // opened when processing starts.
  EXPECT_EQ(test::RaisedMessage([&] { cipher.Process(); }),
            LoadFormat(text::kErrorCannotCreateFile, {dir.File("no/such/dir.BO~")}));
}

TEST_F(CipherTest, ProgressClimbsToHundred) {
  dir.Write("box.BOX", Bytes(5 * kChunk, 9));
  TMailboxCipher cipher(TMailboxCipher::kEncipher, "pw", dir.File("box.BOX"), dir.File("box.BO~"));
  cipher.SetLimits(kTestLimits);
  std::vector<int> seen;
  cipher.SetProgressEvent([&](const TMailboxCipher& c) { seen.push_back(c.Percent()); });
  cipher.Process();
  // Five full chunks give five reports: neither the key-check chunk nor the end of the data adds
  // one. The assertion must stop the test here, as back() on an empty vector is undefined.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
}

// --- The mailbox-level steps ---

class MailboxCipherTest : public ::testing::Test {
 protected:
  // Fills a mailbox with three texts of 3000, 73000 and 143000 bytes, so that sealing its box file
  // takes several chunks, and keeps the plain bytes for later comparison.
  MailboxCipherTest() : base(dir.File("work")) {
    TMailBox box(base);
    for (int i = 0; i < 3; ++i) {
      TMailHead head;
      head.subject = "message " + std::to_string(i);
      TMemoryStream text(Bytes(3000 + static_cast<size_t>(i) * 70000, static_cast<unsigned>(i)));
      box.AppendMessage(head, text);
    }
    plainBox = dir.Read("work.BOX");
  }
  // Asks through a new TMailBox, so the answer does not rest on the state of the object a test is
  // working with.
  bool Encrypted() { return TMailBox(base).IsEncrypted(); }

  // Must stay declared before base, whose initialiser calls dir.File: members are initialised in
  // the order of declaration.
  test::TempDir dir;
  std::string base;
  std::string plainBox;
};

TEST_F(MailboxCipherTest, EncryptThenDecryptRestoresTheBoxFile) {
  TMailBox box(base);
  EncryptMailbox(box, "pw", {}, kTestLimits);
  EXPECT_TRUE(Encrypted());
  // Once a step is finished only one of the two box files exists, and the encrypted flag tells
  // which.
  EXPECT_FALSE(FileExists(base + ".BOX"));
  EXPECT_TRUE(FileExists(base + ".BO~"));
  EXPECT_TRUE(CheckMailboxPassword(box, "pw"));
  EXPECT_FALSE(CheckMailboxPassword(box, "Pw"));
  TMailHead head;
  EXPECT_TRUE(box.ReadHead(2, head)) << "the index stays readable";
  TMemoryStream text("x");
  // New text cannot be added to a sealed box, so the append is refused although the index can
  // still be read.
  EXPECT_THROW(box.AppendMessage(head, text), EOperateOnEncrypted);
  EXPECT_EQ(test::RaisedMessage([&] { EncryptMailbox(box, "pw", {}, kTestLimits); }),
            std::string(LoadText(text::kErrorMailboxFileAlreadyEncrypted)));

  // A failed attempt must change neither the flag nor the sealed file, or the right password below
  // would have nothing left to open.
  EXPECT_EQ(test::RaisedMessage([&] { DecryptMailbox(box, "wrong"); }), kWrongPassword);
  EXPECT_TRUE(Encrypted());
  EXPECT_TRUE(FileExists(base + ".BO~"));

  DecryptMailbox(box, "pw");
  EXPECT_FALSE(Encrypted());
  EXPECT_FALSE(FileExists(base + ".BO~"));
  EXPECT_EQ(dir.Read("work.BOX"), plainBox);
  EXPECT_EQ(test::RaisedMessage([&] { DecryptMailbox(box, "pw"); }),
            LoadText(text::kErrorMailboxFileNotEncrypted));
}

// Each state a kill can leave between the file steps, and what the next open makes of it.
TEST_F(MailboxCipherTest, RecoveryKeepsTheFileTheFlagNames) {
  // Killed while ".BO~" was being written: the plain box stays.
  dir.Write("work.BO~", "ENC\0partial");
  // The flag is still clear, so the plain box is the valid file and the partial sealed one is
  // discarded.
  RecoverMailboxFiles(base);
  EXPECT_FALSE(FileExists(base + ".BO~"));
  EXPECT_EQ(dir.Read("work.BOX"), plainBox);

  // Killed after the flag was set, before ".BOX" was deleted.
  {
    // The inner scope ends the lock before recovery runs; while it was held, recovery would leave
    // the mailbox alone.
    TMailBox box(base);
    TPairLock lock(base + ".IND");  // as the cipher holds it
    ASSERT_TRUE(lock.TryAcquire());
    TMailboxCipher(TMailboxCipher::kEncipher, "pw", base + ".BOX", base + ".BO~").Process();
    // Set only after the sealed file is complete, since from here on recovery keeps that file and
    // deletes the plain one.
    box.SetEncrypted(true);
  }
  const std::string sealed = dir.Read("work.BO~");
  RecoverMailboxFiles(base);
  EXPECT_FALSE(FileExists(base + ".BOX"));
  EXPECT_EQ(dir.Read("work.BO~"), sealed);

  // Killed while deciphering into ".BOX": the enciphered file stays and still opens.
  dir.Write("work.BOX", plainBox.substr(0, 100));
  // The flag still names the sealed file, so the 100 bytes of plain text are dropped, however
  // valid they look.
  RecoverMailboxFiles(base);
  EXPECT_FALSE(FileExists(base + ".BOX"));
  // Killed after the flag was cleared, before ".BO~" was deleted.
  {
    TMailBox box(base);
    TPairLock lock(base + ".IND");  // as the cipher holds it
    ASSERT_TRUE(lock.TryAcquire());
    // Recovery has removed the plain box, so this has to rebuild it in full from the sealed file
    // before the flag is cleared.
    TMailboxCipher(TMailboxCipher::kDecipher, "pw", base + ".BO~", base + ".BOX").Process();
    box.SetEncrypted(false);
  }
  RecoverMailboxFiles(base);
  EXPECT_FALSE(FileExists(base + ".BO~"));
  EXPECT_EQ(dir.Read("work.BOX"), plainBox);
}

TEST_F(MailboxCipherTest, RecoveryLeavesAMailboxAloneWhileItsLockIsHeld) {
  // With the flag clear this file would normally be removed as a leftover; only the lock shows
  // that somebody is still writing it.
  dir.Write("work.BO~", "being written");
  TPairLock lock(base + ".IND");
  ASSERT_TRUE(lock.TryAcquire());
  TPairLock other(base + ".IND");
  // The lock excludes a second lock object even within the same thread, so this test can play both
  // sides.
  EXPECT_FALSE(other.TryAcquire());
  RecoverMailboxFiles(base);
  EXPECT_TRUE(FileExists(base + ".BO~"));
  TMailBox box(base);
  // The mailbox step does not wait for the lock or join the one held here; it raises an error
  // naming the index file.
  EXPECT_EQ(test::RaisedMessage([&] { EncryptMailbox(box, "pw", {}, kTestLimits); }),
            LoadFormat(text::kErrorMailboxInUse, {base + ".IND"}));
}

}  // namespace
}  // namespace kestrel
