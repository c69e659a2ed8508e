#pragma once
// The receive run: fetches the new mail of every enabled connection, files each message
// into the inbox or the mailbox an assistant rule names, and reports how many arrived.
//
// Mail safety. A message is on disk (box and index flushed) before its identifier is
// recorded, identifiers reach the connection's file in batches while the session runs,
// each filed message is named in the connection's pending list before its record is
// written (so a killed run neither loses nor refetches anything, see TIdentifierLog), and
// nothing is deleted on the server that is not stored. When
// a message cannot be filed, the session ends with RSET and QUIT, so the server keeps
// everything and the next run fetches the unfiled messages again.

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/exception.h"
#include "store/idx_file.h"
#include "store/mail_head.h"
#include "transfer/pop3_marks.h"
#include "transfer/pop_connections.h"

namespace kestrel {

class TMailAssistant;
class TIdentifierLog;
class TMailBox;
class TMailMessage;
class TPOP3;
class TPasswordStore;
class TPump;
class TReceiveSession;
class TStream;
class TSystemManager;
// Messages up to this size are held in memory while they are fetched and filed, so that
// their text is written once, into the mailbox; a larger one (or one that grows past it)
// goes through a temporary file. One message is held at a time, so memory stays bounded.
inline constexpr int64_t kFilingMemoryLimit = int64_t{2} << 20;

// A received message could not be stored here; the message names the cause.
class EFilingError : public Exception {
 public:
  using Exception::Exception;
};

// Where received messages are written. The mailbox files by default; tests put a failing
// writer in its place.
class TMessageFiler {
 public:
  virtual ~TMessageFiler() = default;
  // Appends the text as a new message of `box`; the head's number becomes its identity.
  // The message may still be on its way to the disk: Sync() makes every message filed so
  // far durable. `notice` hears where the text went before its record is written.
  virtual void Append(TMailBox& box, TMailHead& head, TStream& text,
                      const TAppendNotice& notice) = 0;
  virtual void Sync() = 0;
  // Sync() between two batches of one session, more messages to follow: what serves the
  // next batch may be kept until Sync().
  virtual void SyncBatch() { Sync(); }
};

// Files messages without flushing each one, and flushes every mailbox it wrote to in
// Sync(): a run makes a few flushes per batch of messages instead of two per message.
// Between flushes the files of each mailbox written to stay open (TAppendFiles), and
// between the batches of a session its markers of unflushed appends stay held
// (mailbox_recovery.h) instead of being made and flushed again for every batch.
//
// With `holdLocks` (a writer that does not wait between messages: an import) each
// mailbox's lock is also held across appends, let go every few hundred of them so that
// other programs get their turn.
class TMailboxFiler final : public TMessageFiler {
 public:
  explicit TMailboxFiler(bool holdLocks = false);
  ~TMailboxFiler() override;
  void Append(TMailBox& box, TMailHead& head, TStream& text, const TAppendNotice& notice) override;
  void Sync() override;
  void SyncBatch() override;

 private:
  std::map<std::string, std::unique_ptr<TAppendFiles>> unsynced_;  // by base path
  std::set<std::string> marked_;  // flushed by SyncBatch, the marker still held
  bool holdLocks_;
  unsigned heldAppends_ = 0;  // since the locks were last let go
};

// Receives every fetched message with the connection it came from.
using TReceivedMessageHandler =
    std::function<void(TPOP3& sender, TMailMessage& message, const TOneConnection& connection)>;

// What the connection loop does: the run list, and for the remote mailbox a header listing
// or one mark list per connection.
struct TReceiveRequest {
  std::vector<TOneConnection>* connections = nullptr;
  bool headersOnly = false;
  std::vector<std::vector<TMsgHeader>*> markLists;  // one per connection, or none
  TReceivedMessageHandler handler;  // empty: FileReceivedMessage
};

// Runs the connection loop inside the progress display and returns the number of
// messages it counted.
using TReceiveRunner = std::function<int(TReceiveRequest& request)>;
// Plays the new-mail sound: the wave file, or the default sound for an empty name.
using TNewMailSound = std::function<void(const std::string& waveFile)>;
// What a run that brought mail tells the desktop: how many messages arrived, and the
// sender of the first (its display name, system character set).
struct TNewMail {
  int count = 0;
  std::string firstSender;
};
using TNewMailNotice = std::function<void(const TNewMail& mail)>;

// The automatic mail check, on every tick of the mailbox window's 200 ms timer: once
// AutoCheckMinutes have passed and no receive or send run is open, the check request is
// posted to the main window (and true returned). While a run is open the ticks go on
// counting, so the check follows on the first tick after it.
bool AutoCheckTick(TSystemManager& manager);

class TReceiveRun {
 public:
  TReceiveRun(TSystemManager& manager, TMailAssistant& assistant, TPasswordStore& passwords,
              TPump& pump);
  ~TReceiveRun();
  TReceiveRun(const TReceiveRun&) = delete;
  TReceiveRun& operator=(const TReceiveRun&) = delete;

  // The get-new-mail command. text::kErrorSetUpServerInformationFirst without a default server or
  // account; otherwise the receiving flag is set while `runner` runs the loop; when messages
  // arrived, the sound and text::kResultNewMessagesReceived. Returns the count.
  int Run(const TReceiveRunner& runner);

  // The connection loop on `session`: every enabled connection in turn; one connection's
  // failure is shown (a cancellation is not) and the next one is tried.
  int ConnectionLoop(TReceiveSession& session, TReceiveRequest& request);

  // Files one fetched message: decoded for its header fields and attachments, offered to
  // the assistant, appended to the target mailbox or the inbox, announced (code 12), and
  // its identifier recorded. Raises EFilingError when it cannot be stored.
  void FileReceivedMessage(TMailMessage& message, const TOneConnection& connection);

  void SetFiler(TMessageFiler& filer) { filer_ = &filer; }
  void SetSound(TNewMailSound sound) { sound_ = std::move(sound); }
  // Told before the result box when mail arrived.
  void SetNotice(TNewMailNotice notice) { notice_ = std::move(notice); }
  TSystemManager& Manager() { return manager_; }
  TPump& Pump() { return pump_; }
  TPasswordStore& PasswordStore() { return passwords_; }
  // The platform's default beep, through the new-mail sound.
  void Beep() {
    if (sound_) sound_({});
  }

 private:
  void ReceiveConnection(TReceiveSession& session, TReceiveRequest& request, size_t index,
                         int& total);
  void ReportUnidentified(const TPOP3& session, const TOneConnection& connection, bool toldBefore);
  void ConfigureSession(TReceiveSession& session, const TOneConnection& connection);
  // The password the user asked to keep, into the password store.
  void KeepPassword(const TOneConnection& connection, const std::string& password);
  TMailBox& Inbox();
  void AnnounceNewMail(int total);

  TSystemManager& manager_;
  TMailAssistant& assistant_;
  TPasswordStore& passwords_;
  TPump& pump_;
  TMailboxFiler defaultFiler_;
  TMessageFiler* filer_ = &defaultFiler_;
  TNewMailSound sound_;
  TNewMailNotice notice_;
  std::optional<std::string> firstSender_;  // of the run under way
  std::unique_ptr<TMailBox> inbox_;
  // The identifier file of the connection being received, while its session runs.
  std::unique_ptr<TIdentifierLog> log_;
};

}  // namespace kestrel
