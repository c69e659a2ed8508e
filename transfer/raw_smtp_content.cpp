#include "transfer/raw_smtp_content.h"

#include "text/text_bytes.h"

namespace kestrel {

namespace {
// Header fields that stay in the outbox but never go on the wire.
constexpr std::string_view kBlindCopyField = "BCC";
constexpr std::string_view kAttachListField = "X-OwlAttach";
// Bytes of a header line needed to know whether it is one of them.
constexpr size_t kDecideBytes = kAttachListField.size();

bool IsRemovedField(std::string_view line) {
  return StartsWithNoCase(line, kBlindCopyField) || StartsWithNoCase(line, kAttachListField);
}
}  // namespace

void TSmtpContentFilter::Feed(std::string_view stored) {
  while (!stored.empty()) {
    size_t used = 0;
    if (mode_ != TLineMode::kStart) {
      used = FeedLineRest(stored);
    } else if (inHeader_) {
      used = FeedHeaderStart(stored);
    } else {
      if (stored.front() == '.') out_ += '.';
      mode_ = TLineMode::kKeep;
    }
    stored.remove_prefix(used);
  }
}

// Collects the start of a header line until it shows whether the line is sent.
size_t TSmtpContentFilter::FeedHeaderStart(std::string_view stored) {
  size_t used = 0;
  while (used < stored.size() && mode_ == TLineMode::kStart) {
    char c = stored[used++];
    if (c == '\n') {
      if (!prefix_.empty() && prefix_.back() == '\r') prefix_.pop_back();
      DecideHeaderLine(true);
      return used;
    }
    prefix_ += c;
    if (prefix_.size() == kDecideBytes) DecideHeaderLine(false);
  }
  return used;
}

void TSmtpContentFilter::DecideHeaderLine(bool lineEnded) {
  std::string prefix;
  prefix.swap(prefix_);
  if (lineEnded && prefix.empty()) {  // the empty line: the body follows
    inHeader_ = false;
    out_ += "\r\n";
    return;
  }
  // Tab-folded lines continue a field as well as space-folded ones: a blind-copy list
  // folded with a tab must not leak its addresses.
  bool continuation = prefix.front() == ' ' || prefix.front() == '\t';
  if (!(skipping_ && continuation)) skipping_ = IsRemovedField(prefix);
  if (skipping_) {
    mode_ = lineEnded ? TLineMode::kStart : TLineMode::kDrop;
    return;
  }
  if (prefix.front() == '.') out_ += '.';
  if (!lineEnded && prefix.back() == '\r') {
    prefix.pop_back();
    pendingCR_ = true;
  }
  out_ += prefix;
  mode_ = TLineMode::kKeep;
  if (lineEnded) EndLine();
}

// Copies (or drops) the rest of a line up to and including its end.
size_t TSmtpContentFilter::FeedLineRest(std::string_view stored) {
  bool keep = mode_ == TLineMode::kKeep;
  size_t newline = stored.find('\n');
  std::string_view piece = stored.substr(0, newline);
  if (pendingCR_ && !piece.empty()) {  // the held CR was not a line end after all
    if (keep) out_ += '\r';
    pendingCR_ = false;
  }
  if (newline == std::string_view::npos) {
    if (piece.back() == '\r') {
      piece.remove_suffix(1);
      pendingCR_ = true;
    }
    if (keep) out_.append(piece);
    return stored.size();
  }
  if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
  if (keep) {
    out_.append(piece);
    EndLine();
  } else {
    mode_ = TLineMode::kStart;
    pendingCR_ = false;
  }
  return newline + 1;
}

void TSmtpContentFilter::EndLine() {
  out_ += "\r\n";
  mode_ = TLineMode::kStart;
  pendingCR_ = false;
}

void TSmtpContentFilter::Finish() {
  if (mode_ == TLineMode::kStart && !prefix_.empty()) {
    if (prefix_.back() == '\r') prefix_.pop_back();
    DecideHeaderLine(true);
  } else if (mode_ == TLineMode::kKeep) {
    EndLine();
  }
  mode_ = TLineMode::kStart;
  pendingCR_ = false;
  out_ += ".\r\n";
}

}  // namespace kestrel
