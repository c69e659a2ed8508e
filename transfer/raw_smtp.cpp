#include "transfer/raw_smtp.h"

#include <unistd.h>

#include <cmath>

#include "settings/password_store.h"
#include "settings/prompt.h"
#include "settings/pump.h"
#include "message/base64.h"
#include "text/text_bytes.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "message/codec_io.h"
#include "transfer/raw_smtp_content.h"
#include "transfer/smtp_downgrade.h"

namespace kestrel {

namespace {

// Box file bytes read per step, and wire bytes gathered before one write: large writes
// keep the number of segments (and the server's acknowledgements) small.
constexpr size_t kReadChunkBytes = 64 * 1024;
constexpr size_t kWriteChunkBytes = 64 * 1024;

constexpr int kReadyForTls = 220;
constexpr int kAuthenticated = 235;
constexpr int kAuthChallenge = 334;

bool IsHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// The machine's host name for EHLO, or "localhost" when it has none that fits there.
std::string LocalHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string_view view(name);
  for (char c : view) {
    if (!IsHostNameChar(c)) return "localhost";
  }
  return std::string(view);
}

// The keyword and the upper-cased words of one EHLO line ("AUTH PLAIN LOGIN").
std::vector<std::string> UpperWords(std::string_view text) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(" =", pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) words.push_back(AsciiUpperCopy(text.substr(pos, end - pos)));
    pos = end + 1;
  }
  return words;
}
}  // namespace

TRawSMTP::TRawSMTP(TPump& pump, TPrompt& prompt, const std::string& mailboxPath,
                   std::vector<int32_t> messages)
    : TSocketSession(pump),
      prompt_(prompt),
      messages_(std::move(messages)),
      mailbox_(std::make_unique<TMailBox>(mailboxPath)),
      clientName_(LocalHostName()) {
  SetStatus(mailstatus::kIdle);
}

TRawSMTP::~TRawSMTP() = default;

TServicePort TRawSMTP::ServiceFor(TConnectionSecurity security) const {
  switch (security) {
    case TConnectionSecurity::kImplicitTls: return {"submissions", 465};
    case TConnectionSecurity::kStartTls: return {"submission", 587};
    case TConnectionSecurity::kNone: break;
  }
  return {"smtp", 25};
}

void TRawSMTP::SetCredentials(std::string account, std::string password, bool login) {
  account_ = std::move(account);
  password_ = std::move(password);
  login_ = login;
}

void TRawSMTP::Cancel() {
  SetStatus(mailstatus::kCanceled);
  TSocketSession::Cancel();
}

void TRawSMTP::Connect() {
  TSocketSession::Connect();
  CheckReply(ReadReply(kGreetingSeconds));
}

namespace {
// The session's time-out raised to at least `seconds` for one call, then restored.
class TLongerWait {
 public:
  TLongerWait(TSocketSession& session, int seconds) : session_(session), saved_(session.TimeOut()) {
    if (seconds > saved_) session_.SetTimeOut(static_cast<int16_t>(seconds));
  }
  ~TLongerWait() { session_.SetTimeOut(saved_); }
  TLongerWait(const TLongerWait&) = delete;
  TLongerWait& operator=(const TLongerWait&) = delete;

 private:
  TSocketSession& session_;
  int16_t saved_;
};
}  // namespace

void TRawSMTP::SendLine(std::string_view text, bool trace) {
  if (Canceled()) throw ECanceledError();
  // A line break inside a command would smuggle in a second command.
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    throw ERawSmtpError(std::string(LoadText(text::kErrorCommandHoldsLineBreak)));
  }
  if (trace) RaiseCommandChange(text);
  std::string line(text);
  line += "\r\n";
  if (SendBytes(line) != TIoResult::kOk) RaiseSendFailure();
}

void TRawSMTP::RaiseSendFailure() {
  if (TimedOut()) throw ETimedOutError();
  if (Canceled()) throw ECanceledError();
  throw ESocketError(SocketErrorMessage(LoadText(text::kErrorSendingNetworkDataFailed)));
}

