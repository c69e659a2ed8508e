// The decoder over the shared corpus of real and crafted mail: every message decodes
// without a crash and in memory that does not grow with its attachments, and where an
// independent decoder (Python's email package, reference.jsonl) has read a message, the
// attachments' names, sizes and SHA-256 and the decoded subject and sender agree after
// conversion to the system set, except for the differences listed below with the reason.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings/file_io.h"
#include "settings/prompt.h"
#include "text/charset.h"
#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/msg_decode.h"
#include "text/text_bytes.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Messages whose attachments differ from the reference on purpose. Throughout, the
// comparison leaves out HTML bodies (listed here as ".htm" attachments, not there),
// attached messages (summarised inline here) and what lies inside them (not opened
// there), and takes text attachments of messages with bare LFs as the file had them.
const std::map<std::string, std::string> kAttachmentDifferences = {
    // The failures the decoder names.
    {"enmime-testdata_mail_multipart-wo-boundary.eml", "multipart without a boundary is refused"},
    {"stalwart-malformed_019.eml", "a nested multipart without a boundary is refused"},
    {"mimekit-partial_message-partial.0.eml", "message/partial is refused"},
    {"mimekit-partial_rfc2046.0.eml", "message/partial is refused"},
    {"mailparse-nested.eml", "nests multiparts past the depth limit on purpose"},
    {"stalwart-rfc_000.eml",
     "its Base64 parts hold placeholder text; saving names the bad character"},
    // Which parts are files.
    {"mimetools-sig-uu.eml", "its second UU block names no file on its begin line: text"},
    {"mimetools-x-gzip64.eml",
     "the named part of a single-part message is its file; the reference reads it as the body"},
    {"mimetools-multi-badnames.eml", "the first named text part is a file here and the body there"},
    {"sa-nice_mime8.eml",
     "a named part of the invalid type BINARY is a file; the reference takes it for the body"},
    {"spamscope-mail_malformed_2.eml", "a delivery report with a file name is listed as that file"},
    {"flanker-message-external-body.eml",
     "an external body's name is listed (its data lies elsewhere)"},
    {"mimekit-messages_missing-subtype.eml",
     "\"application-x-gzip\" is an application type, never text"},
    {"mailcore-parser_input_messages_headers.eml", "the unknown type plain/text is shown as text"},
    {"stalwart-malformed_017.eml", "a boundary after the type without \";\" is still read"},
    // Names.
    {"mail-attachment_emails_attachment_with_base64_encoded_name.eml",
     "the encoded name is decoded; the reference finds none"},
    {"hunnysoft-m2013.eml",
     "a raw Latin-1 name is taken as the system set (undeclared 8-bit text)"},
    {"hunnysoft-m3007.eml",
     "a raw Latin-1 name is taken as the system set (undeclared 8-bit text)"},
    {"mail-attachment_emails_attachment_with_encoded_name.eml",
     "a byte that ISO-2022-JP cannot hold is kept as it is"},
};

// Messages whose subject or sender differ from the reference on purpose.
const std::map<std::string, std::string> kHeaderDifferences = {
    {"lore-linux-arm-kernel-big5-subject-b-q.eml",
     "the comment after a bare address is its display name"},
    {"mimekit-messages_bounce.eml", "the comment after a bare address is its display name"},
    {"mimetools-not-mime.eml", "the comment after a bare address is its display name"},
    {"sa-nice_cjk_gb2312.2.eml", "a comment after the display name stays part of it"},
    {"enmime-testdata_mail_malformed-multiple-address-header-values.eml",
     "two addresses without a comma are one item"},
    {"mailcore-summary_input_2765-korean.eml", "a sender without angle brackets"},
    {"mime4j-malformedHeader-nocrlfcrlf.eml",
     "a following line without a colon continues the field"},
    {"mail-error_emails_bad_subject.eml", "the reference splits the name's words apart"},
    {"mimekit-messages_issue358.eml",
     "the reference cuts the address at the display name's length"},
    {"pmmp-issue116.eml", "the ISO-2022-JP word is decoded; the reference leaves it encoded"},
    {"pmmp-m0124.eml", "no blank is kept between adjacent encoded words"},
};

class TQuietPrompt : public TPrompt {
 public:
  int Ask(std::string_view text, TMsgKind, unsigned) override {
    asked.emplace_back(text);
    return msgresult::kOK;
  }
  std::vector<std::string> asked;
};

