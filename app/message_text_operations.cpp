#include "app/message_text_operations.h"

#include <algorithm>
#include <array>

#include "settings/exception.h"
#include "settings/file_io.h"
#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/date_text.h"
#include "app/message_scan.h"
#include "app/message_view.h"
#include "message/codec_errors.h"
#include "message/codec_io.h"
#include "message/msg_sections.h"
#include "message/search_stream.h"
#include "text/text_bytes.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel {
namespace {

// The fields a search looks at, in order.
constexpr std::array<std::string_view, 4> kSearchedFields{"From:", "To:", "Cc:", "Subject:"};

std::unique_ptr<TMsgDecode> DecodeOn(std::unique_ptr<TStream> stream, int64_t length,
                                     TPrompt& prompt, TPump& pump) {
  auto decoder = std::make_unique<TMsgDecode>(std::move(stream), 0, length, pump);
  decoder->Prompt = &prompt;
  try {
    decoder->Decode();
  } catch (const Exception& failure) {
    prompt.Ask(failure.Message(), TMsgKind::kWarning, msgbtn::kOK);
  }
  // The prompt is the caller's and may go before the decoder does.
  decoder->Prompt = nullptr;
  return decoder;
}

bool Contains(std::string_view value, std::string_view text, bool matchCase) {
  // The byte search (memchr) rules out nearly every text; FindText confirms a hit at a
  // character boundary.
  return FindBytes(value, text, !matchCase) != std::string_view::npos &&
         FindText(value, text, 0, !matchCase) != kNotFound;
}

bool HeaderFieldsMatch(const THeaderLines& headers, std::string_view text, bool matchCase,
                       std::string_view textCharset) {
  for (std::string_view field : kSearchedFields) {
    if (Contains(DecodeHeaderWord(GetHeaderField(headers, field), textCharset), text, matchCase)) {
      return true;
    }
  }
  return false;
}

// Decodes without asking anything: false when the decoder refused the message or a message
// inside it. File errors are no fault of the message and pass on.
bool DecodeQuietly(TMsgDecode& decoder) {
  try {
    decoder.Decode();
  } catch (const EMsgDecodeError&) {
    return false;
  } catch (const EMIMEError&) {
    return false;
  } catch (const EUUInvalidCharacter&) {
    return false;
  }
  return decoder.EmbeddedErrors().empty();
}

// Whether the message's stored bytes hold `text`. A large message is read in blocks cut
// after a line break, so that no character is split and a text of one line is seen whole;
// a line longer than a few blocks is cut where the block ends.
bool StoredTextContains(TStream& stored, std::string_view text, bool matchCase) {
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(&stored))
    return Contains(memory->Bytes(), text, matchCase);
  constexpr size_t kBlock = 1 << 16;
  stored.SetPosition(0);
  std::string pending;
  std::string block(kBlock, '\0');
  for (;;) {
    const size_t got = ReadFull(stored, block.data(), block.size());
    pending.append(block.data(), got);
    if (got == 0) return Contains(pending, text, matchCase);
    size_t cut = pending.rfind('\n');
    if (cut == std::string::npos) {
      if (pending.size() < 4 * kBlock) continue;
      cut = pending.size() - 1;
    }
    if (Contains(std::string_view(pending).substr(0, cut + 1), text, matchCase)) return true;
    pending.erase(0, cut + 1);
  }
}

// "<label>: <names> <<addresses>>" of an address field.
std::string AddressLine(uint32_t label, const TAddressView& field) {
  return std::string(LoadText(label)) + ": " + field.names + " <" + field.addresses + ">";
}

// The body split at its CR LF pairs; a line is kept whole however long it is (the body is
// in memory already, so this costs nothing more).
void AppendBodyLines(std::string_view body, std::vector<std::string>& lines) {
  while (!body.empty()) {
    const size_t end = body.find("\r\n");
    lines.emplace_back(body.substr(0, end));
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 2);
  }
}

}  // namespace