TSmtpReply TRawSMTP::ReadReply(int seconds) {
  TLongerWait wait(*this, seconds);
  TSmtpReply reply;
  std::string line;
  do {
    if (reply.lines.size() == kMaxSmtpReplyLines) {
      throw EMailError(std::string(LoadText(text::kErrorReplyTooLong)));
    }
    TIoResult result = ReceiveLine(line);
    if (result == TIoResult::kClosed) {
      throw ESocketError(std::string(LoadText(text::kErrorReceivingNetworkDataFailed)) +
                         "\r\n\r\n" + std::string(LoadText(text::kErrorClosedByServer)));
    }
    if (result != TIoResult::kOk) {
      if (TimedOut()) throw ETimedOutError();
      if (Canceled()) throw ECanceledError();
      throw ESocketError(SocketErrorMessage(LoadText(text::kErrorReceivingNetworkDataFailed)));
    }
  } while (!reply.AddLine(line));
  return reply;
}

bool TRawSMTP::CheckReply(const TSmtpReply& reply) {
  if (reply.Positive()) return true;
  std::string question = std::string(LoadText(text::kLabelServerSays)) + "\r\n" + reply.Text() +
                         "\r\n" + std::string(LoadText(text::kConfirmContinue));
  if (prompt_.Ask(question, TMsgKind::kWarning, msgbtn::kYesNo) == msgresult::kYes) {
    return false;
  }
  Cancel();
  throw ECanceledError();
}

TSmtpReply TRawSMTP::Command(std::string_view text, int seconds) {
  SendLine(text, true);
  return ReadReply(seconds);
}

void TRawSMTP::Hello() {
  SetStatus(mailstatus::kLoggingIn);
  extensions_.clear();
  authMechanisms_.clear();
  TSmtpReply reply = Command("EHLO " + clientName_);
  if (reply.Positive()) {
    NoteExtensions(reply);
    return;
  }
  // A server that does not know EHLO offers no extensions; HELO is all it takes.
  CheckReply(Command("HELO " + clientName_));
}

void TRawSMTP::NoteExtensions(const TSmtpReply& reply) {
  std::vector<std::string_view> lines = reply.Arguments();
  for (size_t i = 1; i < lines.size(); ++i) {  // the first line is the server's name
    std::vector<std::string> words = UpperWords(lines[i]);
    if (words.empty()) continue;
    extensions_.insert(words.front());
    if (words.front() == "AUTH") authMechanisms_.insert(words.begin() + 1, words.end());
  }
}

bool TRawSMTP::Offers(std::string_view keyword) const {
  return extensions_.count(std::string(keyword)) != 0;
}

void TRawSMTP::SecureSession() {
  if (Security() != TConnectionSecurity::kStartTls || IsSecured()) return;
  if (!Offers("STARTTLS")) {
    throw ERawSmtpError(LoadFormat(text::kErrorNoStartTls, {Host()}));
  }
  TSmtpReply reply = Command("STARTTLS");
  if (reply.code != kReadyForTls) {
    throw ERawSmtpError(LoadFormat(text::kErrorStartTlsRefused, {Host()}) + "\r\n" + reply.Text());
  }
  StartTls();
  Hello();  // what the server offers is asked again under TLS
}

void TRawSMTP::Authenticate() {
  const bool known = authMechanisms_.count("PLAIN") || authMechanisms_.count("LOGIN");
  if (!known || !login_) return;
  if (password_.empty()) {
    // The same question as for a POP3 account: silently sending without a login would
    // only meet a refusal at the first recipient.
    std::string typed;
    bool keep = false;
    if (!OnPassword || !OnPassword(*this, AccountOnServer(account_, Host()), typed, keep)) {
      Cancel();
      throw ECanceledError();
    }
    password_ = std::move(typed);
    passwordTyped_ = true;
    keepPassword_ = keep;
  }
  if (authMechanisms_.count("PLAIN")) {
    AuthenticatePlain();
  } else if (authMechanisms_.count("LOGIN")) {
    AuthenticateLogin();
  }
  // Otherwise the server offers no login we know; whether it relays is for it to say.
}

void TRawSMTP::AuthenticatePlain() {
  std::string credentials;
  credentials += '\0';
  credentials += account_;
  credentials += '\0';
  credentials += password_;
  RaiseCommandChange("AUTH PLAIN <...>");
  SendLine("AUTH PLAIN " + EncodeBase64Text(credentials), false);
  RequireAuthenticated(ReadReply());
}