std::string Sha256(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Stored mail has CR LF line ends (the POP3 wire form): bare LFs become CR LF.
std::string AsStored(std::string_view raw) { return test::Crlf(raw); }

// Peak resident memory of the process in kilobytes, since the last ResetPeak().
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}
long CurrentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Text compared loosely: runs of blanks as one space, trimmed.
std::string Loose(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string FromUtf8(const json& value) {
  return value.is_string() ? Loose(charset::ToSystem(value.get<std::string>(), "UTF-8")) : "";
}

struct TDecoded {
  std::unique_ptr<TMsgDecode> decoder;
  std::string error;
  std::vector<std::string> embeddedErrors;
};

struct TCorpus {
  std::string dir;
  std::map<std::string, json> reference;
  std::vector<std::string> files;
};

const TCorpus& Corpus() {
  static TCorpus corpus = [] {
    TCorpus c;
    std::string shared = test::SharedDir();
    if (shared.empty()) return c;
    c.dir = JoinPath(shared, "corpus");
    std::ifstream in(JoinPath(c.dir, "reference.jsonl"));
    std::string line;
    while (std::getline(in, line)) {
      json record = json::parse(line);
      c.reference[record["file"].get<std::string>()] = record;
    }
    for (const auto& entry : fs::directory_iterator(JoinPath(c.dir, "messages"))) {
      c.files.push_back(entry.path().filename().string());
    }
    std::sort(c.files.begin(), c.files.end());
    return c;
  }();
  return corpus;
}

class MsgCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Corpus().dir.empty()) GTEST_SKIP() << "the shared corpus is absent";
  }
};

// The attachments as the comparison sees them: those of the message itself (not of an
// embedded message, which the reference does not open), less the HTML bodies that the
// decoder lists as ".htm" files and the reference does not.
struct TComparable {
  std::string name;
  std::string contentType;
  size_t index;
};

std::vector<TComparable> OwnAttachments(const TMsgDecode& decoder) {
  std::vector<std::pair<int64_t, int64_t>> embedded;
  for (const TMsgSection& s : decoder.Sections()) {
    if (EqualsNoCase(s.ContentType, "message/rfc822"))
      embedded.emplace_back(s.Start, s.Start + s.Length);
  }
  std::vector<TComparable> out;
  for (size_t i = 0; i < decoder.Attachments().size(); ++i) {
    const TMsgAttachment& a = decoder.Attachments()[i];
    bool inside = std::any_of(embedded.begin(), embedded.end(), [&](const auto& range) {
      return a.Section.Start >= range.first && a.Section.Start < range.second;
    });
    if (inside || EqualsNoCase(a.Section.ContentType, "text/html")) continue;
    out.push_back({a.Name, a.Section.ContentType, i});
  }
  return out;
}

std::vector<json> ReferenceAttachments(const json& record) {
  std::vector<json> out;
  if (!record.contains("attachments") || !record["attachments"].is_array()) return out;
  for (const json& a : record["attachments"]) {
    std::string type = a["content_type"].is_string() ? a["content_type"].get<std::string>() : "";
    if (type == "message/rfc822" || type == "message/global" || type == "text/html") continue;
    out.push_back(a);
  }
  return out;
}

TDecoded DecodeStored(const std::string& base, const std::string& raw) {
  TDecoded result;
  int32_t number = test::StoreMessage(base, AsStored(raw));
  result.decoder = test::StoredDecoder(base, number);
  TQuietPrompt prompt;
  result.decoder->Prompt = &prompt;
  try {
    result.decoder->Decode();
  } catch (const Exception& e) {
    result.error = e.Message();
  }
  result.decoder->Prompt = nullptr;
  result.embeddedErrors = prompt.asked;
  return result;
}

bool HasBareLf(std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) return true;
  }
  return false;
}

std::string CrlfToLf(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

bool SameBytes(std::string_view bytes, const json& ref) {
  return (!ref["size"].is_number() || bytes.size() == ref["size"].get<size_t>()) &&
         (!ref["sha256"].is_string() || Sha256(bytes) == ref["sha256"].get<std::string>());
}

// Differences of one message's attachments from the reference; empty when they agree.
// A message with bare LFs is stored with CR LF (the form POP3 delivers), so its text
// attachments are compared with their line ends as the file had them.
std::string AttachmentDifference(TMsgDecode& decoder, const json& record, bool bareLf,
                                 const test::TempDir& dir) {
  std::vector<TComparable> ours = OwnAttachments(decoder);
  std::vector<json> theirs = ReferenceAttachments(record);
  std::ostringstream diff;
  if (ours.size() != theirs.size()) {
    diff << "count " << ours.size() << " vs " << theirs.size() << ";";
  }
  for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
    const json& ref = theirs[i];
    std::string refName = ref["filename"].is_string()
                              ? charset::ToSystem(ref["filename"].get<std::string>(), "UTF-8")
                              : "";
    if (ours[i].name != refName && !(refName.empty() && ours[i].name.empty())) {
      diff << " name[" << i << "] '" << ours[i].name << "' vs '" << refName << "';";
    }
    std::string path = dir.File("a" + std::to_string(i));
    std::string bytes;
    try {
      decoder.SaveAttachFile(ours[i].index, path);
      bytes = ReadAll(path);
    } catch (const Exception& e) {
      diff << " save[" << i << "] " << e.Message() << ";";
      continue;
    }
    if (SameBytes(bytes, ref) || (bareLf && SameBytes(CrlfToLf(bytes), ref))) continue;
    if (ref["size"].is_number() && bytes.size() != ref["size"].get<size_t>()) {
      diff << " size[" << i << "] " << bytes.size() << " vs " << ref["size"].get<size_t>() << ";";
    } else if (ref["sha256"].is_string() && Sha256(bytes) != ref["sha256"].get<std::string>()) {
      diff << " sha256[" << i << "];";
    }
  }
  return diff.str();
}