std::unique_ptr<TMsgDecode> DecodeMessage(const std::string& basePath, int32_t number,
                                          TPrompt& prompt, TPump& pump) {
  TMailBox box(basePath);
  std::unique_ptr<TWindowStream> stream = box.OpenMessage(number);
  if (!stream) throw Exception(std::string(LoadText(text::kErrorMessageDeleted)));
  const int64_t length = stream->Size();
  return DecodeOn(std::move(stream), length, prompt, pump);
}

void ReadHeaderLines(TMailBox& box, int32_t number, std::vector<std::string>& lines) {
  lines.clear();
  std::unique_ptr<TWindowStream> stream = box.OpenMessage(number);
  if (stream) ReadHeaderBlock(*stream, stream->Size(), &lines);
}

TMessageSearch::TMessageSearch(std::string basePath, TPump& pump)
    : box_(std::move(basePath)), pump_(pump) {}

TMessageSearch::~TMessageSearch() = default;

const TIdxRecord* TMessageSearch::FindRecord(int32_t number) {
  if (!loaded_) {
    box_.ReadAllRecords(records_);
    std::stable_sort(
        records_.begin(), records_.end(),
        [](const TIdxRecord& a, const TIdxRecord& b) { return a.Identity() < b.Identity(); });
    loaded_ = true;
  }
  auto found = std::lower_bound(records_.begin(), records_.end(), number,
                                [](const TIdxRecord& r, int32_t id) { return r.Identity() < id; });
  if (found == records_.end() || found->Identity() != number) return nullptr;
  // The box file is opened once for the whole search; messages are read in its order.
  if (!boxFile_) {
    boxFile_ = std::make_unique<TFileStream>(box_.BoxFileName(), TFileStream::TMode::kRead);
    boxSize_ = boxFile_->Size();
  }
  if (found->Offset() < 0 || found->Length() < 0 ||
      static_cast<int64_t>(found->Offset()) + found->Length() > boxSize_) {
    RaiseFileError(EFileException::kRead, box_.BoxFileName());
  }
  return &*found;
}

std::unique_ptr<TStream> TMessageSearch::OpenMessage(const TIdxRecord& record) {
  // A large message is read from its own stream as the decoder reads any message; a small
  // one (nearly all mail) comes in whole, with one read.
  if (record.Length() > kMaxReadWhole) {
    auto file = std::make_unique<TFileStream>(box_.BoxFileName(), TFileStream::TMode::kRead);
    return std::make_unique<TWindowStream>(std::move(file), record.Offset(), record.Length());
  }
  std::string bytes(static_cast<size_t>(record.Length()), '\0');
  boxFile_->SetPosition(record.Offset());
  bytes.resize(ReadFull(*boxFile_, bytes.data(), bytes.size()));
  return std::make_unique<TMemoryStream>(std::move(bytes));
}

bool TMessageSearch::Matches(int32_t number, std::string_view text, bool matchCase,
                             bool headersOnly) {
  if (text.empty()) return false;
  const TIdxRecord* record = FindRecord(number);
  if (record == nullptr) return false;
  const TMessageMatch match =
      MessageMatches(OpenMessage(*record), text, matchCase, headersOnly, pump_);
  undecodable_ += match.undecodable ? 1 : 0;
  return match.found;
}

