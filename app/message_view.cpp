/*
 * Turns one stored message into the values a view shows: decoded header fields, body text and a
 * list of attachments. ViewMessage decodes the message once, and the other functions only read
 * from that decoder, so it must have run before they are called. The refusal does not come from
 * the decoder: it is looked up by message number afterwards.
 */
#include "app/message_view.h"

#include "app/message_text_operations.h"
#include "message/date_text.h"
#include "message/header_fields.h"
#include "message/header_words.h"
#include "message/mail_date.h"
#include "message/media_type.h"
#include "message/msg_decode.h"
#include "store/send_refusals.h"
#include "text/text_bytes.h"

namespace kestrel {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

TAddressView AddressField(const TMsgDecode& decoder, std::string_view field) {
  // Encoded words are decoded after the split, so that a comma inside a decoded name
  // does not split it.
  const TAddressPair pair = ParseAddressList(GetHeaderField(decoder.Headers(), field));
  // Raw 8-bit text in a field is read in the set the decoder found for the body text.
  const std::string charset = decoder.TextCharset();
  return {DecodeHeaderWord(pair.Names, charset), DecodeHeaderWord(pair.Addresses, charset)};
}

// The declared type when it says more than "some bytes", else the type of the name's
// extension.
std::string MimeTypeOfSection(const TMsgAttachment& attachment) {
  // Lower case makes the comparison with kOctetStream hold for "Application/Octet-Stream" too,
  // which then goes by the extension.
  std::string declared = AsciiLowerCopy(TrimBlanks(attachment.Section.ContentType));
  if (!declared.empty() && declared != kOctetStream) return declared;
  return std::string(MimeTypeOf(attachment.Name));
}

int64_t EstimatedSize(const TMsgSection& section, int64_t encoded) {
  const bool threeQuarters = section.Encoding == sectionencoding::kBase64 ||
                             section.Encoding == sectionencoding::kUUEncode;
  // Four characters carry three bytes. Dividing first drops an incomplete group: 4002 gives 1000 *
  // 3 = 3000.
  return threeQuarters ? encoded / 4 * 3 : encoded;
}

}  // namespace

TEnvelopeView EnvelopeOf(const TMsgDecode& decoder) {
  const THeaderLines& headers = decoder.Headers();
  TEnvelopeView envelope;
  envelope.from = AddressField(decoder, "From:");
  envelope.to = AddressField(decoder, "To:");
  envelope.cc = AddressField(decoder, "Cc:");
  envelope.subject = DecodeHeaderWord(GetHeaderField(headers, "Subject:"), decoder.TextCharset());
  const std::string date = GetHeaderField(headers, "Date:");
  // Without a Date field nothing is parsed, and date and dateText keep their initial values.
  if (!date.empty()) {
    envelope.date = ParseMailDate(date);
    envelope.dateText = DateText(envelope.date, TDateForm::kMinuteSet);
  }
  envelope.priority = GetPriority(headers, "Priority");
  return envelope;
}

std::vector<TAttachmentView> AttachmentsOf(const TMsgDecode& decoder) {
  std::vector<TAttachmentView> list;
  for (const TMsgAttachment& attachment : decoder.Attachments()) {
    const int64_t encoded = attachment.Section.Length - attachment.Section.DelimiterBreak;
    list.push_back({attachment.Name, MimeTypeOfSection(attachment), encoded,
                    EstimatedSize(attachment.Section, encoded)});
  }
  return list;
}

TMessageView ViewMessage(const std::string& basePath, int32_t number, TPrompt& prompt,
                         TPump& pump) {
  std::unique_ptr<TMsgDecode> decoder = DecodeMessage(basePath, number, prompt, pump);
  // DecodeMessage returns a decoder even after a decoding failure, so the view may hold only what
  // was decoded until then.
  TMessageView view{EnvelopeOf(*decoder), decoder->Text(), AttachmentsOf(*decoder)};
  view.envelope.refusal = TSendRefusals(basePath).Find(number);
  return view;
}

}  // namespace kestrel