std::string HeaderDifference(const TMsgDecode& decoder, const json& record) {
  std::ostringstream diff;
  const THeaderLines& headers = decoder.Headers();
  const std::string charset = decoder.TextCharset();
  if (record["subject"].is_string()) {
    std::string ours = Loose(DecodeHeaderWord(GetHeaderField(headers, "Subject:"), charset));
    std::string theirs = FromUtf8(record["subject"]);
    if (ours != theirs) diff << "subject '" << ours << "' vs '" << theirs << "';";
  }
  if (record["from"].is_array() && !record["from"].empty()) {
    std::vector<std::string> items;
    SplitAtCommas(GetHeaderField(headers, "From:"), items);
    std::string item = items.empty() ? "" : items.front();
    TAddressPair pair = ParseAddressList(item);
    // Raw 8-bit text in an address is read as in a name.
    std::string address = DecodeHeaderWord(TrimBlanks(pair.Addresses), charset);
    std::string refAddress =
        charset::ToSystem(record["from"][0]["addr"].get<std::string>(), "UTF-8");
    if (address != refAddress)
      diff << " from address '" << address << "' vs '" << refAddress << "';";
    std::string name = Loose(DecodeHeaderWord(pair.Names, charset));
    std::string refName = FromUtf8(record["from"][0]["name"]);
    // A sender without a display name shows the address itself.
    if (name != refName && !(refName.empty() && name == address)) {
      diff << " from name '" << name << "' vs '" << refName << "';";
    }
  }
  return diff.str();
}

TEST_F(MsgCorpus, EveryMessageDecodesInBoundedMemory) {
  test::TempDir dir;
  for (const std::string& file : Corpus().files) {
    SCOPED_TRACE(file);
    std::string raw = ReadAll(JoinPath(JoinPath(Corpus().dir, "messages"), file));
    std::string base = dir.File("box");
    ResetPeak();
    long before = CurrentKb();
    TDecoded decoded = DecodeStored(base, raw);
    for (size_t i = 0; i < decoded.decoder->Attachments().size(); ++i) {
      try {
        decoded.decoder->SaveAttachFile(i, dir.File("saved"));
      } catch (const Exception&) {
        // Broken encodings are reported; what matters here is that saving ends.
      }
    }
    // The text lives in memory; attachments never do. Allow for the stored copy of this
    // message in the test itself and for the allocator.
    long grown = PeakKb() - before;
    long allowed =
        static_cast<long>(raw.size() * 4 + decoded.decoder->Text().size() * 4) / 1024 + 16 * 1024;
    EXPECT_LT(grown, allowed);
  }
}

TEST_F(MsgCorpus, AttachmentsMatchTheReference) {
  test::TempDir dir;
  std::vector<std::string> unexpected;
  std::set<std::string> seen;
  for (const std::string& file : Corpus().files) {
    auto found = Corpus().reference.find(file);
    if (found == Corpus().reference.end() || found->second["parser"] == "failed") continue;
    std::string raw = ReadAll(JoinPath(JoinPath(Corpus().dir, "messages"), file));
    TDecoded decoded = DecodeStored(dir.File("box"), raw);
    std::string diff = AttachmentDifference(*decoded.decoder, found->second, HasBareLf(raw), dir);
    if (!decoded.error.empty()) diff += " decode: " + decoded.error;
    bool expected = kAttachmentDifferences.count(file) > 0;
    if (expected) {
      seen.insert(file);
      EXPECT_FALSE(diff.empty()) << file << " is listed as different but agrees";
    }
    if (!diff.empty() && !expected) unexpected.push_back(file + ": " + diff);
  }
  for (const std::string& line : unexpected) ADD_FAILURE() << line;
  for (const auto& [file, reason] : kAttachmentDifferences) {
    EXPECT_TRUE(seen.count(file)) << file << " is listed but not in the corpus";
  }
}

TEST_F(MsgCorpus, SubjectAndSenderMatchTheReference) {
  test::TempDir dir;
  std::vector<std::string> unexpected;
  for (const std::string& file : Corpus().files) {
    auto found = Corpus().reference.find(file);
    if (found == Corpus().reference.end() || found->second["parser"] == "failed") continue;
    // Raw 8-bit header bytes were read by the reference with a guessed set: a heuristic
    // both ways, reported, not failed.
    bool guessed = !found->second["header_charset"].is_null();
    std::string raw = ReadAll(JoinPath(JoinPath(Corpus().dir, "messages"), file));
    TDecoded decoded = DecodeStored(dir.File("box"), raw);
    std::string diff = HeaderDifference(*decoded.decoder, found->second);
    if (kHeaderDifferences.count(file) > 0) {
      EXPECT_FALSE(diff.empty()) << file << " is listed as different but agrees";
      continue;
    }
    if (diff.empty()) continue;
    if (guessed) {
      std::cout << "[ guessed  ] " << file << ": " << diff << "\n";
    } else {
      unexpected.push_back(file + ": " + diff);
    }
  }
  for (const std::string& line : unexpected) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace kestrel