TMessageMatch MessageMatches(std::unique_ptr<TStream> stream, std::string_view text, bool matchCase,
                             bool headersOnly, TPump& pump) {
  if (text.empty()) return {};
  THeaderLines headers;
  ReadHeaderBlock(*stream, stream->Size(), &headers);
  const int64_t bodyStart = stream->Position();
  if (headersOnly) {
    return {HeaderFieldsMatch(headers, text, matchCase,
                              GetParameter("charset", GetHeaderField(headers, "Content-Type")))};
  }
  // Raw 8-bit text in the fields is read in the set the decoder finds for the text, so
  // only 7-bit fields are tested before decoding.
  std::array<std::string, kSearchedFields.size()> fields;
  std::transform(kSearchedFields.begin(), kSearchedFields.end(), fields.begin(),
                 [&](std::string_view field) { return GetHeaderField(headers, field); });
  const bool sevenBitFields = std::none_of(fields.begin(), fields.end(), HasEightBit);
  if (sevenBitFields) {
    for (const std::string& field : fields) {
      if (Contains(DecodeHeaderWord(field), text, matchCase)) return {true};
    }
    const auto* memory = dynamic_cast<const TMemoryStream*>(stream.get());
    // A text without line breaks that is not in a body shown as stored is not in it.
    if (memory != nullptr && text.find_first_of("\r\n") == std::string_view::npos &&
        !BodyNeedsDecoding(memory->Bytes(), static_cast<size_t>(bodyStart)) &&
        FindBytes(std::string_view(memory->Bytes()).substr(static_cast<size_t>(bodyStart)), text,
                  !matchCase) == std::string_view::npos) {
      return {};
    }
  }
  const int64_t size = stream->Size();
  TStream& stored = *stream;  // the decoder's own from here on, and alive as long as it is
  TMsgDecode decoder(std::move(stream), 0, size, pump);
  const bool decoded = DecodeQuietly(decoder);
  if ((!sevenBitFields &&
       HeaderFieldsMatch(decoder.Headers(), text, matchCase, decoder.TextCharset())) ||
      Contains(decoder.Text(), text, matchCase)) {
    return {true, !decoded};
  }
  if (decoded) return {};
  return {StoredTextContains(stored, text, matchCase), true};
}

bool SearchMessage(const std::string& basePath, int32_t number, std::string_view text,
                   bool matchCase, bool headersOnly, TPump& pump) {
  return TMessageSearch(basePath, pump).Matches(number, text, matchCase, headersOnly);
}

TFindOutcome FindFirst(const std::string& basePath, const std::vector<int32_t>& numbers,
                       const TFindQuery& query, TPump& pump) {
  TFindOutcome outcome;
  if (query.text.empty()) return outcome;
  TMessageSearch search(basePath, pump);
  for (size_t i = 0; i < numbers.size() && !outcome.hit; ++i) {
    if (search.Matches(numbers[i], query.text, query.matchCase, query.headersOnly)) outcome.hit = i;
  }
  outcome.undecodable = search.Undecodable();
  return outcome;
}

std::string UndecodableNote(size_t undecodable) {
  if (undecodable == 0) return {};
  return LoadFormat(text::kStatusSearchedUndecodable, {static_cast<int64_t>(undecodable)});
}

void MessageAsText(const std::string& basePath, int32_t number, std::vector<std::string>& lines,
                   TPrompt& prompt, TPump& pump) {
  const TMessageView view = ViewMessage(basePath, number, prompt, pump);
  const TEnvelopeView& envelope = view.envelope;
  lines.push_back(AddressLine(text::kLabelSender, envelope.from));
  lines.push_back(AddressLine(text::kLabelRecipient, envelope.to));
  lines.push_back(std::string(LoadText(text::kLabelSubject)) + ": " + envelope.subject);
  lines.push_back(std::string(LoadText(text::kLabelDate)) + ": " +
                  DateText(envelope.date, TDateForm::kSecond));
  if (!envelope.refusal.empty()) {
    lines.push_back(std::string(LoadText(text::kLabelServerRefusal)) + ": " + envelope.refusal);
  }
  lines.emplace_back();
  AppendBodyLines(view.body, lines);
}

void SaveMessageAsText(const std::string& basePath, const std::vector<int32_t>& numbers,
                       const std::string& fileName, TPrompt& prompt, TPump& pump) {
  if (numbers.empty()) return;
  std::vector<std::string> lines;
  MessageAsText(basePath, numbers.front(), lines, prompt, pump);
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  WriteFileAtomically(fileName, bytes);
}

}  // namespace kestrel