void TRawSMTP::AuthenticateLogin() {
  TSmtpReply reply = Command("AUTH LOGIN");
  if (reply.code == kAuthChallenge) {
    SendLine(EncodeBase64Text(account_), false);
    reply = ReadReply();
  }
  if (reply.code == kAuthChallenge) {
    RaiseCommandChange("<...>");
    SendLine(EncodeBase64Text(password_), false);
    reply = ReadReply();
  }
  RequireAuthenticated(reply);
}

void TRawSMTP::RequireAuthenticated(const TSmtpReply& reply) {
  if (reply.code == kAuthenticated) return;
  throw ERawSmtpError(LoadFormat(text::kErrorSmtpLoginRefused, {Host(), account_}) + "\r\n" +
                      reply.Text());
}

void TRawSMTP::SendContent() {
  SetStatus(mailstatus::kSendingContent);
  RaiseCommandChange(ContentTrace());
  TLongerWait wait(*this, kDataBlockSeconds);
  TSmtpContentFilter filter(output_);
  const int64_t length = message_->Size();
  auto progress = [&](int64_t position) {
    SetPercent(
        static_cast<int16_t>(std::lround(static_cast<double>(position) * 100.0 / (length + 1))));
  };
  auto afterPiece = [&] {
    if (output_.size() >= kWriteChunkBytes) FlushOutput();
    Pump().Pump();
  };
  if (eightBit_ && !Offers("8BITMIME")) {
    // Whole lines, so that the 8-bit parts can be encoded on the way; a message written
    // without MIME is made one, since no 8-bit byte may reach this server.
    TSevenBitDowngrade downgrade(mime_);
    TRangeLines lines(*message_, 0, length);
    std::string_view line;
    std::string sevenBit;
    while (lines.Next(line)) {
      progress(lines.Position());
      sevenBit.clear();
      downgrade.Line(line, sevenBit);
      filter.Feed(sevenBit);
      afterPiece();
    }
  } else {
    message_->SetPosition(0);
    std::string chunk(kReadChunkBytes, '\0');
    for (;;) {
      progress(message_->Position());
      size_t read = message_->Read(chunk.data(), chunk.size());
      if (read == 0) break;
      filter.Feed(std::string_view(chunk.data(), read));
      afterPiece();
    }
  }
  filter.Finish();
  FlushOutput();
}

void TRawSMTP::FlushOutput() {
  if (Canceled()) throw ECanceledError();
  TIoResult result = SendBytes(output_);
  output_.clear();
  if (result != TIoResult::kOk) RaiseSendFailure();
}

void TRawSMTP::Refuse(int32_t identity, std::string_view reason, bool reset) {
  if (reset) CheckReply(Command("RSET"));
  if (OnMessageRefused) OnMessageRefused(*this, identity, reason);
}

void TRawSMTP::SendOneMessage(int32_t identity) {
  LoadEnvelope(identity);
  if (!SendEnvelope(identity)) return;
  TSmtpReply reply = Command("DATA", kDataReplySeconds);
  if (IsPermanentRefusal(reply)) {
    Refuse(identity, reply.Text(), true);
    return;
  }
  if (reply.code / 100 != 3) {
    // The server will not take the text: sending it anyway would feed its lines to the
    // server as commands. The user may go on with the next message.
    CheckReply(reply);
    CheckReply(Command("RSET"));
    return;
  }
  SendContent();
  reply = ReadReply(kDataEndSeconds);
  if (reply.Positive()) {
    // Marked before anything else happens: a kill from here on cannot send it twice.
    if (OnMessageSent) OnMessageSent(*this, identity);
    return;
  }
  if (IsPermanentRefusal(reply)) {
    Refuse(identity, reply.Text(), false);  // the text ended the transaction
    return;
  }
  CheckReply(reply);  // going on leaves this message queued
}

void TRawSMTP::QuitSession() {
  SetStatus(mailstatus::kLoggingOut);
  CheckReply(Command("QUIT"));
}

void TRawSMTP::SendRun() {
  struct TDisconnectOnExit {
    TRawSMTP& session;
    ~TDisconnectOnExit() { session.Disconnect(); }
  } disconnect{*this};
  Connect();
  Hello();
  SecureSession();
  Authenticate();
  for (int32_t identity : messages_) SendOneMessage(identity);
  QuitSession();
  SetStatus(mailstatus::kSendComplete);
}

}  // namespace kestrel
