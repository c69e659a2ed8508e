#pragma once
// TPOP3: the POP3 client (RFC 1939, with CAPA, STLS and PIPELINING of RFC 2449/2595).
// One object serves a whole receive run: the run points it at each connection in turn
// and calls ReceiveMail (fetch the new messages, or carry out the remote mailbox's marks)
// or ReceiveHeaders (list every message's header). Each message that comes off the wire
// is handed to OnMessage as a TMailMessage whose text streams into memory or, once it is
// announced or grows above 8192 bytes, into a temporary file. Without leave-on-server only
// the messages Kestrel has are deleted (filed in the session, or recorded before); a login
// refused with a response code of RFC 2449/3206 other than AUTH is an error, not a question
// for another password.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "transfer/identifier_list.h"
#include "transfer/socket_session.h"
#include "transfer/pop3_marks.h"
#include "transfer/pop3_message.h"

namespace kestrel {

class TPrompt;
class TPOP3;

// A POP3 answer that could not be used.
class EPop3Error : public Exception {
 public:
  using Exception::Exception;
};

// Asks the user for the password: `password` in/out, `cancelIt` and `remember` out.
using TNeedPasswordEvent =
    std::function<void(TPOP3& sender, std::string& password, bool& cancelIt, bool& remember)>;
// Receives every fetched message; the message and its text live until the call returns.
using TMailMessageEvent = std::function<void(TPOP3& sender, TMailMessage& message)>;

class TPOP3 : public TSocketSession {
 public:
  // `prompt` shows the warnings of a session (re-enter the password, a bad size, a
  // header that cannot be read).
  TPOP3(TPump& pump, TPrompt& prompt);

  void Reset() override;
  void Cancel() override;
  // The base connect, the greeting, CAPA, and for STARTTLS the upgrade (which must
  // succeed before anything else is sent).
  void Connect() override;

  // Connect, log in, fetch the new messages (or carry out the marks), delete on the
  // server unless kept, log out; always disconnects.
  void ReceiveMail();
  // Connect, log in, list the header of every message through OnMessage, log out.
  void ReceiveHeaders();

  const std::string& UserName() const { return userName_; }
  void SetUserName(std::string name) { userName_ = std::move(name); }
  const std::string& Password() const { return password_; }
  void SetPassword(std::string password) { password_ = std::move(password); }
  bool LeaveOnServer() const { return leaveOnServer_; }
  void SetLeaveOnServer(bool leave) { leaveOnServer_ = leave; }
  // Identifiers already fetched from this connection (compared exactly: the server's
  // identifiers are case-sensitive). Their pool also holds the session's server identifiers.
  TIdentifierList& KnownUidls() { return knownUidls_; }
  // The remote mailbox's list for this connection, or null for an ordinary receive.
  void SetMarks(std::vector<TMsgHeader>* marks) { marks_ = marks; }
  // Fetched messages up to this size are held in memory, larger ones in a temporary file
  // (kMemoryMessageLimit unless set).
  void SetMemoryLimit(int64_t bytes) { memoryLimit_ = bytes; }

  int32_t MessageCount() const { return messageCount_; }
  int32_t MailboxOctets() const { return mailboxOctets_; }
  int32_t CurrentIndex() const { return currentIndex_; }
  int32_t ToFetch() const { return toFetch_; }
  int32_t Received() const { return received_; }
  bool UidlSupported() const { return uidlSupported_; }
  // What the user answered to "remember the password" in the last OnPassword call.
  bool RememberPassword() const { return rememberPassword_; }
  // CAPA of the current connection listed PIPELINING.
  bool ServerPipelines() const { return pipelining_; }
  // The last ReceiveMail knew the server's messages by their headers: the server gives
  // no identifiers and the messages stay on it.
  bool IdentifiedByHeader() const { return identifiedByHeader_; }
  // After ReceiveMail: the messages on the server that Kestrel neither fetched nor had,
  // because the server gave no identifier for them (or for one before them).
  int32_t LeftUnidentified() const { return leftUnidentified_; }

  TNeedPasswordEvent OnPassword;
  TMailMessageEvent OnMessage;
  // Called before the first DELE of a session: whoever filed the messages makes them
  // durable here, so that nothing is deleted on the server that is not on disk.
  std::function<void()> OnBeforeDelete;

  // How many RETR, TOP or DELE commands are in flight at most when the server pipelines.
  static constexpr size_t kPipelineWindow = 8;

 protected:
  TServicePort ServiceFor(TConnectionSecurity security) const override;

 private:
  using TRef = TIdentifierList::TRef;
  // Messages to fetch by their numbers on the server, in ascending order.
  using TFetches = std::vector<int32_t>;
  enum class TFetchKind { kRetrieve, kHeaders };
  // The messages whose sizes GetStatistics keeps: all, or only those that may be new.
  enum class TSizesOf { kAll, kNew };

