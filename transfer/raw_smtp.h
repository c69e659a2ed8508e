#pragma once
// TRawSMTP: the SMTP client. One session delivers a list of outbox messages in order, each
// message's envelope taken from its own header fields and its text streamed from the box
// file (BCC and X-OwlAttach lines left out, dot-stuffed, in large writes).
//
// The session greets with EHLO (HELO when EHLO is refused), upgrades with STARTTLS unless
// the connection's security is none (a server that does not offer it ends the session
// before any password is sent), and logs in with AUTH PLAIN or LOGIN when the server
// offers it and a password is set (asking for one through OnPassword when none is set).
// 8-bit text goes with BODY=8BITMIME to a server that offers it and is made 7-bit
// (quoted-printable) for any other. Replies are waited for as long as RFC 5321 asks
// (5 minutes for the greeting, MAIL and RCPT, 2 for DATA, 10 for the end of the text),
// never shorter than the time-out setting. Each message is reported through OnMessageSent
// the moment the server's acceptance of its text is read, before anything else happens,
// so that a run that fails or is killed later never sends it again. A message the server
// refuses for good (a 5xx reply to MAIL, to a recipient, to DATA or to its text), or one
// whose recipients hold no address SMTP can carry, is reported through OnMessageRefused
// and the session goes on with the next message. Any other negative reply asks the user
// "Continue?" through the prompt.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "settings/exception.h"
#include "store/idx_record.h"
#include "settings/msg_identify.h"
#include "transfer/socket_session.h"
#include "transfer/raw_smtp_reply.h"

namespace kestrel {

class TPrompt;
class TMailBox;
class TWindowStream;

// A failure of the send run itself: a message that is gone, one without recipients, a
// server that cannot be used as the connection's security demands.
class ERawSmtpError : public Exception {
 public:
  using Exception::Exception;
};

class TRawSMTP : public TSocketSession {
 public:
  // The outbox at `mailboxPath` (base path of its .IND/.BOX pair) and the identities of
  // the messages to send, in order.
  TRawSMTP(TPump& pump, TPrompt& prompt, const std::string& mailboxPath,
           std::vector<int32_t> messages);
  ~TRawSMTP() override;

  void Cancel() override;
  // The base connect, then the server's greeting.
  void Connect() override;

  // The account and password for AUTH, and whether to log in at all when the server
  // offers it; without a password the session asks through OnPassword.
  void SetCredentials(std::string account, std::string password, bool login = true);
  // The name given in EHLO/HELO; the machine's host name unless set.
  void SetClientName(std::string name) { clientName_ = std::move(name); }

  // The whole session: connect, greet, secure, log in, every message, QUIT; Status 7 when
  // it all completed. The connection is closed in every case.
  void SendRun();

  // Raised with a message's identity as soon as the server's acceptance of its text is
  // read, before the session sends anything more.
  std::function<void(TRawSMTP& sender, int32_t identity)> OnMessageSent;
  // Raised with a message's identity and the reason (the server's reply, or the local
  // text naming a recipient that is no address) when the message is refused for good; it
  // was not sent to anyone, and the session goes on with the next message.
  std::function<void(TRawSMTP& sender, int32_t identity, std::string_view reason)> OnMessageRefused;
  // Asked for the password when the server offers a login, login is on and no password is
  // set: `address` is "<account> on <host>"; false when the user cancelled (the session
  // then ends with ECanceledError). `keep` set asks that the password be kept in the
  // password store once the session has used it.
  std::function<bool(TRawSMTP& sender, std::string_view address, std::string& password, bool& keep)>
      OnPassword;
  const std::string& Password() const { return password_; }
  // Whether the password was typed at the question, and whether it is to be kept.
  bool PasswordTyped() const { return passwordTyped_; }
  bool KeepPassword() const { return keepPassword_; }

  // Waits of RFC 5321 (4.5.3.2) for the replies, in seconds.
  static constexpr int kGreetingSeconds = 5 * 60;
  static constexpr int kMailReplySeconds = 5 * 60;
  static constexpr int kRcptReplySeconds = 5 * 60;
  static constexpr int kDataReplySeconds = 2 * 60;
  static constexpr int kDataBlockSeconds = 3 * 60;
  static constexpr int kDataEndSeconds = 10 * 60;

  // Steps of the session.
  void SendLine(std::string_view text, bool trace);
  // The reply, waiting at least `seconds` (and at least the time-out setting).
  TSmtpReply ReadReply(int seconds = 0);
  // True for a positive reply. A negative one asks "Continue?": Yes returns false (the
  // caller goes on as it can), No cancels the session and raises ECanceledError.
  bool CheckReply(const TSmtpReply& reply);
  void Hello();
  void LoadEnvelope(int32_t identity);
  // False when the message was refused (and reported) before its text.
  bool SendEnvelope(int32_t identity);
  void SendContent();
  void SendOneMessage(int32_t identity);
  void QuitSession();

  const std::string& MailFrom() const { return mailFrom_; }
  const std::string& MailSubject() const { return mailSubject_; }
  const std::vector<std::string>& ToList() const { return toList_; }
  const std::vector<std::string>& CcList() const { return ccList_; }
  const std::vector<std::string>& BccList() const { return bccList_; }
  const std::vector<int32_t>& Messages() const { return messages_; }

 protected:
  TServicePort ServiceFor(TConnectionSecurity security) const override;

 private:
  // SendLine with trace, then ReadReply(seconds).
  TSmtpReply Command(std::string_view text, int seconds = 0);
  void SecureSession();
  void Authenticate();
  void AuthenticatePlain();
  void AuthenticateLogin();
  void RequireAuthenticated(const TSmtpReply& reply);
  void NoteExtensions(const TSmtpReply& reply);
  void ReadLocations();
  std::unique_ptr<TWindowStream> OpenMessage(int32_t identity);
  std::vector<std::string> Recipients() const;
  std::string SenderAddress() const;
  std::string ContentTrace() const;
  bool Offers(std::string_view keyword) const;
  void FlushOutput();
  void RaiseSendFailure();
  // Reports the current message refused; with `reset` its transaction is ended first.
  void Refuse(int32_t identity, std::string_view reason, bool reset);
  // The text that refuses a recipient that is no address SMTP can carry; empty when
  // every recipient is one.
  std::string UnsendableRecipient(const std::vector<std::string>& recipients) const;

  TPrompt& prompt_;
  std::vector<int32_t> messages_;
  std::unique_ptr<TMailBox> mailbox_;
  std::unordered_map<int32_t, TIdxRecord> locations_;  // of the run's messages
  bool locationsRead_ = false;
  std::unique_ptr<TWindowStream> message_;  // the current message's text in the box file
  std::string rawFrom_;                     // the From field as stored
  std::string mailFrom_;
  std::string mailSubject_;
  std::vector<std::string> toList_;
  std::vector<std::string> ccList_;
  std::vector<std::string> bccList_;
  std::string account_;
  std::string password_;
  bool login_ = true;
  bool passwordTyped_ = false;
  bool keepPassword_ = false;
  std::string clientName_;
  std::set<std::string> extensions_;      // EHLO keywords, upper case
  std::set<std::string> authMechanisms_;  // of the AUTH keyword, upper case
  std::string output_;                    // wire bytes waiting for one large write
  bool eightBit_ = false;                 // the current message holds 8-bit bytes
  bool mime_ = false;                     // ... and declares MIME
};

}  // namespace kestrel
