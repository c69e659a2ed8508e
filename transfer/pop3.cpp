#include "transfer/pop3.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <unordered_set>

#include "settings/prompt.h"
#include "settings/pump.h"
#include "text/text_bytes.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "transfer/header_digest.h"
#include "transfer/pop3_multiline.h"

namespace kestrel {

namespace {

// Decoded bytes of a message's start looked at for the trace's sender and subject.
constexpr size_t kPeekBytes = 4096;
// CAPA answers are short; a longer one is cut rather than held.
constexpr size_t kMaxCapabilityLines = 256;

bool Positive(std::string_view reply) { return !reply.empty() && reply[0] == '+'; }

// The text after the first blank, or empty when there is none.
std::string_view AfterBlank(std::string_view text) {
  size_t blank = text.find(' ');
  return blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
}

std::string_view BeforeBlank(std::string_view text) { return text.substr(0, text.find(' ')); }

std::string_view WithoutTrailingNonDigits(std::string_view text) {
  while (!text.empty() && (text.back() < '0' || text.back() > '9')) text.remove_suffix(1);
  return text;
}

std::optional<int32_t> ParseCount(std::string_view text) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// The leading message number of a line of a multi-line UIDL or LIST answer.
std::optional<int32_t> LineNumber(std::string_view line) { return ParseCount(BeforeBlank(line)); }

// The response code of an answer, "-ERR [SYS/TEMP] ..." giving "SYS/TEMP" (RFC 2449); empty
// when there is none.
std::string_view ResponseCode(std::string_view reply) {
  std::string_view rest = AfterBlank(reply);
  if (rest.empty() || rest[0] != '[') return {};
  size_t close = rest.find(']');
  return close == std::string_view::npos ? std::string_view{} : rest.substr(1, close - 1);
}

// A refused login that no other password would mend (RFC 2449, RFC 3206): the text that
// says why, or empty for a refused password (the code "AUTH", or no code at all).
std::string_view LoginRefusal(std::string_view reply) {
  struct TRefusal {
    std::string_view code;
    uint32_t text;
  };
  static constexpr TRefusal kRefusals[] = {
      {"IN-USE", text::kErrorPop3MailboxInUse},
      {"LOGIN-DELAY", text::kErrorPop3LoginDelay},
      {"SYS/TEMP", text::kErrorPop3TemporaryProblem},
      {"SYS/PERM", text::kErrorPop3PermanentProblem},
  };
  std::string_view code = ResponseCode(reply);
  for (const TRefusal& refusal : kRefusals) {
    if (EqualsNoCase(code, refusal.code)) return LoadText(refusal.text);
  }
  return {};
}

// Raises the refusal of a login answer that is not about the account or the password.
void RaiseLoginRefusal(std::string_view reply) {
  std::string_view refusal = LoginRefusal(reply);
  if (!refusal.empty()) throw EMailError(std::string(refusal) + "\r\n\r\n" + std::string(reply));
}

}  // namespace

TPOP3::TPOP3(TPump& pump, TPrompt& prompt) : TSocketSession(pump), prompt_(prompt) {
  SetStatus(mailstatus::kIdle);
}

TServicePort TPOP3::ServiceFor(TConnectionSecurity security) const {
  if (security == TConnectionSecurity::kImplicitTls) return {"pop3s", 995};
  return {"pop3", 110};
}

void TPOP3::Reset() {
  marks_ = nullptr;
  markedSeen_.clear();
  markedDeleted_.clear();
  received_ = 0;
  knownUidls_.clear();
  newMessages_.clear();
  serverUidls_.clear();
  messageCount_ = 0;
  mailboxOctets_ = 0;
  rememberPassword_ = false;
  identifiedByHeader_ = false;
  digestAfterRetrieve_ = false;
  leftUnidentified_ = 0;
  SetStatus(mailstatus::kIdle);
  TSocketSession::Reset();
}

void TPOP3::Cancel() {
  SetStatus(mailstatus::kCanceled);
  TSocketSession::Cancel();
}

void TPOP3::Connect() {
  capaAnswered_ = offersStls_ = pipelining_ = false;
  uidlListed_ = sizesListed_ = false;
  serverUidls_.clear();
  listedSizes_.clear();
  oddSizes_.clear();
  TSocketSession::Connect();
  ReadReply();  // the greeting says nothing the session needs
  ReadCapabilities();
  if (Security() == TConnectionSecurity::kStartTls) {
    UpgradeToTls();
    ReadCapabilities();  // what was said in the clear may have been forged
  }
}

void TPOP3::SendCommand(std::string_view command) {
  std::string line;
  AddCommandLine(line, command);
  SendLines(line);
}

void TPOP3::AddCommandLine(std::string& lines, std::string_view command) {
  // A line break inside a value (a user name, a password) would smuggle in a command.
  if (command.find_first_of("\r\n") != std::string_view::npos) {
    throw EMailError(std::string(LoadText(text::kErrorCommandHoldsLineBreak)));
  }
  bool isPassword = command.size() >= 4 && EqualsNoCase(command.substr(0, 4), "PASS");
  RaiseCommandChange(isPassword ? std::string_view("PASS <...>") : command);
  lines += command;
  lines += "\r\n";
}

void TPOP3::SendLines(std::string_view lines) {
  if (SendBytes(lines) != TIoResult::kOk) {
    if (Canceled()) throw ECanceledError();
    throw ESocketError(SocketErrorMessage(LoadText(text::kErrorSendingNetworkDataFailed)));
  }
  if (TimedOut()) throw ETimedOutError();
}

void TPOP3::RaiseReceiveFailure(TIoResult result) {
  if (result == TIoResult::kClosed)
    throw ESocketError(std::string(LoadText(text::kErrorClosedByServer)));
  if (TimedOut()) throw ETimedOutError();
  if (Canceled()) throw ECanceledError();
  throw ESocketError(SocketErrorMessage(LoadText(text::kErrorReceivingNetworkDataFailed)));
}

std::string TPOP3::ReadReply() {
  std::string reply;
  TIoResult result = ReceiveLine(reply);
  if (result != TIoResult::kOk) RaiseReceiveFailure(result);
  return reply;
}

void TPOP3::ForEachListLine(size_t maxLines,
                            const std::function<void(std::string_view)>& take) {
  std::string line;
  for (size_t taken = 0;; ++taken) {
    TIoResult result = ReceiveLine(line);
    if (result != TIoResult::kOk) RaiseReceiveFailure(result);
    if (line == ".") return;
    std::string_view text = line;
    if (!text.empty() && text[0] == '.') text.remove_prefix(1);
    if (taken < maxLines) take(text);
  }
}

void TPOP3::ReadCapabilities() {
  SendCommand("CAPA");
  capaAnswered_ = Positive(ReadReply());
  offersStls_ = pipelining_ = false;
  if (!capaAnswered_) return;
  ForEachListLine(kMaxCapabilityLines, [&](std::string_view line) {
    std::string_view name = BeforeBlank(line);
    if (EqualsNoCase(name, "STLS")) offersStls_ = true;
    if (EqualsNoCase(name, "PIPELINING")) pipelining_ = true;
  });
}

void TPOP3::UpgradeToTls() {
  const std::string refusal = LoadFormat(text::kErrorNoStls, {Host()});
  // A server that answers CAPA without STLS will not upgrade; one without CAPA may still.
  if (capaAnswered_ && !offersStls_) throw EMailError(refusal);
  SendCommand("STLS");
  if (!Positive(ReadReply())) throw EMailError(refusal);
  StartTls();
}

void TPOP3::ReadMultiline(TMessageBody& body, int64_t expectedSize, TFetchKind kind) {
  std::string status;
  TIoResult result = ReceiveLine(status);
  if (result != TIoResult::kOk) RaiseReceiveFailure(result);
  if (!Positive(status)) {
    // A refusal of TOP means the server cannot give headers alone; one of RETR, that it
    // keeps this message back; anything else is no answer at all.
    const uint32_t why = !status.starts_with('-')       ? text::kErrorGarbledReply
                         : kind == TFetchKind::kHeaders ? text::kErrorServerCannotFetchHeaders
                                                        : text::kErrorServerRefusedMessage;
    throw Exception(std::string(LoadText(why)) + "\r\n\r\n" + status);
  }
  ReadMultilineBody(body, expectedSize);
}

void TPOP3::ReadMultilineBody(TMessageBody& body, int64_t expectedSize) {
  SetPercent(0);
  TIoResult result = TIoResult::kOk;
  TMultilineDecoder decoder;
  std::string decoded;
  std::string peek;
  bool peeked = false;
  int64_t stored = 0;
  while (!decoder.Finished()) {
    std::string_view view;
    result = ReceiveView(view);
    if (result != TIoResult::kOk) break;
    size_t used = 0;
    decoder.Feed(view, decoded, used);
    ConsumeInput(used);
    if (!peeked) {
      peek.append(decoded, 0, kPeekBytes - peek.size());
      if (decoder.Finished() || peek.size() >= kPeekBytes ||
          peek.find("\r\n\r\n") != std::string::npos) {
        peeked = true;
        std::string line = PeekText(peek);
        if (!line.empty()) RaiseCommandChange(line);
      }
    }
    body.Write(decoded);
    stored += static_cast<int64_t>(decoded.size());
    decoded.clear();
    double percent = expectedSize > 0 ? std::round(stored * 100.0 / expectedSize) : 0;
    SetPercent(static_cast<int16_t>(std::min(percent, 100.0)));
    Pump().Pump();
    if (Canceled()) break;
  }
  // Cancel pressed while a message came in abandons it, also when its last bytes were
  // already here: it is not filed, and stays on the server for the next run.
  if (Canceled()) throw ECanceledError();
  if (decoder.Finished()) return;
  if (result == TIoResult::kClosed)
    throw ESocketError(std::string(LoadText(text::kErrorClosedByServer)));
  if (result == TIoResult::kFailed)
    throw ESocketError(SocketErrorMessage(LoadText(text::kErrorReceivingNetworkDataFailed)));
  throw ETimedOutError();
}

bool TPOP3::Login() {
  SetStatus(mailstatus::kLoggingIn);
  messageCount_ = 0;
  SendCommand("USER " + userName_);
  std::string userReply = ReadReply();
  if (!Positive(userReply)) {
    RaiseLoginRefusal(userReply);
    throw EMailError(std::string(LoadText(text::kErrorInvalidUserAccountName)) + ": " + userName_);
  }
  for (;;) {
    if (password_.empty() && OnPassword) {
      std::string entered;
      bool cancelIt = false;
      bool remember = false;
      OnPassword(*this, entered, cancelIt, remember);
      if (cancelIt) {
        Quit();
        return false;
      }
      password_ = std::move(entered);
      rememberPassword_ = remember;
    }
    SendCommand("PASS " + password_);
    std::string reply = ReadReply();
    if (Positive(reply)) return true;
    RaiseLoginRefusal(reply);
    if (!prompt_.CanAsk()) {
      throw EMailError(std::string(LoadText(text::kErrorIncorrectAccountPassword)) + "\r\n\r\n" +
                       reply);
    }
    std::string question =
        reply + "\r\n\r\n" + std::string(LoadText(text::kConfirmEnterPasswordAgain));
    if (prompt_.Ask(question, TMsgKind::kWarning, msgbtn::kYes | msgbtn::kCancel) !=
        msgresult::kYes) {
      Quit();
      return false;
    }
    Disconnect();
    Connect();
    SendCommand("USER " + userName_);
    ReadReply();
    password_.clear();
  }
}

void TPOP3::GetStatistics(TSizesOf sizesOf) {
  newMessages_.clear();
  SendCommand("STAT");
  std::string reply = ReadReply();
  if (!Positive(reply))
    throw EMailError(std::string(LoadText(text::kErrorCannotGetStatistics)) + "\r\n\r\n" + reply);
  std::string_view counts = AfterBlank(reply);
  std::string_view countText = BeforeBlank(counts);
  std::optional<int32_t> count = ParseCount(countText);
  if (!count) throw EPop3Error(LoadFormat(text::kErrorReplyCountNotNumber, {countText}));
  messageCount_ = *count;
  mailboxOctets_ = ParseCount(WithoutTrailingNonDigits(AfterBlank(counts))).value_or(0);
  serverUidls_.reserve(static_cast<size_t>(messageCount_));

  // Identifiers are the server's own and case-sensitive: "ab" and "AB" are two messages.
  const TIdentifierIndex known = TIdentifierIndex::OfList(knownUidls_);
  // Every message before the first unknown one is known, and none of them is fetched.
  const int32_t firstUnknown = ListUidls(known);
  ListSizes(sizesOf == TSizesOf::kNew ? firstUnknown : 1);
  // The list form names the messages after a gap too; they are fetched by a later session
  // but may already be known.
  filed_.clear();
  uidlSupported_ = false;
  newMessages_.reserve(static_cast<size_t>(std::max(messageCount_ - firstUnknown + 1, 0)));
  for (int32_t number = 1; number <= messageCount_; ++number) {
    const TRef uidl = GetUidl(number);
    if (uidl == TIdentifierList::kNoRef) break;
    uidlSupported_ = true;
    SetServerUidl(number, uidl);
    if (number >= firstUnknown && !known.Contains(UidlText(uidl))) newMessages_.push_back(number);
  }
  toFetch_ = uidlSupported_ ? static_cast<int32_t>(newMessages_.size()) : messageCount_;
}

// One round trip for every identifier; a server that refuses the list form is asked
// message by message as before. An identifier already known is not stored again.
int32_t TPOP3::ListUidls(const TIdentifierIndex& known) {
  if (uidlListed_ || messageCount_ == 0) return 1;
  SendCommand("UIDL");
  if (!Positive(ReadReply())) return 1;
  uidlListed_ = true;
  int32_t firstStored = messageCount_ + 1;
  ForEachListLine(static_cast<size_t>(messageCount_), [&](std::string_view line) {
    std::optional<int32_t> number = LineNumber(line);
    std::string_view uidl = AfterBlank(line);
    // A number listed twice keeps its first identifier.
    if (!number || uidl.empty() || ServerUidl(*number) != TIdentifierList::kNoRef) return;
    TRef ref = known.Find(uidl);
    if (ref == TIdentifierList::kNoRef) {
      ref = knownUidls_.Store(uidl);
      if (*number > 0) firstStored = std::min(firstStored, *number);
    }
    SetServerUidl(*number, ref);
  });
  const auto gap = std::find(serverUidls_.begin(), serverUidls_.end(), TIdentifierList::kNoRef);
  return std::min(firstStored, static_cast<int32_t>(gap - serverUidls_.begin()) + 1);
}

void TPOP3::ListSizes(int32_t from) {
  // Every message known: no size is needed, and a large mailbox's list is not sent at all.
  if (sizesListed_ || from > messageCount_) return;
  SendCommand("LIST");
  if (!Positive(ReadReply())) return;
  sizesListed_ = true;
  sizesFrom_ = from;
  listedSizes_.assign(static_cast<size_t>(std::max(messageCount_ - from + 1, 0)), kUnlisted);
  ForEachListLine(static_cast<size_t>(messageCount_), [&](std::string_view line) {
    std::optional<int32_t> number = LineNumber(line);
    if (!number || *number < from || *number > messageCount_) return;
    const auto index = static_cast<size_t>(*number - from);
    if (listedSizes_[index] != kUnlisted) return;  // the first size of a number counts
    const std::string_view token = BeforeBlank(AfterBlank(line));
    if (std::optional<int32_t> size = ParseCount(WithoutTrailingNonDigits(token))) {
      listedSizes_[index] = *size;
    } else {
      listedSizes_[index] = kOddSize;
      oddSizes_.emplace(*number, token);
    }
  });
}

TPOP3::TRef TPOP3::GetUidl(int32_t number) {
  if (number <= 0) return TIdentifierList::kNoRef;
  if (uidlListed_) return ServerUidl(number);
  SendCommand("UIDL " + std::to_string(number));
  std::string reply = ReadReply();
  if (!Positive(reply)) return TIdentifierList::kNoRef;
  std::string_view uidl = AfterBlank(AfterBlank(reply));
  return uidl.empty() ? TIdentifierList::kNoRef : knownUidls_.Store(uidl);
}

std::string_view TPOP3::UidlText(TRef ref) const {
  return ref == TIdentifierList::kNoRef ? std::string_view{} : knownUidls_.View(ref);
}

TPOP3::TRef TPOP3::ServerUidl(int32_t number) const {
  const auto index = static_cast<size_t>(number - 1);
  return number > 0 && index < serverUidls_.size() ? serverUidls_[index] : TIdentifierList::kNoRef;
}

void TPOP3::SetServerUidl(int32_t number, TRef ref) {
  if (number <= 0 || number > messageCount_) return;
  const auto index = static_cast<size_t>(number - 1);
  if (serverUidls_.size() <= index) serverUidls_.resize(index + 1, TIdentifierList::kNoRef);
  serverUidls_[index] = ref;
}

int32_t TPOP3::ParseSize(std::string_view token) {
  std::optional<int32_t> size = ParseCount(WithoutTrailingNonDigits(token));
  if (size) return *size;
  prompt_.Ask(LoadFormat(text::kWarningMessageSizeNotNumber, {token}), TMsgKind::kWarning,
              msgbtn::kOK);
  return INT32_MAX;
}

int32_t TPOP3::GetMessageSize(int32_t number) {
  const auto index = static_cast<size_t>(number - sizesFrom_);
  if (sizesListed_ && number >= sizesFrom_ && index < listedSizes_.size()) {
    if (listedSizes_[index] == kOddSize) return ParseSize(oddSizes_[number]);
    if (listedSizes_[index] != kUnlisted) return listedSizes_[index];
  }
  SendCommand("LIST " + std::to_string(number));
  std::string reply = ReadReply();
  if (!Positive(reply))
    throw EPop3Error(std::string(LoadText(text::kErrorCannotGetMessageSize)) + "\r\n\r\n" + reply);
  return ParseSize(BeforeBlank(AfterBlank(AfterBlank(reply))));
}

void TPOP3::Deliver(std::unique_ptr<TMessageBody> body, int32_t listSize, std::string_view uidl) {
  TMailMessage message(std::move(body));
  try {
    message.ParseHeaders();
  } catch (const Exception& error) {
    prompt_.Ask(error.Message(), TMsgKind::kError, msgbtn::kOK);
  }
  if (listSize >= 0) message.Size = listSize;
  message.Uidl = uidl;
  message.Stream().SetPosition(0);
  if (!OnMessage) throw Exception(std::string(LoadText(text::kErrorInternal)));
  OnMessage(*this, message);
  ++received_;
}

// Sends the command of message `index`, and while the server pipelines and no size needs
// asking for, those of the next few, so that the server never waits for the client. The
// window is topped up once half of it has been answered, all its new commands in one
// send: a long series costs one send for every few messages.
std::unique_ptr<TMessageBody> TPOP3::ReceiveOne(int32_t number, TFetchKind kind, size_t index,
                                                const TFetches& fetches, size_t window,
                                                size_t& sentAhead, int32_t& size) {
  size = GetMessageSize(number);
  auto body =
      std::make_unique<TMessageBody>(kind == TFetchKind::kRetrieve ? size : 0, memoryLimit_);
  if (sentAhead <= index + window / 2) {
    std::string lines;
    for (; sentAhead < fetches.size() && sentAhead < index + window; ++sentAhead) {
      const std::string ahead = std::to_string(fetches[sentAhead]);
      AddCommandLine(lines,
                     kind == TFetchKind::kRetrieve ? "RETR " + ahead : "TOP " + ahead + " 1");
    }
    if (!lines.empty()) SendLines(lines);
  }
  ReadMultiline(*body, size, kind);
  return body;
}

void TPOP3::FetchSeries(const TFetches& fetches, TFetchKind kind, bool withIdentifiers) {
  bool noRoundTrips = sizesListed_ && (kind == TFetchKind::kRetrieve || uidlListed_);
  size_t window = pipelining_ && noRoundTrips ? kPipelineWindow : 1;
  size_t sentAhead = 0;
  // Without TOP a message's header is read from the message itself.
  const TIdentifierIndex known = digestAfterRetrieve_ ? TIdentifierIndex::OfList(knownUidls_)
                                                      : TIdentifierIndex(knownUidls_);
  std::unordered_map<std::string, int> seenHeaders;
  for (size_t index = 0; index < fetches.size(); ++index) {
    const int32_t number = fetches[index];
    currentIndex_ = static_cast<int32_t>(index + 1);
    SetStatus(mailstatus::kReceivingOne);
    int32_t size = 0;
    TRef uidl = withIdentifiers ? ServerUidl(number) : TIdentifierList::kNoRef;
    if (kind == TFetchKind::kHeaders) {
      std::unique_ptr<TMessageBody> header =
          ReceiveOne(number, kind, index, fetches, window, sentAhead, size);
      Deliver(std::move(header), size, UidlText(uidl));
      continue;
    }
    std::unique_ptr<TMessageBody> body;
    try {
      body = ReceiveOne(number, kind, index, fetches, window, sentAhead, size);
    } catch (const ECanceledError&) {
      throw;  // the user's choice, which the receive run does not report as a failure
    } catch (const Exception& error) {
      throw Exception(LoadFormat(text::kErrorCannotRetrieveMessage, {error.Message()}));
    }
    if (digestAfterRetrieve_) {
      uidl = HeaderIdentity(body->Stream(), seenHeaders);
      SetServerUidl(number, uidl);
      if (known.Contains(UidlText(uidl))) continue;  // fetched by an earlier session
    }
    Deliver(std::move(body), -1, UidlText(uidl));
    if (filed_.size() < static_cast<size_t>(number)) filed_.resize(static_cast<size_t>(number));
    filed_[static_cast<size_t>(number - 1)] = true;
  }
}

void TPOP3::RetrieveAll() {
  leftUnidentified_ = 0;
  if (marks_ != nullptr && !marks_->empty()) {
    ProcessMarks();
    return;
  }
  SetStatus(mailstatus::kReceiving);
  GetStatistics(TSizesOf::kNew);
  TFetches fetches;
  // Left on a server that gives no identifiers, every message would be fetched again by
  // every session: each is known by its header instead.
  identifiedByHeader_ = !uidlSupported_ && leaveOnServer_ && messageCount_ > 0;
  digestAfterRetrieve_ = identifiedByHeader_ && !HeaderDigestFetches(fetches);
  if (uidlSupported_) {
    fetches = std::move(newMessages_);
    newMessages_.clear();
  } else if (!identifiedByHeader_ || digestAfterRetrieve_) {
    fetches.clear();
    fetches.reserve(static_cast<size_t>(toFetch_));
    for (int32_t i = 0; i < toFetch_; ++i) fetches.push_back(i + 1);
  }
  toFetch_ = static_cast<int32_t>(fetches.size());
  // A message known by its header has that identity as its session identifier.
  const bool withIdentifiers = uidlSupported_ || (identifiedByHeader_ && !digestAfterRetrieve_);
  try {
    FetchSeries(fetches, TFetchKind::kRetrieve, withIdentifiers);
  } catch (...) {
    RecordFiled(withIdentifiers || digestAfterRetrieve_);
    throw;
  }
  // What only the fetching needed goes before the known list grows by the filed messages
  // (assigning a fresh vector frees the buffer; clear() would keep it).
  fetches = TFetches();
  listedSizes_ = std::vector<int32_t>();
  RecordFiled(withIdentifiers || digestAfterRetrieve_);
  // Counted before any deletion makes the server's numbers and the known list change.
  const std::vector<bool> held = HeldMessages();
  leftUnidentified_ = messageCount_ - static_cast<int32_t>(std::count(held.begin(), held.end(), true));
}

// The fetches are in ascending order, and so are the filed flags.
void TPOP3::RecordFiled(bool withIdentifiers) {
  if (!withIdentifiers) return;
  knownUidls_.reserve(knownUidls_.size() +
                      static_cast<size_t>(std::count(filed_.begin(), filed_.end(), true)));
  for (size_t index = 0; index < filed_.size(); ++index) {
    if (!filed_[index]) continue;
    const TRef uidl = ServerUidl(static_cast<int32_t>(index + 1));
    if (uidl != TIdentifierList::kNoRef) knownUidls_.Add(uidl);
  }
}

// The identifier of a message known by its header: the digest, and for the second and
// later messages of one header (in server order) their place among them.
TPOP3::TRef TPOP3::HeaderIdentity(TStream& text, std::unordered_map<std::string, int>& seen) {
  std::string identity = HeaderDigest(text);
  if (const int count = ++seen[identity]; count > 1) identity += "/" + std::to_string(count);
  return knownUidls_.Store(identity);
}

// The messages whose header (TOP n 0) is not known yet; false when the server has no TOP,
// and the header can only be read from the whole message.
bool TPOP3::HeaderDigestFetches(TFetches& fetches) {
  const TIdentifierIndex known = TIdentifierIndex::OfList(knownUidls_);
  std::unordered_map<std::string, int> seen;
  for (int32_t number = 1; number <= messageCount_; ++number) {
    SendCommand("TOP " + std::to_string(number) + " 0");
    if (!Positive(ReadReply())) return false;
    TMessageBody header(0, memoryLimit_);
    ReadMultilineBody(header, 0);
    const TRef identity = HeaderIdentity(header.Stream(), seen);
    SetServerUidl(number, identity);
    if (!known.Contains(UidlText(identity))) fetches.push_back(number);
  }
  return true;
}

void TPOP3::ListHeaders() {
  SetStatus(mailstatus::kReceiving);
  toFetch_ = messageCount_;
  TFetches fetches;
  fetches.reserve(static_cast<size_t>(messageCount_));
  for (int32_t number = 1; number <= messageCount_; ++number) fetches.push_back(number);
  if (uidlListed_) {
    FetchSeries(fetches, TFetchKind::kHeaders, /*withIdentifiers=*/true);
    return;
  }
  // Without the list form every identifier costs a round trip between the TOP commands.
  for (size_t index = 0; index < fetches.size(); ++index) {
    currentIndex_ = static_cast<int32_t>(index + 1);
    SetStatus(mailstatus::kReceivingOne);
    int32_t size = GetMessageSize(fetches[index]);
    auto body = std::make_unique<TMessageBody>(0);
    const TRef uidl = GetUidl(fetches[index]);
    SendCommand("TOP " + std::to_string(fetches[index]) + " 1");
    ReadMultiline(*body, size, TFetchKind::kHeaders);
    Deliver(std::move(body), size, UidlText(uidl));
  }
}

void TPOP3::ProcessMarks() {
  SetStatus(mailstatus::kReceiving);
  GetStatistics(TSizesOf::kAll);
  std::unordered_map<std::string, uint8_t> markByUidl;
  for (const TMsgHeader& header : *marks_) markByUidl.emplace(header.Uidl, header.Mark);
  markedSeen_.clear();
  markedDeleted_.clear();
  for (int32_t number = 1; number <= messageCount_; ++number) {
    // A message without an identifier cannot be matched to a mark: leave it alone.
    const TRef ref = GetUidl(number);
    if (ref == TIdentifierList::kNoRef) continue;
    const std::string uidl(UidlText(ref));
    markedSeen_.insert(uidl);
    auto found = markByUidl.find(uidl);
    if (found == markByUidl.end() || found->second == remotemark::kFetched) continue;
    uint8_t mark = found->second;
    if (mark == remotemark::kFetchKeep || mark == remotemark::kFetchDelete) {
      currentIndex_ = number;
      int32_t size = GetMessageSize(number);
      auto body = std::make_unique<TMessageBody>(size, memoryLimit_);
      SendCommand("RETR " + std::to_string(number));
      ReadMultiline(*body, size, TFetchKind::kRetrieve);
      Deliver(std::move(body), size, uidl);
      if (uidlSupported_) knownUidls_.Add(ref);
    }
    if (mark == remotemark::kFetchDelete || mark == remotemark::kDeleteOnly) {
      if (OnBeforeDelete) OnBeforeDelete();
      Dele(number);
      markedDeleted_.insert(uidl);
    }
  }
}

// An entry marked for deletion is gone when its DELE was answered, or when the server
// did not list it at all (another program deleted it); any other entry is still there.
void TPOP3::ConfirmMarkedDeletions() {
  if (marks_ == nullptr) return;
  for (TMsgHeader& header : *marks_) {
    const bool deleting =
        header.Mark == remotemark::kFetchDelete || header.Mark == remotemark::kDeleteOnly;
    if (!deleting || header.Uidl.empty()) continue;
    header.Gone = markedDeleted_.count(header.Uidl) != 0 || markedSeen_.count(header.Uidl) == 0;
  }
}

void TPOP3::Dele(int32_t number) {
  SendCommand("DELE " + std::to_string(number));
  if (!Positive(ReadReply()))
    throw EMailError(std::string(LoadText(text::kErrorCannotDeleteMessages)));
}

// The messages Kestrel has: those handed on in this session, and those whose identifier
// was recorded by an earlier one. A message whose identifier the server did not give (a
// gap in its list) is only deleted when this session fetched it.
// The index of the known list is only made for a message this session did not file: after
// a first fetch of a large mailbox there is none.
std::vector<bool> TPOP3::HeldMessages() const {
  std::optional<TIdentifierIndex> known;
  std::vector<bool> held(static_cast<size_t>(messageCount_));
  for (int32_t number = 1; number <= messageCount_; ++number) {
    const auto index = static_cast<size_t>(number - 1);
    const TRef uidl = ServerUidl(number);
    if (index < filed_.size() && filed_[index]) {
      held[index] = true;
    } else if (uidl != TIdentifierList::kNoRef) {
      if (!known) known.emplace(TIdentifierIndex::OfList(knownUidls_));
      held[index] = known->Contains(UidlText(uidl));
    }
  }
  return held;
}

std::vector<int32_t> TPOP3::MessagesToDelete() const {
  const std::vector<bool> held = HeldMessages();
  std::vector<int32_t> numbers;
  for (size_t index = 0; index < held.size(); ++index) {
    if (held[index]) numbers.push_back(static_cast<int32_t>(index + 1));
  }
  return numbers;
}

// With a server that pipelines, the DELE commands go out a window ahead of their answers:
// a large mailbox costs a few round trips, not one per message. Nothing becomes final
// before QUIT, so a refusal part-way still deletes nothing.
void TPOP3::DeleteAllOnServer() {
  if (leaveOnServer_ || marks_ != nullptr) return;
  const std::vector<int32_t> numbers = MessagesToDelete();
  if (numbers.empty()) return;
  if (OnBeforeDelete) OnBeforeDelete();
  SetStatus(mailstatus::kDeleting);
  size_t window = pipelining_ ? kPipelineWindow : 1;
  size_t sent = 0;
  for (size_t answered = 0; answered < numbers.size(); ++answered) {
    while (sent < numbers.size() && sent < answered + window) {
      SendCommand("DELE " + std::to_string(numbers[sent++]));
    }
    if (!Positive(ReadReply()))
      throw EMailError(std::string(LoadText(text::kErrorCannotDeleteMessages)));
  }
  ForgetDeleted(numbers);
}

// Once every message is gone from the server no identifier is needed any more; otherwise
// only those of the deleted messages are dropped, so that a message still there is never
// taken for a new one.
void TPOP3::ForgetDeleted(const std::vector<int32_t>& numbers) {
  if (numbers.size() == static_cast<size_t>(messageCount_)) {
    knownUidls_.EraseIf([](std::string_view) { return true; });
    return;
  }
  TIdentifierIndex deleted(knownUidls_, numbers.size());
  for (int32_t number : numbers) {
    if (const TRef uidl = ServerUidl(number); uidl != TIdentifierList::kNoRef) deleted.Insert(uidl);
  }
  knownUidls_.EraseIf([&](std::string_view uidl) { return deleted.Contains(uidl); });
}

void TPOP3::Quit() {
  SetStatus(mailstatus::kLoggingOut);
  SendCommand("QUIT");
  if (!Positive(ReadReply())) throw EMailError(std::string(LoadText(text::kErrorLogoutFailed)));
}

void TPOP3::DisconnectAfterFailure() {
  try {
    Disconnect();
  } catch (const Exception&) {
    // The failure that ended the session is the one to report.
  }
}

void TPOP3::ReceiveMail() {
  try {
    Connect();
    if (Login()) {
      RetrieveAll();
      DeleteAllOnServer();
      Quit();
      ConfirmMarkedDeletions();
    }
  } catch (...) {
    DisconnectAfterFailure();
    throw;
  }
  Disconnect();
}

void TPOP3::ReceiveHeaders() {
  try {
    Connect();
    if (Login()) {
      GetStatistics(TSizesOf::kAll);
      ListHeaders();
      Quit();
    }
  } catch (...) {
    DisconnectAfterFailure();
    throw;
  }
  Disconnect();
}

}  // namespace kestrel