  void SendCommand(std::string_view command);
  // A command line added to `lines` (traced now), and the lines sent in one go.
  void AddCommandLine(std::string& lines, std::string_view command);
  void SendLines(std::string_view lines);
  std::string ReadReply();
  [[noreturn]] void RaiseReceiveFailure(TIoResult result);
  void ReadCapabilities();
  void UpgradeToTls();
  // Each line of a multi-line answer's body (UIDL, LIST, CAPA) un-stuffed, as it comes; the
  // lines after the first `maxLines` are read and dropped.
  void ForEachListLine(size_t maxLines, const std::function<void(std::string_view)>& take);
  // The answer to a RETR or TOP: its status line, then the message (or header) into `body`.
  void ReadMultiline(TMessageBody& body, int64_t expectedSize, TFetchKind kind);
  // The body of a multi-line answer whose positive status line has been read.
  void ReadMultilineBody(TMessageBody& body, int64_t expectedSize);
  bool Login();
  void GetStatistics(TSizesOf sizesOf);
  // Returns the first message number the list did not give a known identifier (one past
  // the last when there is none; 1 when there was no list).
  int32_t ListUidls(const TIdentifierIndex& known);
  // The sizes of the messages from number `from` on.
  void ListSizes(int32_t from);
  // The identifier of a message, stored in the pool; kNoRef when the server gives none.
  TRef GetUidl(int32_t number);
  std::string_view UidlText(TRef ref) const;
  // The session's identifier of message `number` (kNoRef: none).
  TRef ServerUidl(int32_t number) const;
  void SetServerUidl(int32_t number, TRef ref);
  int32_t GetMessageSize(int32_t number);
  int32_t ParseSize(std::string_view token);
  void RetrieveAll();
  // The identifiers of the messages filed in this session join the known list, in order.
  void RecordFiled(bool withIdentifiers);
  bool HeaderDigestFetches(TFetches& fetches);
  // The identity of a message known by its header, stored in the pool.
  TRef HeaderIdentity(TStream& text, std::unordered_map<std::string, int>& seen);
  void ListHeaders();
  void ProcessMarks();
  // After the server confirmed QUIT: the entries of the marks whose deletion took effect.
  void ConfirmMarkedDeletions();
  // Fetches the messages; `withIdentifiers`: each is known by its session identifier
  // (ServerUidl), otherwise by none (or, without TOP, by its header).
  void FetchSeries(const TFetches& fetches, TFetchKind kind, bool withIdentifiers);
  std::unique_ptr<TMessageBody> ReceiveOne(int32_t number, TFetchKind kind, size_t index,
                                           const TFetches& fetches, size_t window,
                                           size_t& sentAhead, int32_t& size);
  void Deliver(std::unique_ptr<TMessageBody> body, int32_t listSize, std::string_view uidl);
  void Dele(int32_t number);
  // A flag for every message number: Kestrel has that message.
  std::vector<bool> HeldMessages() const;
  std::vector<int32_t> MessagesToDelete() const;
  void DeleteAllOnServer();
  void ForgetDeleted(const std::vector<int32_t>& numbers);
  void Quit();
  void DisconnectAfterFailure();

  TPrompt& prompt_;
  std::string userName_;
  std::string password_;
  bool leaveOnServer_ = false;
  bool rememberPassword_ = false;
  TIdentifierList knownUidls_;
  TFetches newMessages_;  // of the last listing
  std::vector<TMsgHeader>* marks_ = nullptr;
  // Of the session carrying out the marks: the identifiers the server listed, and those
  // it was told to delete. Nothing is deleted before QUIT is answered.
  std::unordered_set<std::string> markedSeen_;
  std::unordered_set<std::string> markedDeleted_;
  int32_t messageCount_ = 0;
  int32_t mailboxOctets_ = 0;
  int32_t currentIndex_ = 0;
  int32_t toFetch_ = 0;
  int32_t received_ = 0;
  bool uidlSupported_ = false;
  int64_t memoryLimit_ = kMemoryMessageLimit;
  // Per session: the identifiers of the server's messages by number (in the list form also
  // those after a gap; the header identities of a server without them), and a flag for
  // each message fetched and handed on.
  std::vector<TRef> serverUidls_;
  std::vector<bool> filed_;
  bool identifiedByHeader_ = false;
  bool digestAfterRetrieve_ = false;  // ... and the server has no TOP
  int32_t leftUnidentified_ = 0;

  // Per connection: what CAPA said, and the answers of the multi-line UIDL and LIST.
  bool capaAnswered_ = false;
  bool offersStls_ = false;
  bool pipelining_ = false;
  bool uidlListed_ = false;
  bool sizesListed_ = false;
  // LIST's sizes by number from sizesFrom_ on: kUnlisted, kOddSize (the token kept in
  // oddSizes_, warned of when the size is needed) or the size. The sizes of messages known
  // before the first new one are not kept: a large mailbox is mostly known.
  static constexpr int32_t kUnlisted = -1;
  static constexpr int32_t kOddSize = -2;
  std::vector<int32_t> listedSizes_;
  int32_t sizesFrom_ = 1;
  std::unordered_map<int32_t, std::string> oddSizes_;
};

}  // namespace kestrel
