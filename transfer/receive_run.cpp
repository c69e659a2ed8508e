/*
 * Runs a receive session for each enabled connection and files what arrives. Run() hands the
 * connection list to the runner; ConnectionLoop() passes each connection to ReceiveConnection(),
 * whose message callback leads to FileReceivedMessage() and the filer, unless the request has its
 * own handler. The identifier log and the filer keep one order: text appended, mailboxes flushed,
 * identifiers recorded, and a full flush before the server deletes. The cached inbox and first
 * sender belong to a run, the log to one connection. AutoCheckTick() reads the receiving flag that
 * Run() sets.
 */
#include "transfer/receive_run.h"

#include <algorithm>

#include "settings/file_io.h"
#include "settings/prompt.h"
#include "settings/root_files.h"
#include "app/system_manager.h"
#include "settings/window_hub.h"
#include "assistant/mail_assistant.h"
#include "message/header_fields.h"
#include "message/header_words.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "transfer/header_digest.h"
#include "transfer/identifier_log.h"
#include "transfer/pop3_message.h"
#include "transfer/receive_run_scan.h"
#include "transfer/receive_run_session.h"

namespace kestrel {

namespace {

// Appends under one hold of a mailbox's lock, when the filer holds its locks.
constexpr unsigned kAppendsPerHold = 512;

}  // namespace

TMailboxFiler::TMailboxFiler(bool holdLocks) : holdLocks_(holdLocks) {}
TMailboxFiler::~TMailboxFiler() = default;

void TMailboxFiler::Append(TMailBox& box, TMailHead& head, TStream& text,
                           const TAppendNotice& notice) {
  // Keyed by base path, so separate TMailBox objects for one mailbox share the same open files
  // until the next flush.
  std::unique_ptr<TAppendFiles>& files = unsynced_[box.BasePath()];
  if (!files) files = std::make_unique<TAppendFiles>(box);
  if (holdLocks_) {
    // Append 512, 1024 and so on first lets go of the locks of all mailboxes, this one included,
    // then takes this one's again, so a mailbox no longer written to does not stay locked.
    if (++heldAppends_ % kAppendsPerHold == 0) {
      for (auto& [path, kept] : unsynced_) kept->Release();
    }
    files->Hold();
  }
  box.AppendMessage(head, text, /*durable=*/false, notice, files.get());
}

void TMailboxFiler::Sync() {
  // An entry leaves the map only after its flush: if Sync() throws, that mailbox and those after
  // it are still listed for the next call.
  for (auto it = unsynced_.begin(); it != unsynced_.end(); it = unsynced_.erase(it)) {
    marked_.erase(it->first);
    TMailBox(it->first).Sync();
  }
  for (auto it = marked_.begin(); it != marked_.end(); it = marked_.erase(it)) TMailBox(*it).Sync();
}

void TMailboxFiler::SyncBatch() {
  for (auto it = unsynced_.begin(); it != unsynced_.end(); it = unsynced_.erase(it)) {
    TMailBox(it->first).Sync(/*keepMarker=*/true);
    marked_.insert(it->first);
  }
}

bool AutoCheckTick(TSystemManager& manager) {
  const TCachedSettings& settings = manager.Settings();
  TCheckState& state = manager.CheckState();
  if (!settings.autoCheck || settings.autoCheckMinutes == 0) {
    state.ticks = 0;
    return false;
  }
  ++state.ticks;
  // For 10 minutes the period is 600000 ms, which a 200 ms timer reaches at tick 3000. Widening
  // before the multiplication keeps a long count from wrapping at 32 bits.
  const uint64_t elapsed = uint64_t{state.ticks} * TCheckState::kTimerIntervalMs;
  const uint64_t period = uint64_t{settings.autoCheckMinutes} * 60000;
  // The count is kept here, so a check that falls due during a send run goes out on the first tick
  // after it; the end of a receive run zeroes the count instead.
  if (elapsed < period || state.receiving || state.sending) return false;
  state.ticks = 0;
  manager.Hub().CheckRequest();
  return true;
}

TReceiveRun::TReceiveRun(TSystemManager& manager, TMailAssistant& assistant,
                         TPasswordStore& passwords, TPump& pump)
    : manager_(manager), assistant_(assistant), passwords_(passwords), pump_(pump) {}

TReceiveRun::~TReceiveRun() = default;

int TReceiveRun::Run(const TReceiveRunner& runner) {
  std::vector<TOneConnection> list = BuildRunList(manager_.Setup(), passwords_);
  // Only the first entry is checked, and front() relies on BuildRunList() returning at least one.
  if (list.front().POP3Server.empty() || list.front().Account.empty()) {
    manager_.Prompt().Ask(LoadText(text::kErrorSetUpServerInformationFirst), TMsgKind::kInformation,
                          msgbtn::kOK);
    return 0;
  }
  // The receiving flag holds off the automatic check while the run is open.
  struct TRunState {
    TReceiveRun& run;
    explicit TRunState(TReceiveRun& r) : run(r) { run.manager_.CheckState().receiving = true; }
    // Runs also when the runner throws, so the flag cannot stay set and block later checks.
    // Dropping the inbox makes the next run look up its path anew.
    ~TRunState() {
      run.manager_.CheckState().receiving = false;
      run.manager_.CheckState().ticks = 0;
      run.inbox_.reset();
    }
  } state(*this);
  TReceiveRequest request;
  request.connections = &list;
  firstSender_.reset();
  const int total = runner(request);
  // `state` is still alive here, so the automatic check stays held off while the result box is
  // open.
  if (total > 0) AnnounceNewMail(total);
  return total;
}

void TReceiveRun::AnnounceNewMail(int total) {
  const TCachedSettings& settings = manager_.Settings();
  if (sound_) {
    if (!settings.playSoundWhenNewMsg) {
      sound_({});
    } else if (FileExists(settings.soundOnNew)) {
      sound_(settings.soundOnNew);
    }
  }
  if (notice_) notice_({total, firstSender_.value_or(std::string())});
  manager_.Prompt().Ask(LoadFormat(text::kResultNewMessagesReceived, {int64_t{total}}),
                        TMsgKind::kInformation, msgbtn::kOK);
}

int TReceiveRun::ConnectionLoop(TReceiveSession& session, TReceiveRequest& request) {
  int total = 0;
  session.SetTimeOut(static_cast<int16_t>(manager_.Settings().timeOut));
  for (size_t index = 0; index < request.connections->size(); ++index) {
    if (!(*request.connections)[index].Enabled) continue;
    ReceiveConnection(session, request, index, total);
    // Clears the abandoned flag among the rest, or a filing failure on one connection would make
    // the next one end with RSET too.
    session.Reset();
  }
  return total;
}

void TReceiveRun::ConfigureSession(TReceiveSession& session, const TOneConnection& connection) {
  session.SetHost(connection.POP3Server);
  session.SetUserName(connection.Account);
  session.SetEndpoint(connection.Endpoint);
  auto remembered = manager_.Passwords().Lookup(connection.POP3Server, connection.Account);
  session.SetPassword(remembered ? *remembered : connection.Password);
  session.SetLeaveOnServer(connection.LeaveIt);
  session.SetMemoryLimit(kFilingMemoryLimit);
}

void TReceiveRun::ReceiveConnection(TReceiveSession& session, TReceiveRequest& request,
                                    size_t index, int& total) {
  const TOneConnection& connection = (*request.connections)[index];
  ConfigureSession(session, connection);
  session.OnMessage = [&](TPOP3& sender, TMailMessage& message) {
    try {
      if (request.handler) {
        request.handler(sender, message, connection);
      } else {
        FileReceivedMessage(message, connection);
      }
    } catch (...) {
      // Set before the exception travels on through the session: Disconnect() tests this flag to
      // send RSET, which takes back deletions already asked for, ahead of QUIT.
      session.AbandonTransaction();
      throw;
    }
  };
  // Mark lists pair with connections by index, so a count that differs, such as two lists for
  // three connections, means none is used.
  const bool marked = request.markLists.size() == request.connections->size();
  session.SetMarks(marked ? request.markLists[index] : nullptr);
  // Nothing may depend on a filed message before it is on disk: neither its recorded
  // identifier nor its deletion on the server.
  log_ = std::make_unique<TIdentifierLog>(
      manager_.Setup(), connection.UidlFile, TIdentifierBatch{},
      [this](bool sessionDone) { sessionDone ? filer_->Sync() : filer_->SyncBatch(); });
  session.OnBeforeDelete = [this] { filer_->Sync(); };
  try {
    // Without its file a connection would fetch what it left on the server again and again.
    if (connection.UidlFile.empty())
      throw Exception(LoadFormat(text::kErrorNoUidlFile, {connection.Name}));
    // Replaces the whole list, so it has to come before RecoverPending() works on it.
    session.KnownUidls() = TIdentifierLog::Load(manager_.Setup(), connection.UidlFile);
    // The messages a killed run filed without recording them are not fetched again.
    TIdentifierLog::RecoverPending(manager_.Setup(), connection.UidlFile, session.KnownUidls());
    if (request.headersOnly) {
      session.ReceiveHeaders();
    } else {
      // Taken before the session, which may add header digests of its own; a digest already in the
      // list counts as the user having been told.
      const bool toldBefore =
          std::any_of(session.KnownUidls().begin(), session.KnownUidls().end(), IsHeaderDigest);
      session.ReceiveMail();
      // Reached only when ReceiveMail() returned normally; after a failure Flush() below takes its
      // place.
      log_->Rewrite(session.KnownUidls());
      ReportUnidentified(session, connection, toldBefore);
    }
    total += session.Received();
    // A login the user cancelled leaves no password worth remembering.
    if (!session.Password().empty()) {
      manager_.Passwords().Remember(connection.POP3Server, connection.Account, session.Password());
      if (session.RememberPassword()) KeepPassword(connection, session.Password());
    }
  } catch (const Exception& error) {
    // The messages filed before the failure are on disk and stay counted and recorded,
    // so that they are not fetched a second time.
    total += session.Received();
    try {
      log_->Flush();
      filer_->Sync();  // also the messages that carry no identifier
    } catch (const Exception& logError) {
      manager_.Prompt().Ask(logError.Message(), TMsgKind::kError, msgbtn::kOK);
    }
    if (dynamic_cast<const ECanceledError*>(&error) == nullptr) {
      manager_.Prompt().Ask(error.Message(), TMsgKind::kError, msgbtn::kOK);
    }
  }
  log_.reset();
  session.SetMarks(nullptr);
  // The lambda captures locals of this call by reference and must not outlive it.
  session.OnMessage = nullptr;
  session.OnBeforeDelete = nullptr;
}

// What a server without identifiers means for the user: once, that its messages are known
// by their headers; and each time, how many it made us leave behind.
void TReceiveRun::ReportUnidentified(const TPOP3& session, const TOneConnection& connection,
                                     bool toldBefore) {
  if (session.IdentifiedByHeader() && !toldBefore) {
    manager_.Prompt().Ask(LoadFormat(text::kNoticeServerWithoutIdentifiers,
                                     {std::string_view(connection.POP3Server)}),
                          TMsgKind::kInformation, msgbtn::kOK);
  }
  if (const int32_t left = session.LeftUnidentified(); left > 0) {
    manager_.Prompt().Ask(LoadFormat(text::kWarningMessagesLeftUnidentified,
                                     {std::string_view(connection.POP3Server), int64_t{left}}),
                          TMsgKind::kWarning, msgbtn::kOK);
  }
}

void TReceiveRun::KeepPassword(const TOneConnection& connection, const std::string& password) {
  // The mail of the session is in; a store that fails is reported on its own.
  try {
    passwords_.Save(connection.PasswordSlot(), password);
  } catch (const Exception& error) {
    manager_.Prompt().Ask(error.Message(), TMsgKind::kError, msgbtn::kOK);
  }
}

TMailBox& TReceiveRun::Inbox() {
  if (!inbox_) inbox_ = std::make_unique<TMailBox>(manager_.Registry().GetBoxPath(boxkind::kInbox));
  return *inbox_;
}

// A scan error or a rule naming a missing mailbox brings a warning and the message is still filed;
// an append that fails raises EFilingError, which makes the session abandon its transaction.
void TReceiveRun::FileReceivedMessage(TMailMessage& message, const TOneConnection&) {
  TPrompt& prompt = manager_.Prompt();
  TStream& text = message.Stream();
  TMailHead head;
  head.number = kNoMessage;
  head.state = sendstate::kReceived;
  head.unread = 1;

  TFilingScan scan;
  try {
    ScanReceivedMessage(text, scan);
    head.attachments = scan.hasAttachments ? 1 : 0;
  } catch (const Exception& error) {
    // The attachment flag stays 0, and the header lines read before the failure still serve the
    // rules below.
    prompt.Ask(error.Message(), TMsgKind::kWarning, msgbtn::kOK);
  }

  TMailBox* box = &Inbox();
  std::string boxName(LoadText(text::kInbox));
  std::unique_ptr<TMailBox> targetBox;
  const std::string target = assistant_.FindTarget(scan.headers);
  if (!target.empty()) {
    const std::string path = manager_.Registry().PathOfName(target);
    if (path.empty()) {
      prompt.Ask(LoadFormat(text::kWarningAssistantBoxMissing, {target}), TMsgKind::kWarning,
                 msgbtn::kOK);
    } else {
      targetBox = std::make_unique<TMailBox>(path);
      // An enciphered mailbox cannot take mail: the inbox does, without a word.
      if (!targetBox->IsEncrypted()) {
        box = targetBox.get();
        boxName = manager_.Registry().NameOfPath(path);
      }
    }
  }

  head.priority = message.Priority;
  head.address = DisplayNameOf(DecodeHeaderWord(message.From, scan.textCharset));
  head.subject = DecodeHeaderWord(message.Subject, scan.textCharset);
  head.date = message.Date;
  head.size = message.Size;
  // The scan moved the position; the append has to start from the first byte.
  text.SetPosition(0);
  try {
    // The notice runs before the index record is written, so a run killed in between leaves the
    // identifier in the pending list for RecoverPending(). A message without an identifier has
    // nothing to note.
    filer_->Append(*box, head, text, [&](const TIdxRecord& record) {
      if (log_ && !message.Uidl.empty()) log_->NotePending(message.Uidl, box->BasePath(), record);
    });
  } catch (const Exception& error) {
    throw EFilingError(error.Message());
  }
  manager_.NotifyMessages(boxName, {head.number}, TMsgsChange::kAdded);
  // Comes after the append: a message that failed to file is not recorded, and the next run
  // fetches it again.
  if (log_) log_->Add(message.Uidl);
  if (!firstSender_) firstSender_ = head.address;
}

}  // namespace kestrel
